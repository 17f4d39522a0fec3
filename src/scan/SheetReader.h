#pragma once
// One scanned page of an attendance sheet read back: its code, then, given
// the page as it was prepared again, where it lies and who signed.
#include "report/PageCode.h"
#include "report/PreparedReport.h"
#include "scan/CodeFinder.h"
#include "scan/Signatures.h"

#include <QImage>
#include <optional>

namespace zscan {

struct TCodeOnPage {
    TFoundCode Found;
    zrep::PageCode Code;
};

// The first code on the page that is a page code (PageCode::FromPayload).
std::optional<TCodeOnPage> FindPageCode(const QImage& gray);

struct TPageReading {
    std::vector<TRowReading> Rows;
    double LinesFound = 0;  // share of the page's frame lines found
};

// At least this share of the prepared page's frame lines must be found
// where the placement puts them.
inline constexpr double kLinesNeeded = 0.8;

// Raises Exception, with the reason in Spanish, when the page's lines are
// not found where its code says.
TPageReading ReadPage(const QImage& gray, const TCodeOnPage& code, const zrep::PreparedPage& page);

}  // namespace zscan
