#pragma once
// A PostgreSQL server as the data server's connection: Qt's QPSQL
// connection, made from a libpq connection string taken apart by libpq's
// own parser (ConnInfo) with the password apart from it, and libpq's handle
// behind it, on which the statements run (TPgStatement).
//
// Every statement waits at most ZAFREL_PG_TIMEOUT seconds (default 30), for
// its own work as for a lock another session holds: the connection sets the
// server's statement_timeout and lock_timeout, so that past them the server
// cancels the statement itself.
#include "server/Connection.h"
#include "server/ConnectionParams.h"
#include "server/pg/PgStatement.h"

struct pg_conn;

class TPgConnection final : public TConnection {
public:
    // `params.Server` is the connection string without the password.
    // Raises EDatabaseError.
    TPgConnection(const TConnectionParams& params, const QString& name);

    bool BeginReadSnapshot(QString* error) override;
    void EndReadSnapshot() noexcept override;
    const QString* OwnStatement(const TProvider& provider) const override;
    void BindForm(QVariant&) const override {}
    std::unique_ptr<TStatement> Prepare(const TNamedSql& sql) override;
    QString CauseMessage(const TStatement& st, const QString& provider,
                         std::chrono::steady_clock::duration elapsed) const override;

private:
    pg_conn* handle_ = nullptr;
    int timeout_ = 0;  // seconds a statement may take
    int names_ = 0;    // statements named on the connection so far
    TPgWaits waits_;   // how its statements wait for their answers
};
