// Printing from the preview as a clerk does it: the real print dialog and its
// properties, driven with the mouse and the keys (ModalScript), the sheet sent
// to the private CUPS server of the test run, and what its printers received
// read back page by page.
#include "support/ModalScript.h"
#include "support/PrintedCodes.h"
#include "support/SheetFixture.h"
#include "support/TaggedPdf.h"
#include "support/TestCups.h"
#include "support/TestSupport.h"

#include "framework/SpanishInterface.h"
#include "report/PdfExport.h"
#include "report/PreviewForm.h"
#include "report/SheetPrinter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QUuid>
#include <cups/cups.h>
#include <gtest/gtest.h>

using namespace zrep;

namespace {

const QString kExportName = QStringLiteral("Reporte Firma de Asistencia por Sesiones 2026-12-09");

template<class W = QWidget> W* named(QWidget* root, const char* name)
{
    auto* w = root->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

QPushButton* buttonText(QWidget* root, const QString& start)
{
    for (auto* b : root->findChildren<QPushButton*>())
        if (b->text().remove(u'&').startsWith(start)) return b;
    ADD_FAILURE() << "no button " << start.toStdString();
    return nullptr;
}

// Chooses `queue` in the dialog's printer list as a person does: the list
// opened with the mouse, the name typed, Enter.
void choosePrinter(QWidget* dialog, const QString& queue)
{
    auto* printers = named<QComboBox>(dialog, "printers");
    ClickMouse(printers);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    TypeText(queue);
    TypeKey(Qt::Key_Return);
    ASSERT_EQ(printers->currentText(), queue);
}

// A radio button, clicked on its circle: its box is wider than its words,
// and a click beside them misses it as it misses a person's.
void clickRadio(QWidget* radio) { ClickMouse(radio, QPoint(8, radio->height() / 2)); }

// The dialog's lower half, where the pages and copies are chosen.
void showOptions(QWidget* dialog)
{
    if (!named(dialog, "copiesTab")->isVisible()) ClickMouse(buttonText(dialog, u"Opciones"_qs));
}

// Imprimir, clicked: Enter would press the button that has the focus
// ("Opciones" once clicked).
void pressPrint(QWidget* dialog)
{
    QPushButton* print = buttonText(dialog, u"Imprimir"_qs);
    ASSERT_NE(print, nullptr) << "in " << dialog->metaObject()->className();
    ClickMouse(print);
}

// Selects the text of `edit` and types `text` over it.
void typeInto(QWidget* edit, const QString& text)
{
    ClickMouse(edit);
    TypeKey(Qt::Key_A, Qt::ControlModifier);
    TypeText(text);
}

// A sheet in a preview on the screen; its session's name, on every page,
// is a token, so the files its prints become are found among the others of
// the run.
struct Sheet {
    SheetFixture f;
    QString token = u"impresion-"_qs + QUuid::createUuid().toString(QUuid::Id128).left(12);
    std::unique_ptr<TfrxPreviewForm> form;
    MessageRecorder messages;

    // `sheet`: what the pages' codes name (the preview's «Código de hoja»).
    explicit Sheet(int attendees, std::optional<PageCode> sheet = std::nullopt)
    {
        InstallSpanishInterface();
        f.AddSession({.Name = token, .Attendees = Attendees(attendees)});
        f.Report.ExportFileName = kExportName;
        f.Report.SheetCode = sheet;
        f.Report.CodeNumbersView = u"Memo33"_qs;
        f.Prepare();
        form = std::make_unique<TfrxPreviewForm>(f.Report);
        form->show();
        QApplication::setActiveWindow(form.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    TSheetPrinter* printer() const { return form->findChild<TSheetPrinter*>(); }
    QString status() const { return form->findChild<QLabel*>(u"PrintStatusL"_qs)->text(); }
    // Presses Imprimir and lets `script` answer the dialogs; then waits until
    // the pages are drawn and sent (or refused).
    // `answered`: the script's dialogs all open on the way (not later, as
    // the job's own do).
    void print(ModalScript& script, bool answered = true)
    {
        ClickMouse(form->findChild<QToolButton*>(u"PrintB"_qs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !printer()->Busy(); }, 60000)) << "the print never ended";
        if (answered) { EXPECT_TRUE(script.Done()) << "a dialog the script expected did not open"; }
    }
    // The job's last state, once CUPS is through with it.
    void waitJobOver()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !printer()->Following(); }, 30000)) << status().toStdString();
    }
    // The text of each page the export writes.
    QStringList exportedPages()
    {
        const QString pdf = TempPath(token + u".pdf"_qs);
        TfrxPDFExport().Export(f.Report, pdf);
        return TestCups::PageTexts(pdf);
    }
};

