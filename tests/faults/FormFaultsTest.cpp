// The loaded form in-process: a server that goes away in the middle of a
// report, a file locked after the load, typed texts and the statements they
// cause, and the password kept out of every message and log.
#include "boundary/ZBoundary.h"
#include "clib/Application.h"
#include "clib/Exceptions.h"
#include "controls/TZFDBQbe.h"
#include "framework/RptPreview.h"
#include "report/PreparedReport.h"
#include "report/Report.h"
#include "server/DataServer.h"
#include "setup/DatabaseSetup.h"
#include "setup/DemoData.h"
#include "support/FaultSupport.h"
#include "support/LinkedModule.h"
#include "support/LookupAnswer.h"
#include "support/TestDb.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>
#include <QWidget>
#include <gtest/gtest.h>
#include <map>

namespace {

struct Statement {
    QString Sql;
    QVector<QVariant> Values;
};

// Qt's own log lines (warnings of drivers and widgets) while it lives.
class LogRecorder {
public:
    LogRecorder()
    {
        lines().clear();
        previous_ =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { lines() << m; });
    }
    ~LogRecorder() { qInstallMessageHandler(previous_); }
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }

private:
    QtMessageHandler previous_;
};

// The plug-in loaded through its export on `protocol`/`server`, driven as a
// user drives it on the demo session.
class LoadedForm : public ::testing::Test {
protected:
    void TearDown() override
    {
        ZOpUnLoadDll();
        SetRptPreviewArrangement({});
    }

    QWidget* load(const QString& protocol, const QString& server, const QString& password = QString())
    {
        SetRptPreviewArrangement([this](zrep::TfrxReport&) { ++shown; });
        const TSessionRef s = DemoSession();
        form = QWidget::find(WId(ZOpLoadDllW(0, w(protocol), w(QStringLiteral("ZAFREL")), w(server), u"zafrel",
                                             w(password), w(QString::number(s.Empresa)), u"", u"1.0;16/12/2026")));
        return form;
    }
    TDataServer& server() { return form->findChild<SDCOMConnection*>(QStringLiteral("DCOMCnction"))->Server(); }
    void recordStatements()
    {
        server().OnStatement = [this](const QString& sql, const QVector<QVariant>& values) {
            statements.append({sql, values});
        };
    }

    // Types the demo session's date and picks its row in the course lookup;
    // `inDialog` acts on the dialog first, `entry` answers its entry by
    // example (one responder serves both: it may not replace itself).
    void chooseDemoSession(const std::function<void(QDialog*)>& inDialog = {},
                           const std::function<int(QDialog*)>& entry = {})
    {
        const TSessionRef s = DemoSession();
        form->findChild<QLineEdit*>(QStringLiteral("EdtFecSesi"))
            ->setText(s.Fecha.toString(QStringLiteral("dd/MM/yyyy")));
        ModalAnswer pick([&](QDialog* d) {
            if (d->objectName() != u"Captura") return entry ? entry(d) : int(QDialog::Rejected);
            if (inDialog) inDialog(d);
            return AcceptLookupRow(d, SessionRow(s.Parametro, s.Secuencial, s.Sesion));
        });
        form->findChild<QAbstractButton*>(QStringLiteral("ZPFieldCodCurs"))->click();
    }
    void accept() { form->findChild<QAbstractButton*>(QStringLiteral("BitBtnAcepta"))->click(); }

    MessageRecorder rec;
    QWidget* form = nullptr;
    int shown = 0;
    QVector<Statement> statements;
};

// The server the form reads on goes away a few statements into a report
// (header, its lookups, the attendees): the primary, or a streaming standby
// the form reads on. The report ends with its message and no sheet.
TEST_F(LoadedForm, AServerStoppedInTheMiddleOfAReportEndsItWithAMessage)
{
    for (const bool standby : {false, true}) {
        SCOPED_TRACE(standby ? "standby" : "primary");
        OwnPgCluster pg;
        ASSERT_TRUE(pg.Started());
        InitDatabase({QStringLiteral("PG"), pg.ConnInfo(), QString(), pg.Password()}, true);
        const QString conninfo = standby ? pg.StartStandby() : pg.ConnInfo();
        ASSERT_FALSE(conninfo.isEmpty());
        ASSERT_NE(load(QStringLiteral("PG"), conninfo, pg.Password()), nullptr) << rec.all.join(u'\n').toStdString();
        chooseDemoSession();
        ASSERT_TRUE(rec.errors.isEmpty()) << rec.errors.join(u'\n').toStdString();

        int seen = 0;
        server().OnStatement = [&](const QString&, const QVector<QVariant>&) {
            if (++seen == 4) standby ? pg.StopStandbyNow() : pg.StopNow();
        };
        accept();
        ASSERT_GE(seen, 4);
        ASSERT_EQ(rec.errors.size(), 1) << rec.errors.join(u'\n').toStdString();
        EXPECT_TRUE(rec.errors[0].startsWith(QStringLiteral("Error al ejecutar la sentencia del proveedor")))
            << rec.errors[0].toStdString();
        EXPECT_EQ(shown, 0) << "no sheet from half the data";

        // The form stays usable: another try ends with a message as well.
        rec.clear();
        accept();
        EXPECT_FALSE(rec.errors.isEmpty());
        EXPECT_EQ(shown, 0);
        ZOpUnLoadDll();
        rec.clear();
    }
}

