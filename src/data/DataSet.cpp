#include "data/DataSet.h"

#include "clib/Exceptions.h"
#include "clib/FormatSettings.h"
#include "data/NamedSql.h"
#include "clib/Strings.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace {

const QVariant& nullValue()
{
    static const QVariant v;
    return v;
}

bool isNumber(const QVariant& v)
{
    const TFieldType t = FieldTypeOfValue(v.metaType());
    return t == TFieldType::Smallint || t == TFieldType::Integer || t == TFieldType::Float;
}

double textToFloat(const QString& s)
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
int toInt(const QVariant& v)
{
    const double r = std::round(v.toDouble());
    if (!std::isfinite(r) || r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max())
        throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(v.toString()));
    return int(r);
}

QDateTime textToDateTime(const QString& s)
{
    const QString t = Trim(s);
    // The stored form of the database first, then the locale's short date
    // with an optional time.
    for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid()) return dt;
    }
    const qsizetype blank = t.indexOf(u' ');
    const QDate d = StrToDate(blank < 0 ? t : t.left(blank));
    QTime time(0, 0);
    if (blank >= 0) {
        const QString ts = Trim(t.mid(blank + 1));
        time = QTime::fromString(ts, QStringLiteral("H:mm:ss"));
        if (!time.isValid()) time = QTime::fromString(ts, QStringLiteral("H:mm"));
        if (!time.isValid()) throw EConvertError(QStringLiteral("'%1' no es una fecha y hora válida").arg(s));
    }
    return QDateTime(d, time);
}

QString fitText(QString s, const TFieldDef& def)
{
    if (def.Size > 0 && s.size() > def.Size) s.truncate(def.Size);
    if (def.FixedChar && def.Size > 0 && s.size() < def.Size) s = s.leftJustified(def.Size, u' ');
    return s;
}

} // namespace

QString VariantToFieldText(const QVariant& v, TFieldType type)
{
    if (v.isNull() || !v.isValid()) return QString();
    switch (type) {
    case TFieldType::DateTime:
        return DateTimeToStr(v.toDateTime());
    case TFieldType::Float: {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::floor(d)) return QString::number(d, 'f', 0);
        return QString::number(d, 'g', 15);
    }
    case TFieldType::Smallint:
    case TFieldType::Integer:
        return QString::number(v.toLongLong());
    case TFieldType::Blob:
        return QString::fromLatin1(v.toByteArray());
    case TFieldType::String:
        break;
    }
    if (v.typeId() == QMetaType::QDateTime) return DateTimeToStr(v.toDateTime());
    if (v.typeId() == QMetaType::Double) return VariantToFieldText(v, TFieldType::Float);
    return v.toString();
}

TFieldType FieldTypeOfValue(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
        return TFieldType::Smallint;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return TFieldType::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return TFieldType::Float;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return TFieldType::DateTime;
    case QMetaType::QByteArray:
        return TFieldType::Blob;
    default:
        return TFieldType::String;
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
        if (isNumber(v)) return toInt(v);
        throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(v.toString()));
    case TFieldType::Float:
        if (text) {
            if (Trim(v.toString()).isEmpty()) return QVariant();
            return textToFloat(v.toString());
        }
        if (isNumber(v)) return v.toDouble();
        throw EConvertError(QStringLiteral("'%1' no es un valor numérico válido").arg(v.toString()));
    case TFieldType::DateTime:
        if (v.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            return dt.isValid() ? QVariant(QDateTime(dt.date(), dt.time())) : QVariant();
        }
        if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
        if (text) {
            if (Trim(v.toString()).isEmpty()) return QVariant();
            return textToDateTime(v.toString());
        }
        throw EConvertError(QStringLiteral("'%1' no es una fecha y hora válida").arg(v.toString()));
    case TFieldType::String:
        return fitText(text ? v.toString() : VariantToFieldText(v, TFieldType::String), def);
    case TFieldType::Blob:
        return v.toByteArray();
    }
    return v;
}

// ---------------------------------------------------------------- TField

TField::TField(TDataSet* owner, TFieldDef def, int index) : owner_(owner), def_(std::move(def)), index_(index) {}

bool TField::IsNull() const
{
    return Value().isNull();
}

QVariant TField::Value() const
{
    return owner_->CurrentValue(index_);
}

QString TField::AsString() const
{
    return VariantToFieldText(Value(), def_.DataType);
}