// The user's documents folder, a fresh one of the test's, for the test's
// lifetime.
struct Documents {
    QString path;
    explicit Documents(const QString& name)
    {
        const QString config = TempPath(name + u"-config"_qs);
        path = TempPath(name + u"-documentos"_qs);
        QDir().mkpath(config);
        QDir().mkpath(path);
        QFile dirs(config + u"/user-dirs.dirs"_qs);
        EXPECT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(path) + "\"\n");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    }
    ~Documents() { qunsetenv("XDG_CONFIG_HOME"); }
};

QStringList pick(const QStringList& pages, std::initializer_list<int> numbers)
{
    QStringList out;
    for (int n : numbers) out << pages[n - 1];
    return out;
}

// Which exported page each received page is ("2,5"; "?" for none), to say
// what came instead.
std::string which(const QStringList& received, const QStringList& exported)
{
    QStringList out;
    for (const QString& page : received) {
        const qsizetype at = exported.indexOf(page);
        out << (at < 0 ? u"?"_qs : QString::number(at + 1));
    }
    return out.join(u',').toStdString();
}

}  // namespace

TEST(PreviewPrint, TheDefaultQueueGetsTheSheetsOwnTaggedPagesTitledAsTheExport)
{
    ZAFREL_REQUIRE_CUPS();
    Sheet sheet(120);
    ModalScript script({[](QWidget* dialog) {
        EXPECT_EQ(named<QComboBox>(dialog, "printers")->currentText(), u"Oficina"_qs) << "the default printer";
        TypeKey(Qt::Key_Return);
    }});
    sheet.print(script);
    EXPECT_TRUE(sheet.messages.all.isEmpty()) << sheet.messages.all.join(u'\n').toStdString();
    const QString received = TestCups::ReceivedWith(sheet.token);
    ASSERT_FALSE(received.isEmpty()) << sheet.status().toStdString();
    EXPECT_EQ(TestCups::PageTexts(received), sheet.exportedPages());
    EXPECT_EQ(TestCups::PdfInfo(received, u"Tagged"_qs), u"yes"_qs);
    EXPECT_TRUE(MeetsPdfUa(received)) << "the queue gets the finished document, as the export writes it";
    EXPECT_TRUE(TestCups::PdfInfo(received, u"Page size"_qs).contains(u"(A4)"_qs));
    ASSERT_TRUE(sheet.printer()->LastJob());
    EXPECT_EQ(TestCups::JobTitle(sheet.printer()->LastJob()->Id()), kExportName);
    sheet.waitJobOver();
    EXPECT_TRUE(sheet.status().endsWith(u"en «Oficina»: terminado."_qs)) << sheet.status().toStdString();
}

