#include "datatypes/RowStore.h"

#include "clib/Exceptions.h"
#include "clib/FormatSettings.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cstring>

namespace {

constexpr int kBlockShift = 10;  // records a block
constexpr int kBlockRows = 1 << kBlockShift;
constexpr int64_t kMsPerDay = 86400000;
// A text is kept at (block << 16 | offset), after a prefix that gives its
// length and width; blocks of 64 KiB, a longer text in a block of its own.
constexpr int kTextShift = 16;
constexpr size_t kTextBlock = size_t(1) << kTextShift;
constexpr size_t kTextBlocks = size_t(1) << (32 - kTextShift);

int slotWidth(const TRowStore::TColumn& c)
{
    if (!c.Typed) return 4;
    switch (c.Type) {
    case TFieldType::Float:
    case TFieldType::DateTime: return 8;
    default: return 4;
    }
}

template<class T> T load(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template<class T> void store(char* p, T v) { std::memcpy(p, &v, sizeof v); }

// The prefix: length * 2 + width, seven bits a byte, low bits first.
size_t putPrefix(char* out, uint64_t v)
{
    size_t n = 0;
    do {
        const uint8_t b = uint8_t(v & 0x7f);
        v >>= 7;
        out[n++] = char(v ? b | 0x80 : b);
    } while (v);
    return n;
}

uint64_t getPrefix(const char*& p)
{
    uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t b = uint8_t(*p++);
        v |= uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80)) return v;
    }
}

bool isLatin1(QStringView s)
{
    for (const QChar c : s)
        if (c.unicode() > 0xff) return false;
    return true;
}

}  // namespace

TRowStore::TRowStore(const std::vector<TFieldDef>& defs)
{
    columns_.reserve(defs.size());
    for (const TFieldDef& d : defs) {
        TColumn c;
        c.Typed = true;
        c.Type = d.DataType;
        c.Size = d.Size;
        c.Fixed = d.FixedChar && d.DataType == TFieldType::String;
        columns_.push_back(c);
    }
    nullBytes_ = int((columns_.size() + 7) / 8);
    recordSize_ = nullBytes_;
    for (TColumn& c : columns_) {
        c.Offset = recordSize_;
        recordSize_ += slotWidth(c);
    }
}

TRowStore TRowStore::Untyped(int count)
{
    TRowStore s{std::vector<TFieldDef>(size_t(count))};
    for (TColumn& c : s.columns_) c.Typed = false;
    return s;
}

char* TRowStore::record(int row)
{
    return records_[size_t(row >> kBlockShift)].data() + size_t(row & (kBlockRows - 1)) * size_t(recordSize_);
}

const char* TRowStore::record(int row) const
{
    return records_[size_t(row >> kBlockShift)].data() + size_t(row & (kBlockRows - 1)) * size_t(recordSize_);
}

void TRowStore::AppendRow()
{
    const size_t block = size_t(rows_ >> kBlockShift);
    if (block == records_.size()) {
        records_.emplace_back();
        // Every block but the first is taken whole: it never moves.
        if (block > 0) records_.back().reserve(size_t(kBlockRows) * size_t(recordSize_));
    }
    std::vector<char>& b = records_[block];
    const size_t at = b.size();
    b.resize(at + size_t(recordSize_));
    std::memset(b.data() + at, 0xff, size_t(nullBytes_));
    ++rows_;
}

void TRowStore::Set(int column, const QVariant& value)
{
    if (value.isNull() || !value.isValid()) return;
    const TColumn& c = columns_[size_t(column)];
    char* rec = record(rows_ - 1);
    char* slot = rec + c.Offset;
    if (!c.Typed) {
        store(slot, uint32_t(objects_.size()));
        objects_.push_back(value);
    } else {
        // The values are of the column's type nearly always: read without
        // going through QVariant's conversions.
        switch (c.Type) {
        case TFieldType::Smallint:
        case TFieldType::Integer:
            store(slot,
                  int32_t(value.typeId() == QMetaType::Int ? *static_cast<const int*>(value.constData())
                                                           : value.toInt()));
            break;
        case TFieldType::Float:
            store(slot,
                  value.typeId() == QMetaType::Double ? *static_cast<const double*>(value.constData())
                                                      : value.toDouble());
            break;
        case TFieldType::DateTime: {
            // A date-time field holds a valid one or null.
            const QDateTime dt = value.toDateTime();
            if (!dt.isValid()) return;
            store(slot, int64_t(dt.date().toJulianDay() * kMsPerDay + dt.time().msecsSinceStartOfDay()));
            break;
        }
        case TFieldType::String:
            store(slot,
                  keepText(value.typeId() == QMetaType::QString ? *static_cast<const QString*>(value.constData())
                                                                : value.toString(),
                           c.Fixed));
            break;
        case TFieldType::Blob:
            store(slot, uint32_t(objects_.size()));
            objects_.push_back(value.toByteArray());
            break;
        }
    }
    rec[column >> 3] &= char(~(1 << (column & 7)));
}

