#include "setup/DatabaseSetup.h"
#include "clib/Exceptions.h"
#include "dataset/RemoteDataSet.h"
#include "server/DataServer.h"
#include "server/SchemaCatalogue.h"
#include "setup/DemoData.h"
#include "support/HeaderSql.h"
#include "support/TestDb.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// The tables of the installation's schema, as the outside contract lists
// them (s SMALLINT, i INTEGER, f DOUBLE PRECISION, t TIMESTAMP, c CHAR(n),
// v VARCHAR(n), b BYTEA).
const char* const kContract[] = {
    "GN_EMPRE: COD_EMPR s, NOM_EMPR c80, INI_EMPR c10, NIT_EMPR f, BMP_REPO b",
    "FD_CURSO: COD_EMPR s, COD_CURS v10, NOM_CURS c100",
    "FD_PLCUR: COD_EMPR s, RMT_PARA s, RMT_PLCU s, COD_CURS v10",
    "FD_PARAM: COD_EMPR s, RMT_PARA s, CUR_MUEM c1",
    "FD_SESIO: COD_EMPR s, COD_SESI i, NOM_SESI c100",
    "FD_DPLSE: COD_EMPR s, RMT_PARA s, RMT_PLCU s, COD_SESI i, FEC_INIC t, FEC_FINA t, HOR_INIC t, HOR_FINA t, "
    "RES_PONS f, TIP_FORM c1, ENT_EXPO f, LUG_SESI c255",
    "FD_MHORA: COD_EMPR s, RMT_PARA s, RMT_PLCU s, COD_SESI i, ANO_CALE s, MES_CALE s",
    "FD_DHORA: COD_EMPR s, RMT_PARA s, RMT_PLCU s, COD_SESI i, ANO_CALE s, MES_CALE s, DIA_CALE s, HOR_INIC t, "
    "HOR_FINA t",
    "FD_DPLIN: COD_EMPR s, RMT_PARA s, RMT_PLCU s, COD_SESI i, TIP_ASIS c1, IDE_NTIF f, COD_ARBO s, IDE_ARBO c2, "
    "RMT_NIVE i, COD_EMIN s, COD_NIV1 i, COD_NIV2 i, COD_NIV3 i, COD_NIV4 i",
    "FD_ENTID: COD_EMPR s, COD_ENTI s, NOM_ENTI c60",
    "GN_TERCE: COD_EMPR s, COD_TERC f, NOM_TERC c40, APE_TERC c40",
    "BI_EMPLE: COD_EMPR s, COD_EMPL f, NOM_EMPL c25, APE_EMPL c40",
    "RL_EMPLE: COD_EMPR s, COD_EMPL f, NOM_EMPL c25, APE_EMPL c40",
    "BI_FAMIL: COD_EMPR s, COD_FAMI f, NOM_FAMI c25, APE_FAMI c40",
    "BI_CARGO: COD_EMPR s, COD_CARG s, NOM_CARG c60",
    "NM_CONTR: COD_EMPR s, COD_EMPL f, COD_CARG s, COD_ARBO s, IDE_ARBO c2, RMT_NIVE i, IND_ACTI c1",
    "GN_NIVEL: COD_EMPR s, COD_ARBO s, IDE_ARBO c2, COD_NIVE s, NUM_NIVE s, IDE_NIVE c2, NOM_NIVE c90",
    "GN_ANIVE: COD_EMPR s, COD_ARBO s, IDE_ARBO c2, RMT_ANIV i, RMT_ANTE i, COD_NIVE s, NUM_NIVE s, IDE_NIVE c2",
};

QString letter(const TSchemaColumn& c)
{
    switch (c.Type) {
    case TFieldType::Smallint: return QStringLiteral("s");
    case TFieldType::Integer: return QStringLiteral("i");
    case TFieldType::Float: return QStringLiteral("f");
    case TFieldType::DateTime: return QStringLiteral("t");
    case TFieldType::Blob: return QStringLiteral("b");
    case TFieldType::String: return (c.FixedChar ? QStringLiteral("c") : QStringLiteral("v")) + QString::number(c.Size);
    }
    return QString();
}

TEST(Schema, HoldsExactlyTheContractTablesAndColumns)
{
    const TSchemaCatalogue& cat = TSchemaCatalogue::Instance();
    QStringList got, expected;
    for (const char* line : kContract) expected << QString::fromLatin1(line);
    for (const QString& table : cat.Tables()) {
        QStringList cols;
        for (const QString& c : cat.Columns(table)) cols << c + u' ' + letter(*cat.Find(c));
        got << table + QStringLiteral(": ") + cols.join(QStringLiteral(", "));
    }
    // One catalogue entry per name: a column typed differently in two tables
    // would show up here as a mismatch in one of them.
    EXPECT_EQ(got, expected);
}

