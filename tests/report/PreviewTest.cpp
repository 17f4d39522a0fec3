// The preview window driven under the offscreen platform; dialogs are
// answered through the application's modal responder.
#include "support/ModalScript.h"
#include "support/PrintedCodes.h"
#include "support/SheetFixture.h"
#include "support/TestSupport.h"

#include "clib/Exceptions.h"
#include "report/PreviewForm.h"
#include "report/SheetPrinter.h"
#include "support/TestCups.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zrep;

namespace {

void click(QWidget* form, const char* name)
{
    auto* b = form->findChild<QToolButton*>(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    QTest::mouseClick(b, Qt::LeftButton);
}

const QDate kSheetDay(2026, 12, 9);

// The code page `number` of `page` carries for session 41 of plan 2-1.
PageCode codeOfPage(const PreparedPage& page, int number)
{
    return {1, 2, 1, 41, kSheetDay, number, PageCode::ChecksumOf(PageCode::NumbersOn(page, u"Memo33"_qs))};
}

// The preview's PDF export into `path`, through its file dialog.
void exportTo(QWidget* form, const QString& path)
{
    ModalAnswer answer([&](QDialog* dlg) {
        if (auto* fd = qobject_cast<QFileDialog*>(dlg)) fd->selectFile(path);
        return int(QDialog::Accepted);
    });
    click(form, "PdfB");
}

}  // namespace

TEST(ReportPreview, TheModalPreviewOpensWithANavigator)
{
    SheetFixture f;
    f.AddSession({.Attendees = Attendees(120)});
    f.Prepare();
    MessageRecorder messages;
    const QString pdf = TempPath(u"desde-vista.pdf"_qs);
    const QString saved = TempPath(u"desde-vista.zrp"_qs);
    QString answerFile;
    int previews = 0;
    ModalAnswer answer([&](QDialog* dlg) -> int {
        if (auto* fd = qobject_cast<QFileDialog*>(dlg)) {
            fd->selectFile(answerFile);
            return QDialog::Accepted;
        }
        auto* form = qobject_cast<TfrxPreviewForm*>(dlg);
        if (!form) return QDialog::Rejected;
        ++previews;
        EXPECT_EQ(form->objectName(), u"frxPreviewForm"_qs);
        EXPECT_EQ(form->PageCount(), 3);
        // 100 % is A4 at the screen's 96 dots per inch.
        form->SetZoom(1.0);
        EXPECT_EQ(form->ShownImage().size(), QSize(794, 1123));
        // Inside the black box of the form number, clear of its figures.
        EXPECT_EQ(QColor(form->ShownImage().pixel(int(166 * 96 / 25.4), int(11 * 96 / 25.4))), QColor(Qt::black));

        auto* pageE = form->findChild<QSpinBox*>(u"PageE"_qs);
        click(form, "NextB");
        EXPECT_EQ(form->PageIndex(), 1);
        EXPECT_EQ(pageE->value(), 2);
        click(form, "LastB");
        EXPECT_EQ(form->PageIndex(), 2);
        click(form, "NextB");
        EXPECT_EQ(form->PageIndex(), 2) << "stays on the last page";
        click(form, "FirstB");
        EXPECT_EQ(form->PageIndex(), 0);
        pageE->setValue(2);
        EXPECT_EQ(form->PageIndex(), 1);

        EXPECT_TRUE(form->FindNext(u"firma del coordinador"_qs));
        EXPECT_EQ(form->PageIndex(), 2);
        EXPECT_FALSE(form->FindNext(u"no aparece en la hoja"_qs));

        answerFile = pdf;
        click(form, "PdfB");
        answerFile = saved;
        click(form, "SaveB");
        return QDialog::Rejected;
    });
    // What the host's arrangement does in a window.
    f.Report.PreviewArrangement = [](TfrxReport& r) {
        TfrxPreviewForm preview(r);
        Application.ExecModal(&preview);
    };
    f.Report.ShowReport(true);
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join(u'\n').toStdString();
    // Export and save each say where they wrote.
    EXPECT_EQ(messages.infos,
              (QStringList{u"El PDF se guardó en «%1»."_qs.arg(pdf), u"El reporte se guardó en «%1»."_qs.arg(saved)}));
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(LoadPreparedReport(saved).PageCount(), 3);
}

TEST(ReportPreview, LoadingAPreparedReportReplacesThePages)
{
    SheetFixture big;
    big.AddSession({.Attendees = Attendees(60)});
    const QString file = TempPath(u"dos-paginas.zrp"_qs);
    SavePreparedReport(big.Prepare(), file);

    SheetFixture f;
    f.AddSession({.Attendees = Attendees(1)});
    f.Prepare();
    TfrxPreviewForm form(f.Report);
    EXPECT_EQ(form.PageCount(), 1);
    ModalAnswer answer([&](QDialog* dlg) {
        if (auto* fd = qobject_cast<QFileDialog*>(dlg)) fd->selectFile(file);
        return int(QDialog::Accepted);
    });
    click(&form, "OpenB");
    EXPECT_EQ(form.PageCount(), 2);
    EXPECT_EQ(f.Report.Prepared().PageCount(), 2);
}

// A saved report whose members have other types than the preview writes
// is refused with a message; the pages shown stay.
TEST(ReportPreview, ASavedReportOfTheWrongShapeIsRefusedInSpanish)
{
    SheetFixture f;
    f.AddSession({.Attendees = Attendees(1)});
    f.Prepare();
    const QByteArray good = PreparedReportToJson(f.Report.Prepared());
    ASSERT_TRUE(good.contains("\"rect\":["));
    const struct {
        const char* what;
        QByteArray from, to;
    } cases[] = {
        {"the pages are no list", "\"pages\":[", "\"pages\":7,\"x\":["},
        {"a page's views are no list", "\"views\":[", "\"views\":\"\",\"x\":["},
        {"a view's rectangle is a text", "\"rect\":[", "\"rect\":\"0 0 1 1\",\"x\":["},
        {"a view's text is a number", "\"text\":\"", "\"text\":5,\"x\":\""},
        {"a page's width is a text", "\"width\":", "\"width\":\"ancho\",\"x\":"},
    };
    TfrxPreviewForm form(f.Report);
    for (const auto& c : cases) {
        const QString file = TempPath(QString::fromLatin1(c.what) + u".zrp"_qs);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        QByteArray damaged = good;
        out.write(damaged.replace(damaged.indexOf(c.from), c.from.size(), c.to));
        out.close();
        MessageRecorder messages;
        ModalAnswer answer([&](QDialog* dlg) {
            if (auto* fd = qobject_cast<QFileDialog*>(dlg)) fd->selectFile(file);
            return int(QDialog::Accepted);
        });
        click(&form, "OpenB");
        ASSERT_EQ(messages.errors.size(), 1) << c.what;
        EXPECT_TRUE(messages.errors[0].startsWith(u"El archivo no contiene un reporte preparado válido"_qs))
            << messages.errors[0].toStdString();
        EXPECT_EQ(form.PageCount(), 1) << c.what;
        EXPECT_FALSE(form.ShownImage().isNull()) << c.what;
    }
}

// The page is drawn for the screen's device pixels, not at 96 dpi and
// blown up: twice the pixels each way under a scale factor of 2 (CTest runs
// this case once more with QT_SCALE_FACTOR=2), the same size on the screen.
TEST(ReportPreview, TheSheetIsDrawnForTheScreensPixels)
{
    SheetFixture f;
    f.AddSession({.Attendees = Attendees(1)});
    f.Prepare();
    TfrxPreviewForm form(f.Report);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const double scale =
        qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
    ASSERT_DOUBLE_EQ(form.devicePixelRatioF(), scale);
    form.SetZoom(1.0);
    const QImage shown = form.ShownImage();
    // A4 at 96 dpi, times the scale, in whole pixels.
    EXPECT_EQ(shown.size(), QSize(qRound(210 / 25.4 * 96 * scale), qRound(297 / 25.4 * 96 * scale)));
    EXPECT_EQ(shown.deviceIndependentSize().toSize(), QSize(794, 1123));
    EXPECT_EQ(form.findChild<QWidget*>(u"PageL"_qs)->size(), QSize(794, 1123));
}

TEST(ReportPreview, APreviewArrangementReplacesTheWindow)
{
    SheetFixture f;
    f.AddSession({.Attendees = Attendees(2)});
    int shown = 0, dialogs = 0;
    ModalAnswer answer([&](QDialog*) { return ++dialogs, int(QDialog::Rejected); });
    f.Report.PreviewArrangement = [&](TfrxReport& r) {
        ++shown;
        EXPECT_EQ(r.Prepared().PageCount(), 1) << "prepared before it is shown";
    };
    f.Report.ShowReport(true);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(dialogs, 0);

    // The engine opens no window of its own.
    f.Report.PreviewArrangement = nullptr;
    EXPECT_THROW(f.Report.ShowReport(true), Exception);
    EXPECT_EQ(dialogs, 0);
}

TEST(ReportPreview, PrintsThroughThePrintDialogAndOffersPageSetup)
{
    ZAFREL_REQUIRE_CUPS();
    SheetFixture f;
    f.AddSession({.Attendees = Attendees(60)});
    f.Prepare();
    TfrxPreviewForm form(f.Report);
    const QString pdf = TempPath(u"impreso.pdf"_qs);
    QStringList shown;
    ModalAnswer answer([&](QDialog* dlg) {
        shown << dlg->objectName();
        if (auto* pd = qobject_cast<QPrintDialog*>(dlg)) {
            // A file printer stands in for the default one.
            pd->printer()->setOutputFormat(QPrinter::PdfFormat);
            pd->printer()->setOutputFileName(pdf);
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    });
    click(&form, "PageSettingsB");
    click(&form, "PrintB");
    EXPECT_EQ(shown, (QStringList{u"PageSetupDialog"_qs, u"PrintDialog"_qs}));
    // The pages are written away from the window's thread.
    auto* printer = form.findChild<TSheetPrinter*>();
    ASSERT_NE(printer, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !printer->Busy(); }, 30000));
    QProcess info;
    info.start(u"pdfinfo"_qs, {pdf});
    info.waitForFinished(-1);
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(u"Pages:\\s+2"_qs)));
}

