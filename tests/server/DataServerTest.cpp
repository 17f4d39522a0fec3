#include "server/DataServer.h"
#include "clib/Application.h"
#include "clib/Exceptions.h"
#include "dataset/RemoteDataSet.h"
#include "support/HeaderSql.h"
#include "support/TestDb.h"

#include <QSqlQuery>
#include <QWidget>
#include <gtest/gtest.h>
#include <limits>

namespace {

QDateTime at(int d, int h = 0, int m = 0) { return QDateTime(QDate(2026, 12, d), QTime(h, m)); }

class Server : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // One session from the 14th to the 18th with a timetable on the 16th.
        ASSERT_TRUE(db().Exec("INSERT INTO FD_SESIO (COD_EMPR, COD_SESI, NOM_SESI) VALUES (1, 11, 'MÓDULO 1')"));
        ASSERT_TRUE(db().Exec("INSERT INTO FD_DPLSE (COD_EMPR, RMT_PARA, RMT_PLCU, COD_SESI, FEC_INIC, FEC_FINA, "
                              "HOR_INIC, HOR_FINA, RES_PONS, TIP_FORM, ENT_EXPO, LUG_SESI) "
                              "VALUES (1, 1, 1, 11, ?, ?, ?, ?, 43567890, 'I', 79456123, 'SALA 2')",
                              {at(14), at(18), at(14, 8), at(14, 12)}));
        ASSERT_TRUE(db().Exec("INSERT INTO FD_MHORA (COD_EMPR, RMT_PARA, RMT_PLCU, COD_SESI, ANO_CALE, MES_CALE) "
                              "VALUES (1, 1, 1, 11, 2026, 12)"));
        ASSERT_TRUE(db().Exec("INSERT INTO FD_DHORA (COD_EMPR, RMT_PARA, RMT_PLCU, COD_SESI, ANO_CALE, MES_CALE, "
                              "DIA_CALE, HOR_INIC, HOR_FINA) VALUES (1, 1, 1, 11, 2026, 12, 16, ?, ?)",
                              {at(16, 8), at(16, 10)}));
        header.setObjectName(QStringLiteral("QryFdDplse"));
        header.ProviderName = QStringLiteral("DtsPFdDplse");
        header.RemoteServer = connection();
        header.SetCommandText(kHeaderSql);
    }
    void setHeaderParams(const QDate& date)
    {
        header.ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(1);
        header.ParamByName(QStringLiteral("P_RMT_PARA")).SetAsSmallInt(1);
        header.ParamByName(QStringLiteral("P_RMT_PLCU")).SetAsSmallInt(1);
        header.ParamByName(QStringLiteral("P_FEC_SESI")).SetAsDate(date);
        header.ParamByName(QStringLiteral("P_COD_SESI")).SetAsString(QStringLiteral("11"));
        header.ParamByName(QStringLiteral("P_ANO_CALE")).SetAsWord(date.year());
        header.ParamByName(QStringLiteral("P_MES_CALE")).SetAsWord(date.month());
        header.ParamByName(QStringLiteral("P_DIA_CALE")).SetAsWord(date.day());
    }
    SClientDataSet header;
};

