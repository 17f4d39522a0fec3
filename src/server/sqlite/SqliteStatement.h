#pragma once
// A statement prepared on the SQLite connection's own handle.
//
// The data server runs its SQLite statements here rather than through
// QSqlQuery: Qt's driver builds a placeholder name for every value bound and
// copies each row into its own cache before handing it out, which cost about
// as much again as SQLite's own work. The connection itself stays Qt's (its
// open options, busy timeout and error texts are set up there).
//
// Each execution has a deadline (TSqliteDeadline, the connection's), from
// Execute to Finish: past it the connection's progress handler interrupts the
// statement's work, and it fails with the cause Cancelled.
//
// Values are bound as Qt's driver binds them (integers, doubles, text, bytes,
// null). A column's type is its declaration's, or for an expression the
// storage class of its value in the first row; a value is read from its
// storage class (TEXT as UTF-8: bytes that are not UTF-8 become replacement
// characters) straight into the field's type.
#include <QString>
#include <QVariant>
#include <QVector>
#include <chrono>

#include "server/Statement.h"

struct sqlite3;
struct sqlite3_stmt;

// How long a statement of one connection may work, and until when the one
// that runs now may: kept by the connection, armed by its statements.
struct TSqliteDeadline {
    std::chrono::steady_clock::duration Limit{};
    std::chrono::steady_clock::time_point Until{};
    bool Armed = false;
    // Whether a statement runs and its time is up.
    bool Passed() const { return Armed && std::chrono::steady_clock::now() > Until; }
};

class TSqliteStatement final : public TStatement {
public:
    // Prepares `sql`, a text of one statement with "?" markers. `deadline`
    // outlives the statement.
    TSqliteStatement(sqlite3* db, TSqliteDeadline* deadline, const QString& sql);
    ~TSqliteStatement() override;
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;

    bool Ok() const override { return stmt_ != nullptr; }
    bool Execute(const QVector<QVariant>& values) override;
    int ColumnCount() const override;
    QString ColumnName(int i) const override;
    std::optional<TFieldType> ColumnType(int i) const override;
    bool Fetch() override;
    QVariant Value(int i, const TFieldDef& def) const override;
    void Store(int i, const TFieldDef& def, TRowStore& rows, int column) const override;
    void Finish() override;

    // SQLite's result code (extended codes included) of the last failure.
    int ErrorCode() const { return code_; }
    Cause FailureCause() const override;

private:
    bool step();
    bool failed(int code);

    sqlite3* db_ = nullptr;
    TSqliteDeadline* deadline_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool row_ = false;      // a row is current
    bool fetched_ = false;  // the first row, stepped to by Execute, was handed out
    int code_ = 0;
};
