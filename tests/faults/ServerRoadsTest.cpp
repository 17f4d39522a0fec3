// zhost on every road users put between it and their PostgreSQL server: the
// primary itself, a streaming standby, pgpool-II balancing the reads to the
// standby and PgBouncer in transaction pooling (all started by ./test.sh).
// Each sheet reads one state of the data wherever its reads land, many
// reports at once share the poolers' server connections without a fault,
// and nothing zhost sets stays on a server connection for the next client.
#include "setup/DemoData.h"
#include "support/FaultSupport.h"
#include "support/TestDb.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <QVector>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr TestDb::Road kRoads[] = {TestDb::Road::Primary, TestDb::Road::Standby, TestDb::Road::Pgpool,
                                   TestDb::Road::Pgbouncer};

QStringList passwordEnv(const SDCOMConnection::Params& p) { return {QStringLiteral("PGPASSWORD=") + p.Password}; }

// The generations of the writer's names a text shows.
QSet<QString> generations(const QString& text)
{
    static const QRegularExpression kGeneration(QStringLiteral(R"(GEN(\d+))"));
    QSet<QString> found;
    for (const QRegularExpressionMatch& m : kGeneration.globalMatch(text)) found.insert(m.captured(1));
    return found;
}

QStringList dayBatch(const QString& conninfo)
{
    return {QStringLiteral("report"),     QStringLiteral("--pg"),   conninfo,
            QStringLiteral("--empresa"),  QStringLiteral("1"),      QStringLiteral("--fecha"),
            QStringLiteral("09/12/2026"), QStringLiteral("--todas")};
}

// psql on `conninfo` running `sql`; its output, or a test failure.
QString psql(const SDCOMConnection::Params& p, const QString& sql)
{
    const ProcessOutcome r =
        RunProcess(QStringLiteral("psql"),
                   {QStringLiteral("-XAtq"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                    QStringLiteral("-d"), p.Server, QStringLiteral("-c"), sql},
                   passwordEnv(p));
    EXPECT_EQ(r.exitCode, 0) << sql.toStdString() << ": " << r.err.toStdString();
    return r.out.trimmed();
}

// Another user renaming every employee and unit in a loop on the primary,
// one generation a transaction, a few hundred a second; bounded in count,
// and ended on the server when it goes.
class Writer {
public:
    explicit Writer(const SDCOMConnection::Params& p) : admin_(p), params_(p)
    {
        params_.Server += QStringLiteral(" application_name=") + name_;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), p.Password);
        process_.setProcessEnvironment(env);
        process_.start(QStringLiteral("psql"),
                       {QStringLiteral("-Xq"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                        QStringLiteral("-d"), params_.Server, QStringLiteral("-c"),
                        QStringLiteral("DO $$ BEGIN FOR i IN 1..100000 LOOP "
                                       "UPDATE BI_EMPLE SET NOM_EMPL = 'GEN' || i; "
                                       "UPDATE GN_NIVEL SET NOM_NIVE = 'GEN' || i; "
                                       "COMMIT; PERFORM pg_sleep(0.002); END LOOP; END $$")});
        EXPECT_TRUE(process_.waitForStarted());
    }
    ~Writer()
    {
        psql(admin_,
             QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name "
                            "= '%1'")
                 .arg(name_));
        process_.waitForFinished(30000);
    }
    bool Running() const { return process_.state() == QProcess::Running; }

private:
    const SDCOMConnection::Params admin_;  // the one that ends it
    SDCOMConnection::Params params_;
    const QString name_ = QStringLiteral("zt_writer_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QProcess process_;
};