TEST(ReportPreview, TemplateChoosesTheButtonsAndKeysTurnThePages)
{
    SheetFixture f;
    f.AddSession({.Attendees = Attendees(120)});
    f.Prepare();
    {
        TfrxPreviewForm form(f.Report);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        for (const char* name : {"PrintB", "PageSettingsB", "OpenB", "SaveB", "PdfB", "FindB", "NextB"})
            EXPECT_TRUE(form.findChild<QWidget*>(QString::fromLatin1(name))->isVisible()) << name;
        QTest::keyClick(&form, Qt::Key_PageDown);
        EXPECT_EQ(form.PageIndex(), 1);
        QTest::keyClick(&form, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(form.PageIndex(), 2);
        QTest::keyClick(&form, Qt::Key_PageUp);
        EXPECT_EQ(form.PageIndex(), 1);
    }
    // The same sheet under a template that offers only the navigator.
    QFile in(TemplatePath());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray json = in.readAll();
    json.replace(
        R"("previewButtons": ["print", "load", "save", "export", "zoom", "find", "outline", "pageSetup", "tools", "navigator", "exportQuick"])",
        R"("previewButtons": ["navigator"])");
    const QString copy = TempPath(u"solo-navegador.json"_qs);
    {
        // The copy lives elsewhere, so its logo is named by its full path.
        QFile out(copy);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(json.replace(R"("image": "Picture2.png")",
                               R"("image": ")" ZAFREL_SOURCE_DIR R"(/src/plugin/DRuZeduz/Picture2.png")"));
    }
    f.Report.LoadFromFile(copy);
    ASSERT_EQ(f.Report.Template().Settings.PreviewButtons, QStringList{u"navigator"_qs});
    TfrxPreviewForm form(f.Report);
    form.show();
    EXPECT_FALSE(form.findChild<QWidget*>(u"PrintB"_qs)->isVisible());
    EXPECT_FALSE(form.findChild<QWidget*>(u"PdfB"_qs)->isVisible());
    EXPECT_TRUE(form.findChild<QWidget*>(u"NextB"_qs)->isVisible());
}

// «Código de hoja»: off at every opening, Alt+C or a click turns it on and
// off; on, the page on the screen and every exported page carry their own
// codes (read back as a scan is), off none. Pages loaded from a file name no
// sheet: the switch goes off.
TEST(ReportPreview, TheSheetCodeSwitchIsOffAtOpeningAndTheExportFollowsIt)
{
    SheetFixture f;
    f.AddSession({.Code = 41, .Attendees = Attendees(60)});
    f.Report.SheetCode = PageCode{1, 2, 1, 41, kSheetDay};
    f.Report.CodeNumbersView = u"Memo33"_qs;
    const PreparedReport& pages = f.Prepare();
    ASSERT_EQ(pages.PageCount(), 2);
    MessageRecorder messages;
    TfrxPreviewForm form(f.Report);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* sheetCode = form.findChild<QCheckBox*>(u"SheetCodeCk"_qs);
    ASSERT_NE(sheetCode, nullptr);
    EXPECT_TRUE(sheetCode->isVisible());
    EXPECT_FALSE(sheetCode->isChecked());
    const QImage plain = form.ShownImage();
    // A mnemonic presses the button as a click does, a moment later.
    TypeKey(Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheetCode->isChecked(); }));
    TypeKey(Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheetCode->isChecked(); }));
    EXPECT_EQ(form.ShownImage(), plain);

    const QString off = TempPath(u"sin-codigo.pdf"_qs), on = TempPath(u"con-codigo.pdf"_qs);
    exportTo(&form, off);
    EXPECT_EQ(PrintedCodes(off), (std::vector<std::optional<PageCode>>{std::nullopt, std::nullopt}));
    QTest::mouseClick(sheetCode, Qt::LeftButton);
    ASSERT_TRUE(sheetCode->isChecked());
    // On the screen the code appears in the bottom margin, and nothing else
    // changes.
    const QImage coded = form.ShownImage();
    ASSERT_EQ(coded.size(), plain.size());
    int top = coded.height();
    for (int y = 0; y < coded.height(); ++y)
        if (coded.copy(0, y, coded.width(), 1) != plain.copy(0, y, plain.width(), 1)) top = std::min(top, y);
    EXPECT_LT(top, coded.height()) << "no code on the screen";
    EXPECT_GT(top, coded.height() * (pages.Pages[0].Height - 10) / pages.Pages[0].Height);
    exportTo(&form, on);
    EXPECT_EQ(PrintedCodes(on),
              (std::vector<std::optional<PageCode>>{codeOfPage(pages.Pages[0], 1), codeOfPage(pages.Pages[1], 2)}));

    const QString saved = TempPath(u"guardada.zrp"_qs);
    SavePreparedReport(pages, saved);
    {
        ModalAnswer answer([&](QDialog* dlg) {
            if (auto* fd = qobject_cast<QFileDialog*>(dlg)) fd->selectFile(saved);
            return int(QDialog::Accepted);
        });
        click(&form, "OpenB");
    }
    EXPECT_FALSE(sheetCode->isChecked());
    EXPECT_FALSE(sheetCode->isEnabled());
    EXPECT_EQ(form.ShownImage(), plain);
    EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join(u'\n').toStdString();
}

