// Ends zhost does not choose: a signal in the middle of a batch, a pipe
// closed under it, a file-size limit, a memory limit, an open-files limit,
// and SIGKILL, which leaves what the next run must clear. Each ends with
// the signal's status (or the Spanish message and exit 1), and no file is
// left half-written: earlier files stay as they were, a folder made for
// the batch goes again.
#include "support/FaultSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QByteArray kEarlier = QByteArrayLiteral("%PDF-1.4 la hoja de ayer, que debe seguir entera");

// A day of twenty sessions, slow enough to be stopped halfway.
const QString& day()
{
    static const QString kDay = SyntheticDay(20, 150);
    return kDay;
}

QStringList dayBatch(const QString& option, const QString& target)
{
    return {QStringLiteral("report"),
            QStringLiteral("--db"),
            day(),
            QStringLiteral("--empresa"),
            QStringLiteral("1"),
            QStringLiteral("--fecha"),
            QStringLiteral("15/12/2026"),
            QStringLiteral("--todas"),
            option,
            target};
}

// One session large enough to take a while on its own.
const QString& largeSession()
{
    static const QString kLarge = SyntheticDay(1, 4000);
    return kLarge;
}

QStringList oneSheet(const QString& pdf, const QString& db = day())
{
    return {QStringLiteral("report"),
            QStringLiteral("--db"),
            db,
            QStringLiteral("--empresa"),
            QStringLiteral("1"),
            QStringLiteral("--fecha"),
            QStringLiteral("15/12/2026"),
            QStringLiteral("--parametro"),
            QStringLiteral("1"),
            QStringLiteral("--secuencial"),
            QStringLiteral("1"),
            QStringLiteral("--sesion"),
            QStringLiteral("1"),
            QStringLiteral("--pdf"),
            pdf};
}

QString freshFolder()
{
    const QString dir = TempPath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    EXPECT_TRUE(QDir().mkpath(dir));
    return dir;
}

// The name this host gives its temporary files (clib/TemporaryFiles.h).
QString hostPart()
{
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    QString out = QString::fromLatin1(host).left(32);
    for (QChar& c : out)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_' && c != u'-') c = u'_';
    return out;
}

TEST(AbruptEnds, ASignalEndsTheRunByItselfAndLeavesNoTemporaryFile)
{
    const struct {
        const char* why;
        int sig;
        const char* said;  // the signal's name in the message
        bool folder;       // --carpeta into a new folder, else --pdf over an earlier file
        bool wholeDay;
    } cases[] = {
        {"Ctrl+C in a batch into a new folder", SIGINT, "SIGINT", true, true},
        {"SIGTERM in a batch into one file", SIGTERM, "SIGTERM", false, true},
        {"the terminal closed under a batch into a new folder", SIGHUP, "SIGHUP", true, true},
        {"SIGTERM while one sheet is written", SIGTERM, "SIGTERM", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const QString dir = freshFolder();
        const QString target = QDir(dir).filePath(c.folder ? QStringLiteral("hojas") : QStringLiteral("dia.pdf"));
        if (!c.folder) WriteFile(target, kEarlier);
        const QStringList before = Entries(dir);
        ZhostChild zhost(c.wholeDay ? dayBatch(c.folder ? QStringLiteral("--carpeta") : QStringLiteral("--pdf"), target)
                                    : oneSheet(target, largeSession()));
        // Halfway: a temporary file stands beside its target.
        if (c.wholeDay)
            ASSERT_TRUE(zhost.WaitForError(QStringLiteral("Sesión 3 de 20"))) << zhost.Error().toStdString();
        else
            for (int i = 0; i < 6000 && Entries(dir).size() == before.size(); ++i) usleep(1000);
        zhost.Signal(c.sig);
        const ZhostChild::End end = zhost.Wait();
        EXPECT_EQ(end.signal, c.sig) << "exit " << end.exitCode << ": " << zhost.Error().toStdString();
        EXPECT_TRUE(zhost.Error().contains(QStringLiteral("Interrumpido por la señal %1").arg(QLatin1String(c.said))))
            << zhost.Error().toStdString();
        EXPECT_EQ(Entries(dir), before);
        if (!c.folder) { EXPECT_EQ(ReadFile(target), kEarlier); }
    }
}

// `zhost ... 2>&1 | head -n 1`: the reader goes, the next progress line
// meets a closed pipe. Nothing can be said any more; the rest is as for
// any signal.
TEST(AbruptEnds, AClosedPipeOnStandardErrorEndsTheBatchBySigpipe)
{
    const QString dir = freshFolder();
    const QString folder = QDir(dir).filePath(QStringLiteral("hojas"));
    ZhostChild zhost(dayBatch(QStringLiteral("--carpeta"), folder), {}, {}, true);
    ASSERT_TRUE(zhost.ReadErrorUntil(QStringLiteral("Sesión 2 de 20")));
    zhost.CloseErrorPipe();
    const ZhostChild::End end = zhost.Wait();
    EXPECT_EQ(end.signal, SIGPIPE) << "exit " << end.exitCode;
    EXPECT_TRUE(Entries(dir).isEmpty()) << Entries(dir).join(u' ').toStdString();
}

// ulimit -f: the one file of a day grows past the limit.
TEST(AbruptEnds, AFileSizeLimitEndsTheBatchBySigxfszAndKeepsTheEarlierFile)
{
    const QString dir = freshFolder();
    const QString pdf = QDir(dir).filePath(QStringLiteral("dia.pdf"));
    WriteFile(pdf, kEarlier);
    ZhostChild zhost(dayBatch(QStringLiteral("--pdf"), pdf), {}, {{RLIMIT_FSIZE, 256 * 1024}});
    const ZhostChild::End end = zhost.Wait();
    EXPECT_EQ(end.signal, SIGXFSZ) << "exit " << end.exitCode << ": " << zhost.Error().toStdString();
    EXPECT_TRUE(zhost.Error().contains(QStringLiteral("Interrumpido por la señal SIGXFSZ")))
        << zhost.Error().toStdString();
    EXPECT_EQ(Entries(dir), QStringList{QStringLiteral("dia.pdf")});
    EXPECT_EQ(ReadFile(pdf), kEarlier);
}

// SIGKILL cannot be caught: the batch's temporary files stay, and the next
// run in that folder removes those of ended processes of this host, and
// nothing else.
TEST(AbruptEnds, TemporaryFilesOfAKilledRunGoAtTheNextRunInTheirFolder)
{
    const QString dir = freshFolder();
    const QString folder = QDir(dir).filePath(QStringLiteral("hojas"));
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        ZhostChild killed(dayBatch(QStringLiteral("--carpeta"), folder));
        ASSERT_TRUE(killed.WaitForError(QStringLiteral("Sesión 3 de 20")));
        killed.Signal(SIGKILL);
        EXPECT_EQ(killed.Wait().signal, SIGKILL);
    }
    const QStringList left = Entries(folder);
    ASSERT_FALSE(left.isEmpty()) << "SIGKILL leaves the batch's temporary files";

    // A process that has ended, this very test (alive), and another host.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    const QString ownProgram = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(u'/', -1).left(15);
    const QString ofAnEndedProcess = QStringLiteral("vieja.pdf.zhost.%1@%2.Ab12Cd").arg(gone).arg(hostPart());
    const QString ofALiveProcess =
        QStringLiteral("viva.pdf.%1.%2@%3.Ef34Gh").arg(ownProgram).arg(getpid()).arg(hostPart());
    const QString ofAnotherHost = QStringLiteral("ajena.pdf.zhost.%1@otra-maquina.Ij56Kl").arg(gone);
    const QString unrelated = QStringLiteral("notas.txt");
    for (const QString& name : {ofAnEndedProcess, ofALiveProcess, ofAnotherHost, unrelated})
        WriteFile(QDir(folder).filePath(name), kEarlier);

    const ProcessOutcome next = Zhost(oneSheet(QDir(folder).filePath(QStringLiteral("una.pdf"))));
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_EQ(Entries(folder), (QStringList{ofAnotherHost, unrelated, QStringLiteral("una.pdf"), ofALiveProcess}));
}

