#pragma once
// A statement prepared on the PostgreSQL connection's own handle (libpq).
//
// The data server runs its PostgreSQL statements here rather than through
// QSqlQuery: Qt's driver prepares with PREPARE and then sends every
// execution as a simple-protocol EXECUTE with the values written into its
// text, which the server parses again each time. Here each text is prepared
// once with PQprepare and executed as PQexecPrepared does (sent, then its
// answer awaited), its values sent apart from the text. The connection
// itself stays Qt's (it set the client encoding to UTF-8 and ISO dates).
//
// Values are bound with the types Qt's driver used: integers, doubles,
// booleans, bytes (bytea), text; a null value is a null QVariant. A column's
// type is its server type's; a value is read from its server type straight
// into the field's type.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

#include "server/Statement.h"

struct pg_conn;
struct pg_result;

// How the statements of one connection wait for their answers (see
// TPgStatement's .cpp): kept by the connection's owner, shared by them.
struct TPgWaits {
    int SleepAtOnce = 0;  // statements left that wait sleeping from the start
};

class TPgStatement final : public TStatement {
public:
    // Prepares `numberedSql` (markers $1, $2, ...) under `name`. `waits`
    // outlives the statement.
    TPgStatement(pg_conn* conn, TPgWaits* waits, const QByteArray& name, const QString& numberedSql);
    ~TPgStatement() override;
    TPgStatement(const TPgStatement&) = delete;
    TPgStatement& operator=(const TPgStatement&) = delete;

    bool Ok() const override { return ok_; }
    bool Execute(const QVector<QVariant>& values) override;
    int ColumnCount() const override;
    QString ColumnName(int i) const override;
    std::optional<TFieldType> ColumnType(int i) const override;
    int RowCount() const override;
    bool Fetch() override;
    QVariant Value(int i, const TFieldDef& def) const override;
    void Finish() override;
    Cause FailureCause() const override { return cause_; }

private:
    bool failed(pg_result* res);
    // The answer to the statement just sent.
    pg_result* awaitResult();
    // The value as its server type reads, before it meets its field.
    QVariant natural(int column) const;

    pg_conn* conn_ = nullptr;
    TPgWaits* waits_ = nullptr;
    QByteArray name_;
    pg_result* result_ = nullptr;
    int row_ = -1;  // the current row of result_
    bool ok_ = false;
    Cause cause_ = Cause::Other;
};
