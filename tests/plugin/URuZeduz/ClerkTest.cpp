// The parameter form as a clerk meets it: embedded in a host window, driven
// with keys and the mouse, with the real lookup dialog, calendar, message
// boxes and preview shown modally and answered by ModalScript.
// Before the application object, whose name Qt's accessibility also uses.
#include <QAccessible>

#include "clib/Application.h"
#include "controls/TZFDBQbe.h"
#include "controls/TZPField.h"
#include "controls/TZfFecha.h"
#include "framework/RptPreview.h"
#include "plugin/DLLUFORM/DLLUFORM.h"
#include "plugin/DRuZeduz/DRuZeduz.h"
#include "plugin/DRuZeduz/DRuZeduzInstance.h"
#include "plugin/URuZeduz/URuZeduz.h"
#include "report/PreviewForm.h"
#include "support/FormFixture.h"
#include "support/ModalScript.h"
#include "support/TestCups.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QWheelEvent>

namespace {

const QString kSinSesiones = QStringLiteral("No existen sesiones para la fecha seleccionada");
const QString kFechaInvalida = QStringLiteral("El formato de fecha no es válido...");

QStringList items(const QComboBox* c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
    return l;
}

// Every text a person reads in `root`: labels, buttons, group titles, tabs,
// list items, tooltips.
QStringList visibleTexts(QWidget* root)
{
    QStringList out;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : all) {
        if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) out << b->text();
        if (auto* g = qobject_cast<QGroupBox*>(w)) out << g->title();
        if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i) out << t->tabText(i);
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        if (!w->toolTip().isEmpty()) out << w->toolTip();
    }
    out.removeAll(QString());
    return out;
}

// The lookup dialog's answer: the row of session `sesion`, clicked, then
// Enter, as a user accepts it.
ModalScript::Step pickSession(const QString& sesion)
{
    return [sesion](QWidget* dialog) {
        auto* grid = dialog->findChild<QAbstractItemView*>(QStringLiteral("DBGrid1"));
        ASSERT_NE(grid, nullptr);
        const QAbstractItemModel* m = grid->model();
        for (int row = 0; row < m->rowCount(); ++row)
            if (m->index(row, 2).data().toString() == sesion) {
                ClickMouse(grid->viewport(), grid->visualRect(m->index(row, 2)).center());
                TypeKey(Qt::Key_Return);
                return;
            }
        ADD_FAILURE() << "no lookup row for session " << sesion.toStdString();
        TypeKey(Qt::Key_Escape);
    };
}

ModalScript::Step key(Qt::Key k)
{
    return [k](QWidget*) { TypeKey(k); };
}

// A message box with exactly `text`, closed with Enter.
ModalScript::Step message(const QString& text)
{
    return [text](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr) << w->metaObject()->className();
        EXPECT_EQ(box->text(), text);
        TypeKey(Qt::Key_Return);
    };
}