TEST(PreviewPrint, EachPageRangeOfTheDialogPrintsExactlyThosePagesOncePerCopy)
{
    ZAFREL_REQUIRE_CUPS();
    const struct {
        const char* why;
        std::function<void(QWidget*)> choose;
        std::initializer_list<int> pages;
    } cases[] = {
        {"Todas", [](QWidget*) {}, {1, 2, 3, 4, 5}},
        {"Páginas desde 2 a 4",
         [](QWidget* d) {
             clickRadio(named(d, "printRange"));
             typeInto(named<QSpinBox>(d, "to")->findChild<QLineEdit*>(), u"4"_qs);
             typeInto(named<QSpinBox>(d, "from")->findChild<QLineEdit*>(), u"2"_qs);
         },
         {2, 3, 4}},
        {"the list 2,5",
         [](QWidget* d) {
             clickRadio(named(d, "pagesRadioButton"));
             typeInto(named(d, "pagesLineEdit"), u"2,5"_qs);
         },
         {2, 5}},
        {"the list 1-3,5, odd pages only",
         [](QWidget* d) {
             clickRadio(named(d, "pagesRadioButton"));
             typeInto(named(d, "pagesLineEdit"), u"1-3,5"_qs);
             auto* set = named<QComboBox>(d, "pageSetCombo");
             ClickMouse(set);
             TypeKey(Qt::Key_Down);
             TypeKey(Qt::Key_Return);
             ASSERT_EQ(set->currentIndex(), 1);
         },
         {1, 3, 5}},
        {"Página actual (the preview shows page 4)",
         [](QWidget* d) {
             auto* current = named<QRadioButton>(d, "printCurrentPage");
             ASSERT_TRUE(current->isVisible());
             clickRadio(current);
             ASSERT_TRUE(current->isChecked());
         },
         {4}},
    };
    for (const auto& c : cases) {
        Sheet sheet(230);
        ASSERT_EQ(sheet.form->PageCount(), 5);
        sheet.form->SetPage(3);
        ModalScript script({[&](QWidget* dialog) {
            showOptions(dialog);
            c.choose(dialog);
            pressPrint(dialog);
        }});
        sheet.print(script);
        EXPECT_TRUE(sheet.messages.all.isEmpty()) << c.why << ": " << sheet.messages.all.join(u'\n').toStdString();
        const QString received = TestCups::ReceivedWith(sheet.token);
        ASSERT_FALSE(received.isEmpty()) << c.why;
        const QStringList exported = sheet.exportedPages();
        EXPECT_EQ(TestCups::PageTexts(received), pick(exported, c.pages))
            << c.why << ": received " << which(TestCups::PageTexts(received), exported);
    }
}

