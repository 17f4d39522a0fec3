#pragma once
// The read-only table model of TZafrelDBgrid: rows and fields of a dataset,
// read when asked. Values are shown in the field-as-text form without the
// trailing blanks of a fixed-width column, numbers aligned to the right;
// calculated fields exist only for the current row and read empty elsewhere.
#include <QAbstractTableModel>

class TDataSet;

class TZDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TZDataSetModel(QObject* parent = nullptr);

    // Not owned; nullptr empties the model.
    void SetDataSet(TDataSet* ds);
    TDataSet* DataSet() const { return ds_; }

    // Called on every change the dataset reports: resets the model when the
    // shape (open state, fields, row count) changed, else repaints the rows.
    void Sync();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Shape {
        bool active = false;
        int rows = 0;
        QList<const void*> fields;
        bool operator==(const Shape&) const = default;
    };
    Shape shapeNow() const;

    TDataSet* ds_ = nullptr;
    Shape shape_;
};
