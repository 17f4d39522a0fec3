// The runtime folder zhost uses when XDG_RUNTIME_DIR is unset: what stands
// in its usual place under the temporary folder is used only when it is a
// private folder of zhost's own user, and is never changed otherwise.
#include "support/FaultSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

TEST(RuntimeDir, WhatOthersPutInTheUsualPlaceIsNeverChanged)
{
    const bool root = geteuid() == 0;
    const QString name = QStringLiteral("zhost-runtime-%1").arg(geteuid());
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const QString pdf = TempPath(QStringLiteral("hoja.pdf"));
    const QString db = DemoCopy();

    // Folders of another user need root to be made.
    const struct {
        const char* why;
        bool needsRoot;
        std::function<void(const QString& usual, const QString& tmp)> plant;
    } cases[] = {
        {"a symbolic link to another user's folder", true,
         [&](const QString& usual, const QString& tmp) {
             const QString other = QDir(tmp).filePath(QStringLiteral("ajena"));
             ASSERT_TRUE(QDir().mkpath(other));
             ASSERT_EQ(chown(QFile::encodeName(other).constData(), nobody->pw_uid, nobody->pw_gid), 0);
             ASSERT_EQ(chmod(QFile::encodeName(other).constData(), 0755), 0);
             ASSERT_TRUE(QFile::link(other, usual));
         }},
        {"a folder of another user", true,
         [&](const QString& usual, const QString&) {
             ASSERT_TRUE(QDir().mkpath(usual));
             ASSERT_EQ(chown(QFile::encodeName(usual).constData(), nobody->pw_uid, nobody->pw_gid), 0);
             ASSERT_EQ(chmod(QFile::encodeName(usual).constData(), 0755), 0);
         }},
        {"a folder of zhost's user that others may enter", false,
         [&](const QString& usual, const QString&) {
             ASSERT_TRUE(QDir().mkpath(usual));
             ASSERT_EQ(chmod(QFile::encodeName(usual).constData(), 0755), 0);
         }},
        {"a plain file", false, [&](const QString& usual, const QString&) { WriteFile(usual, "no soy una carpeta"); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        if (c.needsRoot && !root) {
            std::printf("[  NOTE    ] not root: %s is not tried\n", c.why);
            continue;
        }
        // A temporary folder of the test's own, so the usual place is this
        // test's alone.
        const QString tmp = TempPath(QStringLiteral("tmp-%1").arg(n++));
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
