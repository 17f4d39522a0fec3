// The one export of libzescaneos.so (scan/ScanReader.h).
#include "scan/ScanReader.h"

namespace {

class TReader final : public zscan::TScanReader {
public:
    std::vector<zscan::TScanPage> LoadScans(const QString& file) const override { return zscan::LoadScans(file); }
    std::optional<zscan::TCodeOnPage> FindPageCode(const QImage& gray) const override
    {
        return zscan::FindPageCode(gray);
    }
    zscan::TPageReading ReadPage(const QImage& gray, const zscan::TCodeOnPage& code,
                                 const zrep::PreparedPage& page) const override
    {
        return zscan::ReadPage(gray, code, page);
    }
    QString VerdictWord(zscan::TVerdict verdict) const override { return zscan::VerdictWord(verdict); }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const zscan::TScanReader* ZScanReader()
{
    static const TReader reader;
    return &reader;
}
