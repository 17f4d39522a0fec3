// The structure written into PDFs, read back from the files: which element
// holds which view, the catalog's language and title, and pages that look
// and extract exactly as they did without structure.
#include "support/TaggedPdf.h"
#include "support/SheetFixture.h"
#include "support/TestSupport.h"

#include "report/Painter.h"
#include "report/PreparedReport.h"
#include "report/PreviewForm.h"
#include "report/Report.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zrep;

namespace {

struct Run {
    int code = -1;
    QByteArray out;
};

Run run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput()};
}

bool tagged(const QString& pdf)
{
    return QString::fromUtf8(run(u"pdfinfo"_qs, {pdf}).out).contains(QRegularExpression(u"Tagged:\\s+yes"_qs));
}

bool valid(const QString& pdf) { return run(u"qpdf"_qs, {u"--check"_qs, pdf}).code == 0; }

// An element and what it holds: "Table(TR(TH[a] TH[b]))".
QString outline(const PdfElement& e)
{
    if (e.Kids.empty()) return e.Text.isEmpty() ? e.Type : e.Type + u'[' + e.Text + u']';
    QStringList kids;
    for (const PdfElement& k : e.Kids) kids << outline(k);
    return e.Type + u'(' + kids.join(u' ') + u')';
}

TaggedPdf read(const QString& pdf)
{
    TaggedPdf t;
    QString error;
    EXPECT_TRUE(t.Read(pdf, &error)) << error.toStdString();
    return t;
}

QString writePdf(const PreparedReport& r, const QString& name,
                 const PdfInfo& info = {u"Prueba"_qs, {}, {}, {}, u"es-ES"_qs})
{
    const QString path = TempPath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QString error;
    EXPECT_TRUE(Painter::WritePdf(r, info, f, &error)) << error.toStdString();
    return path;
}

// A view of a hand-made page, each under the one before.
struct ViewSpec {
    const char* text;
    StructureRole role;
    bool bandStart = false, joins = false;
    QByteArray image = {};
    bool repeated = false;
    const char* frame = "LRTB";
};

PreparedReport pagesOf(const std::vector<std::vector<ViewSpec>>& pages)
{
    PreparedReport r;
    for (const auto& views : pages) {
        PreparedPage p;
        double y = 10;
        for (const ViewSpec& s : views) {
            PreparedView v;
            v.Text = QString::fromUtf8(s.text);
            v.Role = s.role;
            v.BandStart = s.bandStart;
            v.JoinsPrevious = s.joins;
            v.Repeated = s.repeated;
            v.Rect = QRectF(10, y, 80, 6);
            v.Frame = FrameSides::Parse(QString::fromLatin1(s.frame));
            if (!s.image.isNull()) {
                v.ViewKind = PreparedView::Kind::Picture;
                v.Image = s.image;
                v.Alt = u"Logotipo"_qs;
            }
            p.Views.push_back(v);
            y += 7;
        }
        r.Pages.push_back(std::move(p));
    }
    return r;
}

// The report's pages with every view given no role: the same drawing with
// no element but the document's.
PreparedReport withoutRoles(PreparedReport r)
{
    for (PreparedPage& p : r.Pages)
        for (PreparedView& v : p.Views) v.Role = StructureRole::None;
    return r;
}

}  // namespace