// «Código de hoja» on the print road: off as the preview opens, the printed
// pages carry no code; clicked on, each page printed carries the code of its
// own page of the sheet (a range from page 2 included), as the export
// writes it and a scan of the paper reads it.
TEST(PreviewPrint, TheSheetCodeSwitchGivesEveryPrintedPageItsOwnCode)
{
    ZAFREL_REQUIRE_CUPS();
    const PageCode sheetOf{1, 2, 1, 7, QDate(2026, 12, 9)};
    const struct {
        const char* why;
        bool codes;
        std::function<void(QWidget*)> choose;
        std::initializer_list<int> pages;
    } cases[] = {
        {"off, as the preview opens", false, [](QWidget*) {}, {1, 2, 3}},
        {"on, pages 2 to 3",
         true,
         [](QWidget* d) {
             clickRadio(named(d, "printRange"));
             typeInto(named<QSpinBox>(d, "to")->findChild<QLineEdit*>(), u"3"_qs);
             typeInto(named<QSpinBox>(d, "from")->findChild<QLineEdit*>(), u"2"_qs);
         },
         {2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Sheet sheet(120, sheetOf);
        ASSERT_EQ(sheet.form->PageCount(), 3);
        auto* sheetCode = named<QCheckBox>(sheet.form.get(), "SheetCodeCk");
        ASSERT_FALSE(sheetCode->isChecked());
        if (c.codes) ClickMouse(sheetCode);
        ASSERT_EQ(sheetCode->isChecked(), c.codes);
        ModalScript script({[&](QWidget* dialog) {
            showOptions(dialog);
            c.choose(dialog);
            pressPrint(dialog);
        }});
        sheet.print(script);
        EXPECT_TRUE(sheet.messages.all.isEmpty()) << sheet.messages.all.join(u'\n').toStdString();
        const QString received = TestCups::ReceivedWith(sheet.token);
        ASSERT_FALSE(received.isEmpty()) << sheet.status().toStdString();
        std::vector<std::optional<PageCode>> expected;
        for (int n : c.pages) {
            PageCode code = sheetOf;
            code.Page = n;
            code.Checksum =
                PageCode::ChecksumOf(PageCode::NumbersOn(sheet.f.Report.Prepared().Pages[n - 1], u"Memo33"_qs));
            expected.push_back(c.codes ? std::optional(code) : std::nullopt);
        }
        EXPECT_EQ(PrintedCodes(received), expected);
    }
}

TEST(PreviewPrint, CopiesStartAtOneAndALetterQueueStillGetsA4)
{
    ZAFREL_REQUIRE_CUPS();
    Sheet sheet(230);
    const QStringList exported = sheet.exportedPages();
    // Two collated copies of 2 to 3 on the queue whose paper is Letter, then
    // a fresh print: one copy of all, a wrong list refused in Spanish, then
    // the list 2,5.
    ModalScript first({[](QWidget* dialog) {
        choosePrinter(dialog, u"Carta"_qs);
        showOptions(dialog);
        clickRadio(named(dialog, "printRange"));
        typeInto(named<QSpinBox>(dialog, "to")->findChild<QLineEdit*>(), u"3"_qs);
        typeInto(named<QSpinBox>(dialog, "from")->findChild<QLineEdit*>(), u"2"_qs);
        typeInto(named<QSpinBox>(dialog, "copies")->findChild<QLineEdit*>(), u"2"_qs);
        // Both sides of the paper, from the other tab.
        auto* tabs = named<QTabWidget>(dialog, "tabs");
        ClickMouse(tabs->tabBar(), tabs->tabBar()->tabRect(1).center());
        clickRadio(named(dialog, "duplexLong"));
        pressPrint(dialog);
    }});
    sheet.print(first);
    ASSERT_TRUE(sheet.printer()->LastJob());
    const int firstJob = sheet.printer()->LastJob()->Id();
    EXPECT_EQ(TestCups::JobAttribute(firstJob, "sides"), u"two-sided-long-edge"_qs);
    EXPECT_EQ(TestCups::JobAttribute(firstJob, "copies"), u"2"_qs);
    const QString twice = TestCups::ReceivedWith(sheet.token);
    ASSERT_FALSE(twice.isEmpty());
    EXPECT_EQ(TestCups::PageTexts(twice), pick(exported, {2, 3, 2, 3}))
        << "received " << which(TestCups::PageTexts(twice), exported);
    for (const QSizeF& size : TestCups::PageSizes(twice)) {
        EXPECT_NEAR(size.width(), 595.3, 0.5) << "A4, not the queue's Letter";
        EXPECT_NEAR(size.height(), 841.9, 0.5);
    }

    ModalScript second({[&](QWidget* dialog) {
        showOptions(dialog);
        EXPECT_EQ(named<QSpinBox>(dialog, "copies")->value(), 1);
        EXPECT_TRUE(named<QRadioButton>(dialog, "duplexLong")->isChecked()) << "the printer's own setting stays";
        EXPECT_TRUE(named<QRadioButton>(dialog, "printAll")->isChecked());
        EXPECT_EQ(named<QComboBox>(dialog, "printers")->currentText(), u"Carta"_qs) << "the printer chosen last";
        clickRadio(named(dialog, "pagesRadioButton"));
        typeInto(named(dialog, "pagesLineEdit"), u"2,9"_qs);
        pressPrint(dialog);
        EXPECT_TRUE(dialog->isVisible()) << "a page the sheet lacks keeps the dialog open";
        EXPECT_EQ(sheet.messages.errors, QStringList{u"La hoja tiene 5 páginas; no tiene la página 9."_qs});
        typeInto(named(dialog, "pagesLineEdit"), u"2,5"_qs);
        pressPrint(dialog);
    }});
    sheet.print(second);
    QStringList both;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (both = TestCups::AllReceivedWith(sheet.token)).size() == 2; }, 15000));
    both.removeAll(twice);
    EXPECT_EQ(TestCups::PageTexts(both.first()), pick(exported, {2, 5}));
}

TEST(PreviewPrint, AQueueWithoutA4GetsTheSheetScaledEvenlyAndCentred)
{
    ZAFREL_REQUIRE_CUPS();
    Sheet sheet(3);
    ModalScript script({[](QWidget* dialog) {
        choosePrinter(dialog, u"SinA4"_qs);
        TypeKey(Qt::Key_Return);
    }});
    sheet.print(script);
    const QString received = TestCups::ReceivedWith(sheet.token);
    ASSERT_FALSE(received.isEmpty()) << sheet.messages.all.join(u'\n').toStdString();
    const std::vector<QSizeF> sizes = TestCups::PageSizes(received);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_NEAR(sizes[0].width(), 612, 0.5);
    EXPECT_NEAR(sizes[0].height(), 792, 0.5);
    EXPECT_TRUE(sheet.status().contains(u"La impresora no tiene papel A4: la hoja sale en su papel (216 × 279 mm), "
                                        "reducida al 94 % y centrada."_qs))
        << sheet.status().toStdString();
}

