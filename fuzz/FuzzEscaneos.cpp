// A scanned file, as a scanner or anybody may hand it to zhost firmas: any
// bytes are read as a scan's pages or refused with a Spanish message, and
// every page read is looked over for its code. The same bytes as a code's
// payload are a page code or none; a page code read writes a payload that
// reads as the same code.
#include "clib/Exceptions.h"
#include "report/PageCode.h"
#include "scan/ScanFiles.h"
#include "scan/SheetReader.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// JPEG is read by a plug-in of Qt's, which wants the application.
QGuiApplication& application()
{
    static int argc = 1;
    static char name[] = "fuzz_escaneos";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    application();
    static QTemporaryDir dir;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const std::optional<zrep::PageCode> code = zrep::PageCode::FromPayload(bytes)) {
        const std::optional<zrep::PageCode> again = zrep::PageCode::FromPayload(code->Payload());
        if (!again || *again != *code) std::abort();
    }

    const QString path = dir.filePath(QStringLiteral("escaneo"));
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::write(fd, data, size) != ssize_t(size) || ::close(fd) != 0) std::abort();
    try {
        for (const zscan::TScanPage& page : zscan::LoadScans(path)) {
            if (page.Gray.isNull() || page.Gray.format() != QImage::Format_Grayscale8) std::abort();
            (void)zscan::FindPageCode(page.Gray);
        }
    } catch (const Exception& e) {
        if (e.Message().isEmpty()) std::abort();
    }
    return 0;
}
