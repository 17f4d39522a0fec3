#pragma once
// Helpers of the fault tests: damaged copies of the demo database, zhost as a
// process, PDFs read back, and a PostgreSQL cluster of a test's own (one that
// a test may stop without disturbing the others).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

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
// into `dir` (which another user may reach where the build may not) and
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
