#pragma once
// The rows of a report dataset as the layout engine reads them. The engine
// moves only the master and detail sources; others are read at their current
// row. TfrxDBDataset adapts a TDataSet (DBDatasetSource); MemoryRowSource
// holds rows in memory.
#include "report/Expression.h"

#include <QByteArray>
#include <QString>

namespace zrep {

// The message of a field that a source does not have.
inline QString FieldNotFoundMessage(const QString& source, const QString& field)
{
    return QStringLiteral("%1: Campo '%2' no encontrado").arg(source, field);
}

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    // A rough row count for progress; need not be exact.
    virtual int RowCount() const = 0;
    virtual bool HasField(const QString& field) const = 0;
    // The current row's value and its printed text. Raises Exception when the
    // field does not exist.
    virtual ReportValue Value(const QString& field) const = 0;
    virtual QByteArray Bytes(const QString& field) const = 0;
};

}  // namespace zrep
