// The attendance sheet laid out from the real template over in-memory tables.
// Positions are millimetres on the paper: the page header starts at the top
// margin (10), the session block under it (25), the first attendee row under
// the session block (87); rows may reach the bottom margin (287).
#include "support/SheetFixture.h"

#include "clib/Exceptions.h"
#include "report/PreparedReport.h"
#include "report/ReportTemplate.h"
#include "report/SimpleHtml.h"

#include <gtest/gtest.h>

using namespace zrep;

namespace {

constexpr double kTol = 1e-6;

void ExpectRect(const PreparedView* v, double x, double y, double w, double h, const char* why)
{
    ASSERT_NE(v, nullptr) << why;
    EXPECT_NEAR(v->Rect.x(), x, kTol) << why << " " << v->Name.toStdString();
    EXPECT_NEAR(v->Rect.y(), y, kTol) << why << " " << v->Name.toStdString();
    EXPECT_NEAR(v->Rect.width(), w, kTol) << why << " " << v->Name.toStdString();
    EXPECT_NEAR(v->Rect.height(), h, kTol) << why << " " << v->Name.toStdString();
}

}  // namespace

TEST(SheetLayout, EveryTemplateViewPrintsOnceAtItsBandPosition)
{
    SheetFixture f;
    f.AddSession({.Attendees = Attendees(1)});
    const PreparedReport& r = f.Prepare();
    ASSERT_EQ(r.PageCount(), 1);
    // One attendee: bands follow each other from the top margin down.
    const QHash<QString, double> bandTop{{u"PageHeader1"_qs, 10},
                                         {u"GroupHeader1"_qs, 25},
                                         {u"DetailData1"_qs, 87},
                                         {u"Footer1"_qs, 91},
                                         {u"ReportSummary1"_qs, 104}};
    int views = 0;
    for (const TemplateBand& band : f.Report.Template().Bands) {
        for (const TemplateView& tv : band.Views) {
            ++views;
            const auto printed = ViewsNamed(r.Pages[0], tv.Name);
            ASSERT_EQ(printed.size(), 1u) << tv.Name.toStdString();
            EXPECT_EQ(printed[0]->Band, band.Name);
            ExpectRect(printed[0], 10 + tv.Left, bandTop.value(band.Name) + tv.Top, tv.Width, tv.Height, "band offset");
        }
    }
    EXPECT_EQ(views, 6 + 26 + 7 + 11 + 1);
}

