#include "support/TestDb.h"

#include "clib/Exceptions.h"
#include "setup/DatabaseSetup.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

namespace {

QString uniqueName() { return QStringLiteral("zt_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(20)); }

// A Qt connection named `name` to `params` (a SQLite file, or a PostgreSQL
// connection string of plain keyword=value pairs). False with a test
// failure when it does not open.
bool openQt(const QString& name, const SDCOMConnection::Params& params)
{
    const bool pg = params.Protocol == u"PG";
    QSqlDatabase db = QSqlDatabase::addDatabase(pg ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), name);
    if (pg) {
        QStringList options;
        for (const QString& pair : params.Server.split(u' ', Qt::SkipEmptyParts)) {
            const qsizetype eq = pair.indexOf(u'=');
            const QString key = pair.left(eq), value = pair.mid(eq + 1);
            if (key == u"host") db.setHostName(value);
            else if (key == u"dbname")
                db.setDatabaseName(value);
            else if (key == u"user")
                db.setUserName(value);
            else
                options << pair;
        }
        db.setPassword(params.Password);
        db.setConnectOptions(options.join(u';'));
    } else {
        db.setDatabaseName(params.Server);
    }
    if (db.open()) return true;
    ADD_FAILURE() << "no se pudo abrir la conexión de la prueba: " << db.lastError().text().toStdString();
    return false;
}

// Runs `sql` on a connection of its own to the administrative database.
bool adminExec(const QString& sql, QString* error = nullptr)
{
    const QString name = uniqueName();
    bool ok = false;
    if (openQt(name, TestDb::PgAdminParams())) {
        QSqlQuery q(QSqlDatabase::database(name, false));
        ok = q.exec(sql);
        if (!ok && error) *error = q.lastError().text();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

void dropPg(const QString& name)
{
    QString error;
    if (!adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name), &error))
        ADD_FAILURE() << "no se pudo borrar la base de datos de prueba " << name.toStdString() << ": "
                      << error.toStdString();
}

// The connection string of `road` from ./test.sh's environment, its
// database replaced by `dbname`.
QString roadConnInfo(TestDb::Road road, const QString& dbname)
{
    static const char* const kVariables[] = {"ZAFREL_TEST_PG", "ZAFREL_TEST_PG_STANDBY", "ZAFREL_TEST_PGPOOL",
                                             "ZAFREL_TEST_PGBOUNCER"};
    QString conninfo = qEnvironmentVariable(kVariables[int(road)]);
    if (conninfo.isEmpty()) {
        ADD_FAILURE() << kVariables[int(road)] << " no está definida (./test.sh la define)";
        return {};
    }
    static const QRegularExpression kDbname(QStringLiteral(R"(\bdbname\s*=\s*\S+)"));
    conninfo.remove(kDbname);
    return conninfo.simplified() + QStringLiteral(" dbname=") + dbname;
}

}  // namespace

bool TestDb::PgAvailable() { return !qEnvironmentVariableIsEmpty("ZAFREL_TEST_PG"); }

bool TestDb::PgRequired() { return !qEnvironmentVariableIsEmpty("ZAFREL_TEST_PG_REQUIRED"); }

SDCOMConnection::Params TestDb::PgAdminParams()
{
    return {QStringLiteral("PG"), qEnvironmentVariable("ZAFREL_TEST_PG"), QString(),
            qEnvironmentVariable("ZAFREL_TEST_PG_PASSWORD")};
}

const char* TestDb::RoadName(Road road)
{
    static const char* const kNames[] = {"Primary", "Standby", "Pgpool", "Pgbouncer"};
    return kNames[int(road)];
}

TestDb::TestDb(const QString& protocol, Content content, const QString& pgCreateOptions)
{
    if (protocol == u"PG") {
        pgName_ = uniqueName();
        QString error;
        if (!adminExec(QStringLiteral("CREATE DATABASE %1 %2").arg(pgName_, pgCreateOptions), &error))
            throw EDatabaseError(QStringLiteral("CREATE DATABASE: %1").arg(error));
        params_ = PgAdminParams();
        params_.Server = roadConnInfo(Road::Primary, pgName_);
    } else {
        params_.Protocol = QStringLiteral("SQLITE");
        params_.Server = TempPath(uniqueName() + QStringLiteral(".sqlite"));
        if (content == Content::Empty) {
            QFile f(params_.Server);
            f.open(QIODevice::WriteOnly);
        }
    }
    try {
        if (content != Content::Empty) InitDatabase(params_, content == Content::Demo);
        connName_ = uniqueName();
        if (!openQt(connName_, params_)) throw EDatabaseError(QStringLiteral("la conexión de la prueba no abrió"));
        db_ = QSqlDatabase::database(connName_, false);
    } catch (...) {
        db_ = QSqlDatabase();
        if (!connName_.isEmpty()) QSqlDatabase::removeDatabase(connName_);
        if (!pgName_.isEmpty()) dropPg(pgName_);
        throw;
    }
}

TestDb::~TestDb()
{
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connName_);
    if (!pgName_.isEmpty()) dropPg(pgName_);
    else
        QFile::remove(params_.Server);
}

