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
#include "server/Connection.h"
#include "server/ConnectionParams.h"

#include <QByteArray>

struct sqlite3;

class TSqliteConnection final : public TConnection {
public:
    // `params.Server` is the file's path. Raises EDatabaseError.
    TSqliteConnection(const TConnectionParams& params, const QString& name);
    ~TSqliteConnection() override;

    bool BeginReadSnapshot(QString* error) override;
    void EndReadSnapshot() noexcept override;
    const QString* OwnStatement(const TProvider& provider) const override;
    void BindForm(QVariant& value) const override;
    std::unique_ptr<TStatement> Prepare(const TNamedSql& sql) override;
    QString CauseMessage(const TStatement& st, const QString& provider,
                         std::chrono::steady_clock::duration elapsed) const override;

private:
    QString path_;     // the file as the user named it
    QByteArray file_;  // the absolute name's bytes, listed while open
    sqlite3* handle_ = nullptr;
};
