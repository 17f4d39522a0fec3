#include "report/Painter.h"

#include "clib/SystemErrors.h"
#include "clib/TemporaryFiles.h"
#include "report/FrameLines.h"
#include "report/ImageRows.h"
#include "report/PdfFinish.h"
#include "report/PdfStructure.h"
#include "report/TextLayout.h"
#include "report/Units.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <cairo-pdf.h>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <pango/pangocairo.h>
#include <qrencode.h>

namespace zrep {
namespace {

const QString kMsgDrawFailed = QStringLiteral("la página %1 no se pudo dibujar (%2)");
const QString kMsgScratchFailed = QStringLiteral("el PDF dibujado no se pudo guardar aparte (%1)");
// The scratch file's name (clib/TemporaryFiles.h) in the temporary folder.
const QString kScratchName = QStringLiteral("zhost-dibujo.pdf");

// Cairo's own texts are English; the statuses a sheet can meet, in words.
QString CairoMessage(cairo_status_t status)
{
    switch (status) {
    case CAIRO_STATUS_NO_MEMORY: return QStringLiteral("no hay memoria suficiente");
    case CAIRO_STATUS_INVALID_SIZE: return QStringLiteral("un tamaño que Cairo no admite");
    case CAIRO_STATUS_INVALID_MATRIX: return QStringLiteral("una escala o posición no válida");
    case CAIRO_STATUS_WRITE_ERROR: return QStringLiteral("no se pudo escribir");
    case CAIRO_STATUS_INVALID_STRING: return QStringLiteral("un texto no válido");
    case CAIRO_STATUS_FONT_TYPE_MISMATCH:
    case CAIRO_STATUS_USER_FONT_ERROR: return QStringLiteral("un error en una fuente");
    case CAIRO_STATUS_TEMP_FILE_ERROR: return QStringLiteral("no se pudo crear un archivo temporal");
    default: return QStringLiteral("error %1 de Cairo").arg(int(status));
    }
}

void setColor(cairo_t* cr, const QColor& c) { cairo_set_source_rgba(cr, c.redF(), c.greenF(), c.blueF(), c.alphaF()); }

QRectF toPt(const QRectF& mm)
{
    return QRectF(MmToPt(mm.x()), MmToPt(mm.y()), MmToPt(mm.width()), MmToPt(mm.height()));
}

void paintFrame(cairo_t* cr, const QRectF& r, const FrameSides& f)
{
    if (!f.Any()) return;
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, kFrameLineWidthPt);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    auto line = [cr](double x1, double y1, double x2, double y2) {
        cairo_move_to(cr, x1, y1);
        cairo_line_to(cr, x2, y2);
    };
    if (f.Left) line(r.left(), r.top(), r.left(), r.bottom());
    if (f.Right) line(r.right(), r.top(), r.right(), r.bottom());
    if (f.Top) line(r.left(), r.top(), r.right(), r.top());
    if (f.Bottom) line(r.left(), r.bottom(), r.right(), r.bottom());
    cairo_stroke(cr);
    cairo_restore(cr);
}

void paintText(cairo_t* cr, const PreparedView& v, const QRectF& r, const FrameSides& frame)
{
    if (v.Fill) {
        setColor(cr, *v.Fill);
        cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        cairo_fill(cr);
    }
    if (!v.Text.isEmpty()) {
        const TextLayout::Shaped& shaped = TextLayout::Shape(v);
        const PangoRectangle& logical = shaped.Logical;
        const double textH = double(logical.height) / PANGO_SCALE;
        const double gapX = MmToPt(v.GapX), gapY = MmToPt(v.GapY);
        const double inner = r.height() - 2 * gapY;
        double y = r.y() + gapY;
        if (v.VertAlign == VAlign::Center) y += (inner - textH) / 2;
        else if (v.VertAlign == VAlign::Bottom)
            y += inner - textH;
        double x = r.x() + gapX;
        if (!v.WordWrap) {
            // Without a layout width Pango cannot align; place the line here.
            const double textW = double(logical.width) / PANGO_SCALE;
            const double innerW = r.width() - 2 * gapX;
            if (v.Align == HAlign::Center) x += (innerW - textW) / 2;
            else if (v.Align == HAlign::Right)
                x += innerW - textW;
        }
        cairo_save(cr);
        // Text stays inside its view, as a memo clips what does not fit.
        cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        cairo_clip(cr);
        setColor(cr, v.Font.Color);
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, shaped.Layout);
        cairo_restore(cr);
    }
    paintFrame(cr, r, frame);
}