int TField::AsInteger() const
{
    const QVariant v = Value();
    if (v.isNull()) return 0;
    if (v.typeId() == QMetaType::QString) {
        if (Trim(v.toString()).isEmpty()) return 0;
        return StrToInt(v.toString());
    }
    if (isNumber(v)) return toInt(v);
    throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(AsString()));
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    if (v.isNull()) return 0;
    if (v.typeId() == QMetaType::QString) {
        if (Trim(v.toString()).isEmpty()) return 0;
        return textToFloat(v.toString());
    }
    if (isNumber(v)) return v.toDouble();
    throw EConvertError(QStringLiteral("'%1' no es un valor numérico válido").arg(AsString()));
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    if (v.isNull()) return QDateTime();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    if (v.typeId() == QMetaType::QString) return Trim(v.toString()).isEmpty() ? QDateTime() : textToDateTime(v.toString());
    throw EConvertError(QStringLiteral("'%1' no es una fecha y hora válida").arg(AsString()));
}

QByteArray TField::AsBytes() const
{
    const QVariant v = Value();
    if (v.isNull()) return QByteArray();
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return AsString().toUtf8();
}

void TField::SetValue(const QVariant& v)
{
    owner_->SetCurrentValue(index_, CoerceFieldValue(v, def_));
}

void TField::SetAsString(const QString& s)
{
    SetValue(QVariant(s));
}

void TField::SetAsInteger(int v)
{
    SetValue(QVariant(v));
}

void TField::SetAsFloat(double v)
{
    SetValue(QVariant(v));
}

void TField::SetAsDateTime(const QDateTime& v)
{
    SetValue(v.isValid() ? QVariant(v) : QVariant());
}

void TField::Clear()
{
    owner_->SetCurrentValue(index_, QVariant());
}

// ---------------------------------------------------------------- TParam

void TParam::SetAsSmallInt(qint16 v)
{
    value_ = int(v);
    type_ = TFieldType::Smallint;
}

void TParam::SetAsInteger(qint32 v)
{
    value_ = int(v);
    type_ = TFieldType::Integer;
}

void TParam::SetAsWord(quint16 v)
{
    value_ = int(v);
    type_ = TFieldType::Integer;
}

void TParam::SetAsFloat(double v)
{
    value_ = v;
    type_ = TFieldType::Float;
}

void TParam::SetAsString(const QString& v)
{
    value_ = v;
    type_ = TFieldType::String;
}

void TParam::SetAsDate(const QDate& v)
{
    value_ = v.isValid() ? QVariant(QDateTime(v, QTime(0, 0))) : QVariant();
    type_ = TFieldType::DateTime;
}

void TParam::SetAsDateTime(const QDateTime& v)
{
    value_ = v.isValid() ? QVariant(QDateTime(v.date(), v.time())) : QVariant();
    type_ = TFieldType::DateTime;
}

void TParam::Clear()
{
    value_ = QVariant();
}

// ---------------------------------------------------------------- TParams

TParam* TParams::FindParam(const QString& name) const
{
    for (const auto& p : items_)
        if (SameName(p->Name(), name)) return p.get();
    return nullptr;
}

TParam& TParams::ParamByName(const QString& name) const
{
    TParam* p = FindParam(name);
    if (!p) throw EDatabaseError(QStringLiteral("Parámetro '%1' no encontrado").arg(name));
    return *p;
}

TParam& TParams::Add(const QString& name)
{
    items_.push_back(std::make_unique<TParam>(name));
    return *items_.back();
}

void TParams::ParseSQL(const QString& text)
{
    std::vector<std::unique_ptr<TParam>> old;
    old.swap(items_);
    for (const QString& name : ParseNamedSql(text).Names) {
        TParam& p = Add(name);
        for (const auto& o : old)
            if (SameName(o->Name(), name)) {
                p = *o;
                break;
            }
    }
}

// ---------------------------------------------------------------- TDataSet

TDataSet::TDataSet(QObject* parent) : QObject(parent) {}

TDataSet::~TDataSet()
{
    qDeleteAll(fields_);
}

TField* TDataSet::AddField(const TFieldDef& def)
{
    if (active_)
        throw EDatabaseError(QStringLiteral("%1: No se pueden añadir campos a un conjunto de datos abierto").arg(objectName()));
    auto* f = new TField(this, def, int(fields_.size()));
    addToIndex(f);
    persistent_ = true;
    return f;
}

TField* TDataSet::FindField(const QString& name) const
{
    // Programs name fields as they are declared; a name written in another
    // case takes the walk.
    if (TField* f = byName_.value(name)) return f;
    for (TField* f : fields_)
        if (SameName(f->FieldName(), name)) return f;
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& name) const
{
    TField* f = FindField(name);
    if (!f) throw EDatabaseError(QStringLiteral("%1: Campo '%2' no encontrado").arg(objectName(), name));
    return f;
}

