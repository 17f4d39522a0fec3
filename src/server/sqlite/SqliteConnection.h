#pragma once
// A SQLite database file as the data server's connection: Qt's QSQLITE
// connection, opened read-write by the file name's own bytes (a "file:" URI
// with every other byte percent-encoded) and never created, and SQLite's
// own handle behind it, on which the statements run (TSqliteStatement).
//
// A file that cannot serve fails at open with its cause in Spanish
// (SqliteOpenFailure). The connection registers the text functions that map
// case as PostgreSQL does (SqliteTextFunctions) and is listed among the open
// database files while it lasts (OpenDatabaseFiles).
//
// Every statement waits at most ZAFREL_SQLITE_TIMEOUT seconds (default 30):
// for a lock another connection holds (SQLite's busy timeout), and for its
// own work (a deadline that SQLite's progress handler watches), so that a
// statement without end, such as one over an endless recursive view, is
// interrupted and said to have taken too long.
#include "server/Connection.h"
#include "server/ConnectionParams.h"
#include "server/sqlite/SqliteStatement.h"

#include <QByteArray>

struct sqlite3;

class TSqliteConnection final : public TConnection {
public:
    // `params.Server` is the file's path. Raises EDatabaseError.
    TSqliteConnection(const TConnectionParams& params, const QString& name);
    ~TSqliteConnection() override;

    bool BeginReadSnapshot(QString* error) override;
    void EndReadSnapshot() noexcept override;
    QString TablesStatement() const override;
    bool BeginWrite(QString* error) override;
    bool EndWrite(bool commit, QString* error) noexcept override;
    const QString* OwnStatement(const TProvider& provider) const override;
    void BindForm(QVariant& value) const override;
    std::unique_ptr<TStatement> Prepare(const TNamedSql& sql) override;
    QString CauseMessage(const TStatement& st, const QString& provider,
                         std::chrono::steady_clock::duration elapsed) const override;

private:
    QString path_;     // the file as the user named it
    QByteArray file_;  // the absolute name's bytes, listed while open
    sqlite3* handle_ = nullptr;
    int timeout_ = 0;  // seconds a statement may take
    TSqliteDeadline deadline_;
};