TEST_P(Server, HeaderStatementBindsTheDateSetOnceToBothConditions)
{
    QVector<QVariant> sent;
    connection()->Server().OnStatement = [&](const QString& sql, const QVector<QVariant>& values) {
        EXPECT_EQ(sql, kHeaderSql) << "the recorder sees the text as the client wrote it";
        sent = values;
    };
    ASSERT_EQ(header.Params().Count(), 9);
    setHeaderParams(QDate(2026, 12, 16));
    header.Open();
    ASSERT_EQ(header.RecordCount(), 1);
    ASSERT_EQ(sent.size(), 9);
    EXPECT_EQ(sent[3], sent[4]) << "both occurrences of P_FEC_SESI take the one value";
    EXPECT_FALSE(sent[4].isNull());

    EXPECT_EQ(header.FieldByName(QStringLiteral("COD_SESI"))->AsInteger(), 11);
    EXPECT_EQ(header.FieldByName(QStringLiteral("FEC_INIC"))->DataType(), TFieldType::DateTime);
    EXPECT_EQ(header.FieldByName(QStringLiteral("HOR_INIC"))->AsDateTime(), at(14, 8));
    EXPECT_EQ(header.FieldByName(QStringLiteral("HOR_INIC"))->AsString(), QStringLiteral("14/12/2026 08:00"));
    EXPECT_EQ(header.FieldByName(QStringLiteral("RES_PONS"))->AsString(), QStringLiteral("43567890"));
    const QString nom = header.FieldByName(QStringLiteral("NOM_SESI"))->AsString();
    EXPECT_EQ(nom.size(), 100) << "CHAR(100) arrives blank-filled";
    EXPECT_EQ(nom.trimmed(), QStringLiteral("MÓDULO 1"));

    // A date after FEC_FINA fails the second condition: the value reached it.
    header.Close();
    setHeaderParams(QDate(2026, 12, 19));
    header.ParamByName(QStringLiteral("P_DIA_CALE")).SetAsWord(16);
    header.Open();
    EXPECT_TRUE(header.IsEmpty());
}

TEST_P(Server, EachDistinctTextIsPreparedOnceAndExecutedEveryTime)
{
    TDataServer& server = connection()->Server();
    server.ResetStats();
    setHeaderParams(QDate(2026, 12, 16));
    for (int i = 0; i < 3; ++i) {
        header.Close();
        header.Open();
        EXPECT_EQ(header.RecordCount(), 1) << "results are never cached";
    }
    EXPECT_EQ(server.Stats().Prepared, 1);
    EXPECT_EQ(server.Stats().Executed, 3);

    SClientDataSet aux;
    aux.ProviderName = QStringLiteral("DtsPAuxiliar");
    aux.RemoteServer = connection();
    aux.SetCommandText(QStringLiteral(" SELECT HOR_INIC, HOR_FINA  FROM FD_DHORA  WHERE (COD_SESI = :P_COD_SESI) "));
    aux.ParamByName(QStringLiteral("P_COD_SESI")).SetAsString(QStringLiteral("11"));
    aux.Open();
    EXPECT_EQ(aux.RecordCount(), 1);
    aux.Close();
    header.Close();
    header.Open();
    EXPECT_EQ(server.Stats().Prepared, 2);
    EXPECT_EQ(server.Stats().Executed, 5);

    // Rows added between two opens are seen by the second.
    ASSERT_TRUE(db().Exec("INSERT INTO FD_DHORA (COD_EMPR, RMT_PARA, RMT_PLCU, COD_SESI, ANO_CALE, MES_CALE, "
                          "DIA_CALE, HOR_INIC, HOR_FINA) VALUES (1, 1, 1, 11, 2026, 12, 17, ?, ?)",
                          {at(17, 8), at(17, 10)}));
    aux.Open();
    EXPECT_EQ(aux.RecordCount(), 2);
    EXPECT_EQ(aux.FieldByName(QStringLiteral("HOR_FINA"))->AsDateTime().time(), QTime(10, 0));

    // On the server, within a snapshot each text is prepared once through
    // the protocol (values travel apart from the text, not with SQL
    // PREPARE) and executing again prepares nothing new; outside a snapshot
    // statements go unnamed, and none stays prepared after its transaction,
    // so a pooler may hand the next transaction another server connection.
    if (protocol() == u"PG") {
        SClientDataSet prepared;
        prepared.ProviderName = QStringLiteral("DtsPAuxiliar");
        prepared.RemoteServer = connection();
        prepared.SetCommandText(QStringLiteral("SELECT COUNT(*) AS N FROM pg_prepared_statements WHERE NOT from_sql"));
        auto held = [&prepared] {
            prepared.Close();
            prepared.Open();
            return prepared.FieldByName(QStringLiteral("N"))->AsInteger();
        };
        EXPECT_EQ(held(), 0) << "outside a snapshot nothing is prepared by name";
        server.BeginReadSnapshot();
        header.Close();
        header.Open();
        aux.Close();
        aux.Open();
        const int before = held();
        for (int i = 0; i < 3; ++i) {
            header.Close();
            header.Open();
        }
        EXPECT_EQ(held(), before);
        EXPECT_EQ(before, 3) << "the header, the timetable and this count are prepared in the snapshot";
        server.EndReadSnapshot();
        EXPECT_EQ(held(), 0) << "the snapshot's end dropped them";
    }
}

