#pragma once
// One database connection of the data server, as its driver makes it: the
// driver's own handle (behind Qt's connection on SQLite, libpq's own on
// PostgreSQL), the server's own commands (the read snapshot, a statement's
// own transaction, a set-up's write), the form in which a value is bound, which of
// a provider's statements runs, how a statement is prepared, and what the
// causes of a statement's failure mean. One class a driver, beside its
// statement class (TSqliteConnection and TSqliteStatement, TPgConnection and
// TPgStatement), so that the data server itself asks no question of the
// driver.
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <chrono>
#include <memory>

#include "server/Statement.h"

class QSqlError;
struct TNamedSql;
struct TProvider;

class TConnection {
public:
    virtual ~TConnection();
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    // Begins a read-only snapshot (see TDataServer::BeginReadSnapshot).
    // False with the driver's text in `error` when the database refuses it;
    // what the refused begin left open is then rolled back.
    virtual bool BeginReadSnapshot(QString* error) = 0;
    // Ends it: nothing was written, and a transaction that a failure already
    // ended needs nothing.
    virtual void EndReadSnapshot() noexcept = 0;

    // A statement outside a snapshot runs between these: on PostgreSQL in a
    // transaction of its own, which carries the bounded wait and the
    // settings zhost relies on; on SQLite as it is. Begin is false with the
    // driver's text in `error` when it cannot; End is told whether the
    // statement worked.
    virtual bool BeginStatement(QString* error)
    {
        (void)error;
        return true;
    }
    virtual void EndStatement(bool ok) noexcept { (void)ok; }

    // Whether statements may be sent ahead now (TStatement::Send): on
    // PostgreSQL inside a read snapshot. Between BeginSending and
    // EndSending the connection takes executions to send, and Flush sends
    // what was given and asks for the answers, which the statements then
    // receive one by one in the order sent; EndSending goes back to one
    // statement at a time once every answer was received. Begin and Flush
    // are false with the driver's text in `error` when they cannot.
    virtual bool CanSendAhead() const { return false; }
    virtual bool BeginSending(QString* error)
    {
        (void)error;
        return false;
    }
    virtual bool Flush(QString* error)
    {
        (void)error;
        return false;
    }
    virtual void EndSending() noexcept {}

    // Setting a database up: the statement that lists the tables of the
    // schema's place, and one write transaction (End commits when `commit`
    // asks for it, and is false with the driver's text in `error` when the
    // commit failed; otherwise it rolls back).
    virtual QString TablesStatement() const = 0;
    virtual bool BeginWrite(QString* error) = 0;
    virtual bool EndWrite(bool commit, QString* error) noexcept = 0;

    // The provider's own statement as this driver runs it, or nullptr for a
    // provider that runs the client's text.
    virtual const QString* OwnStatement(const TProvider& provider) const = 0;
    // Turns `value`, any value but a date-time (which the data server binds
    // in its stored text form on every driver), into the form this driver
    // binds.
    virtual void BindForm(QVariant& value) const = 0;
    // Prepares `sql`; the statement's Ok() tells whether that worked.
    virtual std::unique_ptr<TStatement> Prepare(const TNamedSql& sql) = 0;
    // The message of a failure of `st` (a statement of `provider` that had
    // run for `elapsed`) whose cause has a message of its own; empty when it
    // has none.
    virtual QString CauseMessage(const TStatement& st, const QString& provider,
                                 std::chrono::steady_clock::duration elapsed) const = 0;

protected:
    // `name` is the Qt connection's name, unique in the process.
    explicit TConnection(const QString& name) : name_(name) {}

    QSqlDatabase db_;
    const QString name_;
};

// Raises EDatabaseError with `what`, and `detail` after a colon when given.
[[noreturn]] void RaiseDatabaseError(const QString& what, const QString& detail = {});
// What Qt's driver tells of a failure: the database's text and the driver's.
QString DriverText(const QSqlError& e);
// How long a statement may work or wait: the setting `variable` in whole
// seconds from 1 to 86400, 30 when it is not set. Raises EDatabaseError with
// a Spanish message for any other value.
int TimeoutSeconds(const char* variable);

inline const QString kMsgSinManejador = QStringLiteral("El controlador %1 de Qt no da acceso a su conexión");