TEST(SheetLayout, ViewsCarryTheSheetsGeometryTextsAndLooks)
{
    SheetFixture f;
    f.AddSession({.Attendees = {{u"Peña Muñoz Ángela"_qs, 1023456789, u"Planta"_qs, u"Turno A"_qs}}});
    const PreparedReport& r = f.Prepare();
    const PreparedPage& p = r.Pages.at(0);
    struct Row {
        const char* view;
        double x, y, w, h;  // on the paper
        const char* text;
        double size;
        bool bold;
        HAlign align;
        const char* frame;
        const char* why;
    };
    const Row rows[] = {
        {"Memo2", 165, 10, 35, 15, "1722", 28, true, HAlign::Center, "LRTB", "form number, right of the fixed logo"},
        {"Memo4", 45, 10, 85, 15, "Reporte Firma de Asistencia de la Actividad Académica por Sesión", 10, true,
         HAlign::Center, "LRTB", "title between the two logos"},
        {"Memo1", 10, 10, 35, 15, "", 10, false, HAlign::Left, "LRTB", "frame of the company logo"},
        {"Memo11", 10, 33, 30, 5, "79123456", 6, true, HAlign::Center, "LRB", "trainer number as plain digits"},
        {"Memo12", 40, 33, 160, 5, "Gómez Ruiz Carlos", 6, true, HAlign::Center, "LRB", "trainer name"},
        {"Memo23", 10, 56, 20, 5, "7", 6, true, HAlign::Left, "LB", "session number"},
        {"Memo21", 140, 74, 20, 5, "12", 6, true, HAlign::Center, "LRB", "unit number"},
        {"MmoHorario", 160, 74, 40, 5, "De 08:00 Hasta 10:00", 6, true, HAlign::Center, "LRB",
         "schedule from the before-print script"},
        {"Memo29", 100, 83, 60, 4, "32. Dependencia", 6, true, HAlign::Center, "LRTB",
         "heading over both unit columns"},
        {"SysMemo1", 10, 87, 10, 4, "1", 6, true, HAlign::Center, "LRT", "running number from 1"},
        {"Memo33", 70, 87, 30, 4, "1023456789", 6, false, HAlign::Center, "LRT", "identification without exponent"},
        {"Memo47", 10, 87, 190, 4, "", 6, false, HAlign::Left, "B", "rule under the row"},
        {"Memo36", 10, 96, 30, 4, "984  Apellidos y Nombres", 6, false, HAlign::Left, "L", "two blanks kept"},
        {"Memo37", 40, 96, 160, 4, "PEÑA MUÑOZ ÁNGELA", 6, true, HAlign::Left, "R", "accented capitals"},
        {"Memo40", 150, 100, 30, 4, "2026 DICIEMBRE 18", 6, false, HAlign::Center, "LRTB", "year, month name, day"},
        {"Memo9", 10, 104, 190, 4, "Observaciones: ", 8, false, HAlign::Justify, "LRTB", "label alone when empty"},
    };
    for (const Row& row : rows) {
        const PreparedView* v = ViewNamed(p, QString::fromLatin1(row.view));
        ExpectRect(v, row.x, row.y, row.w, row.h, row.why);
        if (!v) continue;
        EXPECT_EQ(v->PlainText(), QString::fromUtf8(row.text)) << row.why;
        EXPECT_EQ(v->Font.SizePt, row.size) << row.why;
        EXPECT_EQ(v->Font.Bold, row.bold) << row.why;
        EXPECT_EQ(v->Align, row.align) << row.why;
        EXPECT_EQ(v->Frame.ToString(), QString::fromLatin1(row.frame)) << row.why;
        EXPECT_EQ(v->Font.Family, QStringLiteral("Arial")) << row.why;
    }
    EXPECT_EQ(ViewNamed(p, u"Memo2"_qs)->Fill, QColor(Qt::black));
    EXPECT_EQ(ViewNamed(p, u"Memo2"_qs)->Font.Color, QColor(Qt::white));
    EXPECT_EQ(ViewNamed(p, u"Memo9"_qs)->Fill, QColor(192, 192, 192));
    EXPECT_TRUE(ViewNamed(p, u"Memo9"_qs)->Html);
    EXPECT_FALSE(ViewNamed(p, u"Picture2"_qs)->Image.isEmpty()) << "the fixed logo travels with the template";
}