TEST_P(Server, OwnStatementProvidersReturnTheirContractColumns)
{
    ASSERT_TRUE(db().ExecScript(
        "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, INI_EMPR, NIT_EMPR) VALUES (2, 'SEGUNDA', 'S2', 900);"
        "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, INI_EMPR, NIT_EMPR) VALUES (1, 'PRIMERA', 'P1', 890);"
        "INSERT INTO FD_DPLIN (COD_EMPR, RMT_PARA, RMT_PLCU, COD_SESI, TIP_ASIS, IDE_NTIF, COD_ARBO, IDE_ARBO, "
        "RMT_NIVE, COD_EMIN, COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4) VALUES (1, 1, 1, 11, 'E', 1023456789, 1, 'A', "
        "1201, 1, 1, 2, 3, 4);"
        "INSERT INTO FD_DPLIN (COD_EMPR, RMT_PARA, RMT_PLCU, COD_SESI) VALUES (1, 1, 1, 11);"
        "INSERT INTO GN_NIVEL (COD_EMPR, COD_ARBO, IDE_ARBO, COD_NIVE, NUM_NIVE, IDE_NIVE, NOM_NIVE) VALUES "
        "(1, 1, 'A', 4, 1, '01', 'SECCIÓN NÓMINA');"
        "INSERT INTO GN_ANIVE (COD_EMPR, COD_ARBO, IDE_ARBO, RMT_ANIV, RMT_ANTE, COD_NIVE, NUM_NIVE, IDE_NIVE) "
        "VALUES (1, 1, 'A', 1201, 120, 4, 1, '01')"));

    SClientDataSet empre;
    empre.ProviderName = QStringLiteral("DtsPGnEmpre");
    empre.RemoteServer = connection();
    empre.Open();
    QStringList cols;
    for (TField* f : empre.Fields()) cols << f->FieldName();
    EXPECT_EQ(cols, QStringList({"COD_EMPR", "NOM_EMPR", "INI_EMPR", "NIT_EMPR", "BMP_REPO"}));
    EXPECT_EQ(empre.FieldByName(QStringLiteral("COD_EMPR"))->AsInteger(), 1) << "ordered by code";
    EXPECT_EQ(empre.FieldByName(QStringLiteral("BMP_REPO"))->DataType(), TFieldType::Blob);

    SClientDataSet dplin;
    dplin.ProviderName = QStringLiteral("DtsPFdDplin");
    dplin.RemoteServer = connection();
    // A client text sent to an own-statement provider is not run.
    dplin.SetCommandText(QStringLiteral("SELECT * FROM GN_EMPRE"));
    dplin.Params().Clear();
    dplin.Params().Add(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(1);
    dplin.Params().Add(QStringLiteral("P_RMT_PARA")).SetAsSmallInt(1);
    dplin.Params().Add(QStringLiteral("P_RMT_PLCU")).SetAsSmallInt(1);
    dplin.Params().Add(QStringLiteral("P_COD_SESI")).SetAsInteger(11);
    dplin.Open();
    cols.clear();
    for (TField* f : dplin.Fields()) cols << f->FieldName();
    EXPECT_EQ(cols,
              QStringList({"RMT_PARA", "RMT_PLCU", "COD_SESI", "TIP_ASIS", "IDE_NTIF", "COD_ARBO", "IDE_ARBO",
                           "RMT_NIVE", "COD_EMIN", "COD_NIV1", "COD_NIV2", "COD_NIV3", "COD_NIV4"}));
    ASSERT_EQ(dplin.RecordCount(), 2);
    EXPECT_TRUE(dplin.FieldByName(QStringLiteral("IDE_NTIF"))->IsNull())
        << "a row without kind and number comes first on every driver";
    EXPECT_EQ(dplin.FieldByName(QStringLiteral("TIP_ASIS"))->AsString(), QString());
    dplin.Next();
    EXPECT_EQ(dplin.FieldByName(QStringLiteral("IDE_NTIF"))->AsString(), QStringLiteral("1023456789"));
    EXPECT_EQ(dplin.FieldByName(QStringLiteral("IDE_ARBO"))->AsString(), QStringLiteral("A "));

    // The blank-filled identifier, as a client passes it on, still finds the
    // CHAR(2) row on both drivers.
    SClientDataSet nivel;
    nivel.ProviderName = QStringLiteral("DtsPGnNivel");
    nivel.RemoteServer = connection();
    nivel.Params().Add(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(1);
    nivel.Params().Add(QStringLiteral("P_COD_ARBO")).SetAsSmallInt(1);
    nivel.Params()
        .Add(QStringLiteral("P_IDE_ARBO"))
        .SetAsString(dplin.FieldByName(QStringLiteral("IDE_ARBO"))->AsString());
    nivel.Params().Add(QStringLiteral("P_RMT_ANIV")).SetAsInteger(1201);
    nivel.Open();
    ASSERT_EQ(nivel.RecordCount(), 1);
    EXPECT_EQ(nivel.FieldByName(QStringLiteral("NOM_NIVE"))->AsString().trimmed(), QStringLiteral("SECCIÓN NÓMINA"));
    EXPECT_EQ(nivel.FieldByName(QStringLiteral("COD_NIVE"))->AsInteger(), 4);
}

// Columns the schema does not name (expressions, aliases) take the type the
// driver or their values give them.
TEST_P(Server, ExpressionColumnsAreTypedByTheirValues)
{
    SClientDataSet ds;
    ds.ProviderName = QStringLiteral("DtsPAuxiliar");
    ds.RemoteServer = connection();
    ds.SetCommandText(QStringLiteral("SELECT COUNT(*) AS CUANTAS, MAX(NOM_SESI) AS ULTIMA, MAX(COD_SESI) + 1 AS "
                                     "SIGUIENTE FROM FD_SESIO"));
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CUANTAS"))->DataType(), TFieldType::Integer);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CUANTAS"))->AsInteger(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ULTIMA"))->DataType(), TFieldType::String);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ULTIMA"))->AsString().trimmed(), QStringLiteral("MÓDULO 1"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("SIGUIENTE"))->DataType(), TFieldType::Integer);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("SIGUIENTE"))->AsInteger(), 12);
}

