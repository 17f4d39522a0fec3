// zhost's window around the module, loaded into the test as zhost loads it,
// on the demonstration database; and zhost started for a company the
// database does not have.
#include "host/HostWindow.h"
#include "host/CompanyCheck.h"
#include "host/ModuleLoader.h"
#include "setup/DatabaseSetup.h"
#include "support/ModalScript.h"
#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QSize kDesign(743, 446);  // the form as it was laid out

class HostWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db = new QString(TempPath(QStringLiteral("host-window-demo.sqlite")));
        InitDatabase({QStringLiteral("SQLITE"), *db, QString(), QString()}, true);
    }
    static void TearDownTestSuite() { delete db; }

    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(module.Open(QStringLiteral(ZAFREL_BUILD_DIR "/RAzOzoru.zmod"), error)) << error.toStdString();
        TConnectionArgs c;
        c.protocolo = QStringLiteral("SQLITE");
        c.servidor = *db;
        c.empresa = QStringLiteral("1");
        const std::uintptr_t wid = module.Load(c);
        form = wid ? QWidget::find(WId(wid)) : nullptr;
        ASSERT_NE(form, nullptr) << rec.all.join(u'\n').toStdString();
    }
    void TearDown() override { module.Close(); }

    // Resizes the window and lets the resize reach the module.
    static void resize(THostWindow& w, int width, int height)
    {
        w.resize(width, height);
        QTest::qWait(0);
    }

    static inline QString* db = nullptr;
    MessageRecorder rec;
    TModuleLoader module;
    QWidget* form = nullptr;
};

TEST_F(HostWindow, ASmallWindowScrollsTheFormSoAceptarStaysWithinReach)
{
    THostWindow window(module, form);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    resize(window, 500, 300);
    QScrollArea* area = window.FormArea();
    EXPECT_EQ(form->size(), kDesign);
    ASSERT_TRUE(area->horizontalScrollBar()->isVisible());
    ASSERT_TRUE(area->verticalScrollBar()->isVisible());
    auto* aceptar = form->findChild<QPushButton*>(QStringLiteral("BitBtnAcepta"));
    const auto shown = [&] {
        const QRect r(aceptar->mapTo(area->viewport(), QPoint(0, 0)), aceptar->size());
        return area->viewport()->rect().contains(r);
    };
    EXPECT_FALSE(shown());
    // The user drags both bars to their ends.
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    EXPECT_TRUE(shown());
}

TEST_F(HostWindow, ALargeWindowGivesTheFormItsRoomAndTheAnchoringFollows)
{
    THostWindow window(module, form);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const struct {
        int width, height, group;
    } cases[] = {
        {743, 446, 665},   // the design size: no bar, the design layout
        {1000, 700, 922},  // the group box keeps its right margin
        {900, 400, 822},   // wider but lower: the height scrolls, the width follows
    };
    for (const auto& c : cases) {
        resize(window, c.width, c.height);
        QScrollArea* area = window.FormArea();
        EXPECT_EQ(form->height(), std::max(c.height, kDesign.height())) << c.width << "x" << c.height;
        EXPECT_LE(form->width(), c.width) << c.width << "x" << c.height;
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << c.width << "x" << c.height;
        EXPECT_EQ(area->verticalScrollBar()->isVisible(), c.height < kDesign.height()) << c.width << "x" << c.height;
        const int bar = area->verticalScrollBar()->isVisible() ? area->verticalScrollBar()->width() : 0;
        auto* group = form->findChild<QGroupBox*>(QStringLiteral("GroupBox1"));
        EXPECT_EQ(group->width(), c.group - bar) << c.width << "x" << c.height;
        // The panels of fixed width keep their place under the stretched
        // group box: centred as in the design (where the group box's centre
        // lies 7 pixels left of theirs), within a pixel of rounding.
        for (const char* fixed : {"GridPanel1", "PnlOkCancel", "Panel3"}) {
            auto* panel = form->findChild<QWidget*>(QString::fromLatin1(fixed));
            const int offset =
                panel->mapTo(form, panel->rect().center()).x() - group->mapTo(form, group->rect().center()).x();
            EXPECT_NEAR(offset, 7, 1) << fixed << " at " << c.width << "x" << c.height;
        }
    }
}