void releaseImage(void* data) { delete static_cast<QImage*>(data); }

// The Cairo surfaces of the images drawn so far, by their bytes. A report
// repeats its logos on every page: each is decoded and converted once per
// export, and its unique id stores it once in the PDF.
class ImageCache {
public:
    ImageCache() = default;
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;
    ~ImageCache()
    {
        for (cairo_surface_t* s : surfaces_)
            if (s) cairo_surface_destroy(s);
    }

    // Null when the bytes are no image.
    cairo_surface_t* Surface(const QByteArray& bytes)
    {
        auto it = surfaces_.constFind(bytes);
        if (it == surfaces_.constEnd()) it = surfaces_.insert(bytes, create(bytes));
        return *it;
    }

    // For a PDF: where the opaque images whose rows go to the finishing
    // stage compressed already (ImageRows.h) are noted.
    std::map<std::string, PdfPassedImage, std::less<>>* Passed = nullptr;

private:
    // Whether every pixel of `img` covers the page whole.
    static bool Opaque(const QImage& img)
    {
        if (!img.hasAlphaChannel()) return true;
        const QImage argb = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < argb.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x)
                if (qAlpha(line[x]) != 255) return false;
        }
        return true;
    }

    // A JPEG of the image's size and colours with no picture, its comment
    // the mark and `key`: Cairo takes it as the image's own data and writes
    // it for the finishing stage to replace (PdfFinish.h), without reading
    // or compressing the pixels. The pixels stay the surface's for every
    // other use (a page drawn as an image, a fallback).
    static QByteArray standIn(const ImageRows& rows, const QByteArray& key)
    {
        const QByteArray comment = QByteArray(kPassedImageMark.data(), qsizetype(kPassedImageMark.size())) + key;
        QByteArray j("\xFF\xD8\xFF\xFE", 4);
        j += char((comment.size() + 2) >> 8);
        j += char((comment.size() + 2) & 0xFF);
        j += comment;
        // Start of frame: eight bits a sample, height, width, components.
        const int frame = 8 + 3 * rows.Colors;
        j += QByteArray("\xFF\xC0", 2);
        j += char(frame >> 8);
        j += char(frame & 0xFF);
        j += char(8);
        j += char(rows.Height >> 8);
        j += char(rows.Height & 0xFF);
        j += char(rows.Width >> 8);
        j += char(rows.Width & 0xFF);
        j += char(rows.Colors);
        for (int c = 1; c <= rows.Colors; ++c) {
            j += char(c);
            j += char(0x11);  // no subsampling
            j += char(0);
        }
        j += QByteArray("\xFF\xD9", 2);
        return j;
    }

    cairo_surface_t* create(const QByteArray& bytes)
    {
        const QImage img = Painter::DecodeImage(bytes);
        if (!Painter::Drawable(img)) return nullptr;
        // Qt's premultiplied ARGB32 has the memory layout of Cairo's ARGB32,
        // and Qt's RGB32 that of Cairo's RGB24. An image without a pixel
        // that lets the page through (the logos) goes as RGB24: Cairo would
        // otherwise look at every pixel of it again on every page to find
        // that it needs no transparency. The surface only ever is a source:
        // it shares the decoded pixels and never writes them.
        const bool opaque = Opaque(img);
        auto* owned =
            new QImage(img.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied));
        auto* pixels = const_cast<uchar*>(owned->constBits());
        cairo_surface_t* surf =
            cairo_image_surface_create_for_data(pixels, opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                                owned->width(), owned->height(), int(owned->bytesPerLine()));
        static cairo_user_data_key_t key;
        // A surface Cairo refused would put the page's drawing in error:
        // the box stays empty instead.
        if (cairo_surface_status(surf) != CAIRO_STATUS_SUCCESS
            || cairo_surface_set_user_data(surf, &key, owned, releaseImage) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surf);
            delete owned;
            return nullptr;
        }
        const QByteArray id = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
        auto* idCopy = new QByteArray(id);
        cairo_surface_set_mime_data(
            surf, CAIRO_MIME_TYPE_UNIQUE_ID, reinterpret_cast<const unsigned char*>(idCopy->constData()),
            idCopy->size(), [](void* p) { delete static_cast<QByteArray*>(p); }, idCopy);
        if (Passed && opaque) {
            std::optional<ImageRows> rows = PassableRows(bytes);
            if (!rows || rows->Width != owned->width() || rows->Height != owned->height()) rows = DeflatedRows(*owned);
            if (rows) {
                auto* jpeg = new QByteArray(standIn(*rows, id));
                if (cairo_surface_set_mime_data(
                        surf, CAIRO_MIME_TYPE_JPEG, reinterpret_cast<const unsigned char*>(jpeg->constData()),
                        jpeg->size(), [](void* p) { delete static_cast<QByteArray*>(p); }, jpeg)
                    == CAIRO_STATUS_SUCCESS)
                    (*Passed)[id.toStdString()] = {rows->Deflated.toStdString(), rows->Colors, rows->Width};
                else
                    delete jpeg;
            }
        }
        return surf;
    }

    QHash<QByteArray, cairo_surface_t*> surfaces_;
};