TEST_P(Server, UnknownProviderMissingTextAndFailingStatementsAreDatabaseErrors)
{
    struct Case {
        const char* why;
        const char* provider;
        const char* sql;
        const char* messagePart;
    };
    const Case cases[] = {
        {"unknown provider", "DtsPNoExiste", "SELECT 1", "no tiene el proveedor «DtsPNoExiste»"},
        {"client-text provider without text", "DtsPAuxiliar", "  ", "no recibió ninguna sentencia SQL"},
        {"statement the server rejects, with its own text", "DtsPAuxiliar", "SELECT * FROM NO_EXISTE", "no_existe"},
        {"two statements in one text: neither runs", "DtsPAuxiliar",
         "SELECT COD_SESI FROM FD_SESIO; DELETE FROM FD_SESIO", "Error al preparar la sentencia"},
    };
    for (const Case& c : cases) {
        SClientDataSet ds;
        ds.ProviderName = QString::fromLatin1(c.provider);
        ds.RemoteServer = connection();
        ds.SetCommandText(QString::fromLatin1(c.sql));
        try {
            ds.Open();
            ADD_FAILURE() << c.why << ": no error";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.messagePart), Qt::CaseInsensitive))
                << c.why << ": " << e.Message().toStdString();
        }
        EXPECT_FALSE(ds.Active()) << c.why;
    }
    // The connection stays usable after a failed statement, and the session
    // is still there.
    setHeaderParams(QDate(2026, 12, 16));
    header.Open();
    EXPECT_EQ(header.RecordCount(), 1);
}