// The clerk's road in zhost's window: after a lookup, a new date for which
// the chosen session has no timetable, then a click on the lookup button.
// The click opens the lookup at once, leaving the focus in the date field;
// leaving the field then says in the status band that the day has no
// timetable, with no box to dismiss. And Tab never stops on the window's
// scroll area, which would hold the focus unseen.
TEST_F(HostWindow, AClickOnTheLookupAfterANewDateOpensIt)
{
    THostWindow window(module, form);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* fecha = form->findChild<QLineEdit*>(QStringLiteral("EdtFecSesi"));
    auto* lookup = form->findChild<QWidget*>(QStringLiteral("ZPFieldCodCurs"));
    auto* status = form->findChild<QLabel*>(QStringLiteral("PnlStatus"));
    const auto typeDate = [&](const QString& date) {
        ClickMouse(fecha);
        TypeKey(Qt::Key_A, Qt::ControlModifier);
        TypeText(date);
    };
    // The demonstration's session 11 (the lookup's first row) meets on the
    // 16th of December and not on the 17th.
    const auto acceptFirstRow = [](QWidget*) { TypeKey(Qt::Key_Return); };
    typeDate(QStringLiteral("16/12/2026"));
    {
        ModalScript script({acceptFirstRow});
        ClickMouse(lookup);
        ASSERT_TRUE(script.Done());
    }
    ASSERT_EQ(form->findChild<QLineEdit*>(QStringLiteral("EdtCodSesi"))->text(), QStringLiteral("11"));

    typeDate(QStringLiteral("17/12/2026"));
    ModalScript script({[&](QWidget* shown) {
        EXPECT_EQ(shown->windowTitle(), QStringLiteral(" Lista de Cursos "));
        EXPECT_EQ(window.focusWidget(), fecha);
        TypeKey(Qt::Key_Escape);
    }});
    ClickMouse(lookup);
    EXPECT_TRUE(script.Done());
    ASSERT_EQ(window.focusWidget(), fecha);
    TypeKey(Qt::Key_Tab);
    EXPECT_EQ(status->text(), QStringLiteral("No existen sesiones para la fecha seleccionada"));
    EXPECT_TRUE(status->isVisible());
    EXPECT_TRUE(rec.all.isEmpty()) << rec.all.join(u'\n').toStdString();
    EXPECT_FALSE(form->findChild<QPushButton*>(QStringLiteral("BitBtnAcepta"))->isEnabled());

    QStringList stops;
    for (int i = 0; i < 12; ++i) {
        TypeKey(Qt::Key_Tab);
        stops << QApplication::focusWidget()->objectName();
    }
    EXPECT_FALSE(stops.contains(window.FormArea()->objectName())) << stops.join(u' ').toStdString();
    for (const QString& s : stops) EXPECT_FALSE(s.isEmpty()) << stops.join(u' ').toStdString();
}

TEST_F(HostWindow, TheCompanyOfTheCommandLineIsLookedUpInTheFormsList)
{
    EXPECT_EQ(CompanyIndex(form, QStringLiteral("1")), 0);
    EXPECT_GE(CompanyIndex(form, QStringLiteral("2")), 0);
    for (const char* missing : {"9", "", "uno"})
        EXPECT_EQ(CompanyIndex(form, QString::fromLatin1(missing)), -1) << missing;
}

// The window road for a company that does not exist: the message, in
// Spanish, instead of a window with an empty company list. Its box stays up
// on the offscreen platform until the process is ended. Standard error holds
// that message alone: not Qt's own complaint about a runtime folder it
// cannot make, in English.
TEST_F(HostWindow, ZhostSaysSoWhenTheCompanyDoesNotExist)
{
    QProcess zhost;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), TempPath(QStringLiteral("no-existe/tiempo-de-ejecucion")));
    zhost.setProcessEnvironment(env);
    zhost.setReadChannel(QProcess::StandardError);
    zhost.start(QStringLiteral(ZAFREL_BUILD_DIR "/zhost"),
                {QStringLiteral("--db"), *db, QStringLiteral("--empresa"), QStringLiteral("9")});
    const QString message = QStringLiteral("La empresa 9 no existe en la base de datos.");
    QString said;
    while (!said.contains(message) && zhost.waitForReadyRead(30000))
        said += QString::fromUtf8(zhost.readAllStandardError());
    EXPECT_EQ(said, message + u'\n');
    zhost.kill();
    zhost.waitForFinished(10000);
}

}  // namespace