class Clerk : public ParameterForm {
protected:
    void SetUp() override
    {
        ParameterForm::SetUp();
        if (HasFatalFailure()) return;
        // Real message boxes and the real preview, as on a screen.
        Application.SetMessageSink({});
        SetRptPreviewArrangement({});
        // Embedded as the host embeds it: the company list comes first in
        // the window's focus chain.
        host = std::make_unique<QMainWindow>();
        auto* client = new QWidget(host.get());
        host->setCentralWidget(client);
        form->setParent(client);
        form->move(0, 0);
        form->show();
        host->resize(form->size());
        host->show();
        QApplication::setActiveWindow(host.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
        // A modal window no step expects fails the test instead of hanging it.
        unexpected = std::make_unique<ModalScript>(std::initializer_list<ModalScript::Step>{}, 15000);
    }
    void TearDown() override
    {
        // Hidden first, so that taking the form out is no exit from its
        // date field.
        host->hide();
        if (form) form->setParent(nullptr);
        host.reset();
        unexpected.reset();
        ParameterForm::TearDown();
    }

    // Types a date into the date field as a user does: everything selected,
    // then the keys.
    void typeDate(const QString& date)
    {
        form->EdtFecSesi->setFocus(Qt::MouseFocusReason);
        TypeKey(Qt::Key_A, Qt::ControlModifier);
        TypeText(date);
    }

    std::unique_ptr<QMainWindow> host;
    std::unique_ptr<ModalScript> unexpected;
};

TEST_F(Clerk, TheFirstKeysGoToTheDateFieldAndAWheelChangesNoClosedList)
{
    EXPECT_EQ(QApplication::focusWidget(), form->EdtFecSesi);
    TypeText(QStringLiteral("16"));
    EXPECT_EQ(form->EdtFecSesi->text(), QStringLiteral("16"));
    EXPECT_EQ(Application.Tag, 1);
    typeDate(QStringLiteral("18/12/2026"));
    {
        ModalScript script({pickSession(QStringLiteral("10"))});
        TypeKey(Qt::Key_F2);
    }
    ASSERT_EQ(form->cmbHorInic->currentText(), QStringLiteral("14:00"));

    // A wheel turned over a closed list, focused or not, leaves its value.
    for (QComboBox* list : {form->cmbEmpresa, form->cmbHorInic, form->cmbHorFina}) {
        const QString before = list->currentText();
        for (bool focused : {false, true}) {
            if (focused) list->setFocus(Qt::TabFocusReason);
            const QPoint at = list->rect().center();
            QWheelEvent turn(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                             Qt::NoScrollPhase, false);
            QApplication::sendEvent(list, &turn);
            EXPECT_EQ(list->currentText(), before) << list->objectName().toStdString() << " focused " << focused;
        }
    }
    EXPECT_EQ(Application.Tag, 1);
    EXPECT_EQ(form->EdtCodSesi->text(), QStringLiteral("10"));
    EXPECT_TRUE(form->PnlStatus->isHidden());
    EXPECT_TRUE(form->Panel3->isHidden());

    // A key on the focused company list is a choice: it changes the company,
    // and the status band says what that dropped.
    form->cmbEmpresa->setFocus(Qt::TabFocusReason);
    TypeKey(Qt::Key_Down);
    EXPECT_EQ(Application.Tag, 7);
    EXPECT_TRUE(form->EdtCodSesi->text().isEmpty());
    EXPECT_TRUE(form->PnlStatus->isVisible());
    EXPECT_TRUE(form->PnlStatus->text().contains(QLatin1String("empresa"))) << form->PnlStatus->text().toStdString();
}

TEST_F(Clerk, ReadOnlyFieldsShowTheirTextFromTheStart)
{
    exec(QStringLiteral("UPDATE FD_CURSO SET NOM_CURS = 'SEGURIDAD Y SALUD EN EL TRABAJO' WHERE COD_CURS = '0042'"));
    typeDate(QStringLiteral("18/12/2026"));
    ModalScript script({pickSession(QStringLiteral("10"))});
    TypeKey(Qt::Key_F2);
    ASSERT_TRUE(script.Done());
    EXPECT_TRUE(form->EdtNomCurs->text().startsWith(QLatin1String("SEGURIDAD Y SALUD EN EL TRABAJO")));
    for (QLineEdit* e : {form->EdtRmtPara, form->EdtRmtPlcu, form->EdtCodSesi, form->EdtCodCurs, form->EdtNomCurs}) {
        // The text scrolls with the cursor: at 0, the first character shows.
        EXPECT_EQ(e->cursorPosition(), 0) << e->objectName().toStdString();
        EXPECT_LT(e->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), 8) << e->objectName().toStdString();
    }
    // Reached by Tab (which selects a field's text) and left again, each
    // still shows its start; the name is blank-filled to its 100 characters.
    ASSERT_EQ(form->EdtNomCurs->text().size(), 100);
    form->EdtFecSesi->setFocus(Qt::MouseFocusReason);
    for (QLineEdit* e : {form->EdtRmtPara, form->EdtRmtPlcu, form->EdtCodCurs, form->EdtNomCurs}) {
        TypeKey(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), e) << e->objectName().toStdString();
        EXPECT_EQ(e->selectedText(), e->text()) << e->objectName().toStdString();
        EXPECT_LT(e->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), 8) << e->objectName().toStdString();
    }
    TypeKey(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->MmoObsErva);
    EXPECT_LT(form->EdtNomCurs->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), 8);
}

TEST_F(Clerk, EnterAcceptsTheLookupAtEveryOpening)
{
    typeDate(QStringLiteral("18/12/2026"));
    ModalScript script({
        // The first opening, cancelled with the mouse, which leaves the
        // focus on Cancelar.
        [](QWidget* lookup) { ClickMouse(lookup->findChild<QWidget*>(QStringLiteral("BitBtn2"))); },
        [](QWidget* lookup) {  // the second: Enter on the first row, session 10
            auto* grid = lookup->findChild<QAbstractItemView*>(QStringLiteral("DBGrid1"));
            ASSERT_EQ(grid->model()->index(0, 2).data().toString(), QStringLiteral("10"));
            TypeKey(Qt::Key_Return);
        },
        // The third: a query by example for session 11, then Enter.
        [](QWidget* lookup) {
            // Its own texts stay as they were written, Spanish catalogue or not.
            auto* qbe = lookup->findChild<QToolButton*>(QStringLiteral("ZFDBQbe1"));
            EXPECT_EQ(qbe->text(), QStringLiteral("Query     "));
            EXPECT_EQ(lookup->findChild<QLabel*>(QStringLiteral("Label4"))->text(),
                      QStringLiteral("Busqueda Incremental"));
            ClickMouse(qbe);
        },
        [](QWidget* entry) {
            EXPECT_EQ(entry->windowTitle(), QStringLiteral("Consulta por ejemplo"));
            ClickMouse(entry->findChild<QLineEdit*>(QStringLiteral("COD_SESI")));
            TypeText(QStringLiteral("11"));
            TypeKey(Qt::Key_Return);
        },
        key(Qt::Key_Return),
        message(kSinSesiones),  // session 11 has no timetable
    });
    TypeKey(Qt::Key_F2);
    EXPECT_TRUE(form->EdtCodSesi->text().isEmpty());
    TypeKey(Qt::Key_F2);
    EXPECT_EQ(form->EdtCodSesi->text(), QStringLiteral("10"));
    TypeKey(Qt::Key_F2);
    EXPECT_EQ(form->EdtCodSesi->text(), QStringLiteral("11"));
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(Captura->BitBtnAceptar->isDefault());
}

