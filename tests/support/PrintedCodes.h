#pragma once
// The page codes a PDF's pages carry, as a scanner's reader finds them:
// each page rasterised by Ghostscript (support/ScanMaker.h) and its code
// looked for by the scan layer (zscan::FindPageCode).
#include "report/PageCode.h"

#include <QString>
#include <optional>
#include <vector>

// One entry a page, none where the page has no code; empty, with a test
// failure, when the PDF cannot be rasterised.
std::vector<std::optional<zrep::PageCode>> PrintedCodes(const QString& pdf);
