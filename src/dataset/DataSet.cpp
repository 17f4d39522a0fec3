#include "dataset/DataSet.h"

#include <algorithm>

#include "clib/Exceptions.h"
#include "clib/Strings.h"
#include "datatypes/FieldValue.h"
#include "datatypes/Names.h"

namespace {

const QVariant& nullValue()
{
    static const QVariant kNull;
    return kNull;
}

}  // namespace

TDataSet::TDataSet(QObject* parent) : QObject(parent) {}

TDataSet::~TDataSet()
{
    qDeleteAll(fields_);
    qDeleteAll(spare_);
}

TField* TDataSet::AddField(const TFieldDef& def)
{
    if (active_)
        throw EDatabaseError(
            QStringLiteral("%1: No se pueden añadir campos a un conjunto de datos abierto").arg(objectName()));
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
        throw EDatabaseError(QStringLiteral("%1: No se puede realizar esta operación en un conjunto de datos cerrado")
                                 .arg(objectName()));
}

namespace {

// Whether a result column's values already are what the field holds: the
// server converted them to the column's type, size and fill.
bool sameShape(const TResultColumn& c, const TFieldDef& f)
{
    return c.Type == f.DataType && c.Size == f.Size && c.FixedChar == f.FixedChar;
}

}  // namespace

void TDataSet::buildFields(TResultSet&& r)
{
    // Read only: the columns are those the prepared statement keeps, and
    // writing to them would copy them.
    const QVector<TResultColumn>& columns = r.Columns;
    // Whether source_ already holds the column of each field: it was found
    // for the same field names among the same column names.
    bool found = false;
    if (!persistent_) {
        // The fields of the last open serve again when the result has the
        // same columns (a lookup run for every row): made anew otherwise.
        bool same = spare_.size() == columns.size();
        for (int c = 0; same && c < columns.size(); ++c)
            same = SameSpelling(spare_[c]->FieldName(), columns[c].Name) && sameShape(columns[c], spare_[c]->Def());
        if (same) {
            fields_.swap(spare_);
            byName_.swap(spareByName_);
            for (TField* f : fields_) f->SetDisplayLabel(QString());
            found = source_.size() == size_t(fields_.size());
        } else {
            qDeleteAll(spare_);
            spare_.clear();
            spareByName_.clear();
            for (const TResultColumn& c : columns) {
                TFieldDef def;
                def.Name = c.Name;
                def.DataType = c.Type;
                def.Size = c.Size;
                def.FixedChar = c.FixedChar;
                addToIndex(new TField(this, def, int(fields_.size())));
            }
        }
    }
    // Column of each data field, by name, and whether the rows can be read
    // as they are: every data field's column is typed and has its shape.
    std::vector<int>& source = source_;
    if (!found) source.assign(size_t(fields_.size()), -1);
    bool asTheyAre = true;
    for (TField* f : fields_) {
        if (f->Calculated()) continue;
        const int i = f->Index();
        if (!found)
            for (int c = 0; c < columns.size(); ++c)
                if (SameName(columns[c].Name, f->FieldName())) {
                    source[size_t(i)] = c;
                    break;
                }
        const int c = source[size_t(i)];
        if (c < 0 || c >= r.Rows.ColumnCount()) {
            removeCreatedFields();
            throw EDatabaseError(QStringLiteral("%1: Campo '%2' no encontrado").arg(objectName(), f->FieldName()));
        }
        asTheyAre = asTheyAre && r.Rows.Column(c).Typed && sameShape(columns[c], f->Def());
    }
    order_.clear();
    if (asTheyAre) {
        store_ = std::move(r.Rows);
        columnOf_.assign(source.begin(), source.end());
        return;
    }
    // Otherwise the rows are converted into a store of the fields' own
    // shape, value by value.
    std::vector<TFieldDef> defs;
    std::vector<int> columnOf(size_t(fields_.size()), -1);
    for (TField* f : fields_) {
        if (f->Calculated()) continue;
        columnOf[size_t(f->Index())] = int(defs.size());
        defs.push_back(f->Def());
    }
    TRowStore converted(defs);
    try {
        for (int row = 0; row < r.Rows.RowCount(); ++row) {
            converted.AppendRow();
            for (TField* f : fields_) {
                const int i = f->Index();
                if (columnOf[size_t(i)] >= 0)
                    converted.Set(columnOf[size_t(i)],
                                  CoerceFieldValue(r.Rows.Value(row, source[size_t(i)]), f->Def()));
            }
        }
    } catch (const Exception& e) {
        // A value that does not fit its field fails the open as a whole.
        removeCreatedFields();
        throw EDatabaseError(QStringLiteral("%1: %2").arg(objectName(), e.Message()));
    }
    r.Rows.Clear();
    store_ = std::move(converted);
    columnOf_ = std::move(columnOf);
}