TEST_F(Clerk, ANewDateReadsTheChosenSessionsTimetableForThatDay)
{
    typeDate(QStringLiteral("18/12/2026"));
    {
        ModalScript script({pickSession(QStringLiteral("10"))});
        TypeKey(Qt::Key_F2);
    }
    EXPECT_EQ(items(form->cmbHorInic), (QStringList{"14:00", "10:00", "08:00"}));

    typeDate(QStringLiteral("19/12/2026"));
    TypeKey(Qt::Key_Tab);
    EXPECT_EQ(items(form->cmbHorInic), QStringList{"07:00"});
    EXPECT_EQ(items(form->cmbHorFina), QStringList{"12:00"});
    EXPECT_TRUE(form->BitBtnAcepta->isEnabled());

    // A day without timetable: no hours, Accept off, said in the status band
    // without a box in the way of the next key or click (the fixture's
    // script fails on any modal window).
    typeDate(QStringLiteral("20/12/2026"));
    TypeKey(Qt::Key_Tab);
    EXPECT_EQ(form->cmbHorInic->count(), 0);
    EXPECT_EQ(form->cmbHorFina->count(), 0);
    EXPECT_FALSE(form->BitBtnAcepta->isEnabled());
    EXPECT_TRUE(form->PnlStatus->isVisible());
    EXPECT_EQ(form->PnlStatus->text(), kSinSesiones);
    EXPECT_EQ(form->EdtCodSesi->text(), QStringLiteral("10"));

    // A good day brings the hours and Accept back and clears the band. So
    // does a day picked in the calendar.
    typeDate(QStringLiteral("18/12/2026"));
    TypeKey(Qt::Key_Tab);
    EXPECT_EQ(items(form->cmbHorInic), (QStringList{"14:00", "10:00", "08:00"}));
    EXPECT_TRUE(form->BitBtnAcepta->isEnabled());
    EXPECT_TRUE(form->PnlStatus->isHidden());
    EXPECT_TRUE(form->Panel3->isHidden());
    {
        ModalScript script({[](QWidget*) {
            TypeKey(Qt::Key_Right);  // from the 18th to the 19th
            TypeKey(Qt::Key_Return);
        }});
        form->EdtFecSesi->setFocus(Qt::MouseFocusReason);
        TypeKey(Qt::Key_F4);
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(form->EdtFecSesi->text(), QStringLiteral("19/12/2026"));
    EXPECT_EQ(items(form->cmbHorInic), QStringList{"07:00"});
}

TEST_F(Clerk, TheHoursPickedOnADayComeBackWithIt)
{
    typeDate(QStringLiteral("18/12/2026"));
    {
        ModalScript script({pickSession(QStringLiteral("10"))});
        TypeKey(Qt::Key_F2);
    }
    // 10:00 to 16:00, picked with the keys on the focused lists.
    form->cmbHorInic->setFocus(Qt::TabFocusReason);
    TypeKey(Qt::Key_Down);
    form->cmbHorFina->setFocus(Qt::TabFocusReason);
    TypeKey(Qt::Key_Up);
    ASSERT_EQ(form->cmbHorInic->currentText(), QStringLiteral("10:00"));
    ASSERT_EQ(form->cmbHorFina->currentText(), QStringLiteral("16:00"));

    for (const char* away : {"19/12/2026", "20/12/2026"}) {  // a day with hours, a day without
        typeDate(QString::fromLatin1(away));
        TypeKey(Qt::Key_Tab);
        typeDate(QStringLiteral("18/12/2026"));
        TypeKey(Qt::Key_Tab);
        EXPECT_EQ(form->cmbHorInic->currentText(), QStringLiteral("10:00")) << away;
        EXPECT_EQ(form->cmbHorFina->currentText(), QStringLiteral("16:00")) << away;
    }
    // A new lookup starts afresh.
    {
        ModalScript script({pickSession(QStringLiteral("10"))});
        TypeKey(Qt::Key_F2);
    }
    EXPECT_EQ(form->cmbHorInic->currentText(), QStringLiteral("14:00"));
}

TEST_F(Clerk, TheCalendarPicksTheMonthAndYearItShows)
{
    typeDate(QStringLiteral("18/12/2026"));
    const auto navigation = [](QWidget* calendar, const char* name) {
        auto* b = calendar->findChild<QToolButton*>(QString::fromLatin1(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    };
    // A year typed in its box: Enter settles it and leaves the calendar
    // open; the next Enter picks the same day of that year.
    {
        ModalScript script({[&](QWidget* calendar) {
            ClickMouse(navigation(calendar, "qt_calendar_yearbutton"));
            TypeKey(Qt::Key_A, Qt::ControlModifier);
            TypeText(QStringLiteral("2027"));
            TypeKey(Qt::Key_Return);
            EXPECT_TRUE(calendar->isVisible());
            EXPECT_EQ(calendar->findChild<QCalendarWidget*>()->selectedDate(), QDate(2027, 12, 18));
            TypeKey(Qt::Key_Return);
        }});
        TypeKey(Qt::Key_F4);
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(form->EdtFecSesi->text(), QStringLiteral("18/12/2027"));

    // A month chosen from the month button's menu.
    {
        ModalScript script({[&](QWidget* calendar) { ClickMouse(navigation(calendar, "qt_calendar_monthbutton")); },
                            [](QWidget* menu) {
                                auto* m = qobject_cast<QMenu*>(menu);
                                ASSERT_NE(m, nullptr);
                                for (QAction* a : m->actions())
                                    if (a->text() == QStringLiteral("febrero")) m->setActiveAction(a);
                                TypeKey(Qt::Key_Return);
                            },
                            key(Qt::Key_Return)});
        form->EdtFecSesi->setFocus(Qt::MouseFocusReason);
        TypeKey(Qt::Key_F4);
        EXPECT_TRUE(script.Done());
    }
    // The 18th of February; a 31st would become the month's last day.
    EXPECT_EQ(form->EdtFecSesi->text(), QStringLiteral("18/02/2027"));
}

TEST_F(Clerk, ACompanyChangeDropsTheChosenSessionUntilTheNextLookup)
{
    typeDate(QStringLiteral("18/12/2026"));
    {
        ModalScript script({pickSession(QStringLiteral("10"))});
        TypeKey(Qt::Key_F2);
    }
    ASSERT_TRUE(form->BitBtnAcepta->isEnabled());

    // Company 7, chosen in the list's popup.
    {
        ModalScript script({[](QWidget*) {
            TypeKey(Qt::Key_Down);
            TypeKey(Qt::Key_Return);
        }});
        ClickMouse(form->cmbEmpresa);
        EXPECT_TRUE(script.Wait());
    }
    ASSERT_EQ(Application.Tag, 7);
    for (QLineEdit* e : {form->EdtRmtPara, form->EdtRmtPlcu, form->EdtCodSesi, form->EdtCodCurs, form->EdtNomCurs})
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    EXPECT_EQ(form->cmbHorInic->count(), 0);
    EXPECT_FALSE(form->BitBtnAcepta->isEnabled());

    // Back in company 1 (the list has the focus), a lookup brings Accept back.
    TypeKey(Qt::Key_Up);
    ASSERT_EQ(Application.Tag, 1);
    EXPECT_FALSE(form->BitBtnAcepta->isEnabled());
    {
        ModalScript script({pickSession(QStringLiteral("10"))});
        TypeKey(Qt::Key_F2);
    }
    EXPECT_TRUE(form->BitBtnAcepta->isEnabled());
}

TEST_F(Clerk, EnterInTheValueSearchSearchesAndASecondEnterAccepts)
{
    typeDate(QStringLiteral("18/12/2026"));
    ModalScript script({
        [](QWidget* lookup) {
            auto* grid = lookup->findChild<QAbstractItemView*>(QStringLiteral("DBGrid1"));
            ASSERT_EQ(grid->currentIndex().row(), 0);  // session 10
            // The column «Sesión», then the value 11 and Enter: the search.
            auto* campos = lookup->findChild<QComboBox*>(QStringLiteral("CmbCampos"));
            campos->setFocus(Qt::TabFocusReason);
            TypeKey(Qt::Key_Down);
            TypeKey(Qt::Key_Down);
            ASSERT_EQ(campos->currentText(), QStringLiteral("Sesión"));
            ClickMouse(lookup->findChild<QLineEdit*>(QStringLiteral("edtValor")));
            TypeText(QStringLiteral("11"));
            TypeKey(Qt::Key_Return);
            EXPECT_TRUE(lookup->isVisible());
            EXPECT_EQ(grid->model()->index(grid->currentIndex().row(), 2).data().toString(), QStringLiteral("11"));
            TypeKey(Qt::Key_Return);  // accepts the row found
        },
        message(kSinSesiones),  // session 11 has no timetable
    });
    TypeKey(Qt::Key_F2);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(form->EdtCodSesi->text(), QStringLiteral("11"));
}

// What a screen reader announces: the names Qt's accessibility gives each
// control, on the form and in the lookup.
TEST_F(Clerk, EveryControlIsAnnouncedByItsOwnName)
{
    const auto name = [](QWidget* w) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        return a ? a->text(QAccessible::Name) : QString();
    };
    // The first label of a control: its buddy (a group box labels its
    // controls too, after their own labels).
    const auto labelOf = [](QWidget* w) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        const auto labels = a->relations(QAccessible::Label);
        return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
    };
    const struct {
        QWidget* control;
        const char* expected;
    } fields[] = {
        {form->EdtFecSesi, "Fecha Sesión"},
        {form->EdtRmtPara, "Parámetro"},
        {form->EdtRmtPlcu, "Secuencial"},
        {form->EdtCodSesi, "Sesión"},
        {form->EdtCodCurs, "Curso"},
        {form->EdtNomCurs, "Nombre del curso"},
        {form->MmoObsErva, "Observaciones"},
        {form->ZfFecSesi, "Calendario (F4 en la fecha)"},
        {form->ZPFieldCodCurs, "Buscar el curso y la sesión (F2)"},
        {form->BitBtnAcepta, "Aceptar"},
    };
    for (const auto& f : fields)
        EXPECT_EQ(name(f.control), QString::fromUtf8(f.expected)) << f.control->objectName().toStdString();
    // A list is announced by its value and labelled by its label.
    const struct {
        QWidget* list;
        const char* label;
    } lists[] = {{form->cmbEmpresa, "Empresa"}, {form->cmbHorInic, "Hora Inicial"}, {form->cmbHorFina, "Hora Final"}};
    for (const auto& l : lists) EXPECT_EQ(labelOf(l.list), QString::fromUtf8(l.label)) << l.label;

    ModalScript script({[&](QWidget* lookup) {
        const struct {
            const char* control;
            const char* expected;
        } controls[] = {
            {"edtBusqueda", "Busqueda Incremental"},
            {"edtValor", "Busqueda por Valor"},
            {"SpeedButton1", "Buscar el valor (Intro en «Busqueda por Valor»)"},
            {"DBGrid1", "Lista de Cursos"},
            {"First", "Primero"},
            {"Prior", "Anterior"},
            {"Next", "Siguiente"},
            {"Last", "Último"},
            {"BitBtnAceptar", "Aceptar"},
            {"ZFDBQbe1", "Query By Example"},
        };
        for (const auto& c : controls) {
            auto* w = lookup->findChild<QWidget*>(QString::fromLatin1(c.control));
            ASSERT_NE(w, nullptr) << c.control;
            EXPECT_EQ(name(w), QString::fromUtf8(c.expected)) << c.control;
        }
        EXPECT_EQ(labelOf(lookup->findChild<QWidget*>(QStringLiteral("CmbCampos"))), QStringLiteral("Campo"));
        TypeKey(Qt::Key_Escape);
    }});
    TypeKey(Qt::Key_F2);
    EXPECT_TRUE(script.Done());
}

// Tab walks the lookup's stops, the query by example among them, each one
// a control a person can see.
TEST_F(Clerk, TheKeyboardReachesTheLookupsQueryButton)
{
    ModalScript script({[](QWidget*) {
        QStringList stops;
        for (int i = 0; i < 12 && !stops.contains(QApplication::focusWidget()->objectName()); ++i) {
            stops << QApplication::focusWidget()->objectName();
            TypeKey(Qt::Key_Tab);
        }
        EXPECT_TRUE(stops.contains(QStringLiteral("ZFDBQbe1"))) << stops.join(u' ').toStdString();
        EXPECT_FALSE(stops.contains(QStringLiteral("ContenidoSA"))) << stops.join(u' ').toStdString();
        TypeKey(Qt::Key_Escape);
    }});
    TypeKey(Qt::Key_F2);
    EXPECT_TRUE(script.Done());
}

// The window manager minimises a dialog on its own (openbox offers it on
// every one): it comes back, for the window behind it takes no keys.
TEST_F(Clerk, AMinimisedDialogComesBack)
{
    ModalScript script({[](QWidget* lookup) {
        lookup->showMinimized();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !lookup->isMinimized() && lookup->isVisible(); }, 5000));
        TypeKey(Qt::Key_Escape);
    }});
    TypeKey(Qt::Key_F2);
    EXPECT_TRUE(script.Done());
}