// Fifty 4 mm rows fill a page exactly (87 + 50 x 4 = 287); the 13 mm footer
// and the 4 mm summary then need room of their own.
TEST(SheetLayout, PageBreaksRepeatHeadersAndPrintTheFooterOnceAfterTheLastRow)
{
    struct Case {
        int rows;
        std::vector<int> rowsPerPage;
        int footerPage, summaryPage;  // 1-based
        const char* why;
    };
    const Case cases[] = {
        {45, {45}, 1, 1, "footer ends at 280 and the summary at 284: one page"},
        {46, {46}, 1, 2, "footer ends at 284; the summary would end at 288"},
        {47, {47, 0}, 2, 2, "the footer would end at 288, so it opens page 2 under the repeated session block"},
        {49, {49, 0}, 2, 2, "one row before the page is full"},
        {50, {50, 0}, 2, 2, "the last row ends exactly at the bottom margin and still fits"},
        {51, {50, 1}, 2, 2, "one row after the page is full moves to page 2"},
        {120, {50, 50, 20}, 3, 3, "three pages"},
        {150, {50, 50, 50, 0}, 4, 4, "three full pages push the footer to a fourth"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SheetFixture f;
        f.AddSession({.Attendees = Attendees(c.rows)});
        const PreparedReport& r = f.Prepare();
        const int pages = std::max<int>(int(c.rowsPerPage.size()), c.summaryPage);
        ASSERT_EQ(r.PageCount(), pages);
        int line = 0;
        for (int i = 0; i < pages; ++i) {
            const PreparedPage& p = r.Pages[i];
            EXPECT_NEAR(p.Width, 210, kTol);
            EXPECT_NEAR(p.Height, 297, kTol);
            ASSERT_NE(ViewNamed(p, u"Memo4"_qs), nullptr) << "page header on page " << i + 1;
            EXPECT_NEAR(ViewNamed(p, u"Memo4"_qs)->Rect.y(), 10, kTol);
            EXPECT_EQ(ViewNamed(p, u"Memo4"_qs)->Repeated, i > 0) << "the page header repeats after page 1";
            const bool sessionPage = i < int(c.rowsPerPage.size());
            ASSERT_EQ(ViewsNamed(p, u"Memo5"_qs).size(), sessionPage ? 1u : 0u) << "session block on page " << i + 1;
            if (sessionPage) {
                EXPECT_NEAR(ViewNamed(p, u"Memo5"_qs)->Rect.y(), 25, kTol);
                EXPECT_EQ(ViewNamed(p, u"Memo30"_qs)->Repeated, i > 0) << "so does the session block, headings too";
            }
            const auto numbers = ViewsNamed(p, u"SysMemo1"_qs);
            ASSERT_EQ(int(numbers.size()), sessionPage ? c.rowsPerPage[i] : 0) << "rows on page " << i + 1;
            for (size_t k = 0; k < numbers.size(); ++k) {
                EXPECT_EQ(numbers[k]->Text, QString::number(++line));
                EXPECT_NEAR(numbers[k]->Rect.y(), 87 + 4.0 * k, kTol);
                EXPECT_LE(numbers[k]->Rect.bottom(), 287 + kTol);
            }
            EXPECT_EQ(ViewsNamed(p, u"Memo31"_qs).size(), i + 1 == c.footerPage ? 1u : 0u)
                << "footer on page " << i + 1;
            EXPECT_EQ(ViewsNamed(p, u"Memo9"_qs).size(), i + 1 == c.summaryPage ? 1u : 0u)
                << "summary on page " << i + 1;
            for (const PreparedView& v : p.Views) EXPECT_LE(v.Rect.bottom(), 287 + kTol) << v.Name.toStdString();
        }
        EXPECT_EQ(line, c.rows);
        EXPECT_EQ(CountViews(r, u"Memo31"_qs), 1);
    }
}

TEST(SheetLayout, AWrappingNameMakesTheWholeRowTaller)
{
    SheetFixture f;
    const QString longName = u"Mejía de la Torre Santamaría María de los Ángeles Guadalupe del Socorro"_qs;
    f.AddSession({.Attendees = {{u"Aguirre Ana"_qs, 11, u"Planta"_qs, u"Turno A"_qs},
                                {longName, 12, u"Planta"_qs, u"Turno A"_qs},
                                {u"Zapata Zoe"_qs, 13, u"Planta"_qs, u"Turno A"_qs}}});
    const PreparedPage& p = f.Prepare().Pages.at(0);
    const auto names = ViewsNamed(p, u"Memo32"_qs);
    ASSERT_EQ(names.size(), 3u);
    ASSERT_EQ(names[1]->Text, longName);
    const double rowTop = 91, rowHeight = names[1]->Rect.height();
    EXPECT_GT(rowHeight, 4.5) << "two or more lines of 6 pt do not fit in 4 mm";
    struct Cell {
        const char* view;
        bool rowHigh;
    };
    for (const Cell c : {Cell{"SysMemo1", true}, Cell{"Memo32", true}, Cell{"Memo33", true}, Cell{"Memo34", true},
                         Cell{"Memo35", true}, Cell{"Memo22", false}}) {
        const PreparedView* v = ViewsNamed(p, QString::fromLatin1(c.view)).at(1);
        EXPECT_NEAR(v->Rect.y(), rowTop, kTol) << c.view;
        EXPECT_NEAR(v->Rect.height(), c.rowHigh ? rowHeight : 4.0, kTol) << c.view << ": row height set by the script";
    }
    const PreparedView* rule = ViewsNamed(p, u"Memo47"_qs).at(1);
    EXPECT_NEAR(rule->Rect.bottom(), rowTop + rowHeight, kTol) << "the rule stays at the bottom of the row";
    EXPECT_NEAR(ViewsNamed(p, u"SysMemo1"_qs).at(2)->Rect.y(), rowTop + rowHeight, kTol) << "next row starts below";
    EXPECT_NEAR(ViewsNamed(p, u"Memo32"_qs).at(0)->Rect.height(), 4.0, kTol) << "a one-line row keeps 4 mm";
}

TEST(SheetLayout, NoSessionHeaderRowPrintsOnlyPageHeaderAndSummary)
{
    SheetFixture f;
    const PreparedReport& r = f.Prepare();
    ASSERT_EQ(r.PageCount(), 1);
    for (const char* absent : {"Memo5", "MmoHorario", "SysMemo1", "Memo31", "Memo40"})
        EXPECT_EQ(ViewNamed(r.Pages[0], QString::fromLatin1(absent)), nullptr) << absent;
    EXPECT_NE(ViewNamed(r.Pages[0], u"Memo4"_qs), nullptr);
    ASSERT_NE(ViewNamed(r.Pages[0], u"Memo9"_qs), nullptr);
    EXPECT_NEAR(ViewNamed(r.Pages[0], u"Memo9"_qs)->Rect.y(), 25, kTol);
}

TEST(SheetLayout, SessionWithoutAttendeesPrintsTheBlockButNoRowsOrFooter)
{
    SheetFixture f;
    f.AddSession({});
    const PreparedReport& r = f.Prepare();
    EXPECT_EQ(CountViews(r, u"Memo5"_qs), 1);
    EXPECT_EQ(CountViews(r, u"SysMemo1"_qs), 0);
    EXPECT_EQ(CountViews(r, u"Memo31"_qs), 0);
}

TEST(SheetLayout, ObservationsPrintEscapedJustifiedAndGrowTheGreyBox)
{
    const QString longText =
        QString(u"La sesión se realizó con normalidad y los asistentes firmaron al ingresar. "_qs).repeated(12);
    struct Case {
        QString observations;
        QString printed;
        bool grows;
        const char* why;
    };
    const Case cases[] = {
        {QString(), u"Observaciones: "_qs, false, "empty: the bold label alone"},
        {u"Línea uno\nLínea dos"_qs, u"Observaciones: Línea uno\nLínea dos"_qs, true, "inner line breaks stay"},
        {u"<i>a</i> & <b"_qs, u"Observaciones: <i>a</i> & <b"_qs, false, "typed tags print as typed, never as markup"},
        {longText, u"Observaciones: "_qs + longText, true, "long text wraps and the box grows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SheetFixture f;
        f.AddSession({.Attendees = Attendees(2)});
        f.Variables[u"gStObsErva"_qs] = c.observations;
        const PreparedReport& r = f.Prepare();
        const PreparedView* box = ViewNamed(r.Pages.back(), u"Memo9"_qs);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->PlainText(), c.printed);
        EXPECT_EQ(box->Align, HAlign::Justify);
        EXPECT_TRUE(box->Text.startsWith(u"<b>Observaciones:</b>"_qs));
        if (c.grows) {
            EXPECT_GT(box->Rect.height(), 4.5);
        } else {
            EXPECT_NEAR(box->Rect.height(), 4.0, kTol);
        }
    }
}

TEST(SheetLayout, CompanyLogoBoxTakesImagesAndStaysEmptyOtherwise)
{
    struct Case {
        QByteArray blob;
        bool shown;
        const char* why;
    };
    const Case cases[] = {
        {PngBytes(120, 60), true, "a PNG logo"},
        {ImageBytes(80, 40, "JPEG"), true, "a JPEG logo"},
        {ImageBytes(80, 40, "BMP"), true, "a BMP logo"},
        {QByteArray(), false, "no logo: an empty framed box"},
        {QByteArray("not an image at all"), false, "bytes that are no image leave the box empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SheetFixture f;
        f.SetLogo(c.blob);
        f.AddSession({.Attendees = Attendees(1)});
        const PreparedPage& p = f.Prepare().Pages.at(0);
        ASSERT_NE(ViewNamed(p, u"Picture1"_qs), nullptr);
        EXPECT_EQ(!ViewNamed(p, u"Picture1"_qs)->Image.isEmpty(), c.shown);
        EXPECT_EQ(ViewNamed(p, u"Memo1"_qs)->Frame.ToString(), u"LRTB"_qs);
    }
}

TEST(SheetLayout, EachSessionStartsAPageWithItsOwnAttendees)
{
    SheetFixture f;
    f.AddSession({.Code = 7, .Attendees = Attendees(3)});
    f.AddSession({.Code = 9, .Name = u"Cierre"_qs, .Attendees = {{u"Único Asistente"_qs, 5, u"Sede"_qs, u""_qs}}});
    const PreparedReport& r = f.Prepare();
    ASSERT_EQ(r.PageCount(), 2);
    EXPECT_EQ(ViewNamed(r.Pages[0], u"Memo23"_qs)->Text, u"7"_qs);
    EXPECT_EQ(ViewNamed(r.Pages[1], u"Memo23"_qs)->Text, u"9"_qs);
    EXPECT_EQ(ViewsNamed(r.Pages[1], u"Memo5"_qs).size(), 1u)
        << "the new session's block, not the last one's printed again before it";
    EXPECT_FALSE(ViewNamed(r.Pages[1], u"Memo23"_qs)->Repeated) << "a new session's block is no repetition";
    EXPECT_TRUE(ViewNamed(r.Pages[1], u"Memo4"_qs)->Repeated) << "the page header is";
    EXPECT_EQ(ViewsNamed(r.Pages[0], u"Memo32"_qs).size(), 3u);
    const auto second = ViewsNamed(r.Pages[1], u"Memo32"_qs);
    ASSERT_EQ(second.size(), 1u) << "the scroll handler rebuilt the attendee table for session 9";
    EXPECT_EQ(second[0]->Text, u"Único Asistente"_qs);
    EXPECT_EQ(ViewNamed(r.Pages[1], u"SysMemo1"_qs)->Text, u"1"_qs) << "numbering restarts per session";
    EXPECT_EQ(CountViews(r, u"Memo31"_qs), 2) << "one footer per session";
    EXPECT_GE(f.Scrolls, 2);
}

TEST(SheetLayout, BlankResponsibleLeavesTheNameLineBlank)
{
    for (const QString& responsible : {QString(), u" "_qs}) {
        SheetFixture f;
        f.AddSession({.Responsible = responsible, .Attendees = Attendees(1)});
        EXPECT_EQ(ViewNamed(f.Prepare().Pages.at(0), u"Memo37"_qs)->Text.trimmed(), QString());
    }
}

TEST(SheetLayout, SecondPreparationShowsOnlyTheNewValues)
{
    SheetFixture f;
    f.AddSession({.Attendees = Attendees(1)});
    f.Prepare();
    f.Variables[u"gStHorInic"_qs] = u"14:00"_qs;
    f.Variables[u"gStObsErva"_qs] = u"Segunda"_qs;
    const PreparedReport& r = f.Prepare();
    ASSERT_EQ(r.PageCount(), 1);
    EXPECT_EQ(ViewNamed(r.Pages[0], u"MmoHorario"_qs)->Text, u"De 14:00 Hasta 10:00"_qs);
    EXPECT_EQ(ViewNamed(r.Pages[0], u"Memo9"_qs)->PlainText(), u"Observaciones: Segunda"_qs);
}

TEST(SheetLayout, ObservationsLongerThanAPageGoOnOverTheNextPages)
{
    QString lines;
    for (int i = 1; i <= 400; ++i)
        lines += QStringLiteral("Renglón %1 de las observaciones con <marcas> & más.\n").arg(i);
    // One paragraph of 600 KiB: the whole of it is laid out a page at a time.
    QString paragraph;
    for (int i = 0; paragraph.size() < 600 * 1024; ++i)
        paragraph += QStringLiteral("asistencia%1 <sesión> & formación ").arg(i % 997);
    const struct {
        const char* why;
        QString text;
        int pages;
    } cases[] = {
        {"400 short lines", lines.trimmed(), 3},
        {"a single paragraph of 600 KiB", paragraph.trimmed(), 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        SheetFixture f;
        f.AddSession({.Attendees = Attendees(2)});
        f.Variables[u"gStObsErva"_qs] = c.text;
        const PreparedReport& r = f.Prepare();
        ASSERT_GE(r.PageCount(), c.pages);
        // Too tall for the rest of page 1, the box starts on page 2 and goes on.
        EXPECT_EQ(ViewNamed(r.Pages[0], u"Memo9"_qs), nullptr);
        QString printed;
        for (int i = 1; i < r.PageCount(); ++i) {
            const auto boxes = ViewsNamed(r.Pages[i], u"Memo9"_qs);
            ASSERT_EQ(boxes.size(), 1u) << "page " << i + 1;
            EXPECT_LE(boxes[0]->Rect.bottom(), 287 + kTol);
            if (i < r.PageCount() - 1) { EXPECT_GT(boxes[0]->Rect.bottom(), 280) << "a full page of lines"; }
            EXPECT_NEAR(boxes[0]->Rect.y(), 25, kTol) << "right under the page header";
            EXPECT_EQ(ViewNamed(r.Pages[i], u"Memo5"_qs), nullptr) << "the session's group is over";
            if (i > 1) { EXPECT_FALSE(boxes[0]->Text.startsWith(u"<b>Observaciones"_qs)); }
            EXPECT_EQ(boxes[0]->Fill, QColor(192, 192, 192));
            printed += boxes[0]->PlainText();
        }
        EXPECT_TRUE(printed == u"Observaciones: "_qs + c.text) << "no line lost or repeated";
    }
}

TEST(SimpleHtmlPieces, APieceOfTheTextKeepsItsStylesAndEntities)
{
    struct Case {
        const char* html;
        int from, to;
        const char* piece;
    };
    const Case cases[] = {
        {"<b>Obs:</b> uno dos", 0, 7, "<b>Obs:</b> un"},
        {"<b>Obs:</b> uno dos", 7, 12, "o dos"},
        {"<b>negrita larga</b>", 0, 3, "<b>neg</b>"},
        {"<b>negrita larga</b>", 3, 13, "<b>rita larga</b>"},
        {"a &amp; b &lt;i&gt;", 0, 3, "a &amp;"},
        {"a &amp; b &lt;i&gt;", 3, 9, " b &lt;i&gt;"},
        {"<b>a<i>b</b>c</i>", 0, 3, "<b>a</b><b><i>b</i></b><i>c</i>"},
        {"Línea<br>dos", 0, 6, "Línea\n"},
        {"corto", 0, 10, "corto"},
        {"corto", 5, 5, ""},
    };
    for (const Case& c : cases) {
        const QString html = QString::fromUtf8(c.html);
        const StyledText text = SimpleHtml::Parse(html);
        EXPECT_EQ(text.Plain, SimpleHtml::ToPlainText(html)) << c.html;
        EXPECT_EQ(SimpleHtml::ToHtml(text, c.from, c.to), QString::fromUtf8(c.piece)) << c.html << " " << c.from;
    }
}

TEST(SheetLayout, DatasetErrorsPropagateAndKeepTheEarlierResult)
{
    SheetFixture f;
    f.AddSession({.Attendees = Attendees(60)});
    ASSERT_EQ(f.Prepare().PageCount(), 2);
    f.Header.AfterScroll = [](TDataSet*) { throw EDatabaseError(u"El servidor no responde"_qs); };
    try {
        f.Report.PrepareReport(true);
        ADD_FAILURE() << "the dataset's error must reach the caller";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"El servidor no responde"_qs);
    }
    EXPECT_EQ(f.Report.Prepared().PageCount(), 2);
}
