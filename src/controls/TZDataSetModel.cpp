#include "controls/TZDataSetModel.h"

#include "dataset/DataSet.h"
#include "datatypes/FieldValue.h"

TZDataSetModel::TZDataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void TZDataSetModel::SetDataSet(TDataSet* ds)
{
    beginResetModel();
    ds_ = ds;
    shape_ = shapeNow();
    endResetModel();
}

TZDataSetModel::Shape TZDataSetModel::shapeNow() const
{
    Shape s;
    if (!ds_ || !ds_->Active()) return s;
    s.active = true;
    s.rows = ds_->RecordCount();
    for (TField* f : ds_->Fields()) s.fields.append(f);
    return s;
}

void TZDataSetModel::Sync()
{
    const Shape now = shapeNow();
    if (now == shape_) {
        // Same rows: only the current row's calculated values may have moved.
        if (shape_.rows > 0 && !shape_.fields.isEmpty())
            emit dataChanged(index(0, 0), index(shape_.rows - 1, int(shape_.fields.size()) - 1));
        emit headerDataChanged(Qt::Horizontal, 0, int(shape_.fields.size()) - 1);
        return;
    }
    beginResetModel();
    shape_ = now;
    endResetModel();
}

int TZDataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shape_.rows; }

int TZDataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shape_.fields.size());
}

QVariant TZDataSetModel::data(const QModelIndex& index, int role) const
{
    if (!ds_ || !ds_->Active() || !index.isValid()) return {};
    const int row = index.row();
    const int col = index.column();
    if (col >= ds_->FieldCount() || row >= ds_->RecordCount()) return {};
    TField* field = ds_->Fields()[col];
    if (role == Qt::TextAlignmentRole) {
        const TFieldType t = field->DataType();
        const bool number = t == TFieldType::Smallint || t == TFieldType::Integer || t == TFieldType::Float;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole) return {};
    QString text;
    if (row == ds_->RecNo() - 1) text = field->AsString();
    // Any other row is read where it is stored: moving the cursor there would
    // run the dataset's scroll events. A calculated field has no value there.
    else if (field->Calculated())
        return {};
    else
        text = VariantToFieldText(ds_->RowValue(row, col), field->DataType());
    // A fixed-width column arrives blank-filled; its trailing blanks would
    // only push the visible text into an ellipsis.
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ') --end;
    text.truncate(end);
    return text;
}

QVariant TZDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    if (!ds_ || !ds_->Active() || section < 0 || section >= ds_->FieldCount()) return {};
    return ds_->Fields()[section]->DisplayLabel();
}

Qt::ItemFlags TZDataSetModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
