#include "server/pg/PgStatement.h"

#include "datatypes/FieldValue.h"
#include "server/pg/LibPq.h"
#include "server/pg/PgConnection.h"

#include <QDateTime>
#include <QVarLengthArray>
#include <array>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstring>
#include <vector>

namespace {

const TLibPq& pq() { return LibPq(); }

// Type identifiers of the server's built-in types (pg_type.oid).
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kFloat4 = 700,
    kFloat8 = 701,
    kDate = 1082,
    kTime = 1083,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kNumeric = 1700,
};

QVariant dateTimeOf(const char* s, int len)
{
    // ISO dates as the connection asks for them: 2026-12-16 08:00:00[.ffffff][+zz]
    const QString t = QString::fromLatin1(s, len);
    const QDateTime dt = StoredTextToDateTime(t);
    return dt.isValid() ? QVariant(dt) : QVariant(t);
}

}  // namespace

TPgStatement::TPgStatement(TPgConnection* conn, const QString& numberedSql) : conn_(conn), text_(numberedSql.toUtf8())
{
}

// The server drops the statement with its transaction.
TPgStatement::~TPgStatement() { pq().PQclear(result_); }

bool TPgStatement::failed(pg_result* res)
{
    error_ = PgErrorText(res, conn_->Handle());
    const char* state = res ? pq().PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const QByteArray code(state ? state : "");
    cause_ = code == "55P03" ? Cause::LockWait : code == "57014" ? Cause::Cancelled : Cause::Other;
    return false;
}

namespace {

// The values as libpq sends them: text, or bytes for a bytea. A lookup's few
// values stay on the stack, integers written in place; only texts, bytes and
// doubles take a buffer of their own.
struct TPgValues {
    static constexpr int kInline = 8;
    QVarLengthArray<std::array<char, 24>, kInline> Digits;
    QVarLengthArray<QByteArray, kInline> Texts;
    QVarLengthArray<const char*, kInline> Pointers;
    QVarLengthArray<int, kInline> Lengths, Formats;

    explicit TPgValues(const QVector<QVariant>& values)
        : Digits(values.size()), Texts(values.size()), Pointers(values.size(), nullptr), Lengths(values.size(), 0),
          Formats(values.size(), 0)
    {
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QVariant& v = values[i];
            if (v.isNull()) continue;
            if (v.typeId() == QMetaType::Bool) {
                Pointers[i] = v.toBool() ? "true" : "false";
                Lengths[i] = int(std::strlen(Pointers[i]));
                continue;
            }
            switch (FieldTypeOfValue(v.metaType())) {
            case TFieldType::Smallint:
            case TFieldType::Integer: {
                char* const digits = Digits[i].data();
                char* const end = std::to_chars(digits, digits + Digits[i].size() - 1, v.toLongLong()).ptr;
                *end = '\0';  // libpq reads a value in text form up to its end
                Pointers[i] = digits;
                Lengths[i] = int(end - digits);
                continue;
            }
            case TFieldType::Float: Texts[i] = QByteArray::number(v.toDouble(), 'g', 17); break;
            case TFieldType::Blob:
                Texts[i] = v.toByteArray();
                Formats[i] = 1;  // bytes as they are
                break;
            default: Texts[i] = v.toString().toUtf8(); break;
            }
            Pointers[i] = Texts[i].constData();
            Lengths[i] = int(Texts[i].size());
        }
    }
    int Count() const { return int(Texts.size()); }
};

}  // namespace

void TPgStatement::clearError()
{
    Finish();
    error_.clear();
    cause_ = Cause::Other;
}

bool TPgStatement::Ready()
{
    clearError();
    if (!conn_->Named()) return false;
    if (prepared_ && preparedIn_ == conn_->Epoch()) return true;
    PGresult* res = nullptr;
    prepared_ = conn_->PrepareNamed(text_, &name_, &res);
    preparedIn_ = conn_->Epoch();
    if (!prepared_) failed(res);
    pq().PQclear(res);
    return prepared_;
}

bool TPgStatement::Execute(const QVector<QVariant>& values)
{
    clearError();
    const TPgValues v(values);
    if (conn_->Named()) {
        if (!Ready()) return false;
        const bool sent = pq().PQsendQueryPrepared(conn_->Handle(), name_.constData(), v.Count(), v.Pointers.data(),
                                                   v.Lengths.data(), v.Formats.data(), 0);
        result_ = sent ? awaitResult() : nullptr;
        return answered();
    }
    // Outside a sheet: with its own transaction, in one round trip.
    QString error;
    result_ = conn_->RunSingle(text_, v.Count(), v.Pointers.data(), v.Lengths.data(), v.Formats.data(), &error);
    if (result_) return answered();
    error_ = error;
    return false;
}

bool TPgStatement::answered()
{
    const ExecStatusType status = result_ ? pq().PQresultStatus(result_) : PGRES_FATAL_ERROR;
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) return true;
    failed(result_);
    Finish();
    return false;
}

bool TPgStatement::Send(const QVector<QVariant>& values)
{
    clearError();
    const TPgValues v(values);
    if (pq().PQsendQueryPrepared(conn_->Handle(), name_.constData(), v.Count(), v.Pointers.data(), v.Lengths.data(),
                                 v.Formats.data(), 0)
        == 1)
        return true;
    failed(nullptr);
    return false;
}