TEST_F(Clerk, AMessageThatInterruptsAClickLeavesNoButtonPressed)
{
    typeDate(QStringLiteral("31/02/2026"));
    ModalScript script({[this](QWidget* box) {
                           EXPECT_EQ(static_cast<QMessageBox*>(box)->text(), kFechaInvalida);
                           // The user lets the button go while the message is up: the
                           // release belongs to the message's window.
                           ReleaseMouse(form->BitBtnAcepta);
                           TypeKey(Qt::Key_Return);
                       }},
                       3000);
    PressMouse(form->BitBtnAcepta);
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(form->BitBtnAcepta->isDown());
    EXPECT_EQ(host->focusWidget(), form->EdtFecSesi);
    // The interrupted click did not go on to Accept (whose own message would
    // have been the second window).
    EXPECT_EQ(script.Seen().size(), 1);
}

TEST_F(Clerk, TheDateFieldTakesTheEditingKeysAndFiltersWhatIsPasted)
{
    QLineEdit* e = form->EdtFecSesi;
    QClipboard* clipboard = QGuiApplication::clipboard();
    typeDate(QStringLiteral("18/12/2026"));
    TypeKey(Qt::Key_A, Qt::ControlModifier);
    TypeKey(Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(e->text().isEmpty());
    EXPECT_EQ(clipboard->text(), QStringLiteral("18/12/2026"));
    TypeKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e->text(), QStringLiteral("18/12/2026"));
    clipboard->clear();
    TypeKey(Qt::Key_A, Qt::ControlModifier);
    TypeKey(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("18/12/2026"));

    // A pasted text keeps only what could have been typed, within the
    // field's ten characters, and the paste can be undone.
    const struct {
        const char* clip;
        const char* kept;
    } cases[] = {
        {"19/12/2026\n", "19/12/2026"},
        {"fecha: 19-12-2026", "19122026"},
        {"2026/12/19 08:00 y más", "2026/12/19"},
    };
    for (const auto& c : cases) {
        clipboard->setText(QString::fromUtf8(c.clip));
        TypeKey(Qt::Key_A, Qt::ControlModifier);
        TypeKey(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(e->text(), QString::fromUtf8(c.kept)) << c.clip;
    }
    TypeKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e->text(), QStringLiteral("19122026"));
    clipboard->setText(QStringLiteral("1/1/27 x"));
    TypeKey(Qt::Key_A, Qt::ControlModifier);
    TypeKey(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(e->text(), QStringLiteral("1/1/27"));

    // The context menu's Paste goes through the same filter.
    clipboard->setText(QStringLiteral("ab5/1/27"));
    TypeKey(Qt::Key_A, Qt::ControlModifier);
    ModalScript script({[](QWidget* popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            if (a->text().startsWith(QLatin1String("&Pegar"))) menu->setActiveAction(a);
        TypeKey(Qt::Key_Return);
    }});
    ClickMouse(e, e->rect().center(), Qt::RightButton);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(e->text(), QStringLiteral("5/1/27"));
}

TEST_F(Clerk, F4OpensTheCalendarAndF2TheLookupAsTheirTooltipsSay)
{
    EXPECT_TRUE(form->ZfFecSesi->toolTip().contains(QLatin1String("F4")));
    EXPECT_TRUE(form->ZPFieldCodCurs->toolTip().contains(QLatin1String("F2")));
    typeDate(QStringLiteral("5/1/27"));
    QDate opened;
    ModalScript script({
        [&](QWidget* calendar) {
            opened = calendar->findChild<QCalendarWidget*>()->selectedDate();
            TypeKey(Qt::Key_Escape);
        },
        [](QWidget* lookup) {
            EXPECT_EQ(lookup->windowTitle(), QStringLiteral(" Lista de Cursos "));
            TypeKey(Qt::Key_Escape);
        },
    });
    TypeKey(Qt::Key_F4);
    EXPECT_EQ(opened, QDate(2027, 1, 5));
    EXPECT_EQ(form->EdtFecSesi->text(), QStringLiteral("05/01/2027"));
    // F2 from the observations too: anywhere on the form.
    form->MmoObsErva->setFocus(Qt::MouseFocusReason);
    TypeKey(Qt::Key_F2);
    EXPECT_TRUE(script.Done());
}

TEST_F(Clerk, NothingOnTheFormIsCutOrTouchesItsFrame)
{
    // The caption of the group box and its first label both clear of the
    // frame line, the label under the caption.
    QGroupBox* box = form->GroupBox1;
    auto* first = box->findChild<QLabel*>(QStringLiteral("Label4"));
    ASSERT_NE(first, nullptr);
    EXPECT_GE(first->geometry().top(), box->contentsRect().top() + 4);
    EXPECT_LE(first->fontMetrics().horizontalAdvance(first->text()), first->width());
    EXPECT_LE(first->fontMetrics().height(), first->height());
    // The status band holds its text and its progress bar.
    EXPECT_TRUE(form->Panel3->contentsRect().contains(form->ProgressBar1->geometry()));
    EXPECT_TRUE(form->Panel3->rect().contains(form->PnlStatus->geometry()));
    EXPECT_EQ(form->ProgressBar1->width(), 727);
    EXPECT_EQ(form->Panel3->width(), 729);
}

// Up to the preview: the session of the 18th, accepted with the mouse.
class ClerkPreview : public Clerk {
protected:
    void toPreview(ModalScript::Step inPreview)
    {
        typeDate(QStringLiteral("18/12/2026"));
        ModalScript script({pickSession(QStringLiteral("10"))});
        TypeKey(Qt::Key_F2);
        script.Then(std::move(inPreview));
        ClickMouse(form->BitBtnAcepta);
        EXPECT_TRUE(script.Done());
    }
};

TEST_F(ClerkPreview, ThePreviewOpensInsideTheScreenWithThePagesWidthInView)
{
    toPreview([](QWidget* w) {
        auto* preview = qobject_cast<zrep::TfrxPreviewForm*>(w);
        ASSERT_NE(preview, nullptr);
        const QRect screen = preview->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(preview->frameGeometry())) << "screen " << screen.width() << "x" << screen.height();
        auto* area = preview->findChild<QScrollArea*>(QStringLiteral("PreviewSA"));
        EXPECT_LE(preview->ShownImage().width(), area->viewport()->width());
        EXPECT_LE(preview->Zoom(), 1.0);
        TypeKey(Qt::Key_Escape);
    });
}