void paintPicture(cairo_t* cr, const PreparedView& v, const QRectF& r, const FrameSides& frame, ImageCache& images)
{
    cairo_surface_t* surf = v.Image.isEmpty() ? nullptr : images.Surface(v.Image);
    if (surf && r.width() > 0 && r.height() > 0) {
        const int iw = cairo_image_surface_get_width(surf), ih = cairo_image_surface_get_height(surf);
        double sx = r.width() / iw, sy = r.height() / ih;
        if (!v.Stretched) sx = sy = MmToPt(PxToMm(1));
        else if (v.KeepAspectRatio)
            sx = sy = std::min(sx, sy);
        const double w = iw * sx, h = ih * sy;
        double x = r.x(), y = r.y();
        if (v.Center) {
            x += (r.width() - w) / 2;
            y += (r.height() - h) / 2;
        }
        cairo_save(cr);
        cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        cairo_clip(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, sx, sy);
        // The pattern is made here rather than taken with cairo_get_source:
        // on a context in error that returns a new pattern nobody frees.
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surf);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
        cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    paintFrame(cr, r, frame);
}

// The page's code: a QR symbol in the bottom margin, level M, at most
// kCodeSidePt tall, its modules filled squares drawn as one path (a run of
// dark modules in a row is one rectangle).
void paintCode(cairo_t* cr, const PreparedPage& page)
{
    const QByteArray payload = page.Code ? page.Code->Payload() : QByteArray();
    if (payload.isEmpty()) return;
    QRcode* qr = QRcode_encodeString(payload.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!qr) return;
    const double side = MmToPt(kPageCodeSideMm);
    const double module = side / qr->width;
    const double x0 = MmToPt(kPageCodeLeftMm), y0 = MmToPt(page.Height - kPageCodeBottomMm) - side;
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (int row = 0; row < qr->width; ++row) {
        const unsigned char* line = qr->data + row * qr->width;
        for (int col = 0; col < qr->width;) {
            if (!(line[col] & 1)) {
                ++col;
                continue;
            }
            int end = col;
            while (end < qr->width && (line[end] & 1)) ++end;
            cairo_rectangle(cr, x0 + col * module, y0 + row * module, (end - col) * module, module);
            col = end;
        }
    }
    cairo_fill(cr);
    cairo_restore(cr);
    QRcode_free(qr);
}

// What one export reuses from page to page.
struct PaintCaches {
    ImageCache Images;
};

