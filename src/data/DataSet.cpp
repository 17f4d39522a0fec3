#include "data/DataSet.h"

#include "clib/Exceptions.h"
#include "clib/Strings.h"
#include "data/FieldValue.h"
#include "data/Names.h"

namespace {

const QVariant& nullValue()
{
    static const QVariant v;
    return v;
}

} // namespace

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

void TDataSet::CheckActive() const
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

void TDataSet::buildFields(TResultSet&& r)
{
    if (!persistent_) {
        for (const TResultColumn& c : r.Columns) {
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
    CheckActive();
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
    CheckActive();
    if (current_ + 1 < rows_.size()) {
        bof_ = eof_ = false;
        moveTo(current_ + 1);
    } else {
        eof_ = true;
    }
}

void TDataSet::Prior()
{
    CheckActive();
    if (current_ > 0) {
        bof_ = eof_ = false;
        moveTo(current_ - 1);
    } else {
        bof_ = true;
    }
}

void TDataSet::Last()
{
    CheckActive();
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
                                                               : (ok = IsNumberValue(wanted), wanted.toDouble());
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
    CheckActive();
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

const QVariant& TDataSet::RowValue(int row, int fieldIndex) const
{
    if (row < 0 || row >= rows_.size() || fieldIndex < 0 || fieldIndex >= fields_.size()) return nullValue();
    if (fields_[fieldIndex]->Calculated()) return row == current_ ? CurrentValue(fieldIndex) : nullValue();
    return rows_[row][fieldIndex];
}

void TDataSet::RemoveRows()
{
    CheckActive();
    editRow_ = nullptr;
    rows_.clear();
    calc_.clear();
    current_ = -1;
    eof_ = bof_ = true;
    notify();
}

void TDataSet::InsertRow(int position, QVector<QVariant> row)
{
    rows_.insert(position, std::move(row));
    current_ = position;
    bof_ = eof_ = false;
    recalc();
    notify();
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
