// PDF export read back with poppler's pdfinfo and pdftotext.
#include "report/PdfExport.h"
#include "report/PageSink.h"
#include "support/SheetFixture.h"
#include "support/TestSupport.h"

#include "clib/Exceptions.h"
#include "report/PreparedReport.h"
#include "report/Report.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace zrep;

namespace {

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString info(const QString& pdf, const QString& key)
{
    for (const QString& line : run(u"pdfinfo"_qs, {pdf}).split(u'\n'))
        if (line.startsWith(key + u':')) return line.mid(key.size() + 1).trimmed();
    return {};
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The data module's export settings.
struct SheetExport : TfrxPDFExport {
    SheetExport() { Subject = u"Reporte Firma de Asistencia por Sesiones"_qs; }
};

}  // namespace

TEST(PdfExport, WritesA4PagesWithSubjectAuthorAndSearchableTextInOrder)
{
    SheetFixture f;
    f.AddSession({.Attendees = Attendees(60)});
    f.Variables[u"gStObsErva"_qs] = u"Sin novedad"_qs;
    f.Prepare();
    const QString pdf = TempPath(u"hoja.pdf"_qs);
    SheetExport().Export(f.Report, pdf);

    EXPECT_EQ(info(pdf, u"Pages"_qs), u"2"_qs);
    EXPECT_TRUE(info(pdf, u"Page size"_qs).contains(u"(A4)"_qs)) << info(pdf, u"Page size"_qs).toStdString();
    EXPECT_EQ(info(pdf, u"Subject"_qs), u"Reporte Firma de Asistencia por Sesiones"_qs);
    EXPECT_EQ(info(pdf, u"Author"_qs), DefaultPdfAuthor());
    EXPECT_EQ(info(pdf, u"Creator"_qs), DefaultPdfAuthor());
    EXPECT_EQ(info(pdf, u"Encrypted"_qs), u"no"_qs);

    const QString text = run(u"pdftotext"_qs, {u"-layout"_qs, pdf, u"-"_qs});
    const QStringList inOrder{u"Reporte Firma de Asistencia de la Actividad"_qs,
                              u"Académica por Sesión"_qs,
                              u"1722"_qs,
                              u"Datos del Docente"_qs,
                              u"De 08:00 Hasta 10:00"_qs,
                              u"Asistente 001"_qs,
                              u"Asistente 050"_qs,
                              u"Datos del Docente"_qs,
                              u"Asistente 060"_qs,
                              u"Firma del coordinador"_qs,
                              u"PEÑA MUÑOZ ÁNGELA"_qs,
                              u"2026 DICIEMBRE 18"_qs,
                              u"Observaciones: Sin novedad"_qs};
    qsizetype at = 0;
    for (const QString& piece : inOrder) {
        const qsizetype found = text.indexOf(piece, at);
        EXPECT_GE(found, 0) << "missing or out of order: " << piece.toStdString();
        if (found >= 0) at = found + piece.size();
    }
    const QString fonts = run(u"pdffonts"_qs, {pdf});
    EXPECT_TRUE(fonts.contains(u"LiberationSans"_qs)) << "Arial drawn with the pinned font";
    for (const QString& line : fonts.split(u'\n').mid(2)) {
        if (!line.isEmpty()) { EXPECT_TRUE(line.contains(u" yes "_qs)) << "embedded: " << line.toStdString(); }
    }
}

TEST(PdfExport, ReplacesAnExistingFileAndKeepsItWhenWritingFails)
{
    SheetFixture f;
    f.AddSession({.Attendees = Attendees(3)});
    f.Prepare();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"hoja.pdf"_qs);
    const QByteArray old("el archivo anterior");
    {
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    SheetExport().Export(f.Report, pdf);
    EXPECT_TRUE(readAll(pdf).startsWith("%PDF")) << "replaced without asking";

    // A write that breaks off half way (file size limit) leaves the old file.
    const QByteArray replaced = readAll(pdf);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 2048;
    setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_THROW(SheetExport().Export(f.Report, pdf), Exception);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(readAll(pdf), replaced);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"hoja.pdf"_qs}) << "no temporary file left";

    const QString missing = dir.filePath(u"no-existe/hoja.pdf"_qs);
    try {
        SheetExport().Export(f.Report, missing);
        ADD_FAILURE() << "a folder that does not exist";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(u"No se pudo exportar el reporte a"_qs)) << e.what();
    }
    EXPECT_FALSE(QFile::exists(missing));
}

