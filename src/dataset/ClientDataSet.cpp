#include "dataset/ClientDataSet.h"

#include "clib/Exceptions.h"

#include <QCollator>
#include <QLocale>

namespace {

// Text keys sort as the Spanish locale does: accented vowels with their
// letter, Ñ after N.
const QCollator& spanishCollator()
{
    static const QCollator kCollator(QLocale(QLocale::Spanish, QLocale::Spain));
    return kCollator;
}

int compareKeys(const QVariant& a, const QVariant& b, TFieldType type)
{
    if (a.isNull() || b.isNull()) return int(!a.isNull()) - int(!b.isNull());
    switch (type) {
    case TFieldType::String: return spanishCollator().compare(a.toString(), b.toString());
    case TFieldType::DateTime: {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case TFieldType::Blob: return a.toByteArray().compare(b.toByteArray());
    default: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    }
}

}  // namespace

TClientDataSet::TClientDataSet(QObject* parent) : TDataSet(parent) {}

TResultSet TClientDataSet::InternalOpen()
{
    TResultSet r;
    std::vector<TFieldDef> defs;
    for (TField* f : Fields()) {
        if (f->Calculated()) continue;
        r.Columns.append({f->FieldName(), f->DataType(), f->Size(), f->Def().FixedChar});
        defs.push_back(f->Def());
    }
    r.Rows = TRowStore(defs);
    return r;
}

void TClientDataSet::CreateDataSet()
{
    Close();
    Open();
    writable_ = true;
}

void TClientDataSet::EmptyDataSet() { RemoveRows(); }

void TClientDataSet::Insert()
{
    CheckActive();
    if (!writable_)
        throw EDatabaseError(
            QStringLiteral("%1: No se pueden insertar filas en este conjunto de datos").arg(objectName()));
    if (Editing()) Post();
    pending_ = QVector<QVariant>(FieldCount());
    SetEditRow(&pending_);
}

int TClientDataSet::insertPosition(const QVector<QVariant>& row) const
{
    const TField* key = IndexFieldName.isEmpty() ? nullptr : FindField(IndexFieldName);
    if (!key) return RecordCount();
    // After every row whose key is not greater: equal keys keep arrival order.
    int lo = 0, hi = RecordCount();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (compareKeys(RowValue(mid, key->Index()), row[key->Index()], key->DataType()) <= 0) lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void TClientDataSet::Post()
{
    if (!Editing()) return;
    QVector<QVariant> row = std::move(pending_);
    SetEditRow(nullptr);
    const int pos = insertPosition(row);
    InsertRow(pos, std::move(row));
}

void TClientDataSet::Cancel()
{
    SetEditRow(nullptr);
    pending_.clear();
}
