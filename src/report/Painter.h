#pragma once
// Draws prepared pages with Cairo: to a PDF file (fonts embedded as subsets,
// text selectable) and to images for the preview.
//
// The painter's user unit is the PDF point; page coordinates in millimetres
// are converted with MmToPt. Images get a scale of dpi / 72 first, so the same
// drawing code serves every resolution.
#include "report/PreparedReport.h"

#include "clib/Export.h"
#include <QIODevice>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <memory>

typedef struct _cairo cairo_t;

namespace zrep {

struct PdfInfo {
    QString Title, Subject, Author, Creator;
    // The document's language as a language tag ("es-ES"); none when empty.
    QString Language;
};

// A tagged PDF written page by page to `out`: each page is drawn when it is
// added and put out when the next one comes or the document ends, so no more
// than one page's views need to exist at a time. The views' roles give its
// structure (PdfStructure.h); the title, when there is one, is what a viewer
// shows as the window's title.
//
// With a paper size, every page is put on that paper instead of its own size:
// scaled evenly to fit and centred, never stretched (a printer without the
// page's paper).
class PdfWriter {
public:
    PdfWriter(const PdfInfo& info, QIODevice& out, const QSizeF& paperMm = QSizeF());
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Returns false, with `error` set in Spanish, when drawing the page, Cairo
    // or the device failed; the writer then takes no more pages. Raises
    // std::bad_alloc when Cairo ran out of memory.
    bool AddPage(const PreparedPage& page, QString* error);
    // Ends the document (a document without pages gets one blank A4 page).
    // Fails as AddPage does.
    bool Finish(QString* error);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Pages may be drawn from more than one thread (a print draws in the
// background while the preview shows pages): RenderPage and
// PdfWriter::AddPage take turns, a page at a time. The layout engine's
// measuring runs on one thread only.
class ZAFREL_GNPROCE_EXPORT Painter {
public:
    // Draws `page` on `cr`, whose user unit is one point with the origin at
    // the paper's top-left corner.
    static void PaintPage(cairo_t* cr, const PreparedPage& page);
    // Writes every page of `report` as PDF to `out`. Returns false, with
    // `error` set, when Cairo or the device fails.
    static bool WritePdf(const PreparedReport& report, const PdfInfo& info, QIODevice& out, QString* error);
    // Page `index` drawn at `dpi` dots per inch on white.
    static QImage RenderPage(const PreparedPage& page, double dpi);
    // The image held in `bytes` (PNG, JPEG or BMP), null when they are no
    // image, in premultiplied ARGB32 (the painter's form, so one copy of the
    // pixels serves every caller). The layout checks a picture's bytes
    // before the painter draws them, so the last few images decoded are
    // kept for the next caller.
    static QImage DecodeImage(const QByteArray& bytes);
    // Whether the painter can draw `image` (Cairo's size limit); a picture
    // that cannot be drawn leaves its box empty.
    static bool Drawable(const QImage& image);
};

}  // namespace zrep
