#pragma once
// A statement prepared on the PostgreSQL connection's own handle (libpq).
//
// The data server runs its PostgreSQL statements here rather than through
// QSqlQuery: Qt's driver prepares with PREPARE and then sends every
// execution as a simple-protocol EXECUTE with the values written into its
// text, which the server parses again each time. Here each text is prepared
// once with PQprepare and executed with PQexecPrepared, its values sent
// apart from the text. The connection itself stays Qt's (it set the client
// encoding to UTF-8 and ISO dates).
//
// Values are bound and read back with the types Qt's driver used: integers,
// doubles (numeric too), booleans, dates and date-times, bytes (bytea),
// text; a null value is a null QVariant.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

#include "data/FieldDef.h"

struct pg_conn;
struct pg_result;

class TPgStatement {
public:
    // The libpq connection behind a QPSQL connection, or nullptr when the
    // driver does not expose one.
    static pg_conn* HandleOf(const QVariant& driverHandle);

    // Prepares `numberedSql` (markers $1, $2, ...) under `name`; Ok() tells
    // whether it worked, ErrorText() why not.
    TPgStatement(pg_conn* conn, const QByteArray& name, const QString& numberedSql);
    ~TPgStatement();
    TPgStatement(const TPgStatement&) = delete;
    TPgStatement& operator=(const TPgStatement&) = delete;

    bool Ok() const { return ok_; }

    // Runs the statement with `values` for its markers, in order. False on
    // an error, with the server's or the connection's message.
    bool Execute(const QVector<QVariant>& values);
    // The last execution's result.
    int RowCount() const;
    int ColumnCount() const;
    QString ColumnName(int i) const;
    // The type the column's server type gives.
    TFieldType ColumnType(int i) const;
    QVariant Value(int row, int column) const;
    // Lets the last result go.
    void Finish();

    const QString& ErrorText() const { return error_; }

private:
    bool failed(pg_result* res);

    pg_conn* conn_ = nullptr;
    QByteArray name_;
    pg_result* result_ = nullptr;
    bool ok_ = false;
    QString error_;
};