TEST(PreviewPrint, AStoppedOrRejectingQueueIsRefusedWithItsReasonAndNothingIsPrinted)
{
    ZAFREL_REQUIRE_CUPS();
    const struct {
        const char* queue;
        QString message;
    } cases[] = {
        {"Detenida", u"La impresora «Detenida» está detenida: En mantenimiento (detenida)."_qs},
        {"Rechaza", u"La impresora «Rechaza» no acepta trabajos: Sin papel en la bandeja."_qs},
    };
    for (const auto& c : cases) {
        Sheet sheet(3);
        const QString queue = QString::fromLatin1(c.queue);
        const int before = TestCups::OpenJobs(queue);
        ModalScript script({[&](QWidget* dialog) {
            choosePrinter(dialog, queue);
            TypeKey(Qt::Key_Return);
        }});
        sheet.print(script);
        EXPECT_EQ(sheet.messages.errors, QStringList{c.message}) << c.queue;
        EXPECT_EQ(TestCups::OpenJobs(queue), before) << c.queue;
        EXPECT_FALSE(sheet.printer()->LastJob()) << c.queue;
        EXPECT_TRUE(TestCups::AllReceivedWith(sheet.token).isEmpty()) << c.queue;
    }
}

TEST(PreviewPrint, AQueueThatStopsWithTheJobWaitingIsSaidAndTheJobCanBeCancelled)
{
    ZAFREL_REQUIRE_CUPS();
    QString error;
    const QString queue = u"Atascada_Vista"_qs;
    ASSERT_TRUE(TestCups::AddQueue(queue, u"pdf-a4.ppd"_qs, u"Atascada"_qs, &error)) << error.toStdString();
    Sheet sheet(3);
    ModalScript script({
        [&](QWidget* dialog) {
            choosePrinter(dialog, queue);
            TypeKey(Qt::Key_Return);
        },
        [&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->text().startsWith(u"La impresora «Atascada_Vista» se detuvo y el trabajo "_qs))
                << box->text().toStdString();
            EXPECT_TRUE(box->text().contains(u"espera en su cola: The printer is not responding"_qs))
                << box->text().toStdString();
            ClickMouse(box->button(QMessageBox::Yes));
        },
    });
    sheet.print(script, false);
    ASSERT_TRUE(sheet.printer()->LastJob());
    ASSERT_TRUE(script.Wait(30000)) << sheet.status().toStdString();
    sheet.waitJobOver();
    EXPECT_TRUE(sheet.status().endsWith(u": cancelado."_qs)) << sheet.status().toStdString();
    EXPECT_TRUE(sheet.messages.all.isEmpty()) << sheet.messages.all.join(u'\n').toStdString();
    EXPECT_EQ(TestCups::OpenJobs(queue), 0);
    TestCups::RemoveQueue(queue);
}