SDCOMConnection::Params TestDb::Params(Road road) const
{
    SDCOMConnection::Params p = params_;
    p.Server = roadConnInfo(road, pgName_);
    return p;
}

bool TestDb::WaitForStandby()
{
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("SELECT pg_current_wal_lsn()::text")) || !q.next()) {
        ADD_FAILURE() << "pg_current_wal_lsn: " << q.lastError().text().toStdString();
        return false;
    }
    const QString lsn = q.value(0).toString();
    const QString name = uniqueName();
    bool replayed = false;
    // Asked on the standby's administrative database: the test's own may
    // not be there yet, its CREATE DATABASE being among what is still to
    // be replayed.
    SDCOMConnection::Params standby = params_;
    standby.Server = roadConnInfo(Road::Standby, QStringLiteral("postgres"));
    if (openQt(name, standby)) {
        QSqlQuery s(QSqlDatabase::database(name, false));
        QElapsedTimer clock;
        clock.start();
        while (!replayed && clock.elapsed() < 30000) {
            replayed = s.exec(QStringLiteral("SELECT pg_last_wal_replay_lsn() >= '%1'::pg_lsn").arg(lsn)) && s.next()
                && s.value(0).toBool();
            if (!replayed) QThread::msleep(5);
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!replayed) ADD_FAILURE() << "el servidor en espera no repitió a tiempo lo confirmado en el primario";
    return replayed;
}

QSqlDatabase& TestDb::Db() { return db_; }

bool TestDb::Exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(Db());
    // PostgreSQL cannot prepare DDL: statements without values run directly.
    if (values.isEmpty()) {
        if (!q.exec(sql)) {
            ADD_FAILURE() << sql.toStdString() << "\n  " << q.lastError().text().toStdString();
            return false;
        }
        return true;
    }
    if (!q.prepare(sql)) {
        ADD_FAILURE() << sql.toStdString() << "\n  " << q.lastError().text().toStdString();
        return false;
    }
    for (qsizetype i = 0; i < values.size(); ++i) {
        QVariant v = values[i];
        if (v.typeId() == QMetaType::QDateTime) v = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        else if (v.typeId() == QMetaType::QDate)
            v = v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
        q.bindValue(int(i), v);
    }
    if (!q.exec()) {
        ADD_FAILURE() << sql.toStdString() << "\n  " << q.lastError().text().toStdString();
        return false;
    }
    return true;
}

bool TestDb::ExecScript(const QString& script)
{
    for (const QString& s : script.split(u';')) {
        if (s.trimmed().isEmpty()) continue;
        if (!Exec(s.trimmed())) return false;
    }
    return true;
}

void DriverTest::SetUp()
{
    if (GetParam() == "PG") ZAFREL_REQUIRE_PG();
    try {
        db_ = std::make_unique<TestDb>(protocol(), Content());
    } catch (const Exception& e) {
        FAIL() << e.Message().toStdString();
    }
}

void DriverTest::TearDown()
{
    conn_.reset();
    db_.reset();
}

SDCOMConnection* DriverTest::connection()
{
    if (!conn_) {
        conn_ = std::make_unique<SDCOMConnection>();
        conn_->setObjectName(QStringLiteral("DCOMCnction"));
        conn_->SetParams(db_->Params());
    }
    return conn_.get();
}