void TDataSet::checkActive() const
{
    if (!active_)
        throw EDatabaseError(
            QStringLiteral("%1: No se puede realizar esta operación en un conjunto de datos cerrado").arg(objectName()));
}

namespace {

// Whether a result column's values already are what the field holds: the
// server converted them to the column's type, size and fill.
bool sameShape(const TResultColumn& c, const TFieldDef& f)
{
    return c.Type == f.DataType && c.Size == f.Size && c.FixedChar == f.FixedChar;
}

} // namespace

void TDataSet::buildFields(Result&& r)
{
    if (!persistent_) {
        for (const Column& c : r.Columns) {
            TFieldDef def;
            def.Name = c.Name;
            def.DataType = c.Type;
            def.Size = c.Size;
            def.FixedChar = c.FixedChar;
            addToIndex(new TField(this, def, int(fields_.size())));
        }
    }
    // Column of each data field, by name, and whether the rows can be taken
    // as they are: every field is the column of its own position and shape.
    QVector<int> source(fields_.size(), -1);
    QVector<bool> convert(fields_.size(), false);
    bool asTheyAre = fields_.size() == r.Columns.size();
    for (TField* f : fields_) {
        const int i = f->Index();
        if (f->Calculated()) {
            asTheyAre = false;
            continue;
        }
        for (int c = 0; c < r.Columns.size(); ++c)
            if (SameName(r.Columns[c].Name, f->FieldName())) {
                source[i] = c;
                break;
            }
        if (source[i] < 0) {
            removeCreatedFields();
            throw EDatabaseError(QStringLiteral("%1: Campo '%2' no encontrado").arg(objectName(), f->FieldName()));
        }
        convert[i] = !r.Coerced || !sameShape(r.Columns[source[i]], f->Def());
        asTheyAre = asTheyAre && source[i] == i && !convert[i];
    }
    // A column that two fields read is copied to both, any other one moved.
    QVector<int> readers(r.Columns.size(), 0);
    for (const int c : source)
        if (c >= 0) ++readers[c];
    rows_.clear();
    if (asTheyAre) {
        rows_ = std::move(r.Rows);
        return;
    }
    rows_.reserve(r.Rows.size());
    try {
        // Each row of the result is let go as soon as it is copied, so the
        // result and the dataset do not both hold the whole list.
        for (QVector<QVariant>& in : r.Rows) {
            QVector<QVariant> row(fields_.size());
            for (TField* f : fields_) {
                const int i = f->Index(), c = source[i];
                if (c < 0 || c >= in.size()) continue;
                if (convert[i]) row[i] = CoerceFieldValue(in[c], f->Def());
                else row[i] = readers[c] == 1 ? std::move(in[c]) : in[c];
            }
            in = QVector<QVariant>();
            rows_.append(std::move(row));
        }
    } catch (const Exception& e) {
        // A value that does not fit its field fails the open as a whole.
        rows_.clear();
        removeCreatedFields();
        throw EDatabaseError(QStringLiteral("%1: %2").arg(objectName(), e.Message()));
    }
}

void TDataSet::removeCreatedFields()
{
    if (persistent_) return;
    qDeleteAll(fields_);
    fields_.clear();
    byName_.clear();
}

void TDataSet::addToIndex(TField* f)
{
    fields_.append(f);
    // The first field of a name is the one found.
    if (!byName_.contains(f->FieldName())) byName_.insert(f->FieldName(), f);
}

void TDataSet::Open()
{
    if (active_) return;
    buildFields(InternalOpen());
    active_ = true;
    current_ = rows_.isEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.isEmpty();
    recalc();
    if (AfterOpen) AfterOpen(this);
    if (!rows_.isEmpty() && AfterScroll) AfterScroll(this);
    notify();
}

void TDataSet::Close()
{
    if (!active_) return;
    active_ = false;
    editRow_ = nullptr;
    rows_.clear();
    calc_.clear();
    current_ = -1;
    eof_ = bof_ = true;
    removeCreatedFields();
    notify();
}

void TDataSet::First()
{
    checkActive();
    if (rows_.isEmpty()) {
        eof_ = bof_ = true;
        return;
    }
    bof_ = true;
    eof_ = false;
    moveTo(0);
}

void TDataSet::Next()
{
    checkActive();
    if (current_ + 1 < rows_.size()) {
        bof_ = eof_ = false;
        moveTo(current_ + 1);
    } else {
        eof_ = true;
    }
}