void TRowStore::SetLatin1(int column, const char* text, qsizetype size)
{
    const TColumn& c = columns_[size_t(column)];
    if (!c.Typed || c.Type != TFieldType::String) {
        Set(column, QString::fromLatin1(text, size));
        return;
    }
    char* rec = record(rows_ - 1);
    store(rec + c.Offset, keepLatin1(text, size_t(size), c.Fixed));
    rec[column >> 3] &= char(~(1 << (column & 7)));
}

void TRowStore::SetInteger(int column, int value)
{
    const TColumn& c = columns_[size_t(column)];
    if (!c.Typed || (c.Type != TFieldType::Integer && c.Type != TFieldType::Smallint)) {
        Set(column, value);
        return;
    }
    char* rec = record(rows_ - 1);
    store(rec + c.Offset, int32_t(value));
    rec[column >> 3] &= char(~(1 << (column & 7)));
}

uint32_t TRowStore::keepText(QStringView s, bool fixed)
{
    // A fixed-width value is kept without its fill.
    if (fixed)
        while (!s.isEmpty() && s.back() == u' ') s.chop(1);
    const bool wide = !isLatin1(s);
    const size_t bytes = size_t(s.size()) * (wide ? 2 : 1);
    char prefix[10];
    const size_t prefixBytes = putPrefix(prefix, uint64_t(s.size()) * 2 + (wide ? 1 : 0));
    uint32_t ref;
    char* out = textRoom(prefixBytes, bytes, &ref);
    std::memcpy(out, prefix, prefixBytes);
    out += prefixBytes;
    if (wide) {
        std::memcpy(out, s.data(), bytes);
    } else {
        for (const QChar ch : s) *out++ = char(ch.unicode());
    }
    return ref;
}

uint32_t TRowStore::keepLatin1(const char* text, size_t size, bool fixed)
{
    if (fixed)
        while (size > 0 && text[size - 1] == ' ') --size;
    char prefix[10];
    const size_t prefixBytes = putPrefix(prefix, uint64_t(size) * 2);
    uint32_t ref;
    char* out = textRoom(prefixBytes, size, &ref);
    std::memcpy(out, prefix, prefixBytes);
    if (size > 0) std::memcpy(out + prefixBytes, text, size);
    return ref;
}

char* TRowStore::textRoom(size_t prefixBytes, size_t bytes, uint32_t* ref)
{
    const size_t need = prefixBytes + bytes;
    const bool own = need > kTextBlock;
    if (own || texts_.empty() || texts_.back().size() + need > kTextBlock) {
        if (texts_.size() == kTextBlocks)
            throw EDatabaseError(QStringLiteral("Los textos de un resultado pasan de 4 GiB"));
        texts_.emplace_back();
        // The first block grows as a vector does (a small result stays
        // small); each later one is taken whole and never moves.
        if (!own && texts_.size() > 1) texts_.back().reserve(kTextBlock);
    }
    std::vector<char>& to = texts_.back();
    const size_t offset = to.size();
    to.resize(offset + need);
    *ref = uint32_t((texts_.size() - 1) << kTextShift | offset);
    return to.data() + offset;
}

QString TRowStore::text(uint32_t ref, const TColumn& c) const
{
    const char* p = texts_[ref >> kTextShift].data() + (ref & (kTextBlock - 1));
    const uint64_t prefix = getPrefix(p);
    const qsizetype length = qsizetype(prefix >> 1);
    const int fill = c.Fixed && length < c.Size ? c.Size - int(length) : 0;
    if (!(prefix & 1) && fill == 0) return QString::fromLatin1(p, length);
    QString out(length + fill, Qt::Uninitialized);
    QChar* to = out.data();
    if (prefix & 1) {
        std::memcpy(static_cast<void*>(to), p, size_t(length) * 2);
    } else {
        for (qsizetype i = 0; i < length; ++i) to[i] = QChar(uchar(p[i]));
    }
    for (int i = 0; i < fill; ++i) to[length + i] = u' ';
    return out;
}

bool TRowStore::IsNull(int row, int column) const { return record(row)[column >> 3] & (1 << (column & 7)); }

QVariant TRowStore::Value(int row, int column) const
{
    if (IsNull(row, column)) return QVariant();
    const TColumn& c = columns_[size_t(column)];
    const char* slot = record(row) + c.Offset;
    if (!c.Typed) return objects_[load<uint32_t>(slot)];
    switch (c.Type) {
    case TFieldType::Smallint:
    case TFieldType::Integer: return int(load<int32_t>(slot));
    case TFieldType::Float: return load<double>(slot);
    case TFieldType::DateTime: {
        const int64_t v = load<int64_t>(slot);
        return CalendarDateTime(QDate::fromJulianDay(v / kMsPerDay),
                                QTime::fromMSecsSinceStartOfDay(int(v % kMsPerDay)));
    }
    case TFieldType::String: return text(load<uint32_t>(slot), c);
    case TFieldType::Blob: return objects_[load<uint32_t>(slot)];
    }
    return QVariant();
}

void TRowStore::Clear()
{
    rows_ = 0;
    records_.clear();
    records_.shrink_to_fit();
    texts_.clear();
    texts_.shrink_to_fit();
    objects_.clear();
    objects_.shrink_to_fit();
}
