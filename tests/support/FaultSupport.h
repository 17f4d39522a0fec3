#pragma once
// Helpers of the fault tests: damaged copies of the demo database, zhost as a
// process, PDFs read back, a PostgreSQL cluster of a test's own (one that a
// test may stop without disturbing the others), small file systems of a
// test's own, and zhost under limits and signals.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <sys/types.h>
#include <utility>
#include <vector>

// A fresh copy of the demo SQLite database with `statements` run on it.
QString DemoCopy(const QStringList& statements = {});

struct ProcessOutcome {
    int exitCode = -1;  // -1: crashed or did not end in time
    QString out, err;
};

// Runs `program` with `args`; `env` lines ("NAME=value") are added to the
// environment, and DISPLAY is removed. A sanitizer's report on the child's
// standard error is a test failure.
ProcessOutcome RunProcess(const QString& program, const QStringList& args, const QStringList& env = {});

// zhost of this build.
ProcessOutcome Zhost(const QStringList& args, const QStringList& env = {});

// Copies zhost, the libraries it loads from its own folder and the module
// (not the scan reader's library, which only zhost firmas opens) into `dir` (which another user may reach where the build may not) and
// returns the copy's path. Under LeakSanitizer its suppressions are copied
// too and `env` gets the LSAN_OPTIONS line that names the copy.
QString CopyZhostInto(const QString& dir, QStringList& env);

// The demo road of `zhost report` on `db` (a SQLite file, or a connection
// string with `pg`) into `pdf`.
QStringList DemoRoad(const QString& db, const QString& pdf, bool pg = false);

// pdftotext's text of `path`, and whether pdfinfo reads the file whole.
QString PdfText(const QString& path);
bool PdfIsWhole(const QString& path);

// A file holding `content`.
void WriteFile(const QString& path, const QByteArray& content);
QByteArray ReadFile(const QString& path);

// A throwaway PostgreSQL cluster on a private socket (scripts/pg-cluster.sh).
class OwnPgCluster {
public:
    OwnPgCluster();
    ~OwnPgCluster();
    bool Started() const { return !conninfo_.isEmpty(); }
    const QString& ConnInfo() const { return conninfo_; }
    const QString& Password() const { return password_; }
    // The cluster's folder (scripts/pg-cluster.sh's DIR).
    const QString& Dir() const { return dir_; }
    // Stops the server at once (immediate shutdown), as a crash or a pulled
    // cable would end it for the client.
    void StopNow();
    // Restarts the server (fast shutdown, then start): every client's
    // connection ends.
    void Restart();
    // Starts a streaming standby of this cluster (scripts/pg-replicas.sh
    // standby) and returns its connection string (dbname=postgres), or an
    // empty text with a test failure. It ends with the cluster.
    QString StartStandby();
    // Stops the standby at once (immediate shutdown).
    void StopStandbyNow();

private:
    // Runs pg_ctl on the data folder `data` with `args`, as the cluster's owner.
    void pgCtl(const QString& data, const QStringList& args);
    QString dir_, conninfo_, password_, ctl_;
};

// A synthetic installation (SQLite) of `sessions` sessions of `attendees`
// attendees each on 15/12/2026 (setup/DatabaseSetup.h).
QString SyntheticDay(int sessions, int attendees);

// The names in `dir` (hidden ones included), sorted.
QStringList Entries(const QString& dir);

// A file system of a test's own, mounted while it lives: a tmpfs of `kib`
// KiB, with at most `inodes` files (folders and links included) when given.
class SmallFileSystem {
public:
    explicit SmallFileSystem(int kib, int inodes = 0);
    ~SmallFileSystem();
    bool Mounted() const { return mounted_; }
    QString Path(const QString& name) const;
    // Fills what is left with a file of zeros.
    void Fill() const;
    bool MakeReadOnly() const;

private:
    QString dir_;
    bool mounted_ = false;
};

// Where a test that mounts a file system of its own runs.
enum class TMountRoom {
    Here,       // root: the test runs on
    RanInside,  // the test ran again as root of a user and mount namespace of
                // its own (unshare), and its outcome is reported here
    None,       // neither root nor such a namespace: `why` says so
};
TMountRoom RoomToMount(QString* why);

// For a test that mounts (SmallFileSystem): as root it runs on; as another
// user it runs again inside a user and mount namespace of its own where it
// is root, and passes or fails as that run does; where the system offers no
// such namespace it is skipped with the reason, never passed.
#define ZAFREL_REQUIRE_ROOM_TO_MOUNT()                                                                                 \
    do {                                                                                                               \
        QString zafrelWhy;                                                                                             \
        const TMountRoom zafrelRoom = RoomToMount(&zafrelWhy);                                                         \
        if (zafrelRoom == TMountRoom::RanInside) return;                                                               \
        if (zafrelRoom == TMountRoom::None) GTEST_SKIP() << zafrelWhy.toStdString();                                   \
    } while (0)

// zhost started as its own process, with its standard error in a file (or
// on a pipe the test holds), limits of its own (setrlimit) and the signal
// dispositions a terminal gives (default, nothing blocked).
class ZhostChild {
public:
    struct Limit {
        int resource;  // RLIMIT_...
        rlim_t value;
    };
    // With `errorPipe`, standard error goes to a pipe whose reading end
    // ReadErrorLine reads and CloseErrorPipe closes.
    ZhostChild(const QStringList& args, const QStringList& env = {}, const std::vector<Limit>& limits = {},
               bool errorPipe = false);
    ~ZhostChild();
    ZhostChild(const ZhostChild&) = delete;
    ZhostChild& operator=(const ZhostChild&) = delete;

    // Waits until standard error holds `text` (false when zhost ended or a
    // minute went by first).
    bool WaitForError(const QString& text);
    // Reads standard error on the pipe until a line holds `text`.
    bool ReadErrorUntil(const QString& text);
    void CloseErrorPipe();
    void Signal(int sig);

    struct End {
        int exitCode = -1;  // when it exited
        int signal = 0;     // when a signal ended it
    };
    // Waits for zhost to end (killing it after three minutes).
    End Wait();
    // Standard error as written to the file.
    QString Error() const;

private:
    pid_t pid_ = -1;
    int status_ = 0;  // once ended
    QString errPath_;
    int pipe_ = -1;
    QByteArray piped_;
    bool ended_ = false;
};
