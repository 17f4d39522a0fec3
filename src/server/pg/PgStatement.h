#pragma once
// A statement on the data server's PostgreSQL connection (libpq).
//
// Within a sheet (or a set-up's write) a text is prepared under a name at
// its first execution in that transaction (PQprepare) and then only
// executed, as PQexecPrepared does (sent, then its answer awaited), its
// values sent apart from the text; the connection drops it when the
// transaction ends. Outside them it is sent unnamed with its values
// (PQsendQueryParams), in a transaction of its own. Within a sheet its
// executions may also be sent ahead, in a pipeline of the connection's, and
// their answers received later in the order sent. No prepared statement
// outlives its transaction, so none meets another client's on a pooled
// server connection.
//
// Values are bound as text (integers, doubles, booleans, texts) or as bytes
// (bytea); a null value is a null QVariant. A column's type is its server
// type's; a value is read from its server type straight into the field's
// type, in the forms the connection pins (ISO dates, full float digits).
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

#include "server/Statement.h"

struct pg_result;

// How the statements of one connection wait for their answers (see
// TPgStatement's .cpp): kept by the connection's owner, shared by them.
struct TPgWaits {
    int SleepAtOnce = 0;  // statements left that wait sleeping from the start
};

class TPgConnection;

class TPgStatement final : public TStatement {
public:
    // `numberedSql` has the markers $1, $2, ...; `conn` outlives the
    // statement.
    TPgStatement(TPgConnection* conn, const QString& numberedSql);
    ~TPgStatement() override;
    TPgStatement(const TPgStatement&) = delete;
    TPgStatement& operator=(const TPgStatement&) = delete;

    bool Ok() const override { return true; }
    bool Execute(const QVector<QVariant>& values) override;
    int ColumnCount() const override;
    QString ColumnName(int i) const override;
    std::optional<TFieldType> ColumnType(int i) const override;
    int RowCount() const override;
    bool Fetch() override;
    QVariant Value(int i, const TFieldDef& def) const override;
    void Finish() override;
    Cause FailureCause() const override { return cause_; }
    bool Ready() override;
    bool Send(const QVector<QVariant>& values) override;
    bool Receive() override;

private:
    void clearError();
    // Whether result_ is an answer; otherwise the failure is kept and the
    // result let go.
    bool answered();
    bool failed(pg_result* res);
    // The answer to the statement just sent.
    pg_result* awaitResult();
    // The value as its server type reads, before it meets its field.
    QVariant natural(int column) const;

    TPgConnection* conn_ = nullptr;
    QByteArray text_;
    QByteArray name_;          // under which it is prepared in the transaction
    unsigned preparedIn_ = 0;  // the connection's epoch when it was prepared
    bool prepared_ = false;
    pg_result* result_ = nullptr;
    int row_ = -1;  // the current row of result_
    Cause cause_ = Cause::Other;
};