// A server restarted between the lookup and Accept ended the form's
// connection; Accept connects again and makes the sheet, as do the next
// lookup and Accept.
TEST_F(LoadedForm, AcceptAfterTheServerRestartedConnectsAgain)
{
    OwnPgCluster pg;
    ASSERT_TRUE(pg.Started());
    InitDatabase({QStringLiteral("PG"), pg.ConnInfo(), QString(), pg.Password()}, true);
    ASSERT_NE(load(QStringLiteral("PG"), pg.ConnInfo(), pg.Password()), nullptr) << rec.all.join(u'\n').toStdString();
    chooseDemoSession();
    ASSERT_TRUE(rec.errors.isEmpty()) << rec.errors.join(u'\n').toStdString();
    pg.Restart();
    accept();
    EXPECT_TRUE(rec.errors.isEmpty()) << rec.errors.join(u'\n').toStdString();
    EXPECT_EQ(shown, 1);

    pg.Restart();
    chooseDemoSession();
    accept();
    EXPECT_TRUE(rec.errors.isEmpty()) << rec.errors.join(u'\n').toStdString();
    EXPECT_EQ(shown, 2);
}

TEST_F(LoadedForm, AFileLockedAfterTheLoadEndsTheAcceptWithTheLockMessage)
{
    // A rollback journal: there a writer's exclusive transaction locks
    // readers out (write-ahead logging lets them read). The wait for the lock
    // is the setting's, one second here.
    qputenv("ZAFREL_SQLITE_TIMEOUT", "1");
    const QString db = DemoCopy({QStringLiteral("PRAGMA journal_mode = DELETE")});
    ASSERT_NE(load(QStringLiteral("SQLITE"), db), nullptr) << rec.all.join(u'\n').toStdString();
    chooseDemoSession();
    ASSERT_TRUE(rec.errors.isEmpty()) << rec.errors.join(u'\n').toStdString();

    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        writer.setDatabaseName(db);
        ASSERT_TRUE(writer.open());
        QSqlQuery q(writer);
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN EXCLUSIVE"))) << q.lastError().text().toStdString();
        accept();
        q.exec(QStringLiteral("ROLLBACK"));
    }
    QSqlDatabase::removeDatabase(name);
    ASSERT_EQ(rec.errors.size(), 1) << rec.errors.join(u'\n').toStdString();
    EXPECT_TRUE(rec.errors[0].contains(QStringLiteral("está bloqueada por otra conexión")))
        << rec.errors[0].toStdString();
    EXPECT_EQ(shown, 0);

    // Once the writer is gone the same Accept makes the sheet.
    rec.clear();
    accept();
    EXPECT_TRUE(rec.errors.isEmpty()) << rec.errors.join(u'\n').toStdString();
    EXPECT_EQ(shown, 1);
    qunsetenv("ZAFREL_SQLITE_TIMEOUT");
}

QString sheetText(const zrep::PreparedReport& sheet)
{
    QStringList texts;
    for (const zrep::PreparedPage& p : sheet.Pages)
        for (const zrep::PreparedView& v : p.Views) texts << v.PlainText();
    return texts.join(u'\n');
}

