#pragma once
// A statement prepared on a connection's own handle: the one way the data
// server runs a statement, with one class per driver (TSqliteStatement on
// SQLite's C API, TPgStatement on libpq), made by that driver's connection
// (TConnection::Prepare).
//
// An execution binds the values to the markers in order and makes the
// result's rows available one at a time: Fetch moves to the next row (the
// first call to the first one) and Value converts the current row's value
// of a column once, straight into what a field of that column holds.
#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

#include "datatypes/FieldDef.h"
#include "datatypes/RowStore.h"

class TStatement {
public:
    virtual ~TStatement() = default;

    // Whether the preparation worked; ErrorText() says why not.
    virtual bool Ok() const = 0;
    // Runs the statement with `values` for its markers, in order. False on an
    // error, with the driver's message in ErrorText().
    virtual bool Execute(const QVector<QVariant>& values) = 0;

    // The result's columns, known after Execute.
    virtual int ColumnCount() const = 0;
    // The column's name as the result gives it, without a table prefix.
    virtual QString ColumnName(int i) const = 0;
    // What the driver tells of the column's type, or nothing when it tells
    // nothing (an expression whose first row holds no value).
    virtual std::optional<TFieldType> ColumnType(int i) const = 0;
    // How many rows the result holds, when the driver knows it before they
    // are read; -1 otherwise.
    virtual int RowCount() const { return -1; }

    // Moves to the next row of the result: false after the last one, or on
    // an error (then ErrorText() is set).
    virtual bool Fetch() = 0;
    // The current row's value of column `i` as a field of `def` holds it.
    // Raises EConvertError when it does not fit.
    virtual QVariant Value(int i, const TFieldDef& def) const = 0;
    // Sets that value as column `column` of the last row of `rows`, a column
    // of `def`: what rows.Set(column, Value(i, def)) does, which a driver
    // may do without making the value first.
    virtual void Store(int i, const TFieldDef& def, TRowStore& rows, int column) const
    {
        rows.Set(column, Value(i, def));
    }
    // Ends the execution: the statement holds no result nor lock after it.
    virtual void Finish() = 0;

    const QString& ErrorText() const { return error_; }

    // The causes of a failure that have a message of their own.
    enum class Cause {
        Other,
        Locked,     // another connection holds the database (SQLite's busy or
                    // locked, after the connection's busy timeout)
        LockWait,   // the server gave up waiting for a lock another session
                    // holds (PostgreSQL's lock timeout)
        Cancelled,  // the statement was cancelled (PostgreSQL: its statement
                    // timeout, or a cancel request; SQLite: its deadline)
        Damaged,    // the database's file is damaged where the statement read
        NoMemory,   // the driver ran out of memory
    };
    // The cause of the last failure.
    virtual Cause FailureCause() const { return Cause::Other; }

    // Sending ahead, on a connection that can (TConnection::CanSendAhead):
    // executions sent one after another before any answer is awaited, their
    // answers taken back in the same order. Ready makes the statement ready
    // to be sent so (PostgreSQL: prepared in the open transaction) and is
    // called before the connection begins sending; Send sends an execution
    // with `values`; Receive makes the answer of the oldest execution sent
    // and not yet received the statement's result, as Execute would have.
    // Each is false on an error, with the driver's message in ErrorText().
    virtual bool Ready() { return false; }
    virtual bool Send(const QVector<QVariant>& values)
    {
        (void)values;
        return false;
    }
    virtual bool Receive() { return false; }

protected:
    QString error_;
};
