#include "support/FormFixture.h"

#include "clib/Application.h"
#include "framework/RptPreview.h"
#include "plugin/UCrearProceso/UCrearProceso.h"
#include "plugin/URuZeduz/URuZeduz.h"
#include "report/Report.h"
#include "setup/DatabaseSetup.h"
#include "support/LookupAnswer.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {
const char* const kRows[] = {
    "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, INI_EMPR, NIT_EMPR) VALUES (1, 'EMPRESA UNO', 'E1', 900100200)",
    "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, INI_EMPR, NIT_EMPR) VALUES (7, 'EMPRESA SIETE', 'E7', 900700800)",
    "INSERT INTO FD_CURSO VALUES (1, '0042', 'LIDERAZGO')",
    "INSERT INTO FD_CURSO VALUES (7, 'C7', 'CURSO DE LA SIETE')",
    "INSERT INTO FD_PLCUR VALUES (1, 3, 4, '0042')",
    "INSERT INTO FD_PLCUR VALUES (7, 1, 1, 'C7')",
    "INSERT INTO FD_SESIO VALUES (1, 10, 'SESION CON HORARIO')",
    "INSERT INTO FD_SESIO VALUES (1, 11, 'SESION SIN HORARIO')",
    "INSERT INTO FD_DPLSE (COD_EMPR, RMT_PARA, RMT_PLCU, COD_SESI, FEC_INIC, FEC_FINA, HOR_INIC, HOR_FINA, LUG_SESI) "
    "VALUES (1, 3, 4, 10, '2026-12-01 00:00:00', '2026-12-31 00:00:00', '2026-12-01 08:00:00', "
    "'2026-12-01 15:00:00', 'SALA 1')",
    "INSERT INTO FD_DPLSE (COD_EMPR, RMT_PARA, RMT_PLCU, COD_SESI, FEC_INIC, FEC_FINA, HOR_INIC, HOR_FINA, LUG_SESI) "
    "VALUES (1, 3, 4, 11, '2026-12-01 00:00:00', '2026-12-31 00:00:00', '2026-12-01 08:00:00', "
    "'2026-12-01 15:00:00', 'SALA 2')",
    "INSERT INTO FD_MHORA VALUES (1, 3, 4, 10, 2026, 12)",
    "INSERT INTO FD_DHORA VALUES (1, 3, 4, 10, 2026, 12, 18, '2026-12-18 08:00:00', '2026-12-18 09:00:00')",
    "INSERT INTO FD_DHORA VALUES (1, 3, 4, 10, 2026, 12, 18, '2026-12-18 10:00:00', '2026-12-18 11:30:00')",
    "INSERT INTO FD_DHORA VALUES (1, 3, 4, 10, 2026, 12, 18, '2026-12-18 14:00:00', '2026-12-18 16:00:00')",
    "INSERT INTO FD_DHORA VALUES (1, 3, 4, 10, 2026, 12, 19, '2026-12-19 07:00:00', '2026-12-19 12:00:00')",
    "INSERT INTO FD_ENTID VALUES (1, 5, 'ENTIDAD DE LA UNO')",
    "INSERT INTO FD_ENTID VALUES (7, 5, 'ENTIDAD DE LA SIETE')",
};
}  // namespace

void ParameterForm::exec(const QString& sql)
{
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbPath);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(name);
}

void ParameterForm::SetUp()
{
    dbPath = TempPath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".sqlite"));
    InitDatabase({QStringLiteral("SQLITE"), dbPath, QString(), QString()}, false);
    for (const char* row : kRows) exec(QString::fromUtf8(row));
    SetRptPreviewArrangement([this](zrep::TfrxReport&) { ++shown; });
    LoadModule({QStringLiteral("SQLITE"), QStringLiteral("ZAFREL"), dbPath, QString(), QString(), QStringLiteral("1"),
                QString(), QStringLiteral("1.0;18/12/2026")});
    form = LoadedForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(rec.errors.isEmpty()) << rec.errors.join(u'\n').toStdString();
}

void ParameterForm::TearDown()
{
    modal.reset();
    UnloadModule();
    SetRptPreviewArrangement({});
}

void ParameterForm::answerLookup(const QString& sesion)
{
    modal = std::make_unique<ModalAnswer>([sesion](QDialog* d) {
        if (sesion.isEmpty()) return int(QDialog::Rejected);
        const int result = AcceptLookupRow(
            d, [&](const QAbstractItemModel& m, int row) { return m.index(row, 2).data().toString() == sesion; });
        if (result != QDialog::Accepted) ADD_FAILURE() << "no lookup row for session " << sesion.toStdString();
        return result;
    });
}

void ParameterForm::lookUp(const QString& sesion)
{
    answerLookup(sesion);
    form->findChild<QAbstractButton*>(QStringLiteral("ZPFieldCodCurs"))->click();
    modal.reset();
}
