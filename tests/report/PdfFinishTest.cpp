// The finishing stage of the PDF writer and the checker of the Matterhorn
// conditions: sheets that meet every checked condition, the checker shown to
// fail on a sheet broken on purpose one condition at a time, and the stage's
// refusal of what it cannot read.
#include "support/SheetFixture.h"
#include "support/TaggedPdf.h"
#include "support/TestSupport.h"

#include "report/Painter.h"
#include "report/PdfFinish.h"
#include "report/PreparedReport.h"
#include "report/Report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cairo-pdf.h>

#include <functional>
#include <set>

using namespace zrep;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString writePdf(const PreparedReport& r, const QString& name)
{
    const QString path = TempPath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QString error;
    const PdfInfo info{u"Reporte Firma de Asistencia de la Actividad Académica por Sesión"_qs,
                       u"Reporte Firma de Asistencia por Sesiones"_qs, u"Zafrel"_qs, u"Zafrel"_qs, u"es-ES"_qs};
    EXPECT_TRUE(Painter::WritePdf(r, info, f, &error)) << error.toStdString();
    return path;
}

// Two pages of the sheet with the company's logo: every kind of view, the
// page header and the session block repeated on the second page.
const QString& goodSheet()
{
    static const QString pdf = [] {
        SheetFixture f;
        f.SetLogo(PngBytes(120, 60));
        f.AddSession({.Attendees = Attendees(58)});
        f.Variables[u"gStObsErva"_qs] = u"Traer documento de identidad."_qs;
        const PreparedReport& r = f.Prepare();
        EXPECT_EQ(r.PageCount(), 2);
        return writePdf(r, u"bien.pdf"_qs);
    }();
    return pdf;
}

std::set<std::string> failedNumbers(const std::vector<MatterhornCheck>& checks)
{
    std::set<std::string> out;
    for (const MatterhornCheck& c : checks)
        if (c.Failed()) out.insert(c.Number.toStdString());
    return out;
}

// The structure elements of `pdf` in tree order.
std::vector<QPDFObjectHandle> elements(QPDF& pdf)
{
    std::vector<QPDFObjectHandle> out;
    std::function<void(QPDFObjectHandle)> walk = [&](QPDFObjectHandle k) {
        if (k.isArray()) {
            for (int i = 0; i < k.getArrayNItems(); ++i) walk(k.getArrayItem(i));
        } else if (k.isDictionary() && k.hasKey("/S")) {
            out.push_back(k);
            walk(k.getKey("/K"));
        }
    };
    walk(pdf.getRoot().getKey("/StructTreeRoot").getKey("/K"));
    return out;
}

QPDFObjectHandle first(QPDF& pdf, const char* type)
{
    for (QPDFObjectHandle e : elements(pdf))
        if (e.getKey("/S").isNameAndEquals(type)) return e;
    ADD_FAILURE() << "no " << type;
    return QPDFObjectHandle::newNull();
}

// Page 1 drawn over with `content`, after what it draws.
void drawOnPageOne(QPDF& pdf, const char* content)
{
    QPDFPageObjectHelper page = QPDFPageDocumentHelper(pdf).getAllPages().front();
    page.addPageContents(QPDFObjectHandle::newStream(&pdf, content), false);
}

std::vector<QPDFObjectHandle> fontsOfPageOne(QPDF& pdf)
{
    QPDFPageObjectHelper page = QPDFPageDocumentHelper(pdf).getAllPages().front();
    std::vector<QPDFObjectHandle> out;
    for (auto& [name, font] : page.getAttribute("/Resources", false).getKey("/Font").ditems()) out.push_back(font);
    return out;
}