// A database of each driver with the demo data, and a writer of its own
// beside the form's connection. On PostgreSQL the form reaches the database
// on the road the parameter names: directly, on the streaming standby,
// through pgpool-II (which balances the reads to the standby) or through
// PgBouncer in transaction pooling; the writer always writes on the primary.
class LoadedFormOnDriver : public LoadedForm, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        static const std::map<std::string, TestDb::Road> kRoads = {{"PG", TestDb::Road::Primary},
                                                                   {"PG_STANDBY", TestDb::Road::Standby},
                                                                   {"PGPOOL", TestDb::Road::Pgpool},
                                                                   {"PGBOUNCER", TestDb::Road::Pgbouncer}};
        if (const auto road = kRoads.find(GetParam()); road != kRoads.end()) {
            ZAFREL_REQUIRE_PG();
            pg = std::make_unique<TestDb>(QStringLiteral("PG"), TestDb::Content::Demo);
            readsOnStandby = road->second == TestDb::Road::Standby || road->second == TestDb::Road::Pgpool;
            if (readsOnStandby) { ASSERT_TRUE(pg->WaitForStandby()); }
            const SDCOMConnection::Params p = pg->Params(road->second);
            ASSERT_NE(load(QStringLiteral("PG"), p.Server, p.Password), nullptr) << rec.all.join(u'\n').toStdString();
        } else {
            file = DemoCopy();
            ASSERT_NE(load(QStringLiteral("SQLITE"), file), nullptr) << rec.all.join(u'\n').toStdString();
            writerName = QUuid::createUuid().toString();
            QSqlDatabase w = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), writerName);
            w.setDatabaseName(file);
            // A writer that does not wait: any lock of the report's would fail it.
            w.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            ASSERT_TRUE(w.open());
        }
        SetRptPreviewArrangement([this](zrep::TfrxReport& r) {
            ++shown;
            sheet = sheetText(r.Prepared());
            readOpenAtPreview = server().InReadSnapshot();
        });
    }
    void TearDown() override
    {
        LoadedForm::TearDown();
        pg.reset();
        if (!writerName.isEmpty()) QSqlDatabase::removeDatabase(writerName);
    }
    // Commits `sql` on the writer's connection; false with the driver's text.
    // Where the form reads on the standby, the write is replayed there
    // before the form reads on.
    bool write(const QString& sql)
    {
        if (pg) return pg->Exec(sql) && (!readsOnStandby || pg->WaitForStandby());
        QSqlQuery q(QSqlDatabase::database(writerName));
        if (q.exec(sql)) return true;
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return false;
    }

    std::unique_ptr<TestDb> pg;
    bool readsOnStandby = false;
    QString file, writerName;
    QString sheet;
    bool readOpenAtPreview = true;
};

// The same on every road to a PostgreSQL server.
class LoadedFormOnRoad : public LoadedFormOnDriver {};

// What another connection commits while a sheet is read shows on the next
// sheet, never on part of this one; the writer does not wait for the read,
// and the preview holds none open.
TEST_P(LoadedFormOnRoad, ASheetReadsOneStateOfTheData)
{
    chooseDemoSession();
    ASSERT_TRUE(rec.errors.isEmpty()) << rec.errors.join(u'\n').toStdString();
    const QString changed = QStringLiteral("CAMBIADO");
    int seen = 0;
    bool written = false;
    // The header and its lookups are read; the attendees are not yet.
    server().OnStatement = [&](const QString&, const QVector<QVariant>&) {
        if (++seen == 6)
            written = write(QStringLiteral("UPDATE BI_EMPLE SET NOM_EMPL = '%1'").arg(changed))
                && write(QStringLiteral("UPDATE FD_SESIO SET NOM_SESI = '%1'").arg(changed));
    };
    accept();
    server().OnStatement = nullptr;
    ASSERT_TRUE(written);
    ASSERT_TRUE(rec.errors.isEmpty()) << rec.errors.join(u'\n').toStdString();
    ASSERT_EQ(shown, 1);
    EXPECT_TRUE(sheet.contains(QStringLiteral("Peña Muñoz Ángela"))) << sheet.toStdString();
    EXPECT_FALSE(sheet.contains(changed)) << "a sheet that mixes two states of the data";
    EXPECT_FALSE(readOpenAtPreview);

    // Nothing was kept: the next sheet reads the new state.
    accept();
    ASSERT_EQ(shown, 2) << rec.errors.join(u'\n').toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("Peña Muñoz ") + changed)) << sheet.toStdString();
}

