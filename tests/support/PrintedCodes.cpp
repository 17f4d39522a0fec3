#include "support/PrintedCodes.h"

#include "scan/SheetReader.h"
#include "support/ScanMaker.h"

#include <gtest/gtest.h>

std::vector<std::optional<zrep::PageCode>> PrintedCodes(const QString& pdf)
{
    QString error;
    const std::vector<QImage> pages = RasterisePdf(pdf, 200, &error);
    EXPECT_FALSE(pages.empty()) << pdf.toStdString() << ": " << error.toStdString();
    std::vector<std::optional<zrep::PageCode>> codes;
    for (const QImage& page : pages) {
        const std::optional<zscan::TCodeOnPage> found = zscan::FindPageCode(page);
        codes.push_back(found ? std::optional(found->Code) : std::nullopt);
    }
    return codes;
}
