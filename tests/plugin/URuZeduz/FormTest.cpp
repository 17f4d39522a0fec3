// The parameter form on a real SQLite installation, driven as a user would.
#include "clib/Application.h"
#include "clib/FormatSettings.h"
#include "controls/TZPField.h"
#include "controls/TZfFecha.h"
#include "dataset/DCOMConnection.h"
#include "dataset/DataSet.h"
#include "framework/Ugnproce.h"
#include "plugin/DRuZeduz/DRuZeduz.h"
#include "plugin/DRuZeduz/DRuZeduzInstance.h"
#include "plugin/URuZeduz/URuZeduz.h"
#include "server/DataServer.h"
#include "support/FormFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {
QStringList items(const QComboBox* c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
    return l;
}
}  // namespace

TEST_F(ParameterForm, ChoosesTheHeaderStatementByTheExactDriverName)
{
    const struct {
        const char* driver;
        const char* cast;
    } cases[] = {
        {"ORA", "CAST(MIN(D.COD_SESI) AS NUMBER(10))"},
        {"ora", "CAST(MIN(D.COD_SESI) AS INTEGER)"},
        {"", "CAST(MIN(D.COD_SESI) AS INTEGER)"},
        {"PG", "CAST(MIN(D.COD_SESI) AS INTEGER)"},
    };
    const QString saved = gStDriver;
    for (const auto& c : cases) {
        gStDriver = QString::fromLatin1(c.driver);
        form->ChooseSessionHeader();
        EXPECT_TRUE(DtmRuZeduz->QryFdDplse->CommandText().contains(QLatin1String(c.cast))) << c.driver;
    }
    gStDriver = saved;
    EXPECT_EQ(saved, QStringLiteral("SQLITE"));
}

TEST_F(ParameterForm, TheDateFieldTakesDigitsTheSeparatorAndEditingKeysOnly)
{
    QLineEdit* e = form->EdtFecSesi;
    QTest::keyClicks(e, QStringLiteral("1a8 /-1x2"));
    EXPECT_EQ(e->text(), QStringLiteral("18/12"));
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(e->text(), QStringLiteral("18/1"));
    QTest::keyClicks(e, QStringLiteral("2/20261234"));
    EXPECT_EQ(e->text(), QStringLiteral("18/12/2026"));  // at most 10 characters
    EXPECT_TRUE(rec.all.isEmpty());
}