// A folder the user may not write in keeps the file it holds.
TEST(PdfExport, AFolderThatMayNotBeWrittenKeepsItsFile)
{
    if (geteuid() == 0) GTEST_SKIP() << "root writes in any folder, whatever its mode";
    SheetFixture f;
    f.AddSession({.Attendees = Attendees(3)});
    f.Prepare();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"hoja.pdf"_qs);
    SheetExport().Export(f.Report, pdf);
    const QByteArray before = readAll(pdf);
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_THROW(SheetExport().Export(f.Report, pdf), Exception);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readAll(pdf), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"hoja.pdf"_qs}) << "no temporary file left";
}

// A host that only writes the sheet takes its pages while the report is
// prepared: the file is the one the kept pages make, and a preparation that
// breaks off leaves the file that was there.
TEST(PdfExport, PagesStreamedWhilePreparingMakeTheSameFile)
{
    SheetFixture f;
    f.AddSession({.Attendees = Attendees(60)});
    f.Prepare();
    QTemporaryDir dir;
    const QString kept = dir.filePath(u"guardada.pdf"_qs), streamed = dir.filePath(u"directa.pdf"_qs);
    SheetExport().Export(f.Report, kept);

    std::unique_ptr<TPdfStream> stream;
    f.Report.PageSinkFor = [&](TfrxReport& r) {
        stream = SheetExport().Open(streamed, r.Template().Title);
        return stream.get();
    };
    f.Prepare();
    EXPECT_TRUE(f.Report.Prepared().Empty()) << "the report kept no page";
    EXPECT_EQ(f.Report.PageCount(), 2);
    ASSERT_EQ(stream->PageCount(), 2);
    EXPECT_FALSE(QFile::exists(streamed)) << "nothing in place before the commit";
    stream->Commit();
    EXPECT_EQ(info(streamed, u"Pages"_qs), u"2"_qs);
    EXPECT_EQ(info(streamed, u"Title"_qs), info(kept, u"Title"_qs));
    EXPECT_EQ(info(streamed, u"Subject"_qs), u"Reporte Firma de Asistencia por Sesiones"_qs);
    EXPECT_EQ(run(u"pdftotext"_qs, {u"-layout"_qs, streamed, u"-"_qs}),
              run(u"pdftotext"_qs, {u"-layout"_qs, kept, u"-"_qs}));

    // A sink that fails on the second page ends the preparation with its
    // message; the stream it came with is dropped and the file stays.
    struct Failing : TPageSink {
        int pages = 0;
        void AddPage(const PreparedPage&) override
        {
            if (++pages == 2) throw Exception(u"disco lleno"_qs);
        }
    } failing;
    const QByteArray before = readAll(streamed);
    f.Report.PageSinkFor = [&](TfrxReport& r) {
        stream = SheetExport().Open(streamed, r.Template().Title);
        return &failing;
    };
    try {
        f.Report.PrepareReport(true);
        ADD_FAILURE() << "the sink's failure";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"disco lleno"_qs);
    }
    EXPECT_EQ(f.Report.PageCount(), 2) << "the earlier result stays";
    stream.reset();
    EXPECT_EQ(readAll(streamed), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({u"directa.pdf"_qs, u"guardada.pdf"_qs}))
        << "no temporary file left";
}

// Pages made by hand, as a prepared report file may hold them: the painter
// must not trust the layout's checks.
PreparedReport OnePage(std::vector<PreparedView> views)
{
    PreparedReport r;
    r.Title = u"Prueba"_qs;
    r.Pages.push_back({210, 297, std::move(views), std::nullopt});
    return r;
}

PreparedView Text(const QString& text, double top)
{
    PreparedView v;
    v.Name = u"Texto"_qs;
    v.Text = text;
    v.Rect = QRectF(10, top, 100, 6);
    return v;
}

PreparedView Picture(const QByteArray& image, const QRectF& rect)
{
    PreparedView v;
    v.Name = u"Logo"_qs;
    v.ViewKind = PreparedView::Kind::Picture;
    v.Image = image;
    v.Rect = rect;
    v.Frame = FrameSides::Parse(u"LRTB"_qs);
    return v;
}