// No switch where the report names no sheet; a sheet whose values do not
// fit a code says so, and the switch stays off.
TEST(ReportPreview, TheSheetCodeSwitchNeedsASheetThatACodeCanName)
{
    const struct {
        const char* why;
        std::optional<PageCode> sheet;
        bool shown;
        QString error;
    } cases[] = {
        {"no sheet named", std::nullopt, false, {}},
        {"a session of eleven digits", PageCode{1, 2, 1, 12345678901, kSheetDay}, true,
         u"La página 1 no puede llevar código de hoja: sus valores no caben en él"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        SheetFixture f;
        f.AddSession({.Attendees = Attendees(3)});
        f.Report.SheetCode = c.sheet;
        f.Report.CodeNumbersView = u"Memo33"_qs;
        f.Prepare();
        MessageRecorder messages;
        TfrxPreviewForm form(f.Report);
        form.show();
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        auto* sheetCode = form.findChild<QCheckBox*>(u"SheetCodeCk"_qs);
        ASSERT_NE(sheetCode, nullptr);
        EXPECT_EQ(sheetCode->isVisible(), c.shown);
        if (!c.shown) continue;
        QTest::mouseClick(sheetCode, Qt::LeftButton);
        EXPECT_FALSE(sheetCode->isChecked());
        EXPECT_EQ(messages.errors, QStringList{c.error});
    }
}
