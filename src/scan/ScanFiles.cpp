#include "scan/ScanFiles.h"

#include "clib/Exceptions.h"
#include "clib/FileNames.h"

#include <QBuffer>
#include <QImageReader>
#include <cairo.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
// GLib's headers name a member "signals", which Qt's keywords take.
#pragma push_macro("signals")
#undef signals
#include <poppler.h>
#pragma pop_macro("signals")
#include <tiffio.h>

namespace zscan {
namespace {

const QString kMsgUnreadable = QStringLiteral("no se pudo leer el archivo: %1");
const QString kMsgUnknownKind = QStringLiteral("no es un escaneo que se pueda leer (se leen PDF, PNG, JPEG y TIFF)");
const QString kMsgNotRegular = QStringLiteral("no es un archivo regular");
const QString kMsgNoPages = QStringLiteral("no contiene ninguna página");
const QString kMsgBadPdf = QStringLiteral("el PDF no se pudo abrir: %1");
const QString kMsgBadPage = QStringLiteral("la página %1 no se pudo leer");
const QString kMsgBadTiff = QStringLiteral("el TIFF no se pudo leer");
const QString kMsgTooLarge = QStringLiteral("la página %1 es demasiado grande (más de %2 píxeles por lado)");

// A page larger than this is no scan of a sheet (A3 at 600 dpi is 7016 x 9921).
constexpr int kMaxSide = 12000;

[[noreturn]] void fail(const QString& file, const QString& why)
{
    throw Exception(QStringLiteral("%1: %2").arg(FileNameAsText(file), why));
}

QImage toGray(const QImage& image) { return image.convertToFormat(QImage::Format_Grayscale8); }

std::vector<TScanPage> pdfPages(const QString& file, const QByteArray& bytes)
{
    GBytes* data = g_bytes_new(bytes.constData(), gsize(bytes.size()));
    GError* error = nullptr;
    PopplerDocument* doc = poppler_document_new_from_bytes(data, nullptr, &error);
    g_bytes_unref(data);
    if (!doc) {
        const QString why = error ? QString::fromUtf8(error->message) : QString();
        if (error) g_error_free(error);
        fail(file, kMsgBadPdf.arg(why));
    }
    std::unique_ptr<PopplerDocument, decltype(&g_object_unref)> owned(doc, g_object_unref);
    std::vector<TScanPage> pages;
    const int count = poppler_document_get_n_pages(doc);
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<PopplerPage, decltype(&g_object_unref)> page(poppler_document_get_page(doc, i), g_object_unref);
        if (!page) fail(file, kMsgBadPage.arg(i + 1));
        double w = 0, h = 0;
        poppler_page_get_size(page.get(), &w, &h);
        const double scale = kPdfDpi / 72.0;
        const int pw = int(w * scale + 0.5), ph = int(h * scale + 0.5);
        if (pw <= 0 || ph <= 0 || pw > kMaxSide || ph > kMaxSide) fail(file, kMsgTooLarge.arg(i + 1).arg(kMaxSide));
        QImage rgb(pw, ph, QImage::Format_RGB32);
        rgb.fill(Qt::white);
        cairo_surface_t* surface =
            cairo_image_surface_create_for_data(rgb.bits(), CAIRO_FORMAT_RGB24, pw, ph, int(rgb.bytesPerLine()));
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
        poppler_page_render_for_printing(page.get(), cr);
        const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
        if (!drawn) fail(file, kMsgBadPage.arg(i + 1));
        pages.push_back({file, i + 1, toGray(rgb)});
    }
    return pages;
}

std::vector<TScanPage> tiffPages(const QString& file)
{
    // libtiff's own warnings and errors would go to standard error in English.
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    std::unique_ptr<TIFF, decltype(&TIFFClose)> tif(TIFFOpen(FileNameBytes(file).constData(), "r"), TIFFClose);
    if (!tif) fail(file, kMsgBadTiff);
    std::vector<TScanPage> pages;
    do {
        uint32_t w = 0, h = 0;
        TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
        const int index = int(pages.size()) + 1;
        if (w == 0 || h == 0 || w > uint32_t(kMaxSide) || h > uint32_t(kMaxSide))
            fail(file, kMsgTooLarge.arg(index).arg(kMaxSide));
        QImage rgba(int(w), int(h), QImage::Format_RGBA8888);
        if (!TIFFReadRGBAImageOriented(tif.get(), w, h, reinterpret_cast<uint32_t*>(rgba.bits()), ORIENTATION_TOPLEFT,
                                       0))
            fail(file, kMsgBadPage.arg(index));
        pages.push_back({file, index, toGray(rgba)});
    } while (TIFFReadDirectory(tif.get()));
    return pages;
}

std::vector<TScanPage> imagePages(const QString& file, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.width() > kMaxSide || size.height() > kMaxSide) fail(file, kMsgTooLarge.arg(1).arg(kMaxSide));
    const QImage image = reader.read();
    if (image.isNull()) fail(file, kMsgBadPage.arg(1));
    return {{file, 1, toGray(image)}};
}

// The file's bytes, opened by its name's bytes (clib/FileNames.h); a folder,
// a FIFO or a device is no scan.
QByteArray readAll(const QString& file)
{
    const int fd = ::open(FileNameBytes(file).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) fail(file, kMsgUnreadable.arg(QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fail(file, kMsgNotRegular);
    }
    QByteArray bytes;
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            fail(file, kMsgUnreadable.arg(QString::fromLocal8Bit(std::strerror(err))));
        }
        if (n == 0) break;
        bytes.append(block, n);
    }
    ::close(fd);
    return bytes;
}

}  // namespace

std::vector<TScanPage> LoadScans(const QString& file)
{
    const QByteArray bytes = readAll(file);
    std::vector<TScanPage> pages;
    if (bytes.startsWith("%PDF-")) pages = pdfPages(file, bytes);
    else if (bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4)))
        pages = tiffPages(file);
    else if (bytes.startsWith("\x89PNG") || bytes.startsWith("\xFF\xD8\xFF"))
        pages = imagePages(file, bytes);
    else
        fail(file, kMsgUnknownKind);
    if (pages.empty()) fail(file, kMsgNoPages);
    return pages;
}

}  // namespace zscan