TEST(PdfExport, APictureCairoCannotTakeIsLeftOutAndTheRestDrawn)
{
    for (const QByteArray& logo : {PngBytes(40000, 4), PngBytes(4, 40000)}) {
        const QString pdf = TempPath(u"logo-enorme.pdf"_qs);
        SheetExport().Export(OnePage({Picture(logo, QRectF(10, 10, 35, 15)), Text(u"Después del logo"_qs, 30)}), pdf);
        EXPECT_TRUE(run(u"pdftotext"_qs, {pdf, u"-"_qs}).contains(u"Después del logo"_qs));
    }
}

// The image data of a PNG: its IDAT chunks, in order.
QByteArray pngImageData(const QByteArray& png)
{
    QByteArray data;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qsizetype(quint8(png[at]) << 24 | quint8(png[at + 1]) << 16 | quint8(png[at + 2]) << 8
                                           | quint8(png[at + 3]));
        if (png.mid(at + 4, 4) == "IDAT") data += png.mid(at + 8, length);
        at += 12 + length;
    }
    return data;
}

// Every kind of picture a sheet may carry shows its own pixels in the PDF,
// on every page it is on, from one image object: an opaque picture's rows
// reach the PDF compressed before Cairo sees them (a PNG of eight-bit grey
// or RGB rows with its own image data, byte for byte), a translucent one
// goes through Cairo with its soft mask.
TEST(PdfExport, EveryKindOfPictureShowsItsOwnPixelsOnEveryPage)
{
    QImage drawn(64, 48, QImage::Format_ARGB32);
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) drawn.setPixel(x, y, qRgba(x * 4, y * 5, (x * y) % 251, 255));
    auto encoded = [](const QImage& image, const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, format));
        return bytes;
    };
    QImage translucent = drawn;
    translucent.setPixel(3, 3, qRgba(10, 20, 30, 128));
    const struct {
        const char* what;
        QByteArray bytes;
        bool ownData;  // the PNG's image data goes into the PDF as it is
        bool mask;
    } cases[] = {
        {"RGB PNG", encoded(drawn.convertToFormat(QImage::Format_RGB888), "PNG"), true, false},
        {"grey PNG", encoded(drawn.convertToFormat(QImage::Format_Grayscale8), "PNG"), true, false},
        {"opaque RGBA PNG", encoded(drawn, "PNG"), false, false},
        {"palette PNG", encoded(drawn.convertToFormat(QImage::Format_Indexed8), "PNG"), false, false},
        {"16-bit PNG", encoded(drawn.convertToFormat(QImage::Format_RGBX64), "PNG"), false, false},
        {"JPEG", encoded(drawn, "JPEG"), false, false},
        {"BMP", encoded(drawn.convertToFormat(QImage::Format_RGB32), "BMP"), false, false},
        {"translucent PNG", encoded(translucent, "PNG"), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PreparedReport report = OnePage({Picture(c.bytes, QRectF(10, 10, 64, 48))});
        report.Pages.push_back(report.Pages.front());
        const QString pdf = TempPath(u"imagenes.pdf"_qs);
        SheetExport().Export(report, pdf);
        ASSERT_TRUE(QFile::exists(pdf));
        if (c.ownData) { EXPECT_TRUE(readAll(pdf).contains(pngImageData(c.bytes))); }

        // page num type width height color comp bpc enc interp object ...
        QStringList images, masks;
        for (const QString& line : run(u"pdfimages"_qs, {u"-list"_qs, pdf}).split(u'\n').mid(2)) {
            const QStringList f = line.simplified().split(u' ');
            if (f.size() > 10) (f[2] == u"smask" ? masks : images) << f[0] + u':' + f[10];
        }
        ASSERT_EQ(images.size(), 2) << images.join(u' ').toStdString();
        EXPECT_EQ(images[0].section(u':', 1), images[1].section(u':', 1)) << "one image object for both pages";
        EXPECT_EQ(masks.size(), c.mask ? 2 : 0);
        if (c.mask) continue;

        QTemporaryDir out;
        run(u"pdfimages"_qs, {u"-png"_qs, pdf, out.filePath(u"i"_qs)});
        const QImage source = QImage::fromData(c.bytes).convertToFormat(QImage::Format_RGB888);
        for (const char* name : {"i-000.png", "i-001.png"}) {
            const QImage shown = QImage(out.filePath(QLatin1String(name))).convertToFormat(QImage::Format_RGB888);
            EXPECT_EQ(shown, source) << name;
        }
    }
}