TEST(PreviewPrint, AHeldJobIsSaidAndOneCancelledAtTheServerToo)
{
    ZAFREL_REQUIRE_CUPS();
    Sheet sheet(3);
    // Held from the job options of the print dialog's properties.
    ModalScript script({
        [](QWidget* dialog) { ClickMouse(named(dialog, "properties")); },
        [](QWidget* properties) {
            auto* tabs = named<QTabWidget>(properties, "tabs");
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == u"Opciones de trabajo"_qs)
                    ClickMouse(tabs->tabBar(), tabs->tabBar()->tabRect(i).center());
            ASSERT_EQ(tabs->tabText(tabs->currentIndex()), u"Opciones de trabajo"_qs);
            auto* hold = named<QComboBox>(properties, "jobHoldComboBox");
            ClickMouse(hold);
            TypeKey(Qt::Key_Down);
            TypeKey(Qt::Key_Return);
            ASSERT_EQ(hold->currentText(), u"Mantener indefinidamente"_qs);
            ClickMouse(buttonText(properties, u"Aceptar"_qs));
        },
        // Clicked: Enter would press "Propiedades" again, which has the focus.
        [](QWidget* dialog) { pressPrint(dialog); },
    });
    sheet.print(script);
    ASSERT_TRUE(sheet.printer()->LastJob());
    const int id = sheet.printer()->LastJob()->Id();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.messages.infos.isEmpty(); }, 15000));
    EXPECT_EQ(sheet.messages.infos.first(),
              u"El trabajo %1 quedó retenido en la impresora «Oficina»: retenido hasta la hora pedida. Se imprimirá "
              "cuando se libere."_qs.arg(id));
    TestCups::Tool(u"cancel"_qs, {QString::number(id)});
    sheet.waitJobOver();
    // CUPS does not say who cancelled it.
    EXPECT_EQ(sheet.messages.errors.join(u'\n').toStdString(),
              u"El trabajo %1 fue cancelado en la impresora «Oficina»: sin motivo indicado."_qs.arg(id).toStdString());
    EXPECT_TRUE(TestCups::AllReceivedWith(sheet.token).isEmpty());
}

TEST(PreviewPrint, ACancelWhileThePagesAreDrawnLeavesNothingToPrint)
{
    ZAFREL_REQUIRE_CUPS();
    QString error;
    // A queue that never prints: a job that got made before the cancel is
    // still there to be seen.
    const QString queue = u"Atascada_Cancelar"_qs;
    ASSERT_TRUE(TestCups::AddQueue(queue, u"pdf-a4.ppd"_qs, u"Atascada"_qs, &error)) << error.toStdString();
    Sheet sheet(600);
    auto* progress = sheet.form->findChild<QProgressBar*>(u"PrintProgress"_qs);
    auto* cancel = sheet.form->findChild<QToolButton*>(u"PrintCancelB"_qs);
    // Pressed as soon as the first page is drawn.
    QObject::connect(progress, &QProgressBar::valueChanged, cancel, [cancel](int v) {
        if (v == 1 && cancel->isVisible()) ClickMouse(cancel);
    });
    ModalScript script({[&](QWidget* dialog) {
        choosePrinter(dialog, queue);
        TypeKey(Qt::Key_Return);
    }});
    sheet.print(script);
    EXPECT_EQ(sheet.status(), u"Impresión cancelada: no se imprimió nada."_qs);
    EXPECT_TRUE(sheet.messages.all.isEmpty()) << sheet.messages.all.join(u'\n').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return TestCups::OpenJobs(queue) == 0; }, 10000));
    TestCups::RemoveQueue(queue);
}

TEST(PreviewPrint, WithoutAnyPrinterTheSheetIsOfferedAsTheExportsPdf)
{
    ZAFREL_REQUIRE_CUPS();
    Sheet sheet(120);
    const Documents docs(u"sin-impresora"_qs);
    // No print server for this thread (libcups keeps the server per thread).
    cupsSetServer("/nonexistent/zafrel-sin-servidor.sock");
    const QString target = docs.path + u'/' + kExportName + u".pdf"_qs;
    ModalScript script({
        [](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(
                box->text().startsWith(u"No hay ninguna impresora disponible. No se pudo conectar con el "
                                       "servicio de impresión CUPS (/nonexistent/zafrel-sin-servidor.sock): "_qs))
                << box->text().toStdString();
            EXPECT_TRUE(box->text().endsWith(u".\n\n¿Desea guardar la hoja en un archivo PDF?"_qs));
            ClickMouse(box->button(QMessageBox::Save));
        },
        // The export's name in the export's folder, taken with Enter.
        [](QWidget*) { TypeKey(Qt::Key_Return); },
    });
    sheet.print(script);
    cupsSetServer(nullptr);
    EXPECT_EQ(sheet.messages.all.join(u'\n').toStdString(), u"El PDF se guardó en «%1»."_qs.arg(target).toStdString());
    EXPECT_EQ(TestCups::PageTexts(target), sheet.exportedPages());
    EXPECT_EQ(TestCups::PdfInfo(target, u"Tagged"_qs), u"yes"_qs);
}