TEST_P(Server, RemoteServerNameIsResolvedThroughTheApplicationAtOpen)
{
    SClientDataSet ds;
    ds.setObjectName(QStringLiteral("QryFdEntid"));
    ds.ProviderName = QStringLiteral("DtsPFdEntid");
    ds.RemoteServerName = QStringLiteral("FrmPrueba.DCOMCnction");
    ds.Params().Add(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(1);
    try {
        ds.Open();
        FAIL() << "no form yet";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("No hay conexión con el servidor de datos")))
            << e.Message().toStdString();
    }
    QWidget* form = Application.CreateForm<QWidget>(QStringLiteral("FrmPrueba"));
    auto* conn = new SDCOMConnection(form);
    conn->setObjectName(QStringLiteral("DCOMCnction"));
    conn->SetParams(db().Params());
    ASSERT_TRUE(db().Exec("INSERT INTO FD_ENTID (COD_EMPR, COD_ENTI, NOM_ENTI) VALUES (1, 3, 'INSTITUTO ANDINO')"));
    ds.Open();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOM_ENTI"))->AsString().size(), 60);
    EXPECT_EQ(ds.Connection(), conn);
    ds.Close();
    Application.Destroy(form);
}

// Every kind of value reaches the server as it was bound, whichever way it
// travels: in a statement's own transaction, executed in a snapshot, and sent
// ahead in a snapshot where the connection can. The server compares it with
// the same value written as a literal.
TEST_P(Server, BoundValuesReachTheServerAsTheyAre)
{
    struct Case {
        const char* why;
        QVariant value;
        TFieldType type;
        const char* as;       // the type the server reads it as
        const char* literal;  // the same value in the statement's text
    };
    const Case cases[] = {
        {"the least small integer", QVariant(short(-32768)), TFieldType::Smallint, "SMALLINT", "-32768"},
        {"zero", QVariant(0), TFieldType::Integer, "INTEGER", "0"},
        {"the greatest integer", QVariant(2147483647), TFieldType::Integer, "INTEGER", "2147483647"},
        {"the widest integer, all its digits", QVariant(std::numeric_limits<qlonglong>::min()), TFieldType::Integer,
         "BIGINT", "-9223372036854775808"},
        {"a number with decimals", QVariant(1234567.25), TFieldType::Float, "DOUBLE PRECISION", "1234567.25"},
        {"a text with accents", QVariant(QStringLiteral("Peña Ñandú")), TFieldType::String, "VARCHAR(40)",
         "'Peña Ñandú'"},
    };
    TDataServer& server = connection()->Server();
    const QString provider = QStringLiteral("DtsPAuxiliar");
    for (const Case& c : cases) {
        const QString sql = QStringLiteral("SELECT CASE WHEN CAST(:V AS %1) = %2 THEN 1 ELSE 0 END AS IGUAL")
                                .arg(QLatin1String(c.as), QString::fromUtf8(c.literal));
        const QVector<TDataServer::Binding> params{{QStringLiteral("V"), c.value, c.type}};
        auto equal = [](const TResultSet& r) { return r.RowCount() == 1 && r.Value(0, 0).toInt() == 1; };
        EXPECT_TRUE(equal(server.Execute(provider, sql, params))) << c.why << ", a statement of its own";
        server.BeginReadSnapshot();
        EXPECT_TRUE(equal(server.Execute(provider, sql, params))) << c.why << ", in a snapshot";
        if (server.CanSendAhead()) {
            const std::vector<TResultSet> ahead = server.SendAhead({{provider, sql, params}});
            ASSERT_EQ(ahead.size(), 1u) << c.why;
            EXPECT_TRUE(equal(ahead[0])) << c.why << ", sent ahead";
        }
        server.EndReadSnapshot();
    }
}