void TDataSet::Prior()
{
    checkActive();
    if (current_ > 0) {
        bof_ = eof_ = false;
        moveTo(current_ - 1);
    } else {
        bof_ = true;
    }
}

void TDataSet::Last()
{
    checkActive();
    if (rows_.isEmpty()) {
        eof_ = bof_ = true;
        return;
    }
    // As the class library does: Last leaves Eof set and Bof clear, so a
    // backward walk "while not Bof" visits every row.
    bof_ = false;
    eof_ = true;
    moveTo(int(rows_.size()) - 1);
}

namespace {

bool valueMatches(const QVariant& stored, const QVariant& wanted, const TField& f, TLocateOptions o)
{
    if (wanted.isNull() || !wanted.isValid()) return stored.isNull();
    if (stored.isNull()) return false;
    switch (f.DataType()) {
    case TFieldType::String: {
        // Fixed-width values carry their blank fill; it is no part of the value.
        const QString s = f.Def().FixedChar ? TrimRight(stored.toString()) : stored.toString();
        const QString w = wanted.toString();
        const Qt::CaseSensitivity cs = o.CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (o.PartialKey) return s.startsWith(w, cs);
        return s.compare(f.Def().FixedChar ? TrimRight(w) : w, cs) == 0;
    }
    case TFieldType::Smallint:
    case TFieldType::Integer:
    case TFieldType::Float: {
        bool ok = false;
        const double w = wanted.typeId() == QMetaType::QString ? Trim(wanted.toString()).toDouble(&ok)
                                                               : (ok = isNumber(wanted), wanted.toDouble());
        return ok && stored.toDouble() == w;
    }
    case TFieldType::DateTime: {
        const QVariant w = CoerceFieldValue(wanted, f.Def());
        return w.toDateTime() == stored.toDateTime();
    }
    case TFieldType::Blob:
        return stored.toByteArray() == wanted.toByteArray();
    }
    return false;
}

} // namespace

bool TDataSet::Locate(const QString& field, const QVariant& value, TLocateOptions options)
{
    checkActive();
    // "A;B" with a list of values locates on several fields at once.
    QList<TField*> keys;
    for (const QString& name : field.split(u';', Qt::SkipEmptyParts)) keys << FieldByName(Trim(name));
    QVariantList wanted;
    if (keys.size() > 1) wanted = value.toList();
    else wanted << value;
    if (keys.isEmpty() || wanted.size() != keys.size())
        throw EDatabaseError(QStringLiteral("%1: Búsqueda con campos y valores que no coinciden").arg(objectName()));
    for (int r = 0; r < rows_.size(); ++r) {
        bool all = true;
        for (int k = 0; k < keys.size() && all; ++k)
            all = valueMatches(rows_[r][keys[k]->Index()], wanted[k], *keys[k], options);
        if (all) {
            bof_ = eof_ = false;
            moveTo(r);
            return true;
        }
    }
    return false;
}

const QVariant& TDataSet::CurrentValue(int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= fields_.size()) return nullValue();
    if (fields_[fieldIndex]->Calculated()) return fieldIndex < calc_.size() ? calc_[fieldIndex] : nullValue();
    if (editRow_) return (*editRow_)[fieldIndex];
    if (current_ < 0 || current_ >= rows_.size()) return nullValue();
    return rows_[current_][fieldIndex];
}

void TDataSet::SetCurrentValue(int fieldIndex, const QVariant& v)
{
    if (fieldIndex < 0 || fieldIndex >= fields_.size()) return;
    TField* f = fields_[fieldIndex];
    if (f->Calculated() && inCalc_) {
        calc_[fieldIndex] = v;
        return;
    }
    if (!f->Calculated() && editRow_) {
        (*editRow_)[fieldIndex] = v;
        return;
    }
    throw EDatabaseError(
        QStringLiteral("%1: El conjunto de datos no está en modo de edición o inserción").arg(objectName()));
}

void TDataSet::moveTo(int row)
{
    current_ = row;
    recalc();
    if (AfterScroll) AfterScroll(this);
    notify();
}

void TDataSet::recalc()
{
    calc_ = QVector<QVariant>(fields_.size());
    if (current_ < 0 || !OnCalcFields) return;
    bool any = false;
    for (TField* f : fields_) any = any || f->Calculated();
    if (!any) return;
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{inCalc_};
    inCalc_ = true;
    OnCalcFields(this);
}

void TDataSet::notify()
{
    emit DataChanged();
}