TEST(TaggedPdf, ViewsGoIntoTheElementsOfTheirRoles)
{
    using R = StructureRole;
    const QByteArray logo = PngBytes(40, 20);
    const struct {
        const char* why;
        std::vector<std::vector<ViewSpec>> pages;
        const char* structure;
    } cases[] = {
        {"one element per view in drawing order; nothing to read adds none",
         {{{"Título", R::Heading1},
           {"Sección", R::Heading2},
           {"uno", R::Paragraph},
           {"", R::Figure, false, false, logo},
           {"", R::Figure, false, false, QByteArray("")},
           {"", R::Paragraph},
           {"   ", R::Paragraph},
           {"", R::None}}},
         "Document(H1[Título] H2[Sección] P[uno] Figure)"},
        {"a view of a page that repeats an earlier one is no element, but a cell keeps its table",
         {{{"Título", R::Heading1, true}, {"h", R::HeaderCell, true}, {"1", R::DataCell, true}},
          {{"Título", R::Heading1, true, false, {}, true},
           {"", R::None, false, false, {}, true},
           {"h", R::HeaderCell, true, false, {}, true},
           {"2", R::DataCell, true}}},
         "Document(H1[Título] Table(TR(TH[h]) TR(TD[1])) Table(TR(TH[h]) TR(TD[2])))"},
        {"each band a row, the table closed by the next element",
         {{{"a", R::HeaderCell, true},
           {"b", R::HeaderCell},
           {"1", R::DataCell, true},
           {"2", R::DataCell},
           {"3", R::DataCell, true},
           {"4", R::DataCell},
           {"fin", R::Paragraph, true}}},
         "Document(Table(TR(TH[a] TH[b]) TR(TD[1] TD[2]) TR(TD[3] TD[4])) P[fin])"},
        {"a view joins the element before it in its band only, as a part of it where a frame comes between",
         {{{"x", R::DataCell, true},
           {"y", R::DataCell, false, true},
           {"z", R::DataCell},
           {"Fecha", R::Paragraph, true, false, {}, false, ""},
           {"hoy", R::Paragraph, false, true},
           {"w", R::DataCell, true, true}}},
         "Document(Table(TR(TD(Span[x] Span[y]) TD[z])) P[Fecha hoy] Table(TR(TD[w])))"},
        {"a heading made of parts is a heading all the same",
         {{{"a", R::HeaderCell, true}, {"b", R::HeaderCell, false, true}, {"1", R::DataCell, true}}},
         "Document(Table(TR(TH(Span[a] Span[b])) TR(TD[1])))"},
        {"an empty cell keeps its column, a rule stays outside the cells",
         {{{"1", R::DataCell, true}, {"", R::DataCell}, {"", R::None}, {"2", R::DataCell, true}, {"", R::DataCell}}},
         "Document(Table(TR(TD[1] TD) TR(TD[2] TD)))"},
        {"a table goes on over a page until an element that is no cell",
         {{{"h", R::HeaderCell, true}, {"1", R::DataCell, true}},
          {{"2", R::DataCell, true}, {"pie", R::Paragraph, true}}},
         "Document(Table(TR(TH[h]) TR(TD[1]) TR(TD[2])) P[pie])"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const QString pdf = writePdf(pagesOf(c.pages), QStringLiteral("estructura-%1.pdf").arg(++n));
        EXPECT_TRUE(tagged(pdf));
        EXPECT_TRUE(valid(pdf));
        EXPECT_TRUE(MeetsPdfUa(pdf));
        const TaggedPdf t = read(pdf);
        ASSERT_EQ(t.Root.Kids.size(), 1u);
        EXPECT_EQ(outline(t.Root.Kids[0]).toStdString(), c.structure);
    }
}

TEST(TaggedPdf, TheCatalogNamesTheLanguageAndTheViewerShowsTheTitle)
{
    const PreparedReport r = pagesOf({{{"texto", StructureRole::Paragraph}}});
    const struct {
        const char* why;
        PdfInfo info;
        const char* lang;
        bool showsTitle;
    } cases[] = {
        {"title and language",
         {u"Hoja de firmas"_qs, u"Asunto"_qs, u"Autor"_qs, u"Creador"_qs, u"es-ES"_qs},
         "es-ES",
         true},
        {"neither", {}, "", false},
        {"what is no language tag is left out", {u"Hoja"_qs, {}, {}, {}, u"es) /Evil (x"_qs}, "", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const QString pdf = writePdf(r, QStringLiteral("catalogo-%1.pdf").arg(++n), c.info);
        EXPECT_TRUE(valid(pdf)) << "the appended catalog keeps the file whole";
        const TaggedPdf t = read(pdf);
        EXPECT_TRUE(t.Marked);
        EXPECT_EQ(t.Lang, QString::fromUtf8(c.lang));
        EXPECT_EQ(t.DisplayDocTitle, c.showsTitle);
        EXPECT_EQ(t.Title, c.info.Title);
        EXPECT_EQ(t.ReadingOrder(), QStringList{u"texto"_qs});
    }
}

// The structure is marked content around what is drawn: pages raster and
// extract as the same pages drawn outside any element.
TEST(TaggedPdf, TagsLeaveEveryPageAsDrawnAndItsTextAsExtracted)
{
    SheetFixture f;
    QList<Attendee> people = Attendees(58);
    people[3].Name = u"Nombre muy largo de una asistente que ocupa dos renglones de la hoja"_qs;
    people[7].SubUnit = u"SECCIÓN DE MANTENIMIENTO ELÉCTRICO Y MECÁNICO DE LA PLANTA"_qs;
    f.AddSession({.Attendees = people});
    f.Variables[u"gStObsErva"_qs] = u"Traer documento de identidad."_qs;
    const PreparedReport& r = f.Prepare();
    ASSERT_EQ(r.PageCount(), 2);
    const QString withTags = writePdf(r, u"con-etiquetas.pdf"_qs);
    const QString without = writePdf(withoutRoles(r), u"sin-etiquetas.pdf"_qs);
    ASSERT_EQ(read(withTags).Root.All(u"TD"_qs).size(), 58u * 6);
    EXPECT_TRUE(read(without).Root.All(u"TD"_qs).empty());

    for (const QString& args : {u"-layout"_qs, u"-raw"_qs, QString()}) {
        auto text = [&](const QString& pdf) {
            QStringList a{pdf, u"-"_qs};
            if (!args.isEmpty()) a.prepend(args);
            return run(u"pdftotext"_qs, a).out;
        };
        EXPECT_EQ(text(withTags), text(without)) << args.toStdString();
    }
    const QString dir = TempPath(u"rasters"_qs);
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const QString& pdf : {withTags, without})
        ASSERT_EQ(run(u"pdftoppm"_qs, {u"-r"_qs, u"150"_qs, pdf, QDir(dir).filePath(QFileInfo(pdf).baseName())}).code,
                  0);
    for (const char* page : {"1", "2"}) {
        auto pixels = [&](const char* name) {
            QFile ppm(QDir(dir).filePath(QStringLiteral("%1-%2.ppm").arg(QLatin1String(name), QLatin1String(page))));
            return ppm.open(QIODevice::ReadOnly) ? ppm.readAll() : QByteArray();
        };
        const QByteArray a = pixels("con-etiquetas");
        ASSERT_FALSE(a.isEmpty());
        EXPECT_TRUE(a == pixels("sin-etiquetas")) << "page " << page;
    }
}

// Over pages, each page's list is a table headed by its own header row, and
// every attendee is one row of cells under the column headings.
TEST(TaggedPdf, TheAttendeeListIsATableOfOneRowPerAttendeeOnEveryPage)
{
    SheetFixture f;
    QList<Attendee> people = Attendees(120);
    people[0].Name += u" con un nombre tan largo que ocupa dos renglones de la hoja"_qs;
    f.AddSession({.Attendees = people});
    QString observations;
    for (int i = 1; i <= 120; ++i) observations += QStringLiteral("Renglón %1 de las observaciones.\n").arg(i);
    f.Variables[u"gStObsErva"_qs] = observations.trimmed();
    const PreparedReport& r = f.Prepare();
    ASSERT_GE(r.PageCount(), 4);
    const TaggedPdf t = read(writePdf(r, u"lista.pdf"_qs));

    const auto tables = t.Root.All(u"Table"_qs);
    EXPECT_EQ(tables.size(), 3u) << "pages 1 to 3 hold the list";
    int row = 0;
    for (const PdfElement* table : tables) {
        ASSERT_FALSE(table->Kids.empty());
        EXPECT_EQ(table->Kids[0].KidTypes(), u"TH TH TH TH TH"_qs);
        EXPECT_EQ(table->Kids[0].AllText().toStdString(),
                  "30. Apellidos y Nombres 31. No. Identificación 32. Dependencia 33. Firmas");
        EXPECT_EQ(table->Kids[0].Kids[3].ColSpan, 2) << "«32. Dependencia» heads both unit columns";
        for (std::size_t i = 1; i < table->Kids.size(); ++i) {
            const PdfElement& tr = table->Kids[i];
            ++row;
            ASSERT_EQ(tr.KidTypes(), u"TD TD TD TD TD TD"_qs) << "row " << row;
            EXPECT_EQ(tr.Columns(), table->Kids[0].Columns()) << "row " << row << " as wide as the headings";
            const Attendee& a = people[row - 1];
            EXPECT_EQ(tr.Kids[0].Text.toStdString(), QString::number(row).toStdString());
            EXPECT_EQ(tr.Kids[1].Text.toStdString(), a.Name.toStdString());
            EXPECT_EQ(tr.Kids[2].Text.toStdString(), QString::number(qint64(a.Id)).toStdString());
            EXPECT_EQ(tr.Kids[3].Text.toStdString(), a.Unit.toStdString());
            EXPECT_EQ(tr.Kids[4].Text.toStdString(), a.SubUnit.toStdString());
            EXPECT_TRUE(tr.Kids[5].Text.isEmpty()) << "the signature cell";
        }
    }
    EXPECT_EQ(row, 120);
    // The observations go on over pages, a paragraph on each.
    QStringList pieces;
    for (const PdfElement* p : t.Root.All(u"P"_qs))
        if (p->Text.startsWith(u"Renglón"_qs) || p->Text.startsWith(u"Observaciones:"_qs)) pieces << p->Text;
    ASSERT_GE(pieces.size(), 2);
    EXPECT_EQ(pieces.join(u' ').toStdString(),
              (u"Observaciones: "_qs + observations.trimmed().replace(u'\n', u' ')).toStdString());
}

TEST(TaggedPdf, ThePreviewsExportAndASavedReportWriteTheSameStructure)
{
    SheetFixture f;
    f.AddSession({.Attendees = Attendees(12)});
    const PreparedReport& r = f.Prepare();
    const QString exported = TempPath(u"vista.pdf"_qs);
    {
        TfrxPreviewForm form(f.Report);
        ModalAnswer answer([&](QDialog* dlg) -> int {
            auto* fd = qobject_cast<QFileDialog*>(dlg);
            if (!fd) return QDialog::Rejected;
            fd->selectFile(exported);
            return QDialog::Accepted;
        });
        QTest::mouseClick(form.findChild<QToolButton*>(u"PdfB"_qs), Qt::LeftButton);
    }
    ASSERT_TRUE(QFile::exists(exported));
    EXPECT_TRUE(tagged(exported));
    const TaggedPdf fromPreview = read(exported);
    EXPECT_EQ(fromPreview.Lang, u"es-ES"_qs);
    EXPECT_TRUE(fromPreview.DisplayDocTitle);
    EXPECT_EQ(fromPreview.Root.All(u"TR"_qs).size(), 13u);

    const QString saved = TempPath(u"vista.zrp"_qs);
    SavePreparedReport(r, saved);
    const QString reloaded = writePdf(LoadPreparedReport(saved), u"recargado.pdf"_qs);
    EXPECT_EQ(outline(read(reloaded).Root).toStdString(), outline(fromPreview.Root).toStdString());
}
