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
    case TFieldType::String: {
        const QString x = a.toString(), y = b.toString();
        // Texts the locale holds equal (a difference it ignores) still have
        // an order, so that no two different texts tie.
        if (const int c = spanishCollator().compare(x, y); c != 0) return c;
        return x.compare(y);
    }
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
    keyNames_ = QString();  // the fields are those of this opening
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

const std::vector<TClientDataSet::Key>& TClientDataSet::keys() const
{
    if (keyNames_ != IndexFieldNames || keyNames_.isNull()) {
        keys_.clear();
        for (const QString& name : IndexFieldNames.split(u';', Qt::SkipEmptyParts))
            if (const TField* f = FindField(name.trimmed())) keys_.push_back({f->Index(), f->DataType()});
        keyNames_ = IndexFieldNames;
    }
    return keys_;
}

int TClientDataSet::insertPosition(const QVector<QVariant>& row) const
{
    const std::vector<Key>& order = keys();
    if (order.empty()) return RecordCount();
    auto compare = [&](int at) {
        for (const Key& k : order)
            if (const int c = compareKeys(RowValue(at, k.Index), row[k.Index], k.Type); c != 0) return c;
        return 0;
    };
    // After every row that is not greater: rows equal in every key keep
    // their arrival order.
    int lo = 0, hi = RecordCount();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (compare(mid) <= 0) lo = mid + 1;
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