void TDataSet::removeCreatedFields()
{
    if (persistent_) return;
    // Kept aside, out of reach of FindField, for an open with the same
    // columns.
    qDeleteAll(spare_);
    spare_.clear();
    spareByName_.clear();
    fields_.swap(spare_);
    byName_.swap(spareByName_);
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
    ++opens_;
    active_ = true;
    current_ = RecordCount() == 0 ? -1 : 0;
    ++moves_;
    bof_ = true;
    eof_ = RecordCount() == 0;
    recalc();
    if (AfterOpen) AfterOpen(this);
    if (RecordCount() > 0 && AfterScroll) AfterScroll(this);
    notify();
}

void TDataSet::Close()
{
    if (!active_) return;
    active_ = false;
    editRow_ = nullptr;
    clearRows();
    removeCreatedFields();
    notify();
}

void TDataSet::clearRows()
{
    store_.Clear();
    order_.clear();
    order_.shrink_to_fit();
    calc_.clear();
    values_.clear();
    taken_.clear();
    ++moves_;
    current_ = -1;
    eof_ = bof_ = true;
}

void TDataSet::First()
{
    CheckActive();
    if (RecordCount() == 0) {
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
    if (current_ + 1 < RecordCount()) {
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
    if (RecordCount() == 0) {
        eof_ = bof_ = true;
        return;
    }
    // As the class library does: Last leaves Eof set and Bof clear, so a
    // backward walk "while not Bof" visits every row.
    bof_ = false;
    eof_ = true;
    moveTo(RecordCount() - 1);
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
    case TFieldType::Blob: return stored.toByteArray() == wanted.toByteArray();
    }
    return false;
}

}  // namespace

bool TDataSet::Locate(const QString& field, const QVariant& value, TLocateOptions options)
{
    CheckActive();
    // "A;B" with a list of values locates on several fields at once.
    QList<TField*> keys;
    for (const QString& name : field.split(u';', Qt::SkipEmptyParts)) keys << FieldByName(Trim(name));
    QVariantList wanted;
    if (keys.size() > 1) wanted = value.toList();
    else
        wanted << value;
    if (keys.isEmpty() || wanted.size() != keys.size())
        throw EDatabaseError(QStringLiteral("%1: Búsqueda con campos y valores que no coinciden").arg(objectName()));
    for (int r = 0; r < RecordCount(); ++r) {
        bool all = true;
        for (int k = 0; k < keys.size() && all; ++k)
            all = valueMatches(RowValue(r, keys[k]->Index()), wanted[k], *keys[k], options);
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
    if (current_ < 0 || current_ >= RecordCount()) return nullValue();
    if (values_.size() != fields_.size()) {
        // In the room of the last open's values, which Close emptied.
        values_.resize(fields_.size());
        taken_.assign(size_t(fields_.size()), 0);
    }
    if (taken_[size_t(fieldIndex)] != moves_) {
        values_[fieldIndex] = store_.Value(stored(current_), columnOf_[size_t(fieldIndex)]);
        taken_[size_t(fieldIndex)] = moves_;
    }
    return values_[fieldIndex];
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

QVariant TDataSet::RowValue(int row, int fieldIndex) const
{
    if (row < 0 || row >= RecordCount() || fieldIndex < 0 || fieldIndex >= fields_.size()) return QVariant();
    if (fields_[fieldIndex]->Calculated()) return row == current_ ? CurrentValue(fieldIndex) : QVariant();
    return store_.Value(stored(row), columnOf_[size_t(fieldIndex)]);
}

void TDataSet::RemoveRows()
{
    CheckActive();
    editRow_ = nullptr;
    clearRows();
    notify();
}

void TDataSet::InsertRow(int position, QVector<QVariant> row)
{
    // The row is kept after the others; a place other than the end is
    // given to it through the order.
    const int kept = store_.RowCount();
    store_.AppendRow();
    for (TField* f : fields_)
        if (!f->Calculated()) store_.Set(columnOf_[size_t(f->Index())], row[f->Index()]);
    if (position < kept && order_.empty()) {
        order_.resize(size_t(kept));
        for (int i = 0; i < kept; ++i) order_[size_t(i)] = i;
    }
    if (!order_.empty()) order_.insert(order_.begin() + position, kept);
    current_ = position;
    ++moves_;
    bof_ = eof_ = false;
    recalc();
    notify();
}

void TDataSet::moveTo(int row)
{
    current_ = row;
    ++moves_;
    recalc();
    if (AfterScroll) AfterScroll(this);
    notify();
}

void TDataSet::recalc()
{
    bool any = false;
    for (TField* f : fields_) any = any || f->Calculated();
    if (!any) {
        calc_.clear();
        return;
    }
    // The row's calculated values start null, in the same room as the
    // last row's.
    if (calc_.size() == fields_.size()) std::fill(calc_.begin(), calc_.end(), QVariant());
    else
        calc_ = QVector<QVariant>(fields_.size());
    if (current_ < 0 || !OnCalcFields) return;
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{inCalc_};
    inCalc_ = true;
    OnCalcFields(this);
}

void TDataSet::notify() { emit DataChanged(); }