// The texts' layouts share one Pango context, which is not thread-safe: pages
// drawn in two threads at once (the preview while a print draws its pages in
// the background) take turns, a page at a time.
QMutex& paintLock()
{
    static QMutex lock;
    return lock;
}

// With a structure, each view is drawn inside the element of its role. A
// line of the frames that views share is stroked once (FrameLines.h).
void paintPage(cairo_t* cr, const PreparedPage& page, PaintCaches& caches, PdfStructure* structure = nullptr)
{
    const std::vector<FrameSides> frames = FrameSidesToDraw(page.Views);
    for (std::size_t i = 0; i < page.Views.size(); ++i) {
        const PreparedView& v = page.Views[i];
        const QRectF r = toPt(v.Rect);
        if (structure) structure->BeforeView(v, i + 1 < page.Views.size() ? &page.Views[i + 1] : nullptr);
        if (v.ViewKind == PreparedView::Kind::Picture) paintPicture(cr, v, r, frames[i], caches.Images);
        else
            paintText(cr, v, r, frames[i]);
    }
    if (structure) structure->EndPage();
    paintCode(cr, page);
}

// What Cairo writes is kept whole: the finishing stage (PdfFinish.h) reads
// it once the document ends and hands the finished file to the device. It
// goes into a scratch file that has no name from the moment it is made (a
// day's document is tens of megabytes; an end by a signal or SIGKILL leaves
// nothing behind), or, where no scratch file can be made, into memory. A
// scratch file that takes no more (a full temporary folder) is read back
// and the drawing goes on in memory, where memory allows.
struct StreamTarget {
    QIODevice* out;
    int scratch = -1;
    std::string cairo;  // all of it without a scratch file, else what waits
    int scratchError = 0;
    bool failed = false;
    std::size_t written = 0;  // by Cairo, so far

    static constexpr std::size_t kPending = std::size_t(1) << 20;

    StreamTarget()
    {
        const QByteArray folder = QFile::encodeName(QDir::tempPath());
        QByteArray path = TemporaryPattern(folder + '/' + QFile::encodeName(kScratchName));
        {
            // Listed while it has its name, so that no signal leaves it.
            const TSignalsHeld held;
            scratch = mkostemp(path.data(), O_CLOEXEC);
            if (scratch >= 0) {
                const TTemporaryPath listed(path);
                unlink(path.constData());
            }
        }
        if (scratch >= 0) cairo.reserve(kPending);
    }
    ~StreamTarget()
    {
        if (scratch >= 0) close(scratch);
    }
    StreamTarget(const StreamTarget&) = delete;
    StreamTarget& operator=(const StreamTarget&) = delete;

    bool Keep(const unsigned char* data, unsigned int length)
    {
        if (scratchError) return false;
        cairo.append(reinterpret_cast<const char*>(data), length);
        written += length;
        return scratch < 0 || cairo.size() < kPending || Flush();
    }

    // What waits goes into the scratch file.
    bool Flush()
    {
        for (std::size_t done = 0; done < cairo.size();) {
            const ssize_t n = write(scratch, cairo.data() + done, cairo.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return toMemory(done, n < 0 ? errno : ENOSPC);
            done += std::size_t(n);
        }
        cairo.clear();
        return true;
    }

    // The scratch file holds Cairo's bytes up to the `done` first of those
    // waiting: all of them in memory from here on, the file let go. Where
    // they cannot be read back or do not fit, `error` ends the drawing.
    bool toMemory(std::size_t done, int error)
    {
        const std::size_t inFile = written - cairo.size() + done;
        std::string all;
        try {
            all.resize(inFile);
            for (std::size_t got = 0; got < inFile;) {
                const ssize_t n = pread(scratch, all.data() + got, inFile - got, off_t(got));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    scratchError = error;
                    return false;
                }
                got += std::size_t(n);
            }
            all.append(cairo, done);
        } catch (const std::bad_alloc&) {
            scratchError = error;
            return false;
        }
        cairo = std::move(all);
        close(scratch);
        scratch = -1;
        return true;
    }