// ulimit -v: a sheet whose place is a text of 64 MB cannot be read within
// 300 MB (a sheet of the demo needs less than half of that).
TEST(AbruptEnds, RunningOutOfMemorySaysSoAndLeavesNothing)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no address-space limit can be set";
#endif
    const QString db = DemoCopy({QStringLiteral(
        "UPDATE FD_DPLSE SET LUG_SESI = replace(hex(zeroblob(32000000)), '0', 'A') WHERE COD_SESI = 11")});
    const QString dir = freshFolder();
    const QString pdf = QDir(dir).filePath(QStringLiteral("hoja.pdf"));
    WriteFile(pdf, kEarlier);
    const QString folder = QDir(dir).filePath(QStringLiteral("hojas"));
    const QStringList one = DemoRoad(db, pdf);
    const QStringList all{QStringLiteral("report"),
                          QStringLiteral("--db"),
                          db,
                          QStringLiteral("--empresa"),
                          QStringLiteral("1"),
                          QStringLiteral("--fecha"),
                          QStringLiteral("16/12/2026"),
                          QStringLiteral("--todas"),
                          QStringLiteral("--carpeta"),
                          folder};
    for (const QStringList& args : {one, all}) {
        ZhostChild zhost(args, {}, {{RLIMIT_AS, rlim_t(300) << 20}});
        const ZhostChild::End end = zhost.Wait();
        EXPECT_EQ(end.exitCode, 1) << "signal " << end.signal << ": " << zhost.Error().toStdString();
        EXPECT_TRUE(zhost.Error().contains(QStringLiteral("No hay memoria suficiente para continuar.")))
            << zhost.Error().toStdString();
        EXPECT_EQ(Entries(dir), QStringList{QStringLiteral("hoja.pdf")});
        EXPECT_EQ(ReadFile(pdf), kEarlier);
    }
}

// ulimit -n 16: each sheet of --carpeta is on the disk and closed before the
// next begins, so the files open do not grow with the number of sessions.
TEST(AbruptEnds, AFolderOfManySheetsNeedsNoMoreOpenFilesThanOne)
{
    const QString dir = freshFolder();
    const QString folder = QDir(dir).filePath(QStringLiteral("hojas"));
    const QString many = SyntheticDay(30, 10);
    ZhostChild zhost({QStringLiteral("report"), QStringLiteral("--db"), many, QStringLiteral("--empresa"),
                      QStringLiteral("1"), QStringLiteral("--fecha"), QStringLiteral("15/12/2026"),
                      QStringLiteral("--todas"), QStringLiteral("--carpeta"), folder},
                     {}, {{RLIMIT_NOFILE, 16}});
    const ZhostChild::End end = zhost.Wait();
    EXPECT_EQ(end.exitCode, 0) << zhost.Error().toStdString();
    EXPECT_EQ(Entries(folder).size(), 30);
}

}  // namespace
