#pragma once
// A PostgreSQL server as the data server's connection: libpq's own
// (PQconnectdbParams), made from a connection string taken apart by libpq's
// own parser (ConnInfo) with the password apart from it, on which the
// statements run (TPgStatement). Nothing but what the server, a pooler or
// the user set stays on the server's session.
//
// Every statement waits at most ZAFREL_PG_TIMEOUT seconds (default 30), for
// its own work as for a lock another session holds: each transaction sets
// the server's statement_timeout and lock_timeout, so that past them the
// server cancels the statement itself.
//
// Users reach their server directly, on a streaming standby, through
// pgpool-II (which balances the reads of a session to one node) or through
// PgBouncer (which hands each transaction whatever server connection is
// free). So nothing zhost sets outlives the transaction it serves, and each
// setting is its own statement (a multi-statement text goes to the primary
// alone behind pgpool-II): the bounded wait (statement_timeout,
// lock_timeout), the settings that change how values travel (DateStyle,
// IntervalStyle, extra_float_digits, TimeZone, bytea_output,
// standard_conforming_strings), the schema's search_path, and within a
// sheet the planner's settings. The only startup parameters are
// client_encoding and application_name, which PgBouncer keeps per client.
//
// Every statement runs in a transaction of the connection's: a sheet's
// (read-only, repeatable read: one snapshot), one of its own for a
// statement outside a sheet, or a set-up's write. A sheet ends with
// ROLLBACK, which takes back its settings; the others set them with SET
// LOCAL and commit. A transaction's opening (its settings and BEGIN)
// travels as one pipeline of statements, and so does its end: one round
// trip each; a statement of its own travels with its opening and its
// commit, all in one round trip. A sheet's settings come before its BEGIN, within the same
// pipeline (one transaction, which BEGIN makes the explicit one): pgpool-II
// counts a SET inside a transaction it has seen begun as a write and sends
// every later read to the primary, so this way the sheet's reads stay on the
// node it balances them to.
//
// Within a sheet or a write the statements are prepared under a name when
// first used and all dropped as the transaction ends (DEALLOCATE ALL, in the
// pipeline that ends it); a statement of its own transaction is sent
// unnamed. No prepared statement outlives its transaction, so none collides
// with or misses another client's on a pooled server connection.
//
// A connection the server ended (a restart, an idle connection dropped) is
// made again when the next transaction begins.
#include "server/Connection.h"
#include "server/ConnectionParams.h"
#include "server/pg/PgStatement.h"

#include <QByteArray>
#include <optional>
#include <utility>
#include <vector>

struct pg_conn;

class TPgConnection final : public TConnection {
public:
    enum class Kind {
        Sheet,   // a read-only snapshot with the planner's settings
        Single,  // one statement outside a sheet
        Write,   // setting up a database
    };

    // `params.Server` is the connection string without the password (empty:
    // libpq's environment), `params.User` the user when the string names
    // none. An empty password lets libpq look for one (PGPASSWORD, the
    // password file). Raises EDatabaseError with libpq's text, never the
    // password.
    TPgConnection(const TConnectionParams& params, const QString& name);
    ~TPgConnection() override;

    bool BeginReadSnapshot(QString* error) override;
    void EndReadSnapshot() noexcept override;
    bool BeginStatement(QString* error) override;
    void EndStatement(bool ok) noexcept override;
    QString TablesStatement() const override;
    bool BeginWrite(QString* error) override;
    bool EndWrite(bool commit, QString* error) noexcept override;
    const QString* OwnStatement(const TProvider& provider) const override;
    void BindForm(QVariant&) const override {}
    std::unique_ptr<TStatement> Prepare(const TNamedSql& sql) override;
    QString CauseMessage(const TStatement& st, const QString& provider,
                         std::chrono::steady_clock::duration elapsed) const override;
    // Within a sheet, the statements sent ahead travel as one libpq
    // pipeline: sent one after another, answered in order once Flush sends
    // its end.
    bool CanSendAhead() const override { return kind_ == Kind::Sheet; }
    bool BeginSending(QString* error) override;
    bool Flush(QString* error) override;
    void EndSending() noexcept override;

    // What the statements use.
    pg_conn* Handle() const { return conn_; }
    TPgWaits* Waits() { return &waits_; }
    // Whether the open transaction's statements are prepared under a name.
    bool Named() const { return kind_ && *kind_ != Kind::Single; }
    // A name for a statement prepared in the open transaction.
    QByteArray NameForPrepare();
    // Prepares `text` under a new name in the open transaction: false with
    // the server's answer in `res` (the caller clears it) when it fails.
    bool PrepareNamed(const QByteArray& text, QByteArray* name, pg_result** res);
    // Changes whenever the statements prepared on the server are gone (at
    // the end of each transaction, and when the connection is made again).
    unsigned Epoch() const { return epoch_; }
    // A statement outside a sheet (Named() false): its transaction's
    // opening, the statement sent unnamed with `values`, and the commit
    // travel as one pipeline, one round trip. The statement's answer, or
    // null when the transaction could not begin (then `error` says why).
    pg_result* RunSingle(const QByteArray& text, int count, const char* const* values, const int* lengths,
                         const int* formats, QString* error);

private:
    // Begins a transaction of `kind` with zhost's settings. A connection the
    // server ended since the last transaction is made again first. False
    // with the server's text in `error` when it cannot begin.
    bool begin(Kind kind, QString* error);
    // Ends the open transaction: a sheet is rolled back, the others commit
    // when `commit` asks for it; every statement prepared in it is dropped.
    // True when it committed; otherwise false, with the cause in `error`
    // when a commit was asked for.
    bool end(bool commit, QString* error = nullptr) noexcept;
    bool connect(QString* error);
    // Sends `commands` (no values) together, each its own statement, and
    // reads their answers: one round trip. False with the first failure's
    // text in `error`.
    bool run(const std::vector<QByteArray>& commands, QString* error = nullptr);

    // What libpq is given: the string's keywords, zhost's startup
    // parameters and the password, as keyword and value.
    std::vector<std::pair<QByteArray, QByteArray>> keywords_;
    QString shown_;  // the string's keywords for messages, never a password
    pg_conn* conn_ = nullptr;
    TPgWaits waits_;   // how its statements wait for their answers
    int timeout_ = 0;  // seconds a statement may take
    std::optional<Kind> kind_;
    // What a transaction of `kind` sends first: its settings and BEGIN.
    std::vector<QByteArray> opening(Kind kind) const;
    // Whether a statement of its own is waiting for its transaction, which
    // travels with it (RunSingle).
    bool singlePending_ = false;
    unsigned epoch_ = 0;
    int named_ = 0;  // statements prepared in the open transaction
};