ZAFREL_INSTANTIATE_DRIVERS(Server);

// A text is read with its length: a NUL inside it (SQLite stores one)
// neither ends it nor cuts what follows.
TEST(SqliteTexts, ANulInsideATextIsReadWithWhatFollows)
{
    TestDb db(QStringLiteral("SQLITE"));
    ASSERT_TRUE(db.Exec(QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) "
                                       "VALUES (1, 7, 'Án' || char(0) || 'gela', 'Peña')")));
    SDCOMConnection conn;
    conn.SetParams(db.Params());
    const TResultSet r = conn.Server().Execute(QStringLiteral("DtsPAuxiliar"),
                                               QStringLiteral("SELECT NOM_EMPL FROM BI_EMPLE WHERE COD_EMPL = 7"), {});
    ASSERT_EQ(r.RowCount(), 1);
    EXPECT_EQ(r.Value(0, 0).toString().trimmed(), QStringLiteral("Án") + QChar(0) + QStringLiteral("gela"));
}

// A text column reads as its field holds it, whatever characters it
// stores: cut to its size, a fixed-width one blank-filled, an empty text
// not null, bytes that are no UTF-8 as replacement characters.
TEST(SqliteTexts, EveryTextReadsAsItsColumnHoldsIt)
{
    TestDb db(QStringLiteral("SQLITE"));
    struct Case {
        const char* why;
        const char* code;  // stored in COD_CURS VARCHAR(10), as SQL
        QString codeRead;
        const char* name;  // stored in NOM_CURS CHAR(100), as SQL
        QString nameRead;  // before its fill
    };
    const QString n = QStringLiteral("ñ");
    const Case cases[] = {
        {"ASCII", "'AB'", QStringLiteral("AB"), "'Curso'", QStringLiteral("Curso")},
        {"Latin-1", "'ÑÚ'", QStringLiteral("ÑÚ"), "'Peña Muñoz'", QStringLiteral("Peña Muñoz")},
        {"beyond Latin-1", "'Ωz'", QStringLiteral("Ωz"), "'张伟 €'", QStringLiteral("张伟 €")},
        {"a two-byte character beyond Latin-1", "'Āb'", QStringLiteral("Āb"), "'ā'", QStringLiteral("ā")},
        {"longer than the column", "'ABCDEFGHIJKL'", QStringLiteral("ABCDEFGHIJ"), "printf('%.101c', 'x')",
         QString(100, u'x')},
        {"Latin-1 longer than the column", "'ñññññññññññ'", n.repeated(10), "replace(printf('%.101c', 'x'), 'x', 'ñ')",
         n.repeated(100)},
        {"trailing blanks", "'A  '", QStringLiteral("A  "), "'  '", QString()},
        {"empty", "''", QString(""), "'B'", QStringLiteral("B")},
        {"bytes that are no UTF-8", "CAST(X'41C3' AS TEXT)", QStringLiteral("A") + QChar(0xfffd),
         "CAST(X'C3A9E9' AS TEXT)", QStringLiteral("é") + QChar(0xfffd)},
    };
    for (int i = 0; i < int(std::size(cases)); ++i)
        ASSERT_TRUE(db.Exec(QStringLiteral("INSERT INTO FD_CURSO (COD_EMPR, COD_CURS, NOM_CURS) VALUES (%1, %2, %3)")
                                .arg(i)
                                .arg(QString::fromUtf8(cases[i].code), QString::fromUtf8(cases[i].name))))
            << cases[i].why;
    ASSERT_TRUE(db.Exec(QStringLiteral("INSERT INTO FD_CURSO (COD_EMPR, COD_CURS, NOM_CURS) VALUES (99, 'N', NULL)")));
    SDCOMConnection conn;
    conn.SetParams(db.Params());
    const TResultSet r = conn.Server().Execute(
        QStringLiteral("DtsPAuxiliar"),
        QStringLiteral("SELECT COD_EMPR, COD_CURS, NOM_CURS FROM FD_CURSO ORDER BY COD_EMPR"), {});
    ASSERT_EQ(r.RowCount(), int(std::size(cases)) + 1);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(r.Value(i, 0), QVariant(i)) << c.why;
        const QVariant code = r.Value(i, 1);
        EXPECT_FALSE(code.isNull()) << c.why;
        EXPECT_EQ(code.toString(), c.codeRead) << c.why;
        EXPECT_EQ(r.Value(i, 2).toString(), c.nameRead.leftJustified(100, u' ')) << c.why;
    }
    EXPECT_TRUE(r.Value(int(std::size(cases)), 2).isNull()) << "a null text stays null";
}

