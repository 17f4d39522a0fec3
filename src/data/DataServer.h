#pragma once
// The in-process data server: a catalogue of named providers executed on one
// QtSql connection (QSQLITE or QPSQL).
//
// A provider either runs its own statement (the server side of the contract)
// or the client's command text. Each distinct statement text is prepared once
// per connection and then only executed; results are never cached. Result
// columns are typed from the schema's column catalogue (db/schema.sql), so a
// TIMESTAMP column arrives as a date-time and a CHAR(n) column blank-filled on
// every driver.
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

#include "DataSet.h"

struct TStatementStats {
    int Executed = 0;  // statements run
    int Prepared = 0;  // distinct texts prepared
};

class TDataServer {
public:
    struct Column {
        QString Name;
        TFieldType Type = TFieldType::String;
        int Size = 0;
        bool FixedChar = false;
    };
    struct Result {
        QVector<Column> Columns;
        QVector<QVector<QVariant>> Rows;
    };
    struct Binding {
        QString Name;
        QVariant Value;
        TFieldType Type;
    };

    // Opens the connection. Raises EDatabaseError with a Spanish message and
    // the driver's own text, never the password.
    explicit TDataServer(const SDCOMConnection::Params& params);
    ~TDataServer();

    // Runs provider `provider`: its own statement, or `commandText` for the
    // providers that run the client's text. Raises EDatabaseError for an
    // unknown provider, a missing text, or a failing statement.
    Result Execute(const QString& provider, const QString& commandText, const QVector<Binding>& params);

    const TStatementStats& Stats() const { return stats_; }
    void ResetStats() { stats_ = {}; }
    // Sees every statement with its bound values, in the order sent.
    std::function<void(const QString& sql, const QVector<QVariant>& values)> OnStatement;

    QSqlDatabase& Database();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    TStatementStats stats_;
};