// The lookup's entry by example finds a course by the start of its name
// typed in any case, accented letters included, and both drivers list the
// same rows; an accent is a letter of its own on both.
TEST_P(LoadedFormOnDriver, TheEntryByExampleIgnoresCaseOverAllLetters)
{
    const struct {
        QString typed;
        QStringList courses;  // the courses of the rows listed
    } cases[] = {
        {QStringLiteral("buenas prá"), {QStringLiteral("104")}},
        {QStringLiteral("Excel Avanzado Para Análisis"), {QStringLiteral("102")}},
        {QStringLiteral("LIDERAZGO Y COMUNICACIÓN"), {QStringLiteral("103")}},
        {QStringLiteral("liderazgo y comunicacion"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QStringList listed;
        chooseDemoSession(
            [&](QDialog* d) {
                d->findChild<TZFDBQbe*>(QStringLiteral("ZFDBQbe1"))->click();
                const QAbstractItemModel* rows = d->findChild<QAbstractItemView*>(QStringLiteral("DBGrid1"))->model();
                for (int r = 0; r < rows->rowCount(); ++r) listed << rows->index(r, 3).data().toString().trimmed();
            },
            [&](QDialog* entry) {
                auto* name = entry->findChild<QLineEdit*>(QStringLiteral("NOM_CURS"));
                if (!name) return int(QDialog::Rejected);
                // Typed key by key; QTest::keyClicks takes ASCII only.
                for (const QChar ch : c.typed)
                    QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString(ch), Qt::NoModifier);
                return int(QDialog::Accepted);
            });
        ASSERT_TRUE(rec.errors.isEmpty()) << rec.errors.join(u'\n').toStdString();
        listed.removeDuplicates();
        EXPECT_EQ(listed, c.courses);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, LoadedFormOnDriver, ::testing::Values("SQLITE", "PG"),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });
INSTANTIATE_TEST_SUITE_P(Roads, LoadedFormOnRoad,
                         ::testing::Values("SQLITE", "PG", "PG_STANDBY", "PGPOOL", "PGBOUNCER"),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// A PostgreSQL statement waits a bounded time (ZAFREL_PG_TIMEOUT, here one
// second): for a table another session holds locked, and for a statement
// that takes too long. Then the server cancels it, nothing of it goes on
// running there, and the user reads that the server did not answer in time.
// Once the cause is gone the same Accept makes the sheet.
TEST_F(LoadedForm, APostgresqlStatementWaitsABoundedTimeAndIsCancelledOnTheServer)
{
    ZAFREL_REQUIRE_PG();
    const struct {
        const char* why;
        QStringList cause, cure;
    } cases[] = {
        {"a table another session holds locked",
         {QStringLiteral("BEGIN"), QStringLiteral("LOCK TABLE BI_EMPLE IN ACCESS EXCLUSIVE MODE")},
         {QStringLiteral("ROLLBACK")}},
        {"a statement slower than the limit",
         {QStringLiteral("ALTER TABLE GN_ANIVE RENAME TO GN_ANIVE_T"),
          QStringLiteral("CREATE VIEW GN_ANIVE AS SELECT * FROM GN_ANIVE_T WHERE (SELECT pg_sleep(30)) IS NULL")},
         {QStringLiteral("DROP VIEW GN_ANIVE"), QStringLiteral("ALTER TABLE GN_ANIVE_T RENAME TO GN_ANIVE")}},
    };
    qputenv("ZAFREL_PG_TIMEOUT", "1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestDb pg(QStringLiteral("PG"), TestDb::Content::Demo);
        ASSERT_NE(load(QStringLiteral("PG"), pg.Params().Server, pg.Params().Password), nullptr)
            << rec.all.join(u'\n').toStdString();
        chooseDemoSession();
        ASSERT_TRUE(rec.errors.isEmpty()) << rec.errors.join(u'\n').toStdString();
        for (const QString& sql : c.cause) ASSERT_TRUE(pg.Exec(sql));
        QElapsedTimer clock;
        clock.start();
        accept();
        EXPECT_LT(clock.elapsed(), 10000) << "the wait is bounded";
        ASSERT_EQ(rec.errors.size(), 1) << rec.all.join(u'\n').toStdString();
        EXPECT_TRUE(rec.errors[0].startsWith(QStringLiteral("El servidor PostgreSQL no respondió a tiempo")))
            << rec.errors[0].toStdString();
        EXPECT_TRUE(rec.errors[0].endsWith(QStringLiteral("esperó más de 1 s y el servidor la canceló")))
            << rec.errors[0].toStdString();
        EXPECT_EQ(shown, 0);
        QSqlQuery running(pg.Db());
        ASSERT_TRUE(running.exec(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE state = 'active' AND "
                                                "datname = current_database() AND pid <> pg_backend_pid()")));
        ASSERT_TRUE(running.next());
        EXPECT_EQ(running.value(0).toInt(), 0) << "the statement no longer runs on the server";

        for (const QString& sql : c.cure) ASSERT_TRUE(pg.Exec(sql));
        rec.clear();
        accept();
        EXPECT_TRUE(rec.errors.isEmpty()) << rec.errors.join(u'\n').toStdString();
        EXPECT_EQ(shown, 1);
        ZOpUnLoadDll();
        shown = 0;
    }
    qunsetenv("ZAFREL_PG_TIMEOUT");
}

// Every text a user types, hostile or not, reaches the database only as a
// bound value: the statement texts are the system's own.
TEST_F(LoadedForm, TypedTextsReachTheDatabaseOnlyAsBoundValues)
{
    const QString hostile = QStringLiteral("x'); DROP TABLE FD_SESIO; --");
    const QString db = DemoCopy();
    ASSERT_NE(load(QStringLiteral("SQLITE"), db), nullptr) << rec.all.join(u'\n').toStdString();
    recordStatements();

    // The entry by example gets the hostile text in the text columns; it
    // finds no row, so it is cleared again before the row is picked.
    bool narrow = true;
    chooseDemoSession(
        [&](QDialog* d) {
            auto* qbe = d->findChild<TZFDBQbe*>(QStringLiteral("ZFDBQbe1"));
            qbe->click();
            narrow = false;
            qbe->click();
            d->findChild<QLineEdit*>(QStringLiteral("edtBusqueda"))->setText(hostile);
            d->findChild<QLineEdit*>(QStringLiteral("edtValor"))->setText(hostile);
            d->findChild<QAbstractButton*>(QStringLiteral("SpeedButton1"))->click();
        },
        [&](QDialog* entry) {
            for (const char* column : {"COD_CURS", "NOM_CURS"}) {
                auto* edit = entry->findChild<QLineEdit*>(QString::fromLatin1(column));
                if (!edit) ADD_FAILURE() << "no entry for " << column;
                else
                    edit->setText(narrow ? hostile : QString());
            }
            return int(QDialog::Accepted);
        });
    form->findChild<QPlainTextEdit*>(QStringLiteral("MmoObsErva"))->setPlainText(hostile);
    accept();
    ASSERT_TRUE(rec.errors.isEmpty()) << rec.errors.join(u'\n').toStdString();
    EXPECT_EQ(shown, 1);

    bool bound = false;
    for (const Statement& s : statements) {
        EXPECT_FALSE(s.Sql.contains(QStringLiteral("DROP"))) << s.Sql.toStdString();
        for (const QVariant& v : s.Values) bound = bound || v.toString().contains(QStringLiteral("DROP TABLE"));
    }
    EXPECT_TRUE(bound) << "the entry by example carried the typed text as a value";
    QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("typed-check"));
    check.setDatabaseName(db);
    ASSERT_TRUE(check.open());
    EXPECT_TRUE(check.tables().contains(QStringLiteral("FD_SESIO")));
    check.close();
    check = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("typed-check"));
}