TEST(PreviewPrint, PrintingToAFileOffersTheExportsNameAndWritesTheChosenPages)
{
    ZAFREL_REQUIRE_CUPS();
    Sheet sheet(120);
    const Documents docs(u"a-archivo"_qs);
    const QString target = docs.path + u'/' + kExportName + u".pdf"_qs;
    ModalScript script({[&](QWidget* dialog) {
        auto* printers = named<QComboBox>(dialog, "printers");
        ClickMouse(printers);
        TypeKey(Qt::Key_End);
        TypeKey(Qt::Key_Return);
        ASSERT_EQ(printers->currentText(), u"Imprimir a archivo (PDF)"_qs);
        // The export's name in the export's folder, taken as it is.
        EXPECT_EQ(named<QLineEdit>(dialog, "filename")->text(), target);
        // Qt offers no list of pages for a file; a range it does.
        showOptions(dialog);
        clickRadio(named(dialog, "printRange"));
        typeInto(named<QSpinBox>(dialog, "to")->findChild<QLineEdit*>(), u"3"_qs);
        typeInto(named<QSpinBox>(dialog, "from")->findChild<QLineEdit*>(), u"2"_qs);
        pressPrint(dialog);
    }});
    sheet.print(script);
    EXPECT_EQ(sheet.messages.all.join(u'\n').toStdString(), u"El PDF se guardó en «%1»."_qs.arg(target).toStdString());
    const QStringList exported = sheet.exportedPages();
    EXPECT_EQ(TestCups::PageTexts(target), pick(exported, {2, 3}))
        << "received " << which(TestCups::PageTexts(target), exported);
    EXPECT_EQ(TestCups::PdfInfo(target, u"Tagged"_qs), u"yes"_qs);
}

TEST(PreviewPrint, ThePageSetupShowsTheFixedPageAndPassesPagesPerSheet)
{
    ZAFREL_REQUIRE_CUPS();
    Sheet sheet(120);
    auto fixed = [](QWidget* setup) {
        EXPECT_EQ(named<QComboBox>(setup, "pageSizeCombo")->currentText(), u"A4"_qs);
        EXPECT_TRUE(named<QRadioButton>(setup, "portrait")->isChecked());
        for (const char* name : {"pageSizeCombo", "portrait", "landscape", "topMargin", "leftMargin"})
            EXPECT_FALSE(named(setup, name)->isEnabled()) << name;
        EXPECT_EQ(named<QDoubleSpinBox>(setup, "topMargin")->value(), 10.0);
        EXPECT_TRUE(named(setup, "pagesPerSheetCombo")->isEnabled());
    };
    ModalScript setup({[&](QWidget* dialog) {
        fixed(dialog);
        auto* perSheet = named<QComboBox>(dialog, "pagesPerSheetCombo");
        ClickMouse(perSheet);
        TypeKey(Qt::Key_Down);
        TypeKey(Qt::Key_Return);
        ASSERT_EQ(perSheet->currentText(), u"2 (2x1)"_qs);
        TypeKey(Qt::Key_Return);
    }});
    ClickMouse(sheet.form->findChild<QToolButton*>(u"PageSettingsB"_qs));
    EXPECT_TRUE(setup.Done());

    // The print dialog's properties show the same page; the queue that runs
    // CUPS's filters puts two pages on each sheet.
    ModalScript script({
        [](QWidget* dialog) {
            choosePrinter(dialog, u"Carta"_qs);
            ClickMouse(named(dialog, "properties"));
        },
        [&](QWidget* properties) {
            fixed(properties);
            EXPECT_EQ(named<QComboBox>(properties, "pagesPerSheetCombo")->currentText(), u"2 (2x1)"_qs)
                << "the page setup's choice";
            ClickMouse(buttonText(properties, u"Aceptar"_qs));
        },
        [](QWidget* dialog) { pressPrint(dialog); },
    });
    sheet.print(script);
    const QString received = TestCups::ReceivedWith(sheet.token);
    ASSERT_FALSE(received.isEmpty()) << sheet.messages.all.join(u'\n').toStdString();
    EXPECT_EQ(TestCups::PdfInfo(received, u"Pages"_qs), u"2"_qs) << "three pages, two on a sheet";
}
