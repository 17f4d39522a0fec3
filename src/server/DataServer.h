#pragma once
// The in-process data server: a catalogue of named providers executed on one
// connection, SQLite's (opened through QtSql's QSQLITE) or PostgreSQL's
// (libpq's own, TPgConnection).
//
// A provider either runs its own statement (the server side of the contract)
// or the client's command text; a text sent to an own-statement provider is
// ignored. Each distinct statement text is prepared once (per connection on
// SQLite; on PostgreSQL per sheet's transaction, and sent unnamed outside
// one, see TPgConnection) and then only executed; results are never cached. Result columns are typed from
// the schema's column catalogue (db/schema.sql), so a TIMESTAMP column arrives
// as a date-time and a CHAR(n) column blank-filled on every driver. Column
// names are upper case.
//
// Parameters: every colon-prefixed name of the text becomes a positional
// marker bound with the value of the first binding of that name (a repeated
// name takes the one value; a name without binding is null). Date-times are
// bound as the text 'YYYY-MM-DD HH:MM:SS', the stored form on SQLite and an
// untyped literal that PostgreSQL reads as the compared column's TIMESTAMP.
// On SQLite text values lose their trailing blanks, as PostgreSQL ignores them
// when comparing with CHAR(n): a blank-filled field value passed on as a
// parameter finds its row on both drivers.
//
// The server itself is the same on every driver: the statement cache, the
// providers, the binding of values, the typing of results and the trace.
// What differs is a driver's connection class (TConnection: TSqliteConnection
// or TPgConnection), beside its statement class (TStatement: SQLite's C API
// in TSqliteStatement, libpq in TPgStatement); statements run on the
// connection's own handle, and a driver that exposes no handle fails at open.
//
// A result column is typed by the catalogue when its name is a column of the
// schema, otherwise by what the driver tells of it; each value is converted
// once, from the driver's value into its column's type.
//
// Opening a SQLite file never creates it (a missing file is an error; only
// InitDatabase creates one), and a file that is no database fails at open.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

#include "clib/Export.h"
#include "datatypes/ResultSet.h"
#include "server/ConnectionParams.h"

struct TStatementStats {
    int Executed = 0;   // statements run
    int Prepared = 0;   // distinct texts prepared
    int SentAhead = 0;  // of them, executions sent ahead (SendAhead)
    int Batches = 0;    // SendAhead calls that went to the server
    int Unused = 0;     // answers sent ahead that no execution took
};

class ZAFREL_OPR_EXPORT TDataServer {
public:
    struct Binding {
        QString Name;
        QVariant Value;
        TFieldType Type;
    };

    // Opens the connection. Raises EDatabaseError with a Spanish message and
    // the driver's own text, never the password.
    explicit TDataServer(const TConnectionParams& params);
    ~TDataServer();

    // Runs provider `provider`: its own statement, or `commandText` for the
    // providers that run the client's text. Raises EDatabaseError for an
    // unknown provider, a missing text, or a failing statement.
    TResultSet Execute(const QString& provider, const QString& commandText, const QVector<Binding>& params);

    // Lookups sent ahead. Where the connection can (PostgreSQL, inside a
    // read snapshot), SendAhead sends every request together, one after
    // another without awaiting an answer (one round trip for all), and
    // returns their results in order. Each answer then waits for the
    // Execute that runs the same statement with the same values, which
    // takes it instead of asking the server: the statement is counted and
    // traced there, as it always is, and each answer serves one execution
    // only. Answers that no execution took are dropped by DropSentAhead and
    // at the snapshot's end (counted in Stats().Unused). A failing request
    // raises what Execute would have raised for it; the answers of that
    // call are dropped.
    // Where the connection cannot, SendAhead does nothing and returns no
    // result: every statement then goes to the server when it is executed.
    struct Request {
        QString Provider;
        QString CommandText;
        QVector<Binding> Params;
    };
    bool CanSendAhead() const;
    std::vector<TResultSet> SendAhead(const std::vector<Request>& requests);
    void DropSentAhead();

    // A read-only snapshot: from BeginReadSnapshot to EndReadSnapshot every
    // statement sees the database as it stood at the first of them, whatever
    // other connections commit meanwhile, and none may write. On PostgreSQL a
    // read-only repeatable-read transaction, on SQLite one read transaction.
    // Nothing is cached: every statement still goes to the database, and the
    // snapshot's own commands are not statements of a provider (neither
    // counted nor traced). A snapshot begun inside another one belongs to
    // it: only the outermost end ends it. Begin raises EDatabaseError when
    // the database refuses it; End never raises (a failed snapshot has
    // nothing to keep, and ending it after a failed statement must not hide
    // that statement's message).
    void BeginReadSnapshot();
    void EndReadSnapshot() noexcept;
    bool InReadSnapshot() const;

    const TStatementStats& Stats() const { return stats_; }
    void ResetStats() { stats_ = {}; }
    // Sees every statement as the client or provider wrote it (named
    // parameters, not markers) with the values bound to its markers, in order.
    std::function<void(const QString& sql, const QVector<QVariant>& values)> OnStatement;

    // For setting a database up (src/setup), beside the providers: the
    // tables of the schema's place (upper case); a write transaction; and
    // statements of the set-up's own, '?' marking the values in order
    // (date-times as their stored text), never counted nor traced. Raise
    // EDatabaseError with the driver's text.
    QStringList Tables();
    void BeginWrite();
    void CommitWrite();
    void RollbackWrite() noexcept;
    void Run(const QString& sql, const QVector<QVariant>& values = {});

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    TStatementStats stats_;
};
