#pragma once
// A report dataset over a TDataSet of the dataset layer. Moving it moves the
// TDataSet, so the dataset's own scroll and calculation handlers run; a closed
// dataset is opened at First. Texts are the fields' own conversion
// (TField::AsString) without the blanks that fill fixed-width columns.
#include "report/DBDataset.h"
#include "report/RowSource.h"

class TField;

namespace zrep {

class DBDatasetSource : public RowSource {
public:
    explicit DBDatasetSource(const TfrxDBDataset& ds) : ds_(ds) {}
    void First() override;
    void Next() override;
    bool Eof() const override;
    int RowCount() const override;
    bool HasField(const QString& field) const override;
    ReportValue Value(const QString& field) const override;
    QByteArray Bytes(const QString& field) const override;

private:
    TField* field(const QString& name) const;
    const TfrxDBDataset& ds_;
};

}  // namespace zrep