    bool Write(std::string_view data)
    {
        if (failed) return false;
        if (out->write(data.data(), qint64(data.size())) != qint64(data.size())) failed = true;
        return !failed;
    }
};

cairo_status_t keep(void* closure, const unsigned char* data, unsigned int length)
{
    return static_cast<StreamTarget*>(closure)->Keep(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

void Painter::PaintPage(cairo_t* cr, const PreparedPage& page)
{
    PaintCaches caches;
    paintPage(cr, page, caches);
}

struct PdfWriter::Impl {
    StreamTarget target;
    QSizeF paper;  // mm; empty: each page on its own size
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    std::unique_ptr<PaintCaches> caches = std::make_unique<PaintCaches>();
    std::unique_ptr<PdfStructure> structure;
    PdfFinishing finishing;
    QString finishError;  // why the finishing stage could not finish
    bool broken = false;
    // Cairo ran out of memory: its objects are let go, not destroyed, since
    // finishing a surface that ran out halfway can crash inside Cairo.
    bool outOfMemory = false;
    // The last page drawn is shown when the next one comes or the document
    // ends: the document's element closes on the last page.
    bool pending = false;
    int pages = 0;  // pages shown

    // Both the surface and the drawing context carry a status: a drawing
    // that failed leaves the surface sound and only the context in error.
    bool failed(QString* error)
    {
        cairo_status_t status = surface ? cairo_surface_status(surface) : CAIRO_STATUS_NO_MEMORY;
        if (status == CAIRO_STATUS_SUCCESS && cr) status = cairo_status(cr);
        if (status == CAIRO_STATUS_SUCCESS && !target.failed && !target.scratchError && finishError.isEmpty())
            return false;
        broken = true;
        if (status == CAIRO_STATUS_NO_MEMORY) {
            outOfMemory = true;
            throw std::bad_alloc();
        }
        if (error)
            *error = !finishError.isEmpty() ? finishError
                : target.failed             ? target.out->errorString()
                : target.scratchError       ? kMsgScratchFailed.arg(SystemErrorText(target.scratchError))
                                            : kMsgDrawFailed.arg(pages + 1).arg(CairoMessage(status));
        return true;
    }

    bool showPending(QString* error)
    {
        if (!pending) return true;
        pending = false;
        cairo_show_page(cr);
        if (failed(error)) return false;
        ++pages;
        return true;
    }
};

PdfWriter::PdfWriter(const PdfInfo& info, QIODevice& out, const QSizeF& paperMm) : d(std::make_unique<Impl>())
{
    d->target.out = &out;
    d->paper = paperMm;
    d->surface = cairo_pdf_surface_create_for_stream(keep, &d->target, MmToPt(210), MmToPt(297));
    auto meta = [this](cairo_pdf_metadata_t key, const QString& value) {
        if (!value.isEmpty()) cairo_pdf_surface_set_metadata(d->surface, key, value.toUtf8().constData());
    };
    meta(CAIRO_PDF_METADATA_TITLE, info.Title);
    meta(CAIRO_PDF_METADATA_SUBJECT, info.Subject);
    meta(CAIRO_PDF_METADATA_AUTHOR, info.Author);
    meta(CAIRO_PDF_METADATA_CREATOR, info.Creator);
    d->finishing.Language = info.Language.toStdString();
    d->cr = cairo_create(d->surface);
    d->structure = std::make_unique<PdfStructure>(d->cr);
    d->caches->Images.Passed = &d->finishing.PassedImages;
}

PdfWriter::~PdfWriter()
{
    d->caches.reset();
    if (d->outOfMemory) return;
    if (d->cr) cairo_destroy(d->cr);
    if (d->surface) cairo_surface_destroy(d->surface);
}

bool PdfWriter::AddPage(const PreparedPage& page, QString* error)
{
    if (d->broken || !d->cr || d->failed(error)) return false;
    const QMutexLocker lock(&paintLock());
    const bool first = d->pages == 0 && !d->pending;
    if (!d->showPending(error)) return false;
    // Setting the size starts the page's drawing afresh: the document's
    // element opens after it.
    const QSizeF paper = d->paper.isEmpty() ? QSizeF(page.Width, page.Height) : d->paper;
    cairo_pdf_surface_set_size(d->surface, MmToPt(paper.width()), MmToPt(paper.height()));
    if (first) d->structure->BeginDocument();
    cairo_save(d->cr);
    if (paper != QSizeF(page.Width, page.Height) && page.Width > 0 && page.Height > 0) {
        const double scale = std::min(paper.width() / page.Width, paper.height() / page.Height);
        cairo_translate(d->cr, MmToPt(paper.width() - page.Width * scale) / 2,
                        MmToPt(paper.height() - page.Height * scale) / 2);
        cairo_scale(d->cr, scale, scale);
    }
    paintPage(d->cr, page, *d->caches, d->structure.get());
    cairo_restore(d->cr);
    // Checked before the page is shown, so its number is the one that failed.
    if (d->failed(error)) return false;
    d->pending = true;
    return true;
}

bool PdfWriter::Finish(QString* error)
{
    if (d->broken || !d->cr) return false;
    if (d->pending) d->structure->EndDocument();
    if (!d->showPending(error)) return false;
    d->finishing.Elements = d->structure->TakeNotes();
    d->structure.reset();
    cairo_destroy(d->cr);
    d->cr = nullptr;
    d->caches.reset();
    cairo_surface_finish(d->surface);
    if (d->target.scratch >= 0) d->target.Flush();
    if (d->failed(error)) return false;
    try {
        const auto write = [this](std::string_view piece) { return d->target.Write(piece); };
        if (d->target.scratch >= 0) FinishPdf(d->target.scratch, d->finishing, write);
        else
            FinishPdf(d->target.cairo, d->finishing, write);
    } catch (const PdfFinishError& e) {
        d->finishError = QString::fromUtf8(e.what());
    }
    d->target.cairo = std::string();
    return !d->failed(error);
}

bool Painter::WritePdf(const PreparedReport& report, const PdfInfo& info, QIODevice& out, QString* error)
{
    PdfWriter writer(info, out);
    for (const PreparedPage& page : report.Pages)
        if (!writer.AddPage(page, error)) return false;
    return writer.Finish(error);
}

QImage Painter::DecodeImage(const QByteArray& bytes)
{
    // A report carries one or two logos; a few entries are enough, and the
    // oldest makes room for a new one.
    constexpr qsizetype kKept = 4;
    static QMutex mutex;
    static QList<std::pair<QByteArray, QImage>> kept;
    {
        const QMutexLocker lock(&mutex);
        for (const auto& [b, img] : std::as_const(kept))
            if (b == bytes) return img;
    }
    QImage img = QImage::fromData(bytes);
    if (!img.isNull()) img = std::move(img).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QMutexLocker lock(&mutex);
    if (kept.size() >= kKept) kept.removeFirst();
    kept.append({bytes, img});
    return img;
}

bool Painter::Drawable(const QImage& image)
{
    // Cairo's image surfaces take at most 32,767 pixels a side.
    constexpr int kMaxSide = 32767;
    return !image.isNull() && image.width() > 0 && image.height() > 0 && image.width() <= kMaxSide
        && image.height() <= kMaxSide;
}

QImage Painter::RenderPage(const PreparedPage& page, double dpi)
{
    const double scale = dpi / kPointsPerInch;  // device pixels per point
    const QSize size(int(MmToPt(page.Width) * scale + 0.5), int(MmToPt(page.Height) * scale + 0.5));
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    cairo_surface_t* surf = cairo_image_surface_create_for_data(img.bits(), CAIRO_FORMAT_ARGB32, img.width(),
                                                                img.height(), int(img.bytesPerLine()));
    cairo_t* cr = cairo_create(surf);
    cairo_scale(cr, scale, scale);
    {
        const QMutexLocker lock(&paintLock());
        PaintPage(cr, page);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surf);
    cairo_surface_destroy(surf);
    return img;
}

}  // namespace zrep
