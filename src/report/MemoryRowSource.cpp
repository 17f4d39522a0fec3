#include "report/MemoryRowSource.h"

#include "clib/Exceptions.h"

namespace zrep {

MemoryRowSource::MemoryRowSource(QString name, QStringList fields, QVector<QVector<QVariant>> rows)
    : name_(std::move(name)), fields_(std::move(fields)), rows_(std::move(rows))
{
}

int MemoryRowSource::index(const QString& field) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

bool MemoryRowSource::HasField(const QString& field) const { return index(field) >= 0; }

ReportValue MemoryRowSource::Value(const QString& field) const
{
    const int i = index(field);
    if (i < 0) throw Exception(FieldNotFoundMessage(name_, field));
    // Reading past the end behaves like a dataset's empty current row.
    if (current_ >= rows_.size() || i >= rows_[current_].size()) return {};
    return ReportValue::FromVariant(rows_[current_][i]);
}

QByteArray MemoryRowSource::Bytes(const QString& field) const
{
    const ReportValue v = Value(field);
    return v.Value.typeId() == QMetaType::QByteArray ? v.Value.toByteArray() : QByteArray();
}

}  // namespace zrep