bool TPgStatement::Receive()
{
    clearError();
    pg_conn* const conn = conn_->Handle();
    result_ = pq().PQgetResult(conn);
    // Its answer ends with a null before the next statement's begins.
    if (result_)
        while (PGresult* more = pq().PQgetResult(conn)) pq().PQclear(more);
    return answered();
}

// The answer to a statement on a server of the same machine comes within
// some tens of microseconds: sooner than a process that went to sleep for
// it is woken again, and on a virtual machine, where waking a processor
// that idles takes the host's help, far sooner. So the wait first looks for
// the answer without sleeping, for at most kLook, then sleeps as libpq's
// own wait does. An answer later than that (a slow statement, a server
// across a network) makes the next kSleepAtOnce statements sleep at once,
// so such a connection spends no time looking.
PGresult* TPgStatement::awaitResult()
{
    constexpr auto kLook = std::chrono::microseconds(100);
    constexpr int kSleepAtOnce = 64;
    TPgWaits* const waits = conn_->Waits();
    pg_conn* const conn = conn_->Handle();
    if (waits->SleepAtOnce > 0) {
        --waits->SleepAtOnce;
    } else {
        const auto until = std::chrono::steady_clock::now() + kLook;
        while (pq().PQconsumeInput(conn) && pq().PQisBusy(conn))
            if (std::chrono::steady_clock::now() >= until) {
                waits->SleepAtOnce = kSleepAtOnce;
                break;
            }
    }
    // The statement's result, then none: the last one is the answer, as
    // PQexecPrepared keeps it.
    PGresult* last = nullptr;
    while (PGresult* r = pq().PQgetResult(conn)) {
        pq().PQclear(last);
        last = r;
    }
    return last;
}

int TPgStatement::RowCount() const { return result_ ? pq().PQntuples(result_) : 0; }

int TPgStatement::ColumnCount() const { return result_ ? pq().PQnfields(result_) : 0; }

QString TPgStatement::ColumnName(int i) const { return QString::fromUtf8(pq().PQfname(result_, i)); }

std::optional<TFieldType> TPgStatement::ColumnType(int i) const
{
    switch (pq().PQftype(result_, i)) {
    case kBool:
    case kInt2:
    case kInt4:
    case kInt8: return TFieldType::Integer;
    case kFloat4:
    case kFloat8:
    case kNumeric: return TFieldType::Float;
    case kDate:
    case kTimestamp:
    case kTimestampTz: return TFieldType::DateTime;
    case kBytea: return TFieldType::Blob;
    default: return TFieldType::String;
    }
}

bool TPgStatement::Fetch()
{
    if (!result_ || row_ + 1 >= pq().PQntuples(result_)) return false;
    ++row_;
    return true;
}

QVariant TPgStatement::Value(int column, const TFieldDef& def) const
{
    if (pq().PQgetisnull(result_, row_, column)) return QVariant();
    const bool integer = def.DataType == TFieldType::Integer || def.DataType == TFieldType::Smallint;
    switch (pq().PQftype(result_, column)) {
    case kInt2:
    case kInt4:
    case kInt8:
        if (integer || def.DataType == TFieldType::Float) {
            const qlonglong v =
                QByteArray::fromRawData(pq().PQgetvalue(result_, row_, column), pq().PQgetlength(result_, row_, column))
                    .toLongLong();
            if (def.DataType == TFieldType::Float) return double(v);
            if (v >= INT_MIN && v <= INT_MAX) return int(v);
        }
        break;
    case kFloat4:
    case kFloat8:
    case kNumeric:
        if (def.DataType == TFieldType::Float)
            return QByteArray::fromRawData(pq().PQgetvalue(result_, row_, column),
                                           pq().PQgetlength(result_, row_, column))
                .toDouble();
        break;
    default: break;
    }
    return CoerceFieldValue(natural(column), def);
}

QVariant TPgStatement::natural(int column) const
{
    const int row = row_;
    const char* s = pq().PQgetvalue(result_, row, column);
    const int len = pq().PQgetlength(result_, row, column);
    switch (pq().PQftype(result_, column)) {
    case kBool: return QVariant(s[0] == 't');
    case kInt2:
    case kInt4: return QVariant(QByteArray::fromRawData(s, len).toInt());
    case kInt8: return QVariant(QByteArray::fromRawData(s, len).toLongLong());
    case kFloat4:
    case kFloat8:
    case kNumeric: return QVariant(QByteArray::fromRawData(s, len).toDouble());
    case kDate: return QVariant(QDate::fromString(QString::fromLatin1(s, len), Qt::ISODate));
    case kTime: return QVariant(QTime::fromString(QString::fromLatin1(s, len), Qt::ISODateWithMs));
    case kTimestamp:
    case kTimestampTz: return dateTimeOf(s, len);
    case kBytea: {
        size_t size = 0;
        unsigned char* bytes = pq().PQunescapeBytea(reinterpret_cast<const unsigned char*>(s), &size);
        QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(size));
        pq().PQfreemem(bytes);
        return QVariant(out);
    }
    default: return QVariant(QString::fromUtf8(s, len));
    }
}

void TPgStatement::Finish()
{
    pq().PQclear(result_);
    result_ = nullptr;
    row_ = -1;
}