// Integers read as ints up to the bounds of one; beyond them the reading
// fails with the provider named, as any value that does not fit.
TEST(SqliteIntegers, AnIntegerBeyondAnIntFailsTheReading)
{
    TestDb db(QStringLiteral("SQLITE"));
    ASSERT_TRUE(db.Exec(QStringLiteral("INSERT INTO FD_CURSO (COD_EMPR, COD_CURS) VALUES (2147483647, 'A'), "
                                       "(-2147483648, 'B'), (2147483648, 'C')")));
    SDCOMConnection conn;
    conn.SetParams(db.Params());
    auto read = [&](const char* code) {
        return conn.Server().Execute(QStringLiteral("DtsPAuxiliar"),
                                     QStringLiteral("SELECT COD_EMPR FROM FD_CURSO WHERE COD_CURS = :P_COD_CURS"),
                                     {{QStringLiteral("P_COD_CURS"), QString::fromLatin1(code), TFieldType::String}});
    };
    EXPECT_EQ(read("A").Value(0, 0), QVariant(2147483647));
    EXPECT_EQ(read("B").Value(0, 0), QVariant(-2147483647 - 1));
    try {
        read("C");
        FAIL() << "2147483648 is no int";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error al leer el resultado del proveedor «DtsPAuxiliar»")))
            << e.Message().toStdString();
    }
}

// Each marker takes the value of the first binding of its name, in any
// case and wherever it stands among the bindings; a name without binding is
// null.
TEST(SqliteBindings, EachMarkerTakesTheFirstBindingOfItsName)
{
    TestDb db(QStringLiteral("SQLITE"));
    SDCOMConnection conn;
    conn.SetParams(db.Params());
    using B = TDataServer::Binding;
    const B a1{QStringLiteral("A"), 1, TFieldType::Integer}, a2{QStringLiteral("a"), 2, TFieldType::Integer};
    const B b3{QStringLiteral("B"), 3, TFieldType::Integer}, c4{QStringLiteral("C"), 4, TFieldType::Integer};
    struct Case {
        const char* why;
        const char* sql;
        QVector<B> bindings;
        QVector<QVariant> sent;
    };
    const Case cases[] = {
        {"in the markers' order", "SELECT :A, :B", {a1, b3}, {1, 3}},
        {"in another order", "SELECT :A, :B", {b3, a1}, {1, 3}},
        {"a name bound twice takes the first", "SELECT :A, :B", {a2, a1, b3}, {2, 3}},
        {"the first of a name after one in the marker's place", "SELECT :B, :A", {b3, c4, a2, a1}, {3, 2}},
        {"a name in another case", "SELECT :a, :b", {a1, b3}, {1, 3}},
        {"a repeated marker takes the one value", "SELECT :A, :B, :A", {a1, b3, a2}, {1, 3, 1}},
        {"more bindings than markers", "SELECT :C", {c4, a1}, {4}},
        {"a name without binding", "SELECT :A, :C", {a1, b3}, {1, QVariant()}},
    };
    for (const Case& c : cases) {
        QVector<QVariant> sent;
        conn.Server().OnStatement = [&](const QString&, const QVector<QVariant>& values) { sent = values; };
        const TResultSet r =
            conn.Server().Execute(QStringLiteral("DtsPAuxiliar"), QString::fromLatin1(c.sql), c.bindings);
        EXPECT_EQ(sent, c.sent) << c.why;
        ASSERT_EQ(r.RowCount(), 1) << c.why;
        for (int i = 0; i < c.sent.size(); ++i) EXPECT_EQ(r.Value(0, i).toInt(), c.sent[i].toInt()) << c.why;
    }
}