TEST_F(ParameterForm, LeavingAnEmptyDateFieldKeepsTheFocusThere)
{
    form->show();
    QApplication::setActiveWindow(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    form->EdtFecSesi->setFocus();
    QTest::keyClick(form->EdtFecSesi, Qt::Key_Tab);
    EXPECT_EQ(rec.errors, QStringList{QStringLiteral("El formato de fecha no es válido...")});
    EXPECT_EQ(QApplication::focusWidget(), form->EdtFecSesi);

    rec.clear();
    form->EdtFecSesi->setText(QStringLiteral("18/12/2026"));
    QTest::keyClick(form->EdtFecSesi, Qt::Key_Tab);
    EXPECT_TRUE(rec.errors.isEmpty());
    EXPECT_NE(QApplication::focusWidget(), form->EdtFecSesi);
}

TEST_F(ParameterForm, TheCalendarOpensOnTheTypedDateOrTodayAndWritesThePick)
{
    QDate opened;
    ModalAnswer pick([&](QDialog* d) {
        auto* cal = d->findChild<QCalendarWidget*>();
        opened = cal->selectedDate();
        cal->setSelectedDate(QDate(2026, 12, 18));
        return int(QDialog::Accepted);
    });
    const struct {
        const char* typed;
        QDate opensOn;
    } cases[] = {
        {"31/02/2026", QDate::currentDate()},  // no valid date: today
        {"", QDate::currentDate()},
        {"5/1/27", QDate(2027, 1, 5)},
    };
    for (const auto& c : cases) {
        form->EdtFecSesi->setText(QString::fromLatin1(c.typed));
        QTest::mouseClick(form->ZfFecSesi, Qt::LeftButton);
        EXPECT_EQ(opened, c.opensOn) << c.typed;
        EXPECT_EQ(form->EdtFecSesi->text(), QStringLiteral("18/12/2026")) << c.typed;
    }
    EXPECT_TRUE(rec.all.isEmpty());
}

TEST_F(ParameterForm, ACompanyChangeFollowsWithTheCompanyDatasets)
{
    EXPECT_EQ(DtmRuZeduz->QryGnEmpre->FieldByName(QStringLiteral("COD_EMPR"))->AsInteger(), 1);
    form->cmbEmpresa->setCurrentIndex(form->cmbEmpresa->findData(7));
    EXPECT_EQ(Application.Tag, 7);
    EXPECT_EQ(DtmRuZeduz->QryGnEmpre->FieldByName(QStringLiteral("COD_EMPR"))->AsInteger(), 7);
    ASSERT_EQ(DtmRuZeduz->QryFdEntid->RecordCount(), 1);
    EXPECT_EQ(DtmRuZeduz->QryFdEntid->FieldByName(QStringLiteral("NOM_ENTI"))->AsString().trimmed(),
              QStringLiteral("ENTIDAD DE LA SIETE"));

    lookUp(QString());  // cancelled: only the query text matters here
    EXPECT_TRUE(form->ZPFieldCodCurs->SQL.join(u' ').contains(QLatin1String("(PL.COD_EMPR = 7)")));
}

TEST_F(ParameterForm, ALookupFillsTheCourseAndTheHoursLatestFirst)
{
    form->EdtFecSesi->setText(QStringLiteral("18/12/2026"));
    lookUp(QStringLiteral("10"));
    EXPECT_TRUE(rec.all.isEmpty()) << rec.all.join(u'\n').toStdString();
    EXPECT_EQ(form->EdtRmtPara->text(), QStringLiteral("3"));
    EXPECT_EQ(form->EdtRmtPlcu->text(), QStringLiteral("4"));
    EXPECT_EQ(form->EdtCodSesi->text(), QStringLiteral("10"));
    EXPECT_EQ(form->EdtCodCurs->text(), QStringLiteral("0042"));
    EXPECT_EQ(form->EdtNomCurs->text().trimmed(), QStringLiteral("LIDERAZGO"));
    EXPECT_EQ(items(form->cmbHorInic), (QStringList{"14:00", "10:00", "08:00"}));
    EXPECT_EQ(items(form->cmbHorFina), (QStringList{"16:00", "11:30", "09:00"}));
    EXPECT_EQ(form->cmbHorInic->currentText(), QStringLiteral("14:00"));
    EXPECT_EQ(form->cmbHorFina->currentText(), QStringLiteral("16:00"));
    EXPECT_TRUE(form->BitBtnAcepta->isEnabled());

    // Another day of the same session replaces the lists.
    form->EdtFecSesi->setText(QStringLiteral("19/12/2026"));
    lookUp(QStringLiteral("10"));
    EXPECT_EQ(items(form->cmbHorInic), QStringList{"07:00"});
    EXPECT_EQ(items(form->cmbHorFina), QStringList{"12:00"});
}

TEST_F(ParameterForm, ASessionWithoutTimetableKeepsTheOldHoursAndDisablesAccept)
{
    form->EdtFecSesi->setText(QStringLiteral("18/12/2026"));
    lookUp(QStringLiteral("10"));
    lookUp(QStringLiteral("11"));
    EXPECT_EQ(rec.errors, QStringList{QStringLiteral("No existen sesiones para la fecha seleccionada")});
    EXPECT_EQ(form->EdtCodSesi->text(), QStringLiteral("11"));
    EXPECT_EQ(items(form->cmbHorInic), (QStringList{"14:00", "10:00", "08:00"}));
    EXPECT_FALSE(form->BitBtnAcepta->isEnabled());

    // Cancelling afterwards changes nothing; a lookup with a timetable enables Accept again.
    lookUp(QString());
    EXPECT_EQ(form->EdtCodSesi->text(), QStringLiteral("11"));
    EXPECT_FALSE(form->BitBtnAcepta->isEnabled());
    lookUp(QStringLiteral("10"));
    EXPECT_TRUE(form->BitBtnAcepta->isEnabled());
}

TEST_F(ParameterForm, CancellingTheLookupKeepsEverything)
{
    form->EdtFecSesi->setText(QStringLiteral("18/12/2026"));
    lookUp(QStringLiteral("10"));
    form->cmbHorInic->setCurrentIndex(2);
    lookUp(QString());
    EXPECT_EQ(form->EdtCodSesi->text(), QStringLiteral("10"));
    EXPECT_EQ(form->cmbHorInic->currentText(), QStringLiteral("08:00"));
    EXPECT_TRUE(form->BitBtnAcepta->isEnabled());
    EXPECT_TRUE(rec.all.isEmpty());
}

TEST_F(ParameterForm, ALookupWithoutAValidDateDisablesAcceptUntilATimetableIsFound)
{
    form->EdtFecSesi->setText(QStringLiteral("18/12/2026"));
    lookUp(QStringLiteral("10"));
    form->EdtFecSesi->setText(QStringLiteral("31/02/2026"));
    lookUp(QStringLiteral("11"));
    EXPECT_EQ(rec.errors, QStringList{QStringLiteral("'31/02/2026' no es una fecha válida")});
    EXPECT_EQ(form->EdtCodSesi->text(), QStringLiteral("11"));
    EXPECT_EQ(items(form->cmbHorInic), (QStringList{"14:00", "10:00", "08:00"}));
    EXPECT_FALSE(form->BitBtnAcepta->isEnabled());
}

TEST_F(ParameterForm, ATransferCutShortChangesNothing)
{
    form->EdtFecSesi->setText(QStringLiteral("18/12/2026"));
    form->ZPFieldCodCurs->Variables[2] = QString();  // the dialog stops at the empty third line
    lookUp(QStringLiteral("10"));
    ASSERT_EQ(rec.all.size(), 2);
    EXPECT_EQ(rec.all[0], QStringLiteral("[Error en VARIABLES][Linea (3) vacia ]"));
    EXPECT_TRUE(form->EdtCodCurs->text().isEmpty());
    EXPECT_EQ(form->cmbHorInic->count(), 0);
}

TEST_F(ParameterForm, AcceptChecksTheDateThenTheCourse)
{
    TDataServer& server = DtmRuZeduz->QryFdDplse->Connection()->Server();
    DtmRuZeduz->gStObsErva = QStringLiteral("antes");
    form->MmoObsErva->setPlainText(QStringLiteral("  nuevas  "));
    form->BitBtnAcepta->click();
    EXPECT_EQ(rec.errors, QStringList{QStringLiteral("El formato de fecha de sesión no es válido...")});
    EXPECT_EQ(DtmRuZeduz->gStObsErva, QStringLiteral("antes"));

    rec.clear();
    form->EdtFecSesi->setText(QStringLiteral("18/12/2026"));
    const int executed = server.Stats().Executed;
    form->BitBtnAcepta->click();
    EXPECT_EQ(rec.errors, QStringList{QStringLiteral("Debe seleccionar un Curso para validar...")});
    EXPECT_EQ(server.Stats().Executed, executed);
    EXPECT_EQ(DtmRuZeduz->gStObsErva, QStringLiteral("nuevas"));
    EXPECT_EQ(DtmRuZeduz->gDtFecSesi, QDateTime(QDate(2026, 12, 18), QTime(0, 0)));
    EXPECT_EQ(shown, 0);
}

TEST_F(ParameterForm, AcceptTrimsTheObservationsAndReadsTheTimetableOfTheDateInTheField)
{
    form->EdtFecSesi->setText(QStringLiteral("18/12/2026"));
    lookUp(QStringLiteral("10"));
    form->MmoObsErva->setPlainText(QStringLiteral(" \n  Primera línea\n\nTercera  \n \n"));
    // Changed after the lookup and accepted without leaving the field.
    form->EdtFecSesi->setText(QStringLiteral("19/12/2026"));
    form->BitBtnAcepta->click();
    EXPECT_TRUE(rec.errors.isEmpty()) << rec.errors.join(u'\n').toStdString();
    EXPECT_EQ(DtmRuZeduz->gStObsErva, QStringLiteral("Primera línea\n\nTercera"));
    EXPECT_EQ(DtmRuZeduz->gDtFecSesi.date(), QDate(2026, 12, 19));
    EXPECT_EQ(items(form->cmbHorInic), QStringList{"07:00"});
    SClientDataSet* h = DtmRuZeduz->QryFdDplse;
    EXPECT_EQ(h->ParamByName(QStringLiteral("P_FEC_SESI")).Value().toDate(), QDate(2026, 12, 19));
    EXPECT_EQ(h->ParamByName(QStringLiteral("P_DIA_CALE")).Value().toInt(), 19);
    EXPECT_EQ(h->ParamByName(QStringLiteral("P_MES_CALE")).Value().toInt(), 12);
    EXPECT_EQ(h->ParamByName(QStringLiteral("P_ANO_CALE")).Value().toInt(), 2026);
    EXPECT_EQ(shown, 1);
}

TEST_F(ParameterForm, AcceptTwiceShowsAFreshReportEachTime)
{
    form->EdtFecSesi->setText(QStringLiteral("18/12/2026"));
    lookUp(QStringLiteral("10"));
    form->BitBtnAcepta->click();
    ASSERT_EQ(DtmRuZeduz->QryFdDplse->RecordCount(), 1);
    exec(QStringLiteral("UPDATE FD_DPLSE SET LUG_SESI = 'SALA NUEVA' WHERE COD_SESI = 10"));
    form->BitBtnAcepta->click();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(DtmRuZeduz->QryFdDplse->FieldByName(QStringLiteral("LUG_SESI"))->AsString().trimmed(),
              QStringLiteral("SALA NUEVA"));
    EXPECT_TRUE(rec.errors.isEmpty()) << rec.errors.join(u'\n').toStdString();
}

TEST_F(ParameterForm, TheGroupAndTheObservationsKeepTheirRightMarginsOnResize)
{
    const struct {
        int width, group, memo;
    } cases[] = {
        {743, 665, 628},  // the designed size
        {900, 822, 785},
        {600, 522, 485},
    };
    form->show();  // as embedded by the host
    for (const auto& c : cases) {
        form->CambiarTamano(c.width, 446);
        EXPECT_EQ(form->GroupBox1->width(), c.group) << c.width;
        EXPECT_EQ(form->MmoObsErva->width(), c.memo) << c.width;
        EXPECT_EQ(form->GroupBox1->x(), 32);
    }
}