void editMetadata(QPDF& pdf, const std::string& from, const std::string& to)
{
    QPDFObjectHandle meta = pdf.getRoot().getKey("/Metadata");
    const std::shared_ptr<Buffer> data = meta.getStreamData();
    std::string xmp(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    const std::size_t at = xmp.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    xmp.replace(at, from.size(), to);
    meta.replaceStreamData(xmp, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
}

// The good sheet with `breakIt` done to it, written anew by qpdf.
QString broken(const std::function<void(QPDF&)>& breakIt, const QString& name)
{
    QPDF pdf;
    pdf.processFile(goodSheet().toLocal8Bit().constData());
    breakIt(pdf);
    // The writer keeps the name it is given, not a copy.
    const QByteArray path = TempPath(name).toLocal8Bit();
    QPDFWriter w(pdf, path.constData());
    w.setObjectStreamMode(qpdf_o_disable);
    w.write();
    return QString::fromLocal8Bit(path);
}

}  // namespace

// The sheets the engine writes meet every checked condition: the sheet of
// two pages above, and one whose observations of 600 KiB, a single
// paragraph, go on over some fifty pages.
TEST(PdfFinish, SheetsMeetEveryCheckedCondition)
{
    EXPECT_TRUE(MeetsPdfUa(goodSheet()));

    QString paragraph;
    for (int i = 0; paragraph.size() < 600 * 1024; ++i)
        paragraph += QStringLiteral("asistencia%1 <sesión> & formación ").arg(i % 997);
    SheetFixture f;
    f.AddSession({.Attendees = Attendees(20)});
    f.Variables[u"gStObsErva"_qs] = paragraph.trimmed();
    const PreparedReport& r = f.Prepare();
    ASSERT_GE(r.PageCount(), 50);
    const QString pdf = writePdf(r, u"observaciones-largas.pdf"_qs);
    TaggedPdf t;
    QString error;
    ASSERT_TRUE(t.Read(pdf, &error)) << error.toStdString();
    EXPECT_TRUE(MeetsPdfUa(t, pdf));
    EXPECT_EQ(t.Root.All(u"H1"_qs).size(), 1u) << "the page header of the first page; the others are artifacts";
    // The observations are the last paragraphs, one a page.
    QString observations;
    bool seen = false;
    for (const PdfElement* p : t.Root.All(u"P"_qs)) {
        seen = seen || p->Text.startsWith(u"Observaciones:"_qs);
        if (seen) observations += p->Text + u' ';
    }
    EXPECT_TRUE(observations.simplified() == (u"Observaciones: "_qs + paragraph).simplified())
        << "every page's piece of the observations is read, once";
}

// The checker fails a sheet broken on purpose, on the condition broken and
// on no other.
TEST(PdfFinish, TheCheckerFailsASheetBrokenOnPurposeOnTheConditionBroken)
{
    {
        TaggedPdf good;
        QString error;
        ASSERT_TRUE(good.ReadAny(goodSheet(), &error)) << error.toStdString();
        ASSERT_EQ(failedNumbers(good.Matterhorn()), std::set<std::string>{});
    }
    const struct {
        const char* why;
        std::function<void(QPDF&)> breakIt;
        std::set<std::string> fails;
    } cases[] = {
        {"a rule drawn outside every sequence", [](QPDF& p) { drawOnPageOne(p, "0 0 m 100 100 l S"); }, {"01-005"}},
        {"an artifact inside an element's sequence",
         [](QPDF& p) { drawOnPageOne(p, "/P << /MCID 0 >> BDC /Artifact BMC 0 0 m 1 1 l S EMC EMC"); },
         {"01-003"}},
        {"an element's sequence inside an artifact",
         [](QPDF& p) { drawOnPageOne(p, "/Artifact BMC /P << /MCID 0 >> BDC EMC EMC"); },
         {"01-004"}},
        {"suspects",
         [](QPDF& p) { p.getRoot().getKey("/MarkInfo").replaceKey("/Suspects", QPDFObjectHandle::newBool(true)); },
         {"01-007"}},
        {"a standard type mapped to another",
         [](QPDF& p) {
             p.getRoot().getKey("/StructTreeRoot").replaceKey("/RoleMap", QPDFObjectHandle::parse("<< /P /Span >>"));
         },
         {"02-004"}},
        {"a type of its own that maps to none",
         [](QPDF& p) { first(p, "/H2").replaceKey("/S", QPDFObjectHandle::newName("/Titulo")); },
         {"02-001"}},
        {"no metadata", [](QPDF& p) { p.getRoot().removeKey("/Metadata"); }, {"06-001"}},
        {"metadata without the PDF/UA part",
         [](QPDF& p) { editMetadata(p, "<pdfuaid:part>1</pdfuaid:part>", ""); },
         {"06-002"}},
        {"metadata without a title",
         [](QPDF& p) {
             editMetadata(p, "<dc:title>", "<dc:subject>");
             editMetadata(p, "</dc:title>", "</dc:subject>");
         },
         {"06-003"}},
        {"no viewer preferences", [](QPDF& p) { p.getRoot().removeKey("/ViewerPreferences"); }, {"07-001"}},
        {"the title not shown",
         [](QPDF& p) {
             p.getRoot().getKey("/ViewerPreferences").replaceKey("/DisplayDocTitle", QPDFObjectHandle::newBool(false));
         },
         {"07-002"}},
        {"header cells in a division instead of a row",
         [](QPDF& p) { first(p, "/TR").replaceKey("/S", QPDFObjectHandle::newName("/Div")); },
         {"09-004"}},
        {"a font without a code's Unicode",
         [](QPDF& p) {
             for (QPDFObjectHandle font : fontsOfPageOne(p))
                 font.replaceKey("/ToUnicode",
                                 QPDFObjectHandle::newStream(&p,
                                                             "/CIDInit /ProcSet findresource begin "
                                                             "begincmap endcmap end"));
         },
         {"10-001"}},
        {"no language", [](QPDF& p) { p.getRoot().removeKey("/Lang"); }, {"11-001", "11-002", "11-006"}},
        {"a figure without its description", [](QPDF& p) { first(p, "/Figure").removeKey("/Alt"); }, {"13-004"}},
        {"the first heading an H2",
         [](QPDF& p) { first(p, "/H1").replaceKey("/S", QPDFObjectHandle::newName("/H2")); },
         {"14-002"}},
        {"an H3 right under an H1",
         [](QPDF& p) { first(p, "/H2").replaceKey("/S", QPDFObjectHandle::newName("/H3")); },
         {"14-003"}},
        {"a header cell without its scope", [](QPDF& p) { first(p, "/TH").removeKey("/A"); }, {"15-003"}},
        {"a font not embedded",
         [](QPDF& p) {
             for (QPDFObjectHandle f : fontsOfPageOne(p)) {
                 if (f.getKey("/Subtype").isNameAndEquals("/Type0")) f = f.getKey("/DescendantFonts").getArrayItem(0);
                 QPDFObjectHandle d = f.getKey("/FontDescriptor");
                 for (const char* k : {"/FontFile", "/FontFile2", "/FontFile3"}) d.removeKey(k);
             }
         },
         {"31-009"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const QString pdf = broken(c.breakIt, QStringLiteral("rota-%1.pdf").arg(++n));
        TaggedPdf t;
        QString error;
        ASSERT_TRUE(t.ReadAny(pdf, &error)) << error.toStdString();
        EXPECT_EQ(failedNumbers(t.Matterhorn()), c.fails);
        if (n == 1) { EXPECT_FALSE(MeetsPdfUa(t, pdf)) << "and the assertion the sheets are held to fails"; }
    }
}

// What the stage cannot read, or does not find as it was drawn, ends it with
// a Spanish message before anything is written.
TEST(PdfFinish, WhatItCannotReadIsRefusedAndNothingWritten)
{
    const QByteArray good = readAll(goodSheet());
    ASSERT_FALSE(good.isEmpty());
    // The same file rewritten by qpdf with its objects in object streams.
    const QString packed = TempPath(u"comprimido.pdf"_qs);
    {
        QPDF pdf;
        pdf.processFile(goodSheet().toLocal8Bit().constData());
        const QByteArray name = packed.toLocal8Bit();
        QPDFWriter w(pdf, name.constData());
        w.setObjectStreamMode(qpdf_o_generate);
        w.write();
    }
    // The parent tree's lists of elements, one a page, as the stage reads
    // them itself: written inside the tree, or holding what is no element.
    auto parentTree = [](QPDF& pdf) {
        return pdf.getRoot().getKey("/StructTreeRoot").getKey("/ParentTree").getKey("/Nums");
    };
    const QString direct = broken(
        [&](QPDF& pdf) {
            QPDFObjectHandle nums = parentTree(pdf);
            for (int i = 1; i < nums.getArrayNItems(); i += 2) nums.setArrayItem(i, nums.getArrayItem(i).shallowCopy());
        },
        u"padres-directos.pdf"_qs);
    const QString number =
        broken([&](QPDF& pdf) { parentTree(pdf).getArrayItem(1).appendItem(QPDFObjectHandle::newInteger(7)); },
               u"padres-con-numero.pdf"_qs);
    const std::string drawn = good.toStdString();
    const struct {
        const char* why;
        std::string bytes;
        std::vector<PdfElementNote> notes;
        const char* message;
    } cases[] = {
        {"no PDF at all", "esto no es un PDF", {}, "el PDF dibujado no se pudo leer"},
        {"a PDF cut short", drawn.substr(0, drawn.size() / 2), {}, "el PDF dibujado no se pudo leer"},
        {"objects in object streams", readAll(packed).toStdString(), {}, "no tiene la forma que escribe Cairo"},
        {"elements other than the ones drawn", drawn, {{"P", {}, 1, {}}}, "no es la de las vistas dibujadas"},
        {"a page's elements listed inside the parent tree",
         readAll(direct).toStdString(),
         {},
         "no tiene la forma que escribe Cairo (un árbol de padres con listas directas)"},
        {"a number among a page's elements",
         readAll(number).toStdString(),
         {},
         "no tiene la forma que escribe Cairo (un árbol de padres que no es una lista de elementos)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        int written = 0;
        try {
            FinishPdf(c.bytes, {"es-ES", c.notes, {}}, [&](std::string_view) {
                ++written;
                return true;
            });
            ADD_FAILURE() << "no error";
        } catch (const PdfFinishError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(written, 0);
    }
}

// The stage's own lexer reads a page's content as qpdf's tokenizer does,
// and leaves to it what it does not read: a page with every kind of token
// Cairo writes (escapes and octal codes in strings, a per cent sign in one,
// dashes, a shading, pictures) is finished the same either way.
TEST(PdfFinish, ItsLexerReadsContentAsQpdfsTokenizerDoes)
{
    std::string drawn;
    auto keep = [](void* into, const unsigned char* data, unsigned int n) {
        static_cast<std::string*>(into)->append(reinterpret_cast<const char*>(data), n);
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(keep, &drawn, 595, 842);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "Hoja");
    cairo_t* cr = cairo_create(surface);
    cairo_tag_begin(cr, "Document", nullptr);
    PdfElementNotes notes;
    auto paragraph = [&](double y, const char* text) {
        cairo_tag_begin(cr, "P", nullptr);
        cairo_move_to(cr, 50, y);
        cairo_show_text(cr, text);
        cairo_rectangle(cr, 40, y - 20, 300, 30);
        cairo_stroke(cr);
        cairo_move_to(cr, 50, y + 5);
        cairo_show_text(cr, "(sigue) \\ al final");
        cairo_tag_end(cr, "P");
        notes.push_back({"P", {}, 1, {}});
    };
    cairo_set_line_width(cr, 0.5);
    const double dash[] = {2.0, 1.5};
    cairo_set_dash(cr, dash, 2, 0.25);
    paragraph(100, "Nombres (con paréntesis) y \\ barras");
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 100, 0);
    cairo_pattern_add_color_stop_rgb(gradient, 0, 1, 0, 0);
    cairo_pattern_add_color_stop_rgb(gradient, 1, 0, 0, 1);
    cairo_set_source(cr, gradient);
    cairo_rectangle(cr, 40, 200, 100, 20);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
    cairo_set_source_rgba(cr, 0.2, 0.4, 0.6, 0.5);
    cairo_arc(cr, 300, 300, 40, 0, 6.283);
    cairo_fill(cr);
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2, 2);
    cairo_set_source_surface(cr, picture, 100, 400);
    cairo_paint(cr);
    cairo_surface_destroy(picture);
    paragraph(500, "Última línea: 100 % -0.5 .5");
    paragraph(600, "abre ( sin cerrar, y una barra \\ antes");
    cairo_tag_end(cr, "Document");
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);

    // The same page with an inline image and a comment drawn over it outside
    // every element, written anew by qpdf: what the lexer leaves to qpdf's
    // tokenizer, which then reads the whole page.
    std::string withImage;
    {
        QPDF pdf;
        pdf.processMemoryFile("hoja", drawn.data(), drawn.size());
        QPDFObjectHandle contents =
            QPDFPageDocumentHelper(pdf).getAllPages().front().getObjectHandle().getKey("/Contents");
        const std::shared_ptr<Buffer> data = contents.getStreamData(qpdf_dl_generalized);
        std::string text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        text +=
            "q 8 0 0 8 200 600 cm BI /W 2 /H 2 /CS /G /BPC 8 ID " + std::string("\0\xff\xff\0", 4) + " EI Q\n% nota\n";
        contents.replaceStreamData(text, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        QPDFWriter w(pdf);
        w.setOutputMemory();
        w.setObjectStreamMode(qpdf_o_disable);
        w.write();
        const std::shared_ptr<Buffer> out = w.getBufferSharedPointer();
        withImage.assign(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
    }
    for (const std::string* input : {&drawn, &withImage}) {
        SCOPED_TRACE(input == &drawn ? "as Cairo wrote it" : "with an inline image and a comment");
        std::vector<std::string> finished;
        for (bool plain : {true, false}) {
            PdfFinishing f{"es-ES", notes, {}};
            f.PlainLexer = plain;
            std::string out;
            FinishPdf(*input, f, [&](std::string_view piece) {
                out += piece;
                return true;
            });
            finished.push_back(out);
        }
        EXPECT_FALSE(finished[0].empty());
        EXPECT_TRUE(finished[0] == finished[1]);
    }
}

// What Cairo draws goes into a scratch file of the temporary folder that
// has no name once it is made: nothing of it is left there, and without a
// temporary folder it is held in memory instead, to the same file.
TEST(PdfFinish, TheDrawnFileLeavesNothingInTheTemporaryFolderAndNeedsNone)
{
    SheetFixture f;
    f.AddSession({.Attendees = Attendees(58)});
    const PreparedReport& r = f.Prepare();
    const QString own = TempPath(u"temporal"_qs);
    ASSERT_TRUE(QDir().mkpath(own));
    const struct {
        const char* why;
        QString folder;
        QString pdf;
    } cases[] = {
        {"a temporary folder", own, TempPath(u"con-temporal.pdf"_qs)},
        {"a temporary folder that does not exist", TempPath(u"no-existe"_qs), TempPath(u"sin-temporal.pdf"_qs)},
    };
    const bool wasSet = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray before = qgetenv("TMPDIR");
    // The same file but for the moment it was made.
    auto undated = [](const QByteArray& bytes) {
        QString s = QString::fromLatin1(bytes);
        s.replace(QRegularExpression(u"D:\\d{14}|\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d"_qs), u"#"_qs);
        return s.toLatin1();
    };
    std::vector<QByteArray> written;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        qputenv("TMPDIR", QFile::encodeName(c.folder));
        QFile out(c.pdf);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QString error;
        const PdfInfo info{u"Hoja"_qs, u"Asistencia"_qs, u"Zafrel"_qs, u"Zafrel"_qs, u"es-ES"_qs};
        const bool ok = Painter::WritePdf(r, info, out, &error);
        out.close();
        if (wasSet) qputenv("TMPDIR", before);
        else
            qunsetenv("TMPDIR");
        ASSERT_TRUE(ok) << error.toStdString();
        EXPECT_TRUE(MeetsPdfUa(c.pdf));
        EXPECT_TRUE(QDir(own).isEmpty())
            << QDir(own).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(u' ').toStdString();
        written.push_back(undated(readAll(c.pdf)));
    }
    EXPECT_FALSE(QFileInfo::exists(cases[1].folder));
    EXPECT_GT(written[0].size(), 10000);
    EXPECT_TRUE(written[0] == written[1]) << "the same sheet from a scratch file and from memory";
}
