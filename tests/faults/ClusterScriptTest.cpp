// The throwaway cluster the suite runs on, and the standby and poolers
// beside it: when a server cannot start, its script fails with the server's
// own reason and gives no connection to use, so the suite that relies on it
// stops instead of running without it.
#include "support/FaultSupport.h"

#include <QDir>
#include <QUuid>
#include <gtest/gtest.h>

TEST(TestCluster, AServerThatCannotStartFailsWithItsReason)
{
    const QString dir =
        QDir::temp().filePath(QStringLiteral("zafrel-pg-") + QUuid::createUuid().toString(QUuid::Id128).left(12));
    const QString script = QStringLiteral(ZAFREL_SOURCE_DIR "/scripts/pg-cluster.sh");
    // Port 0 is outside the server's range: initdb succeeds, the start fails.
    const ProcessOutcome r = RunProcess(script, {QStringLiteral("start"), dir}, {QStringLiteral("ZAFREL_PG_PORT=0")});
    RunProcess(script, {QStringLiteral("stop"), dir});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("el servidor PostgreSQL no arrancó"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("outside the valid range for parameter \"port\"")))
        << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("ZAFREL_TEST_PG"))) << r.out.toStdString();
    EXPECT_FALSE(QDir(dir).exists());
}

// Each of the standby, pgpool-II and PgBouncer that cannot start fails the
// replicas' script with its reason; what started before it is stopped
// again.
TEST(TestCluster, AStandbyOrPoolerThatCannotStartFailsWithItsReason)
{
    OwnPgCluster pg;
    ASSERT_TRUE(pg.Started());
    const QString script = QStringLiteral(ZAFREL_SOURCE_DIR "/scripts/pg-replicas.sh");
    const struct {
        const char* setting;
        const char* message;
        const char* reason;
    } cases[] = {
        {"ZAFREL_STANDBY_OPTIONS=-c port=0", "el servidor en espera standby no arrancó",
         "outside the valid range for parameter \"port\""},
        {"ZAFREL_PGPOOL_SETTINGS=backend_clustering_mode = 'ninguno'", "pgpool-II no arrancó",
         "invalid value for parameter \"backend_clustering_mode\""},
        {"ZAFREL_PGBOUNCER_SETTINGS=pool_mode = ninguno", "PgBouncer no arrancó",
         "invalid value \"ninguno\" for parameter pool_mode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        const ProcessOutcome r =
            RunProcess(script, {QStringLiteral("start"), pg.Dir()}, {QString::fromUtf8(c.setting)});
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.reason))) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("ZAFREL_TEST_"))) << r.out.toStdString();
        const ProcessOutcome left = RunProcess(
            QStringLiteral("pgrep"), {QStringLiteral("-f"), pg.Dir() + QStringLiteral("/(standby|pgpool|pgbouncer)")});
        EXPECT_TRUE(left.out.trimmed().isEmpty()) << "still running: " << left.out.toStdString();
    }
}
