#pragma once
// Database fixtures: a fresh SQLite file or a fresh PostgreSQL database (from
// ZAFREL_TEST_PG / ZAFREL_TEST_PG_PASSWORD, dropped again at the end) with the
// schema, optionally the demonstration data, and a way to insert fixture
// rows that reports the driver's own error text when a statement fails.
//
// One body per driver, in the style of Qt's generic_data:
//
//   class MyTest : public DriverTest {};
//   TEST_P(MyTest, Something) { db().Exec("INSERT ..."); auto* c = connection(); ... }
//   ZAFREL_INSTANTIATE_DRIVERS(MyTest);
//
// The PostgreSQL instance skips when ZAFREL_TEST_PG is not set, and fails
// instead when ZAFREL_TEST_PG_REQUIRED is (./test.sh sets it): a suite run
// never passes by skipping its server.
//
// Besides the primary, ./test.sh starts the roads users put between zhost and
// their server (scripts/pg-replicas.sh): a streaming standby, pgpool-II in
// front of both (reads balanced to the standby) and PgBouncer in transaction
// pooling. A database made on the primary is reached through each of them.
//
// The fixture's own connection is Qt's, apart from the data server's, so
// what it does to prepare a case never goes through the code under test.
#include "dataset/DCOMConnection.h"
#include "dataset/DataSet.h"
#include "server/DataServer.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>
#include <string>

class TestDb {
public:
    enum class Content { Empty, Schema, Demo };
    // Where a PostgreSQL connection goes.
    enum class Road { Primary, Standby, Pgpool, Pgbouncer };
    // The road's name, for messages and test names.
    static const char* RoadName(Road road);

    static bool PgAvailable();
    // Whether a missing server is a failure rather than a reason to skip.
    static bool PgRequired();
    // Connection parameters of the administrative PostgreSQL database.
    static SDCOMConnection::Params PgAdminParams();

    // `protocol` is "SQLITE" or "PG". Empty: an empty SQLite file or an
    // empty PostgreSQL database, for tests of the set-up itself.
    // `pgCreateOptions` follow CREATE DATABASE's name on PostgreSQL (a
    // locale of its own, for instance).
    explicit TestDb(const QString& protocol, Content content = Content::Schema, const QString& pgCreateOptions = {});
    ~TestDb();
    TestDb(const TestDb&) = delete;
    TestDb& operator=(const TestDb&) = delete;

    const SDCOMConnection::Params& Params() const { return params_; }
    // The parameters of the same PostgreSQL database through `road`; a test
    // fails when ./test.sh did not set the road up.
    SDCOMConnection::Params Params(Road road) const;
    // Waits (at most 30 s) until the standby has replayed everything the
    // primary committed so far; false with a test failure when it did not.
    bool WaitForStandby();
    const QString& Protocol() const { return params_.Protocol; }

    // Runs one statement with positional values ('?'). Date-times are bound in
    // the stored form. Adds a test failure with the driver's text and returns
    // false when it fails.
    bool Exec(const QString& sql, const QVariantList& values = {});
    // Runs statements separated by ';' (no ';' inside literals).
    bool ExecScript(const QString& script);
    // The fixture's own connection, for direct checks.
    QSqlDatabase& Db();

private:
    SDCOMConnection::Params params_;
    QString pgName_;    // the database created on the PostgreSQL server
    QString connName_;  // the fixture's own connection
    QSqlDatabase db_;
};

// A test parameterised by driver; SetUp creates the database.
class DriverTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override;
    void TearDown() override;
    // What SetUp creates; override in a derived fixture.
    virtual TestDb::Content Content() const { return TestDb::Content::Schema; }

    TestDb& db() { return *db_; }
    QString protocol() const { return QString::fromStdString(GetParam()); }
    // A connection component on the fixture's database (created on first use,
    // destroyed before the database).
    SDCOMConnection* connection();

private:
    std::unique_ptr<TestDb> db_;
    std::unique_ptr<SDCOMConnection> conn_;
};

#define ZAFREL_INSTANTIATE_DRIVERS(Suite)                                                                              \
    INSTANTIATE_TEST_SUITE_P(Drivers, Suite, ::testing::Values("SQLITE", "PG"),                                        \
                             [](const ::testing::TestParamInfo<std::string>& i) { return i.param; })

// Ends a PostgreSQL case without a server: a skip when none is configured, a
// failure when one is required.
#define ZAFREL_REQUIRE_PG()                                                                                            \
    do {                                                                                                               \
        if (!TestDb::PgAvailable()) {                                                                                  \
            if (TestDb::PgRequired()) FAIL() << "ZAFREL_TEST_PG no está definida y el servidor es obligatorio";        \
            GTEST_SKIP() << "ZAFREL_TEST_PG no está definida";                                                         \
        }                                                                                                              \
    } while (0)
