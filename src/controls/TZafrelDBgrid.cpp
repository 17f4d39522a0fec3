#include "controls/TZafrelDBgrid.h"

#include "clib/Dispatch.h"
#include "controls/TZDataSetModel.h"
#include "dataset/DataSet.h"
#include "dataset/DataSource.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

namespace {
// Rows measured for the columns' widths.
constexpr int kMeasuredRows = 100;

// Paints the row colours of the grid; reads them at every paint so that a
// change of the members needs no extra call.
class RowColours : public QStyledItemDelegate {
public:
    explicit RowColours(TZafrelDBgrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->backgroundBrush = index.row() % 2 == 0 ? grid_->ColorFilaA : grid_->ColorFilaB;
        option->palette.setColor(QPalette::Active, QPalette::Highlight, grid_->ColorFoco);
        option->palette.setColor(QPalette::Inactive, QPalette::Highlight, grid_->ColorFoco);
    }

private:
    TZafrelDBgrid* grid_;
};
}  // namespace

TZafrelDBgrid::TZafrelDBgrid(QWidget* parent) : QTableView(parent), model_(new TZDataSetModel(this))
{
    setModel(model_);
    setItemDelegate(new RowColours(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setResizeContentsPrecision(kMeasuredRows);
    horizontalHeader()->setStretchLastSection(true);
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { fitColumns(); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (!moving_ && current.isValid()) Dispatch([&] { rowChosen(current.row()); });
            });
}

void TZafrelDBgrid::SetDataSource(TDataSource* source)
{
    disconnect(conn_);
    source_ = source;
    if (source_) conn_ = connect(source_, &TDataSource::DataChanged, this, [this] { followCursor(); });
    followCursor();
}

void TZafrelDBgrid::Refrescar()
{
    model_->Sync();
    fitColumns();
}

void TZafrelDBgrid::fitColumns()
{
    const int room = viewport()->width();
    for (int c = 0; c < model_->columnCount(); ++c) {
        resizeColumnToContents(c);
        if (room > 0 && columnWidth(c) > room) setColumnWidth(c, room);
    }
}

void TZafrelDBgrid::followCursor()
{
    TDataSet* ds = source_ ? source_->DataSet() : nullptr;
    moving_ = true;
    if (model_->DataSet() != ds) model_->SetDataSet(ds);
    else
        model_->Sync();
    const int row = ds && ds->Active() ? ds->RecNo() - 1 : -1;
    if (row >= 0 && row < model_->rowCount()) {
        const int col = currentIndex().isValid() ? currentIndex().column() : 0;
        selectionModel()->setCurrentIndex(model_->index(row, col),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(model_->index(row, col));
    }
    moving_ = false;
}

void TZafrelDBgrid::rowChosen(int row)
{
    TDataSet* ds = source_ ? source_->DataSet() : nullptr;
    if (!ds || !ds->Active() || row < 0 || row >= ds->RecordCount()) return;
    // The dataset moves one row at a time; the grid ignores the changes it
    // causes and settles on the final row once.
    moving_ = true;
    try {
        while (ds->RecNo() - 1 != row) {
            const int before = ds->RecNo();
            if (before - 1 < row) ds->Next();
            else
                ds->Prior();
            if (ds->RecNo() == before) break;
        }
    } catch (...) {
        moving_ = false;
        followCursor();
        throw;
    }
    moving_ = false;
    followCursor();
}

void TZafrelDBgrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    emit DblClick();
}