TEST(PdfExport, ADrawingFailureIsAnErrorAndTheEarlierFileStays)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"hoja.pdf"_qs);
    const QByteArray old("el archivo anterior");
    {
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    // A box too small to scale any image into: Cairo refuses the scale and
    // the drawing context goes into error, though the PDF surface is sound.
    const PreparedReport broken =
        OnePage({Text(u"Antes"_qs, 10), Picture(PngBytes(120, 60), QRectF(10, 20, 1e-310, 1e-310))});
    try {
        SheetExport().Export(broken, pdf);
        ADD_FAILURE() << "a page that could not be drawn";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("No se pudo exportar el reporte a '%1': la página 1 no se pudo dibujar "
                                 "(una escala o posición no válida)")
                      .arg(pdf));
    }
    EXPECT_EQ(readAll(pdf), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"hoja.pdf"_qs}) << "no temporary file left";
}

// Names of every script the pinned fonts cover, and a word longer than its
// cell, read back from the PDF as stored, in fonts embedded in it.
TEST(PdfExport, NamesInEveryPinnedScriptPrintAsStoredAndStaySearchable)
{
    const QStringList names{u"王小明"_qs,  u"山田 はなこ"_qs, u"김민준"_qs,    u"محمد علي"_qs,
                            u"דוד כהן"_qs, u"राम शर्मा"_qs,    u"สมชาย ใจดี"_qs, QString(60, u'W')};
    SheetFixture f;
    QList<Attendee> rows;
    for (const QString& n : names) rows.append({n, 100.0 + rows.size(), u"Planta"_qs, u"Turno A"_qs});
    f.AddSession({.Attendees = rows});
    f.Prepare();
    const QString pdf = TempPath(u"escrituras.pdf"_qs);
    SheetExport().Export(f.Report, pdf);

    // pdftotext marks right-to-left runs with directional controls.
    QString text = run(u"pdftotext"_qs, {pdf, u"-"_qs});
    text.removeIf(
        [](QChar c) { return c == QChar(0x200E) || c == QChar(0x200F) || (c >= QChar(0x202A) && c <= QChar(0x202E)); });
    for (const QString& n : names.mid(0, names.size() - 1)) EXPECT_TRUE(text.contains(n)) << n.toStdString();
    const QString words = QString(text).remove(u'\n');
    EXPECT_TRUE(words.contains(QString(60, u'W'))) << "the long word, broken over two lines, reads whole";
    const QString fonts = run(u"pdffonts"_qs, {pdf});
    for (const char* family : {"NotoSansCJK", "NotoSansArabic", "NotoSansHebrew", "NotoSansDevanagari", "NotoSansThai"})
        EXPECT_TRUE(fonts.contains(QString::fromLatin1(family))) << family << " embedded";
    for (const QString& line : fonts.split(u'\n').mid(2)) {
        if (!line.isEmpty()) { EXPECT_TRUE(line.contains(u" yes "_qs)) << "embedded: " << line.toStdString(); }
    }
}

TEST(PdfExport, AnUnpreparedReportIsNotExported)
{
    TfrxReport report;
    const QString pdf = TempPath(u"vacio.pdf"_qs);
    EXPECT_THROW(SheetExport().Export(report, pdf), Exception);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST(PreparedReportFile, SavedReportLoadsBackAndExportsTheSame)
{
    SheetFixture f;
    f.AddSession({.Attendees = Attendees(55)});
    const PreparedReport& r = f.Prepare();
    const QString file = TempPath(u"hoja.zrp"_qs);
    SavePreparedReport(r, file);
    const PreparedReport back = LoadPreparedReport(file);
    EXPECT_EQ(PreparedReportToJson(back), PreparedReportToJson(r));
    EXPECT_EQ(back.PageCount(), 2);
    const QString notReport = TempPath(u"otro.zrp"_qs);
    {
        QFile other(notReport);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("{}");
    }
    EXPECT_THROW(LoadPreparedReport(notReport), Exception);
}
