#include "datatypes/FieldValue.h"

#include "clib/Exceptions.h"
#include "clib/FormatSettings.h"
#include "clib/Strings.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace {

QString fitText(QString s, const TFieldDef& def)
{
    if (def.Size > 0 && s.size() > def.Size) s.truncate(def.Size);
    if (def.FixedChar && def.Size > 0 && s.size() < def.Size) s = s.leftJustified(def.Size, u' ');
    return s;
}

}  // namespace

bool IsNumberValue(const QVariant& v)
{
    const TFieldType t = FieldTypeOfValue(v.metaType());
    return t == TFieldType::Smallint || t == TFieldType::Integer || t == TFieldType::Float;
}

double TextToFloat(const QString& s)
{
    const QString t = Trim(s);
    bool ok = false;
    double d = t.toDouble(&ok);
    // The Spanish locale writes a decimal comma; both forms are accepted.
    if (!ok) d = QLocale(QLocale::Spanish, QLocale::Spain).toDouble(t, &ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' no es un valor numérico válido").arg(s));
    return d;
}

// The value is shown only in the message: formatting it for every row
// would cost more than the conversion itself.
int NumberToInt(const QVariant& v)
{
    const double r = std::round(v.toDouble());
    if (!std::isfinite(r) || r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max())
        throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(v.toString()));
    return int(r);
}

QDateTime StoredTextToDateTime(QStringView t)
{
    if (t.size() < 10) return {};
    const QDate date = QDate::fromString(t.left(10).toString(), u"yyyy-MM-dd");
    if (!date.isValid()) return {};
    if (t.size() == 10) return CalendarDateTime(date);
    if (t[10] != u' ' && t[10] != u'T') return {};
    const QStringView rest = t.mid(11);
    qsizetype end = 0;
    while (end < rest.size() && (rest[end].isDigit() || rest[end] == u':' || rest[end] == u'.')) ++end;
    const QStringView zone = rest.mid(end);
    // A zone a server adds is left as it stands: the time of day is the
    // value, whatever zone it was written in.
    if (!zone.isEmpty() && zone != u"Z" && zone[0] != u'+' && zone[0] != u'-') return {};
    QString clock = rest.left(end).toString();
    // Fractions beyond milliseconds are cut (PostgreSQL gives microseconds).
    if (const qsizetype dot = clock.indexOf(u'.'); dot >= 0) clock = clock.left(dot + 4).leftJustified(dot + 4, u'0');
    for (const char16_t* f : {u"HH:mm:ss.zzz", u"HH:mm:ss", u"HH:mm"}) {
        const QTime time = QTime::fromString(clock, QStringView(f));
        if (time.isValid()) return CalendarDateTime(date, time);
    }
    return {};
}

QDateTime TextToDateTime(const QString& s)
{
    const QString t = Trim(s);
    // The stored form of the database first, then the locale's short date
    // with an optional time.
    if (const QDateTime stored = StoredTextToDateTime(t); stored.isValid()) return stored;
    const qsizetype blank = t.indexOf(u' ');
    const QDate d = StrToDate(blank < 0 ? t : t.left(blank));
    QTime time(0, 0);
    if (blank >= 0) {
        const QString ts = Trim(t.mid(blank + 1));
        time = QTime::fromString(ts, QStringLiteral("H:mm:ss"));
        if (!time.isValid()) time = QTime::fromString(ts, QStringLiteral("H:mm"));
        if (!time.isValid()) throw EConvertError(QStringLiteral("'%1' no es una fecha y hora válida").arg(s));
    }
    return CalendarDateTime(d, time);
}

QString VariantToFieldText(const QVariant& v, TFieldType type)
{
    if (v.isNull() || !v.isValid()) return QString();
    switch (type) {
    case TFieldType::DateTime: return DateTimeToStr(v.toDateTime());
    case TFieldType::Float: {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::floor(d)) return QString::number(d, 'f', 0);
        return QString::number(d, 'g', 15);
    }
    case TFieldType::Smallint:
    case TFieldType::Integer: return QString::number(v.toLongLong());
    case TFieldType::Blob: return QString::fromLatin1(v.toByteArray());
    case TFieldType::String: break;
    }
    if (v.typeId() == QMetaType::QDateTime) return DateTimeToStr(v.toDateTime());
    if (v.typeId() == QMetaType::Double) return VariantToFieldText(v, TFieldType::Float);
    return v.toString();
}

TFieldType FieldTypeOfValue(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::Short:
    case QMetaType::UShort: return TFieldType::Smallint;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Bool: return TFieldType::Integer;
    case QMetaType::Double:
    case QMetaType::Float: return TFieldType::Float;
    case QMetaType::QDate:
    case QMetaType::QDateTime: return TFieldType::DateTime;
    case QMetaType::QByteArray: return TFieldType::Blob;
    default: return TFieldType::String;
    }
}

QVariant CoerceFieldValue(const QVariant& v, const TFieldDef& def)
{
    if (v.isNull() || !v.isValid()) return QVariant();
    const bool text = v.typeId() == QMetaType::QString;
    switch (def.DataType) {
    case TFieldType::Smallint:
    case TFieldType::Integer:
        if (text) {
            if (Trim(v.toString()).isEmpty()) return QVariant();
            return StrToInt(v.toString());
        }
        if (IsNumberValue(v)) return NumberToInt(v);
        throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(v.toString()));
    case TFieldType::Float:
        if (text) {
            if (Trim(v.toString()).isEmpty()) return QVariant();
            return TextToFloat(v.toString());
        }
        if (IsNumberValue(v)) return v.toDouble();
        throw EConvertError(QStringLiteral("'%1' no es un valor numérico válido").arg(v.toString()));
    case TFieldType::DateTime:
        if (v.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            return dt.isValid() ? QVariant(CalendarDateTime(dt.date(), dt.time())) : QVariant();
        }
        if (v.typeId() == QMetaType::QDate) return CalendarDateTime(v.toDate());
        if (text) {
            if (Trim(v.toString()).isEmpty()) return QVariant();
            return TextToDateTime(v.toString());
        }
        throw EConvertError(QStringLiteral("'%1' no es una fecha y hora válida").arg(v.toString()));
    case TFieldType::String: return fitText(text ? v.toString() : VariantToFieldText(v, TFieldType::String), def);
    case TFieldType::Blob: return v.toByteArray();
    }
    return v;
}
