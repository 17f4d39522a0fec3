#include "server/sqlite/SqliteStatement.h"

#include "clib/Exceptions.h"
#include "datatypes/FieldValue.h"

#include <sqlite3.h>

#include <climits>
#include <cstring>

namespace {

// The declared types as Qt's driver reads them: an INTEGER or INT column is
// an integer, DOUBLE, FLOAT, REAL or NUMERIC.. a number, BLOB bytes, BOOL(EAN)
// an integer; any other declaration is text.
TFieldType declaredType(const char* decl)
{
    const QString t = QString::fromLatin1(decl).trimmed().toLower();
    if (t == u"integer" || t == u"int" || t == u"boolean" || t == u"bool") return TFieldType::Integer;
    if (t == u"double" || t == u"float" || t == u"real" || t.startsWith(u"numeric")) return TFieldType::Float;
    if (t == u"blob") return TFieldType::Blob;
    return TFieldType::String;
}

}  // namespace

TSqliteStatement::TSqliteStatement(sqlite3* db, TSqliteDeadline* deadline, const QString& sql)
    : db_(db), deadline_(deadline)
{
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    // Kept for the connection's life: the flag tells SQLite so.
    const int rc =
        sqlite3_prepare_v3(db_, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt_, &tail);
    if (rc != SQLITE_OK) {
        failed(rc);
    } else if (!stmt_) {
        // A text of comments or blanks only prepares to no statement.
        error_ = QStringLiteral("la sentencia está vacía");
        code_ = SQLITE_MISUSE;
    } else if (tail && !QByteArray(tail).trimmed().isEmpty()) {
        // One text is one statement, as with Qt's driver: whatever follows
        // the first is refused, never run.
        error_ = QStringLiteral("no se pueden ejecutar varias sentencias a la vez");
        code_ = SQLITE_MISUSE;
    }
    if (!error_.isEmpty()) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

TSqliteStatement::~TSqliteStatement() { sqlite3_finalize(stmt_); }

int TSqliteStatement::ColumnCount() const { return sqlite3_column_count(stmt_); }

QString TSqliteStatement::ColumnName(int i) const
{
    QString name = QString::fromUtf8(sqlite3_column_name(stmt_, i));
    name.remove(u'"');
    if (const qsizetype dot = name.lastIndexOf(u'.'); dot >= 0) name = name.mid(dot + 1);
    return name;
}

std::optional<TFieldType> TSqliteStatement::ColumnType(int i) const
{
    if (const char* decl = sqlite3_column_decltype(stmt_, i)) return declaredType(decl);
    // An expression has no declaration: its value in the first row tells.
    if (!row_) return std::nullopt;
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER: return TFieldType::Integer;
    case SQLITE_FLOAT: return TFieldType::Float;
    case SQLITE_BLOB: return TFieldType::Blob;
    case SQLITE_TEXT: return TFieldType::String;
    default: return std::nullopt;
    }
}

bool TSqliteStatement::failed(int code)
{
    deadline_->Armed = false;
    code_ = sqlite3_extended_errcode(db_);
    if (code_ == SQLITE_OK) code_ = code;
    error_ = QString::fromUtf8(sqlite3_errmsg(db_));
    if (error_.isEmpty()) error_ = QString::fromUtf8(sqlite3_errstr(code));
    return false;
}

bool TSqliteStatement::Execute(const QVector<QVariant>& values)
{
    row_ = fetched_ = false;
    error_.clear();
    sqlite3_reset(stmt_);
    const int markers = sqlite3_bind_parameter_count(stmt_);
    if (markers != values.size()) {
        error_ =
            QStringLiteral("la sentencia tiene %1 marcadores y recibió %2 valores").arg(markers).arg(values.size());
        code_ = SQLITE_RANGE;
        return false;
    }
    for (int i = 0; i < markers; ++i) {
        const QVariant& v = values[i];
        int rc;
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt_, i + 1);
        } else {
            switch (FieldTypeOfValue(v.metaType())) {
            case TFieldType::Smallint:
            case TFieldType::Integer:
                // Parameters hold ints nearly always: read without going
                // through QVariant's conversions.
                rc = sqlite3_bind_int64(stmt_, i + 1,
                                        v.typeId() == QMetaType::Int ? *static_cast<const int*>(v.constData())
                                                                     : v.toLongLong());
                break;
            case TFieldType::Float: rc = sqlite3_bind_double(stmt_, i + 1, v.toDouble()); break;
            case TFieldType::Blob: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob64(stmt_, i + 1, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text64(stmt_, i + 1, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
                break;
            }
            }
        }
        if (rc != SQLITE_OK) return failed(rc);
    }
    deadline_->Until = std::chrono::steady_clock::now() + deadline_->Limit;
    deadline_->Armed = true;
    return step();
}

