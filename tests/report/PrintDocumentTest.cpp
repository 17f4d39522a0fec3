// The PDF a printer is sent: the chosen pages of the export's own PDF, in
// their order, and on a paper other than A4 the page scaled evenly and
// centred. Read back with poppler (pdfinfo, pdffonts, pdftotext).
#include "support/SheetFixture.h"
#include "support/TaggedPdf.h"
#include "support/TestCups.h"
#include "support/TestSupport.h"

#include "clib/Exceptions.h"
#include "report/PdfExport.h"
#include "report/PrintDocument.h"
#include "report/Report.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace zrep;

namespace {

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString write(const std::vector<const PreparedPage*>& pages, const QSizeF& paper, const QString& name)
{
    const QString path = TempPath(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    WritePrintDocument(pages, TfrxPDFExport().DocumentInfo(u"Hoja"_qs), paper, out);
    return path;
}

// pdftotext's box of the first word `word` on page 1, in points.
QRectF wordBox(const QString& pdf, const QString& word)
{
    const QString html = run(u"pdftotext"_qs, {u"-bbox"_qs, u"-f"_qs, u"1"_qs, u"-l"_qs, u"1"_qs, pdf, u"-"_qs});
    const QRegularExpression re(u"<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">"_qs
                                + QRegularExpression::escape(word) + u"</word>"_qs);
    const QRegularExpressionMatch m = re.match(html);
    if (!m.hasMatch()) return {};
    return QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                  QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
}

}  // namespace

TEST(PrintDocument, HoldsTheChosenPagesOfTheExportInTheirOrder)
{
    SheetFixture f;
    f.AddSession({.Attendees = Attendees(120)});
    const PreparedReport& r = f.Prepare();
    ASSERT_EQ(r.PageCount(), 3);
    const QString exported = TempPath(u"exportada.pdf"_qs);
    TfrxPDFExport().Export(r, exported);
    const QString printed = write(PagesToPrint(r, {3, 1}), {}, u"impresa.pdf"_qs);

    const QStringList exportedPages = TestCups::PageTexts(exported);
    const QStringList printedPages = TestCups::PageTexts(printed);
    ASSERT_EQ(printedPages.size(), 2);
    EXPECT_EQ(printedPages[0], exportedPages[2]);
    EXPECT_EQ(printedPages[1], exportedPages[0]);
    EXPECT_EQ(TestCups::PdfInfo(printed, u"Tagged"_qs), u"yes"_qs);
    // Finished as the export is: a continuation page first, its page header
    // and session block artifacts all the same.
    EXPECT_TRUE(MeetsPdfUa(printed));
    EXPECT_TRUE(TestCups::PdfInfo(printed, u"Page size"_qs).contains(u"(A4)"_qs));
    const QString fonts = run(u"pdffonts"_qs, {printed});
    EXPECT_TRUE(fonts.contains(u"LiberationSans"_qs)) << fonts.toStdString();
    EXPECT_FALSE(fonts.contains(QRegularExpression(u" no +(yes|no) +(yes|no) +\\d+"_qs))) << "every font embedded";
    EXPECT_THROW(PagesToPrint(r, {4}), Exception);
}

TEST(PrintDocument, OnAnotherPaperThePageIsScaledEvenlyAndCentred)
{
    SheetFixture f;
    f.AddSession({.Attendees = Attendees(3)});
    const PreparedReport& r = f.Prepare();
    const QString a4 = write(PagesToPrint(r, {1}), {}, u"a4.pdf"_qs);
    const QSizeF letter(215.9, 279.4);
    const QString onLetter = write(PagesToPrint(r, {1}), letter, u"carta.pdf"_qs);
    const std::vector<QSizeF> sizes = TestCups::PageSizes(onLetter);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_NEAR(sizes[0].width(), 612, 0.5);
    EXPECT_NEAR(sizes[0].height(), 792, 0.5);
    EXPECT_TRUE(MeetsPdfUa(onLetter)) << "scaled, the page keeps its structure and artifacts";

    // Letter is shorter than A4: the height sets the scale, the width is
    // centred.
    const double scale = 279.4 / 297.0;
    const double offsetX = (612 - 595.276 * scale) / 2;
    for (const char* word : {"Reporte", "1722", "Participantes", "Observaciones:"}) {
        const QRectF before = wordBox(a4, QString::fromUtf8(word)), after = wordBox(onLetter, QString::fromUtf8(word));
        ASSERT_FALSE(before.isNull()) << word;
        ASSERT_FALSE(after.isNull()) << word;
        EXPECT_NEAR(after.left(), before.left() * scale + offsetX, 0.5) << word;
        EXPECT_NEAR(after.top(), before.top() * scale, 0.5) << word;
        EXPECT_NEAR(after.width(), before.width() * scale, 0.5) << word << ": as wide as it is tall, never stretched";
        EXPECT_NEAR(after.height(), before.height() * scale, 0.5) << word;
    }
}