TEST(Schema, DemoSessionScriptNamesTheDemoSession)
{
    QFile f(QStringLiteral(ZAFREL_SOURCE_DIR "/scripts/demo-session.sh"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    const TSessionRef s = DemoSession();
    const QString expected =
        QStringLiteral("DEMO_SESSION=(--empresa %1 --fecha %2 --parametro %3 --secuencial %4 --sesion %5)")
            .arg(s.Empresa)
            .arg(s.Fecha.toString(QStringLiteral("dd/MM/yyyy")))
            .arg(s.Parametro)
            .arg(s.Secuencial)
            .arg(s.Sesion);
    EXPECT_TRUE(text.contains(expected)) << text.toStdString();
}

int count(TestDb& db, const QString& sql)
{
    QSqlQuery q(db.Db());
    if (!q.exec(sql) || !q.next()) {
        ADD_FAILURE() << sql.toStdString();
        return -1;
    }
    return q.value(0).toInt();
}

class Setup : public DriverTest {};

TEST_P(Setup, RefusesASchemaThatExistsAndKeepsItsData)
{
    ASSERT_TRUE(db().Exec("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (7, 'EXISTENTE')"));
    try {
        InitDatabase(db().Params(), true);
        FAIL() << "a second initdb must refuse";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("La base de datos ya contiene la tabla GN_EMPRE")))
            << e.Message().toStdString();
    }
    EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM GN_EMPRE"), 1);
    EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM FD_DPLIN"), 0) << "no demo rows were added";
}

class SetupOnEmpty : public DriverTest {
protected:
    TestDb::Content Content() const override { return TestDb::Content::Empty; }
};

