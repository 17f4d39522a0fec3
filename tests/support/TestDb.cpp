#include "support/TestDb.h"

#include "clib/Exceptions.h"
#include "setup/DatabaseSetup.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

QString uniqueName() { return QStringLiteral("zt_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(20)); }

void dropPg(const QString& name)
{
    try {
        TDataServer admin(TestDb::PgAdminParams());
        QSqlQuery q(admin.Database());
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    } catch (const Exception& e) {
        ADD_FAILURE() << "no se pudo borrar la base de datos de prueba " << name.toStdString() << ": "
                      << e.Message().toStdString();
    }
}

}  // namespace

bool TestDb::PgAvailable() { return !qEnvironmentVariableIsEmpty("ZAFREL_TEST_PG"); }

bool TestDb::PgRequired() { return !qEnvironmentVariableIsEmpty("ZAFREL_TEST_PG_REQUIRED"); }

SDCOMConnection::Params TestDb::PgAdminParams()
{
    return {QStringLiteral("PG"), qEnvironmentVariable("ZAFREL_TEST_PG"), QString(),
            qEnvironmentVariable("ZAFREL_TEST_PG_PASSWORD")};
}

TestDb::TestDb(const QString& protocol, Content content, const QString& pgCreateOptions)
{
    if (protocol == u"PG") {
        pgName_ = uniqueName();
        {
            TDataServer admin(PgAdminParams());
            QSqlQuery q(admin.Database());
            if (!q.exec(QStringLiteral("CREATE DATABASE %1 %2").arg(pgName_, pgCreateOptions)))
                throw EDatabaseError(QStringLiteral("CREATE DATABASE: %1").arg(q.lastError().text()));
        }
        params_ = PgAdminParams();
        static const QRegularExpression kDbname(QStringLiteral(R"(\bdbname\s*=\s*\S+)"));
        params_.Server.remove(kDbname);
        params_.Server = params_.Server.simplified() + QStringLiteral(" dbname=") + pgName_;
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
        server_ = std::make_unique<TDataServer>(params_);
    } catch (...) {
        if (!pgName_.isEmpty()) dropPg(pgName_);
        throw;
    }
}

TestDb::~TestDb()
{
    server_.reset();
    if (!pgName_.isEmpty()) dropPg(pgName_);
    else
        QFile::remove(params_.Server);
}

QSqlDatabase& TestDb::Db() { return server_->Database(); }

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
