#pragma once
// The scan reader as zhost firmas reaches it. The reader and what it reads
// with (poppler, libtiff, zbar and what they pull in: NSS, v4l, ...) live
// in a library of their own, libzescaneos.so, beside the module, which
// zhost opens only for firmas (host/ScanLibrary.h): every other run of
// zhost loads none of it. The library exports one C function,
// kScanReaderEntry, that gives the reader; everything else in it is hidden.
//
// The functions are those of scan/ScanFiles.h, scan/SheetReader.h and
// scan/Signatures.h; they raise Exception as those do.
#include "scan/ScanFiles.h"
#include "scan/SheetReader.h"
#include "scan/Signatures.h"

#include <optional>
#include <vector>

namespace zscan {

class TScanReader {
public:
    virtual std::vector<TScanPage> LoadScans(const QString& file) const = 0;
    virtual std::optional<TCodeOnPage> FindPageCode(const QImage& gray) const = 0;
    virtual TPageReading ReadPage(const QImage& gray, const TCodeOnPage& code,
                                  const zrep::PreparedPage& page) const = 0;
    virtual QString VerdictWord(TVerdict verdict) const = 0;

protected:
    ~TScanReader() = default;
};

// The library's file name, and its one export: `const TScanReader* (void)`.
inline constexpr char kScanLibraryFile[] = "libzescaneos.so";
inline constexpr char kScanReaderEntry[] = "ZScanReader";
using TScanReaderEntry = const TScanReader* (*)();

}  // namespace zscan