// The password goes to the server and nowhere else: not into a message, an
// exception's text or Qt's log, whether the server refuses or accepts it.
TEST_F(LoadedForm, ThePasswordStaysOutOfMessagesAndLogs)
{
    ZAFREL_REQUIRE_PG();
    TestDb pg(QStringLiteral("PG"), TestDb::Content::Demo);
    const QString right = pg.Params().Password;
    const QString wrong = QStringLiteral("Clave-Equivocada-4410");
    LogRecorder log;

    EXPECT_EQ(load(QStringLiteral("PG"), pg.Params().Server, wrong), nullptr);
    ASSERT_EQ(rec.errors.size(), 1) << rec.all.join(u'\n').toStdString();
    EXPECT_TRUE(rec.errors[0].contains(QStringLiteral("No se pudo conectar con el servidor PostgreSQL")));

    ASSERT_NE(load(QStringLiteral("PG"), pg.Params().Server, right), nullptr) << rec.all.join(u'\n').toStdString();
    chooseDemoSession();
    accept();
    EXPECT_EQ(shown, 1);
    // A statement that fails on the open connection.
    try {
        server().Execute(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT * FROM NO_EXISTE"), {});
        ADD_FAILURE() << "the statement ran";
    } catch (const EDatabaseError& e) {
        rec.all << e.Message() << QString::fromUtf8(e.what());
    }
    for (const QString& secret : {right, wrong}) {
        for (const QString& m : rec.all) EXPECT_FALSE(m.contains(secret)) << m.toStdString();
        for (const QString& m : LogRecorder::lines()) EXPECT_FALSE(m.contains(secret)) << m.toStdString();
    }
}

}  // namespace
