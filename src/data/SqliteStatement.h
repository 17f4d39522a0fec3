#pragma once
// A statement prepared on the SQLite connection's own handle.
//
// The data server runs its SQLite statements here rather than through
// QSqlQuery: Qt's driver builds a placeholder name for every value bound and
// copies each row into its own cache before handing it out, which cost about
// as much again as SQLite's own work. The connection itself stays Qt's (its
// open options, busy timeout and error texts are set up there).
//
// Values are bound as Qt's driver binds them (integers, doubles, text, bytes,
// null) and read back as the driver reads them: INTEGER as qlonglong, REAL as
// double, TEXT as QString (bytes that are not UTF-8 become replacement
// characters), BLOB as QByteArray, NULL as a null QVariant.
#include <QString>
#include <QVariant>
#include <QVector>

#include "data/FieldDef.h"

struct sqlite3;
struct sqlite3_stmt;

class TSqliteStatement {
public:
    // The SQLite handle behind a QSQLITE connection, or nullptr when the
    // driver does not expose one.
    static sqlite3* HandleOf(const QVariant& driverHandle);

    // Prepares `sql`; Ok() tells whether it worked, ErrorText() why not.
    TSqliteStatement(sqlite3* db, const QString& sql);
    ~TSqliteStatement();
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;

    bool Ok() const { return stmt_ != nullptr; }

    int ColumnCount() const;
    // The column's name as the result gives it, without a table prefix.
    QString ColumnName(int i) const;
    // The type the column's declaration gives, or false for an expression.
    bool DeclaredType(int i, TFieldType& type) const;

    // Binds `values` to the markers in order and runs the statement up to its
    // first row. False on an error, with the connection's message.
    bool Execute(const QVector<QVariant>& values);
    // Whether a row is current; Next() moves to the following one.
    bool HasRow() const { return row_; }
    bool Next();
    QVariant Value(int i) const;
    // Ends the execution: the statement holds no lock on the file after it.
    void Finish();

    // The connection's message and SQLite's result code (extended codes
    // included) of the last failure.
    const QString& ErrorText() const { return error_; }
    int ErrorCode() const { return code_; }
    // Whether it failed because another connection holds the file (busy or
    // locked, after the connection's busy timeout).
    bool Locked() const;

private:
    bool step();
    bool failed(int code);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool row_ = false;
    QString error_;
    int code_ = 0;
};
