#include "report/DBDatasetSource.h"

#include <algorithm>

#include "clib/Exceptions.h"
#include "clib/Strings.h"
#include "dataset/DataSet.h"
#include "datatypes/Names.h"

namespace zrep {

const QString kMsgNoDataSet = QStringLiteral("El conjunto de datos '%1' del reporte no tiene datos asignados");

void DBDatasetSource::First()
{
    if (!ds_.DataSet) throw Exception(kMsgNoDataSet.arg(ds_.UserName));
    if (!ds_.DataSet->Active()) ds_.DataSet->Open();
    ds_.DataSet->First();
}

void DBDatasetSource::Next()
{
    if (ds_.DataSet) ds_.DataSet->Next();
}

bool DBDatasetSource::Eof() const
{
    return !ds_.DataSet || !ds_.DataSet->Active() || ds_.DataSet->IsEmpty() || ds_.DataSet->Eof();
}

int DBDatasetSource::RowCount() const { return ds_.DataSet && ds_.DataSet->Active() ? ds_.DataSet->RecordCount() : 0; }

TField* DBDatasetSource::field(const QString& name) const
{
    if (!ds_.DataSet) throw Exception(kMsgNoDataSet.arg(ds_.UserName));
    const bool offered = ds_.FieldAliases.isEmpty()
        || std::any_of(ds_.FieldAliases.begin(), ds_.FieldAliases.end(),
                       [&name](const QString& a) { return SameName(a, name); });
    TField* f = offered ? ds_.DataSet->FindField(name) : nullptr;
    if (!f) throw Exception(FieldNotFoundMessage(ds_.UserName, name));
    return f;
}

bool DBDatasetSource::HasField(const QString& name) const
{
    try {
        field(name);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

ReportValue DBDatasetSource::Value(const QString& name) const
{
    const TField* f = field(name);
    if (!ds_.DataSet->Active() || ds_.DataSet->IsEmpty()) return {};
    QString text = f->AsString();
    if (f->DataType() == TFieldType::String && f->Def().FixedChar) text = TrimRight(text);
    return {f->Value(), text};
}

QByteArray DBDatasetSource::Bytes(const QString& name) const
{
    const TField* f = field(name);
    if (!ds_.DataSet->Active() || ds_.DataSet->IsEmpty() || f->IsNull()) return {};
    return f->AsBytes();
}

}  // namespace zrep