// While the writer runs, every sheet through every road (one sheet, the
// day's sheets in one file and in a folder) shows one generation of the
// names. Behind pgpool-II all of a sheet's statements run on one node, the
// standby, whose count of reads grows.
TEST(ServerRoads, EverySheetReadsOneStateWhileAnotherUserRenamesInALoop)
{
    ZAFREL_REQUIRE_PG();
    TestDb db(QStringLiteral("PG"), TestDb::Content::Demo);
    Writer writer(db.Params());
    // The first generations are in, on the standby too.
    QElapsedTimer clock;
    clock.start();
    while (psql(db.Params(), QStringLiteral("SELECT COUNT(*) FROM BI_EMPLE WHERE NOM_EMPL LIKE 'GEN%'")) == u"0"
           && clock.elapsed() < 30000)
        QThread::msleep(10);
    ASSERT_TRUE(db.WaitForStandby());

    const QString poolLog = qEnvironmentVariable("ZAFREL_TEST_PGPOOL_LOG");
    ASSERT_FALSE(poolLog.isEmpty()) << "ZAFREL_TEST_PGPOOL_LOG no está definida (./test.sh la define)";
    for (const TestDb::Road road : kRoads) {
        SCOPED_TRACE(TestDb::RoadName(road));
        SDCOMConnection::Params p = db.Params(road);
        // The pgpool-II log names each statement's client by this name.
        const QString client = QStringLiteral("zt_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        p.Server += QStringLiteral(" application_name=") + client;
        const QString before = psql(db.Params(TestDb::Road::Pgpool), QStringLiteral("SHOW POOL_NODES"));

        const QString one = TempPath(QStringLiteral("una.pdf"));
        const ProcessOutcome single = Zhost(DemoRoad(p.Server, one, true), passwordEnv(p));
        ASSERT_EQ(single.exitCode, 0) << single.err.toStdString();
        const QString oneText = PdfText(one);
        EXPECT_EQ(generations(oneText).size(), 1) << oneText.toStdString();

        const QString day = TempPath(QStringLiteral("dia.pdf"));
        const ProcessOutcome inOne = Zhost(dayBatch(p.Server) << QStringLiteral("--pdf") << day, passwordEnv(p));
        ASSERT_EQ(inOne.exitCode, 0) << inOne.err.toStdString();
        // Each page belongs to one sheet.
        for (const QString& page : PdfText(day).split(u'\f', Qt::SkipEmptyParts))
            EXPECT_LE(generations(page).size(), 1) << page.toStdString();

        const QString folder = TempPath(QStringLiteral("hojas-") + client);
        const ProcessOutcome each = Zhost(dayBatch(p.Server) << QStringLiteral("--carpeta") << folder, passwordEnv(p));
        ASSERT_EQ(each.exitCode, 0) << each.err.toStdString();
        const QStringList sheets = QDir(folder).entryList({QStringLiteral("*.pdf")});
        EXPECT_EQ(sheets.size(), 3);
        for (const QString& sheet : sheets) {
            const QString text = PdfText(folder + u'/' + sheet);
            EXPECT_EQ(generations(text).size(), 1) << sheet.toStdString() << "\n" << text.toStdString();
        }
        QDir(folder).removeRecursively();

        if (road == TestDb::Road::Pgpool) {
            // One node for every statement a provider sent: the standby.
            QFile log(poolLog);
            ASSERT_TRUE(log.open(QIODevice::ReadOnly));
            static const QRegularExpression kNodeLine(
                QStringLiteral(R"(DB node id: (\d+) backend pid: \d+ statement: (.*))"));
            // The nodes of each sheet's statements, from its BEGIN to its
            // ROLLBACK (statements outside a sheet go where pgpool-II sends
            // them).
            QVector<QSet<QString>> sheetNodes;
            bool inSheet = false;
            int statements = 0;  // executions within the sheets
            for (const QByteArray& raw : log.readAll().split('\n')) {
                const QString l = QString::fromUtf8(raw);
                if (!l.contains(client)) continue;
                const QRegularExpressionMatch m = kNodeLine.match(l);
                if (!m.hasMatch()) continue;
                const QString statement = m.captured(2);
                if (statement.startsWith(QStringLiteral("Execute: BEGIN ISOLATION LEVEL REPEATABLE READ"))) {
                    if (!inSheet) sheetNodes.append(QSet<QString>());
                    inSheet = true;
                    continue;
                }
                if (statement.startsWith(QStringLiteral("Execute: ROLLBACK"))) inSheet = false;
                // The providers' statements, which read the schema's tables
                // (pgpool-II's own look at the catalogue does not count).
                static const QRegularExpression kSchemaTable(QStringLiteral(R"(\b(GN|FD|BI|NM|RL)_[A-Z]{5}\b)"));
                if (!inSheet || !kSchemaTable.match(statement).hasMatch()) continue;
                sheetNodes.last().insert(m.captured(1));
                if (statement.startsWith(QStringLiteral("Execute:"))) ++statements;
            }
            EXPECT_EQ(sheetNodes.size(), 7) << "one, three in a file, three in a folder";
            for (const QSet<QString>& nodes : sheetNodes) EXPECT_EQ(nodes, QSet<QString>{QStringLiteral("1")});
            EXPECT_GT(statements, 0) << "pgpool-II logs every statement with its node";
            const auto standbyReads = [](const QString& nodesTable) {
                for (const QString& row : nodesTable.split(u'\n'))
                    if (row.startsWith(QStringLiteral("1|"))) return row.split(u'|').value(8).toLongLong();
                return -1LL;
            };
            EXPECT_GE(standbyReads(psql(db.Params(TestDb::Road::Pgpool), QStringLiteral("SHOW POOL_NODES"))),
                      standbyReads(before) + statements)
                << "the reads were offloaded to the standby";
        }
    }
    EXPECT_TRUE(writer.Running()) << "the writer wrote all along";
}

// Twenty reports at once through each road make the same sheet as one alone;
// then a new client of each road finds only the server's defaults and what
// the poolers themselves keep per client.
TEST(ServerRoads, TwentyReportsAtOnceMakeOneSheetAndLeaveNoSettingBehind)
{
    ZAFREL_REQUIRE_PG();
    TestDb db(QStringLiteral("PG"), TestDb::Content::Demo);
    ASSERT_TRUE(db.WaitForStandby());
    const QString alone = TempPath(QStringLiteral("sola.pdf"));
    const ProcessOutcome first = Zhost(DemoRoad(db.Params().Server, alone, true), passwordEnv(db.Params()));
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const QString expected = PdfText(alone);
    ASSERT_TRUE(expected.contains(QStringLiteral("Peña Muñoz Ángela")));

    // The parameters PgBouncer itself sets on a server connection for each
    // client; the rest is the server's own.
    const QSet<QString> keptPerClient = {QStringLiteral("application_name"), QStringLiteral("client_encoding"),
                                         QStringLiteral("DateStyle"), QStringLiteral("TimeZone"),
                                         QStringLiteral("standard_conforming_strings")};
    for (const TestDb::Road road : kRoads) {
        SCOPED_TRACE(TestDb::RoadName(road));
        SDCOMConnection::Params p = db.Params(road);
        // Twenty programs connecting at once on a machine of two cores (the
        // sanitizer build's start-up, twenty backends forked, scram for
        // each) may take longer than the ten seconds zhost allows a
        // connection by default; what is tested here is the sheets, so the
        // connections get the time such a machine needs.
        p.Server += QStringLiteral(" connect_timeout=120");
        constexpr int kAtOnce = 20;
        std::vector<ProcessOutcome> outcomes(kAtOnce);
        std::vector<QString> pdfs(kAtOnce);
        std::vector<std::thread> runs;
        for (int i = 0; i < kAtOnce; ++i) {
            pdfs[i] = TempPath(QStringLiteral("a-la-vez-%1.pdf").arg(i));
            runs.emplace_back([&, i] { outcomes[i] = Zhost(DemoRoad(p.Server, pdfs[i], true), passwordEnv(p)); });
        }
        for (std::thread& t : runs) t.join();
        for (int i = 0; i < kAtOnce; ++i) {
            EXPECT_EQ(outcomes[i].exitCode, 0) << i << ": " << outcomes[i].err.toStdString();
            if (outcomes[i].exitCode == 0) { EXPECT_EQ(PdfText(pdfs[i]), expected) << i; }
        }

        // As many new clients at once as the pooler keeps server connections
        // for the database: each holds one while it looks.
        constexpr int kServerConnections = 4;
        std::vector<QString> changed(kServerConnections);
        runs.clear();
        for (int i = 0; i < kServerConnections; ++i)
            runs.emplace_back([&, i] {
                changed[i] = psql(p,
                                  QStringLiteral("BEGIN; SELECT name FROM pg_settings WHERE source NOT IN "
                                                 "('default', 'override', 'configuration file', 'command line') "
                                                 "ORDER BY name; SELECT pg_sleep(0.3); COMMIT;"));
            });
        for (std::thread& t : runs) t.join();
        for (const QString& names : changed)
            for (const QString& name : names.split(u'\n', Qt::SkipEmptyParts))
                EXPECT_TRUE(keptPerClient.contains(name) || name.isEmpty())
                    << name.toStdString() << " stayed on a server connection";
    }
}

// A setting that changes how values travel, set for the role or on the
// connection, changes nothing on the sheet: zhost pins what it relies on in
// its own transactions.
TEST(ServerRoads, SettingsOfTheRoleOrTheConnectionChangeNothingOnTheSheet)
{
    ZAFREL_REQUIRE_PG();
    TestDb db(QStringLiteral("PG"), TestDb::Content::Demo);
    const QString reference = TempPath(QStringLiteral("referencia.pdf"));
    const ProcessOutcome first = Zhost(DemoRoad(db.Params().Server, reference, true), passwordEnv(db.Params()));
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const QString expected = PdfText(reference);
    // Ten digits: more than a float rounded to fewer digits keeps.
    ASSERT_TRUE(expected.contains(QStringLiteral("1100207717"))) << expected.toStdString();

    const struct {
        const char* name;
        const char* value;
    } settings[] = {
        {"extra_float_digits", "-15"},      {"DateStyle", "SQL,MDY"},   {"IntervalStyle", "sql_standard"},
        {"TimeZone", "Pacific/Kiritimati"}, {"bytea_output", "escape"}, {"standard_conforming_strings", "off"},
        {"search_path", "pg_catalog"},
    };
    const QString dbname = db.Params().Server.section(QStringLiteral("dbname="), 1).section(u' ', 0, 0);
    for (const auto& c : settings) {
        for (const bool onRole : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (onRole ? " on the role" : " on the connection"));
            QString conninfo = db.Params().Server;
            if (onRole)
                psql(db.Params(),
                     QStringLiteral("ALTER ROLE zafrel IN DATABASE %1 SET %2 = '%3'")
                         .arg(dbname, QLatin1String(c.name), QLatin1String(c.value)));
            else
                conninfo += QStringLiteral(" options='-c %1=%2'").arg(QLatin1String(c.name), QLatin1String(c.value));
            const QString pdf = TempPath(QStringLiteral("ajuste.pdf"));
            const ProcessOutcome r = Zhost(DemoRoad(conninfo, pdf, true), passwordEnv(db.Params()));
            if (onRole)
                psql(db.Params(),
                     QStringLiteral("ALTER ROLE zafrel IN DATABASE %1 RESET %2").arg(dbname, QLatin1String(c.name)));
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            if (r.exitCode == 0) { EXPECT_EQ(PdfText(pdf), expected); }
        }
    }
}

}  // namespace
