// The throwaway cluster the suite runs on: when the server cannot start, the
// script fails with the server's own reason and gives no connection to use,
// so the suite that relies on it stops instead of running without it.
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