// The attendee list comes in one order on every database, whatever its
// collation: kinds by their bytes (a Spanish ICU collation puts "e" before
// "E"), then numbers, missing values first. Attendees with equal surnames
// keep this order on the sheet.
TEST(AttendeeOrder, DoesNotDependOnTheDatabasesCollation)
{
    ZAFREL_REQUIRE_PG();
    const QString icu = QStringLiteral("LOCALE_PROVIDER icu ICU_LOCALE 'es-ES' TEMPLATE template0");
    const struct {
        const char* kind;
        int ide;
    } rows[] = {{"e", 3}, {"E", 2}, {"F", 0}, {nullptr, 5}, {"a", 4}, {"E", 1}, {"ñ", 7}, {"Ñ", 8}, {"Z", 6}, {"f", 9}};
    const QStringList expected{"-:5", "E:1", "E:2", "F:-", "Z:6", "a:4", "e:3", "f:9", "Ñ:8", "ñ:7"};
    const struct {
        const char* why;
        QString protocol, create;
    } databases[] = {
        {"SQLite", QStringLiteral("SQLITE"), {}},
        {"PostgreSQL in C.UTF-8", QStringLiteral("PG"), {}},
        {"PostgreSQL with an ICU Spanish collation", QStringLiteral("PG"), icu},
    };
    for (const auto& d : databases) {
        SCOPED_TRACE(d.why);
        TestDb db(d.protocol, TestDb::Content::Schema, d.create);
        for (const auto& r : rows)
            ASSERT_TRUE(
                db.Exec(QStringLiteral("INSERT INTO FD_DPLIN (COD_EMPR, RMT_PARA, RMT_PLCU, COD_SESI, TIP_ASIS, "
                                       "IDE_NTIF) VALUES (1, 1, 1, 7, ?, ?)"),
                        {r.kind ? QVariant(QString::fromUtf8(r.kind)) : QVariant(),
                         r.ide ? QVariant(double(r.ide)) : QVariant()}));
        if (!d.create.isEmpty()) {
            // The database's own order is another one: the case needs the collation.
            QSqlQuery q(db.Db());
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT TIP_ASIS FROM FD_DPLIN WHERE TIP_ASIS IN ('e', 'E') "
                                              "ORDER BY TIP_ASIS")));
            ASSERT_TRUE(q.next());
            ASSERT_EQ(q.value(0).toString(), QStringLiteral("e"));
        }
        SDCOMConnection conn;
        conn.SetParams(db.Params());
        const TResultSet r = conn.Server().Execute(QStringLiteral("DtsPFdDplin"), QString(),
                                                   {{QStringLiteral("P_COD_EMPR"), 1, TFieldType::Smallint},
                                                    {QStringLiteral("P_RMT_PARA"), 1, TFieldType::Smallint},
                                                    {QStringLiteral("P_RMT_PLCU"), 1, TFieldType::Smallint},
                                                    {QStringLiteral("P_COD_SESI"), 7, TFieldType::Integer}});
        QStringList order;
        for (int row = 0; row < r.RowCount(); ++row)
            order << (r.Value(row, 3).isNull() ? QStringLiteral("-") : r.Value(row, 3).toString()) + u':'
                    + (r.Value(row, 4).isNull() ? QStringLiteral("-") : QString::number(r.Value(row, 4).toDouble()));
        EXPECT_EQ(order, expected);
    }
}

}  // namespace
