#pragma once
// Rows kept in memory, for reports built from values rather than datasets.
#include "report/RowSource.h"

#include "clib/Export.h"
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace zrep {

class ZAFREL_GNPROCE_EXPORT MemoryRowSource : public RowSource {
public:
    MemoryRowSource(QString name, QStringList fields, QVector<QVector<QVariant>> rows = {});
    void AddRow(QVector<QVariant> row) { rows_.append(std::move(row)); }

    void First() override { current_ = 0; }
    void Next() override
    {
        if (current_ < rows_.size()) ++current_;
    }
    bool Eof() const override { return current_ >= rows_.size(); }
    int RowCount() const override { return int(rows_.size()); }
    bool HasField(const QString& field) const override;
    ReportValue Value(const QString& field) const override;
    QByteArray Bytes(const QString& field) const override;

private:
    int index(const QString& field) const;
    QString name_;
    QStringList fields_;
    QVector<QVector<QVariant>> rows_;
    qsizetype current_ = 0;
};

}  // namespace zrep
