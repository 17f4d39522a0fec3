// The runtime folder zhost uses when XDG_RUNTIME_DIR is unset: what stands
// in its usual place under the temporary folder is used only when it is a
// private folder of zhost's own user, and is never changed otherwise.
#include "support/FaultSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Entry {
    mode_t mode = 0;  // type and permissions, 0 when nothing is there
    uid_t owner = 0;
};

Entry entryAt(const QString& path)
{
    struct stat st {};
    if (lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {st.st_mode, st.st_uid};
}

// Something planted where zhost looks for its runtime folder; `usual` is
// that place inside `tmp`, the run's temporary folder.
struct Planted {
    const char* why;
    std::function<void(const QString& usual, const QString& tmp)> plant;
};

// zhost runs the demo road with each plant in a temporary folder of the
// test's own: it must end well and leave what stands there as it was.
void expectLeftAlone(const char* suite, const std::vector<Planted>& cases)
{
    const QString name = QStringLiteral("zhost-runtime-%1").arg(geteuid());
    const QString pdf = TempPath(QStringLiteral("hoja-%1.pdf").arg(QLatin1String(suite)));
    const QString db = DemoCopy();
    int n = 0;
    for (const Planted& c : cases) {
        const QString tmp = TempPath(QStringLiteral("tmp-%1-%2").arg(QLatin1String(suite)).arg(n++));
        ASSERT_TRUE(QDir().mkpath(tmp));
        const QString usual = QDir(tmp).filePath(name);
        c.plant(usual, tmp);
        const QString other = QDir(tmp).filePath(QStringLiteral("ajena"));
        const Entry before = entryAt(usual), beforeOther = entryAt(other);
        const QStringList listed = QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        const ProcessOutcome r =
            RunProcess(QStringLiteral("env"),
                       QStringList{QStringLiteral("-u"), QStringLiteral("XDG_RUNTIME_DIR"),
                                   QStringLiteral("TMPDIR=") + tmp, QStringLiteral(ZAFREL_BUILD_DIR "/zhost")}
                           + DemoRoad(db, pdf));
        EXPECT_EQ(r.exitCode, 0) << c.why << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.trimmed().isEmpty()) << c.why << ": " << r.err.toStdString();
        const Entry after = entryAt(usual), afterOther = entryAt(other);
        EXPECT_EQ(after.mode, before.mode) << c.why;
        EXPECT_EQ(after.owner, before.owner) << c.why;
        EXPECT_EQ(afterOther.mode, beforeOther.mode) << c.why << ": the link's target";
        EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), listed)
            << c.why << ": the fresh folder of the run is gone";
    }
}

}  // namespace

TEST(RuntimeDir, WhatIsNoPrivateFolderOfZhostsUserIsNeverChanged)
{
    expectLeftAlone(
        "own",
        {
            // A link is never followed, so its target is never made private.
            {"a symbolic link to a folder of zhost's user that others may enter",
             [](const QString& usual, const QString& tmp) {
                 const QString other = QDir(tmp).filePath(QStringLiteral("ajena"));
                 ASSERT_TRUE(QDir().mkpath(other));
                 ASSERT_EQ(chmod(QFile::encodeName(other).constData(), 0755), 0);
                 ASSERT_TRUE(QFile::link(other, usual));
             }},
            {"a folder of zhost's user that others may enter",
             [](const QString& usual, const QString&) {
                 ASSERT_TRUE(QDir().mkpath(usual));
                 ASSERT_EQ(chmod(QFile::encodeName(usual).constData(), 0755), 0);
             }},
            {"a plain file", [](const QString& usual, const QString&) { WriteFile(usual, "no soy una carpeta"); }},
        });
}

// Folders of another user: only root can make them.
TEST(RuntimeDir, AFolderOfAnotherUserIsNeverChanged)
{
    if (geteuid() != 0) GTEST_SKIP() << "making a folder of another user needs root";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    expectLeftAlone("ajeno",
                    {
                        {"a symbolic link to another user's folder",
                         [=](const QString& usual, const QString& tmp) {
                             const QString other = QDir(tmp).filePath(QStringLiteral("ajena"));
                             ASSERT_TRUE(QDir().mkpath(other));
                             ASSERT_EQ(chown(QFile::encodeName(other).constData(), uid, gid), 0);
                             ASSERT_EQ(chmod(QFile::encodeName(other).constData(), 0755), 0);
                             ASSERT_TRUE(QFile::link(other, usual));
                         }},
                        {"a folder of another user",
                         [=](const QString& usual, const QString&) {
                             ASSERT_TRUE(QDir().mkpath(usual));
                             ASSERT_EQ(chown(QFile::encodeName(usual).constData(), uid, gid), 0);
                             ASSERT_EQ(chmod(QFile::encodeName(usual).constData(), 0755), 0);
                         }},
                    });
}

TEST(RuntimeDir, AMissingFolderIsMadePrivateAndUsedAgain)
{
    const QString name = QStringLiteral("zhost-runtime-%1").arg(geteuid());
    const QString pdf = TempPath(QStringLiteral("hoja.pdf"));
    const QString db = DemoCopy();
    // Nothing there: zhost makes the folder, private, and uses it again.
    const QString tmp = TempPath(QStringLiteral("tmp-vacia"));
    ASSERT_TRUE(QDir().mkpath(tmp));
    const QString usual = QDir(tmp).filePath(name);
    for (int run = 0; run < 2; ++run) {
        const ProcessOutcome r =
            RunProcess(QStringLiteral("env"),
                       QStringList{QStringLiteral("-u"), QStringLiteral("XDG_RUNTIME_DIR"),
                                   QStringLiteral("TMPDIR=") + tmp, QStringLiteral(ZAFREL_BUILD_DIR "/zhost")}
                           + DemoRoad(db, pdf));
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const Entry e = entryAt(usual);
        EXPECT_TRUE(S_ISDIR(e.mode));
        EXPECT_EQ(e.mode & 07777, mode_t(0700));
        EXPECT_EQ(e.owner, geteuid());
        EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{name});
    }
}