TEST_F(ClerkPreview, ThePreviewOpensOnItsPageNamesTheSessionAndAnswersTheUsualKeys)
{
    // Ctrl+P opens the print dialog on the printers of the run's CUPS server.
    ZAFREL_REQUIRE_CUPS();
    toPreview([](QWidget* w) {
        auto* preview = qobject_cast<zrep::TfrxPreviewForm*>(w);
        ASSERT_NE(preview, nullptr);
        EXPECT_TRUE(preview->windowTitle().contains(QStringLiteral("0042 LIDERAZGO, sesión 10, 18/12/2026")))
            << preview->windowTitle().toStdString();
        // The keys start on the page, which shows it; Space there prints
        // nothing (a print dialog would be a window no step answers).
        auto* page = preview->findChild<QScrollArea*>(QStringLiteral("PreviewSA"));
        EXPECT_EQ(QApplication::focusWidget(), page);
        EXPECT_TRUE(page->styleSheet().contains(QLatin1String(":focus")));
        TypeKey(Qt::Key_Space);

        const double start = preview->Zoom();
        TypeKey(Qt::Key_Plus, Qt::ControlModifier);
        EXPECT_GT(preview->Zoom(), start);
        TypeKey(Qt::Key_Minus, Qt::ControlModifier);
        TypeKey(Qt::Key_Minus, Qt::ControlModifier);
        EXPECT_LT(preview->Zoom(), start);
        TypeKey(Qt::Key_0, Qt::ControlModifier);
        EXPECT_DOUBLE_EQ(preview->Zoom(), 1.0);
        TypeKey(Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(QApplication::focusWidget(), preview->findChild<QLineEdit*>(QStringLiteral("FindE")));

        // Each key's dialog answered by a script of its own, started once the
        // preview has the keys again, so that no script takes the preview for
        // the dialog it waits for.
        const auto opens = [&](Qt::Key key, ModalScript::Step step) {
            QApplication::setActiveWindow(preview);
            ASSERT_TRUE(QTest::qWaitForWindowActive(preview));
            ModalScript script({std::move(step)});
            TypeKey(key, Qt::ControlModifier);
            EXPECT_TRUE(script.Done()) << key;
        };
        opens(Qt::Key_P, [](QWidget* print) {
            EXPECT_NE(qobject_cast<QPrintDialog*>(print), nullptr) << print->metaObject()->className();
            TypeKey(Qt::Key_Escape);
        });
        opens(Qt::Key_S, [](QWidget* save) {
            EXPECT_EQ(save->windowTitle(), QStringLiteral("Guardar reporte"));
            TypeKey(Qt::Key_Escape);
        });
        QApplication::setActiveWindow(preview);
        TypeKey(Qt::Key_Escape);
    });
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ClerkPreview, PrintAndFileDialogsSpeakSpanish)
{
    // The print dialog opens on the printers of the run's CUPS server.
    ZAFREL_REQUIRE_CUPS();
    const QString docs = TempPath(QStringLiteral("documentos-dialogos"));
    QDir().mkpath(docs + QStringLiteral("/Actas"));
    QFile old(docs + QStringLiteral("/anterior.pdf"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("%PDF-1.4\n");
    old.flush();
    old.setFileTime(QDateTime(QDate(2026, 12, 24), QTime(10, 0)), QFileDevice::FileModificationTime);
    old.close();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(docs));
    QFile dirs(docs + QStringLiteral("/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(docs) + "\"\n");
    dirs.close();

    const auto otherWords = [](const QString& t) {
        return t.contains(QLatin1String("ichero"), Qt::CaseInsensitive) || t.contains(QLatin1String("Set de"));
    };
    const QStringList english = {
        "Pages", "Double Sided Printing", "Off",   "Long side binding", "Short side binding", "Folder",
        "Dec",   "Print range",           "Copies"};
    toPreview([&](QWidget* preview) {
        ModalScript nested({
            [&](QWidget* print) {
                QPushButton* more = nullptr;
                for (auto* b : print->findChildren<QPushButton*>())
                    if (b->text().startsWith(QLatin1String("&Opciones"))) more = b;
                ASSERT_NE(more, nullptr);
                ClickMouse(more);
                const QStringList texts = visibleTexts(print);
                for (const QString& e : english) EXPECT_FALSE(texts.contains(e)) << e.toStdString();
                // One word for a file, the suite's: no "fichero" from Qt's catalogue.
                for (const QString& t : texts) EXPECT_FALSE(otherWords(t)) << t.toStdString();
                for (const char* es : {"Páginas", "Impresión a doble cara", "Desactivada",
                                       "Encuadernación por el lado largo", "Encuadernación por el lado corto"})
                    EXPECT_TRUE(texts.contains(QString::fromUtf8(es))) << es;
                TypeKey(Qt::Key_Escape);
            },
            [&](QWidget* files) {
                auto* view = files->findChild<QTreeView*>(QStringLiteral("treeView"));
                ASSERT_NE(view, nullptr);
                const QAbstractItemModel* m = view->model();
                // The folder's entries arrive from a reader thread.
                ASSERT_TRUE(QTest::qWaitFor([&] { return m->rowCount(view->rootIndex()) == 2; }, 5000));
                QStringList cells;
                for (int r = 0; r < 2; ++r)
                    for (int c = 0; c < m->columnCount(view->rootIndex()); ++c)
                        cells << m->index(r, c, view->rootIndex()).data().toString();
                EXPECT_TRUE(cells.contains(QStringLiteral("Carpeta"))) << cells.join(u'|').toStdString();
                EXPECT_TRUE(cells.contains(QStringLiteral("24/12/26 10:00"))) << cells.join(u'|').toStdString();
                for (const QString& e : english)
                    for (const QString& cell : cells) EXPECT_FALSE(cell.contains(e)) << cell.toStdString();
                for (const QString& t : visibleTexts(files)) EXPECT_FALSE(otherWords(t)) << t.toStdString();
                TypeKey(Qt::Key_Escape);
            },
        });
        ClickMouse(preview->findChild<QToolButton*>(QStringLiteral("PrintB")));
        ClickMouse(preview->findChild<QToolButton*>(QStringLiteral("PdfB")));
        EXPECT_TRUE(nested.Done());
        TypeKey(Qt::Key_Escape);
    });
    qunsetenv("XDG_CONFIG_HOME");
}

TEST_F(ClerkPreview, ExportOffersTheSheetInTheDocumentsFolderAsksBeforeReplacingAndSaysWhere)
{
    const QString docs = TempPath(QStringLiteral("documentos-exportar"));
    QDir().mkpath(docs);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(docs));
    QFile dirs(docs + QStringLiteral("/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(docs) + "\"\n");
    dirs.close();
    const QString expected = docs + QStringLiteral("/Reporte Firma de Asistencia por Sesiones 2026-12-18.pdf");

    toPreview([&](QWidget* preview) {
        auto* pdf = preview->findChild<QToolButton*>(QStringLiteral("PdfB"));
        ModalScript first({
            [&](QWidget* w) {
                auto* files = qobject_cast<QFileDialog*>(w);
                ASSERT_NE(files, nullptr);
                EXPECT_EQ(QDir(files->directory()).absolutePath(), QDir(docs).absolutePath());
                EXPECT_EQ(files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(),
                          QFileInfo(expected).fileName());
                TypeKey(Qt::Key_Return);
            },
            message(QStringLiteral("El PDF se guardó en «%1».").arg(expected)),
        });
        ClickMouse(pdf);
        EXPECT_TRUE(first.Done());
        ASSERT_TRUE(QFile::exists(expected));
        QFile::resize(expected, 10);  // marks the first file

        // The same name again: the question, answered No, keeps the file
        // and the dialog; answered Yes, it is replaced.
        ModalScript second({
            key(Qt::Key_Return),
            [](QWidget* question) {
                EXPECT_TRUE(static_cast<QMessageBox*>(question)->text().contains(QLatin1String("ya existe")));
                TypeKey(Qt::Key_N, Qt::AltModifier);
            },
            key(Qt::Key_Return),
            [](QWidget*) { TypeKey(Qt::Key_S, Qt::AltModifier); },
            message(QStringLiteral("El PDF se guardó en «%1».").arg(expected)),
        });
        ClickMouse(pdf);
        EXPECT_TRUE(second.Done());
        TypeKey(Qt::Key_Escape);
    });
    EXPECT_GT(QFileInfo(expected).size(), 1000);
    qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