bool TSqliteStatement::step()
{
    const int rc = sqlite3_step(stmt_);
    row_ = rc == SQLITE_ROW;
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return true;
    failed(rc);
    sqlite3_reset(stmt_);
    return false;
}

bool TSqliteStatement::Fetch()
{
    // Execute already stepped to the first row, so that an expression
    // column's type could be read from it.
    if (!fetched_) {
        fetched_ = true;
        return row_;
    }
    return row_ && step() && row_;
}

QVariant TSqliteStatement::Value(int i, const TFieldDef& def) const
{
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_NULL: return QVariant();
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_column_int64(stmt_, i);
        if (def.DataType == TFieldType::Float) return double(v);
        if ((def.DataType == TFieldType::Integer || def.DataType == TFieldType::Smallint) && v >= INT_MIN
            && v <= INT_MAX)
            return int(v);
        return CoerceFieldValue(QVariant(qlonglong(v)), def);
    }
    case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(stmt_, i);
        return def.DataType == TFieldType::Float ? QVariant(v) : CoerceFieldValue(QVariant(v), def);
    }
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(stmt_, i);
        QByteArray bytes(static_cast<const char*>(p), sqlite3_column_bytes(stmt_, i));
        return def.DataType == TFieldType::Blob ? QVariant(std::move(bytes))
                                                : CoerceFieldValue(QVariant(std::move(bytes)), def);
    }
    default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
        return CoerceFieldValue(QVariant(QString::fromUtf8(p, sqlite3_column_bytes(stmt_, i))), def);
    }
    }
}

namespace {

// The characters of UTF-8 text `p` of `n` bytes as Latin-1 ones, when every
// one is a Latin-1 character and there are at most `limit` of them (none
// when 0): either `p` itself (ASCII) or `room`, of `roomSize` bytes. Null
// when not.
const char* latin1Of(const char* p, int n, int limit, char* room, int roomSize, int* length)
{
    int k = 0;
    while (k < n && static_cast<unsigned char>(p[k]) < 0x80) ++k;
    if (k == n) {
        *length = n;
        return limit > 0 && n > limit ? nullptr : p;
    }
    if (n > roomSize) return nullptr;
    std::memcpy(room, p, size_t(k));
    int out = k;
    while (k < n) {
        const auto b = static_cast<unsigned char>(p[k]);
        if (b < 0x80) {
            room[out++] = char(b);
            ++k;
        } else if ((b == 0xc2 || b == 0xc3) && k + 1 < n && (static_cast<unsigned char>(p[k + 1]) & 0xc0) == 0x80) {
            room[out++] = char(((b & 0x1f) << 6) | (static_cast<unsigned char>(p[k + 1]) & 0x3f));
            k += 2;
        } else {
            return nullptr;
        }
    }
    *length = out;
    return limit > 0 && out > limit ? nullptr : room;
}

}  // namespace

// An integer of an integer column, and a text of Latin-1 characters that
// fits its column, go to the row as they are (the fill of a fixed-width
// column is never kept, so it is not made). Anything else takes Value's way.
void TSqliteStatement::Store(int i, const TFieldDef& def, TRowStore& rows, int column) const
{
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_NULL: return;
    case SQLITE_INTEGER:
        if (def.DataType == TFieldType::Integer || def.DataType == TFieldType::Smallint) {
            const sqlite3_int64 v = sqlite3_column_int64(stmt_, i);
            if (v >= INT_MIN && v <= INT_MAX) {
                rows.SetInteger(column, int(v));
                return;
            }
        }
        break;
    case SQLITE_TEXT:
        if (def.DataType == TFieldType::String) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
            const int n = sqlite3_column_bytes(stmt_, i);
            char room[512];
            int length = 0;
            if (p)
                if (const char* text = latin1Of(p, n, def.Size, room, int(sizeof room), &length)) {
                    rows.SetLatin1(column, text, length);
                    return;
                }
        }
        break;
    default: break;
    }
    rows.Set(column, Value(i, def));
}

void TSqliteStatement::Finish()
{
    deadline_->Armed = false;
    row_ = false;
    fetched_ = true;
    sqlite3_reset(stmt_);
}

TStatement::Cause TSqliteStatement::FailureCause() const
{
    switch (code_ & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Cause::Locked;
    // Only the connection's deadline interrupts a statement.
    case SQLITE_INTERRUPT: return Cause::Cancelled;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return Cause::Damaged;
    case SQLITE_NOMEM: return Cause::NoMemory;
    default: return Cause::Other;
    }
}