TEST_P(SetupOnEmpty, RefusesWhenAnyOneTableExists)
{
    ASSERT_TRUE(db().Exec("CREATE TABLE FD_PARAM (COD_EMPR SMALLINT)"));
    try {
        InitDatabase(db().Params(), false);
        FAIL() << "expected a refusal";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("FD_PARAM"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(db().Db().tables().contains(QStringLiteral("GN_EMPRE"), Qt::CaseInsensitive)) << "nothing created";
}

TEST_P(SetupOnEmpty, SyntheticInstallationHasOneSessionOfModeTwoAttendees)
{
    const TSessionRef s = GenerateSynthetic(db().Params(), 57);
    EXPECT_EQ(s.Attendees, 57);
    EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM FD_DPLIN WHERE COD_NIV1 = 2 AND COD_NIV4 > 0"), 57);
    EXPECT_EQ(count(db(), "SELECT COUNT(DISTINCT TIP_ASIS) FROM FD_DPLIN"), 4);
    EXPECT_EQ(count(db(),
                    QStringLiteral("SELECT COUNT(*) FROM FD_DHORA WHERE DIA_CALE = %1 AND MES_CALE = %2")
                        .arg(s.Fecha.day())
                        .arg(s.Fecha.month())),
              1);
}

class Demo : public DriverTest {
protected:
    TestDb::Content Content() const override { return TestDb::Content::Demo; }
};

TEST_P(Demo, CompaniesHaveLogosAndTheTreeHasThreeLevelsAtLeast)
{
    SClientDataSet empre;
    empre.ProviderName = QStringLiteral("DtsPGnEmpre");
    empre.RemoteServer = connection();
    empre.Open();
    EXPECT_EQ(empre.RecordCount(), 2);
    for (empre.First(); !empre.Eof(); empre.Next())
        EXPECT_TRUE(empre.FieldByName(QStringLiteral("BMP_REPO"))->AsBytes().startsWith("\x89PNG"));
    EXPECT_GE(count(db(), "SELECT COUNT(DISTINCT COD_NIVE) FROM GN_ANIVE WHERE COD_EMPR = 1"), 3);
    EXPECT_GE(count(db(), "SELECT COUNT(DISTINCT COD_NIVE) FROM GN_ANIVE WHERE COD_EMPR = 2"), 3);
}

TEST_P(Demo, SessionsHaveTheirPeopleTimetablesAndResponsibleContracts)
{
    const TSessionRef demo = DemoSession();
    const TSessionRef large = DemoLargeSession();
    auto attendees = [&](const TSessionRef& s) {
        return count(db(),
                     QStringLiteral("SELECT COUNT(*) FROM FD_DPLIN WHERE COD_EMPR = %1 AND RMT_PARA = %2 AND "
                                    "RMT_PLCU = %3 AND COD_SESI = %4")
                         .arg(s.Empresa)
                         .arg(s.Parametro)
                         .arg(s.Secuencial)
                         .arg(s.Sesion));
    };
    EXPECT_EQ(attendees(demo), demo.Attendees);
    EXPECT_GE(demo.Attendees, 15);
    EXPECT_LE(demo.Attendees, 25);
    EXPECT_GT(attendees(large), 100);
    EXPECT_EQ(
        count(db(),
              QStringLiteral("SELECT COUNT(DISTINCT TIP_ASIS) FROM FD_DPLIN WHERE COD_SESI = %1").arg(demo.Sesion)),
        4);
    for (const TSessionRef& s : {demo, large})
        EXPECT_GT(count(db(),
                        QStringLiteral("SELECT COUNT(*) FROM FD_DHORA WHERE COD_EMPR = %1 AND COD_SESI = %2 AND "
                                       "ANO_CALE = %3 AND MES_CALE = %4 AND DIA_CALE = %5")
                            .arg(s.Empresa)
                            .arg(s.Sesion)
                            .arg(s.Fecha.year())
                            .arg(s.Fecha.month())
                            .arg(s.Fecha.day())),
                  0);

    // Every attendee's person exists in the table of its kind, in its own company.
    EXPECT_EQ(count(db(),
                    "SELECT COUNT(*) FROM FD_DPLIN D WHERE "
                    "(D.TIP_ASIS = 'E' AND NOT EXISTS (SELECT 1 FROM BI_EMPLE P WHERE P.COD_EMPR = D.COD_EMIN AND "
                    "P.COD_EMPL = D.IDE_NTIF)) OR "
                    "(D.TIP_ASIS = 'I' AND NOT EXISTS (SELECT 1 FROM GN_TERCE P WHERE P.COD_EMPR = D.COD_EMIN AND "
                    "P.COD_TERC = D.IDE_NTIF)) OR "
                    "(D.TIP_ASIS = 'F' AND NOT EXISTS (SELECT 1 FROM BI_FAMIL P WHERE P.COD_EMPR = D.COD_EMIN AND "
                    "P.COD_FAMI = D.IDE_NTIF)) OR "
                    "(D.TIP_ASIS = 'X' AND NOT EXISTS (SELECT 1 FROM RL_EMPLE P WHERE P.COD_EMPR = D.COD_EMIN AND "
                    "P.COD_EMPL = D.IDE_NTIF))"),
              0);
    // And every attendee's node exists in its company's tree.
    EXPECT_EQ(count(db(),
                    "SELECT COUNT(*) FROM FD_DPLIN D WHERE NOT EXISTS (SELECT 1 FROM GN_ANIVE A WHERE "
                    "A.COD_EMPR = D.COD_EMIN AND A.COD_ARBO = D.COD_ARBO AND A.IDE_ARBO = D.IDE_ARBO AND "
                    "A.RMT_ANIV = D.RMT_NIVE)"),
              0);
    // Every session's responsible person has exactly one active contract.
    EXPECT_EQ(count(db(),
                    "SELECT COUNT(*) FROM FD_DPLSE S WHERE (SELECT COUNT(*) FROM NM_CONTR C WHERE "
                    "C.COD_EMPR = S.COD_EMPR AND C.COD_EMPL = S.RES_PONS AND C.IND_ACTI = 'A') <> 1"),
              0);
    // Accented names are stored as written.
    EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM BI_EMPLE WHERE NOM_EMPL = 'Ángela' AND APE_EMPL = 'Peña Muñoz'"), 1);
}

TEST_P(Demo, HeaderStatementFindsBothDemoSessionsOnTheirDates)
{
    SClientDataSet header;
    header.ProviderName = QStringLiteral("DtsPFdDplse");
    header.RemoteServer = connection();
    header.SetCommandText(kHeaderSql);
    for (const TSessionRef& s : {DemoSession(), DemoLargeSession()}) {
        header.Close();
        header.ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(qint16(s.Empresa));
        header.ParamByName(QStringLiteral("P_RMT_PARA")).SetAsSmallInt(qint16(s.Parametro));
        header.ParamByName(QStringLiteral("P_RMT_PLCU")).SetAsSmallInt(qint16(s.Secuencial));
        header.ParamByName(QStringLiteral("P_FEC_SESI")).SetAsDate(s.Fecha);
        header.ParamByName(QStringLiteral("P_COD_SESI")).SetAsString(QString::number(s.Sesion));
        header.ParamByName(QStringLiteral("P_ANO_CALE")).SetAsWord(quint16(s.Fecha.year()));
        header.ParamByName(QStringLiteral("P_MES_CALE")).SetAsWord(quint16(s.Fecha.month()));
        header.ParamByName(QStringLiteral("P_DIA_CALE")).SetAsWord(quint16(s.Fecha.day()));
        header.Open();
        ASSERT_EQ(header.RecordCount(), 1) << "session " << s.Sesion;
        EXPECT_EQ(header.FieldByName(QStringLiteral("COD_SESI"))->AsInteger(), s.Sesion);
    }
}

TEST(SetupSqlite, CreatesAMissingFileAndRemovesItWhenTheSetUpFails)
{
    const QString path = TempPath(QStringLiteral("initdb-nuevo.sqlite"));
    InitDatabase({QStringLiteral("SQLITE"), path, {}, {}}, false);
    EXPECT_TRUE(QFile::exists(path));

    const QString bad = TempPath(QStringLiteral("sin-carpeta/initdb.sqlite"));
    EXPECT_THROW(InitDatabase({QStringLiteral("SQLITE"), bad, {}, {}}, false), EDatabaseError);
    EXPECT_FALSE(QFile::exists(bad));
}

ZAFREL_INSTANTIATE_DRIVERS(Setup);
ZAFREL_INSTANTIATE_DRIVERS(SetupOnEmpty);
ZAFREL_INSTANTIATE_DRIVERS(Demo);

}  // namespace
