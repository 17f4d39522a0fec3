#pragma once
// A read-only grid over the dataset of a data source: every field of the
// dataset is a column, headed by the field's DisplayLabel. Rows are read only
// when the view paints them. The grid's current row follows the dataset's
// cursor, and choosing a row in the grid moves the cursor there.
//
// Rows alternate between ColorFilaA (first, third, ...) and ColorFilaB; the
// current row is painted in ColorFoco. Colours set after the grid is shown
// take effect at its next paint.
//
// Every time the dataset opens anew, each column takes the width of its
// title and of the widest of the first rows (never more than the grid
// shows), and the last column fills what room is left, so a name reads whole
// where it fits. Only the first rows are measured: the cost does not grow
// with the dataset.
#include "clib/Export.h"
#include <QColor>
#include <QTableView>

class TDataSource;
class TZDataSetModel;

class ZAFREL_OPR_EXPORT TZafrelDBgrid : public QTableView {
    Q_OBJECT
public:
    explicit TZafrelDBgrid(QWidget* parent = nullptr);

    // Not owned; nullptr empties the grid.
    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const { return source_; }

    QColor ColorFilaA = Qt::white;
    QColor ColorFilaB = QColor(255, 255, 225);
    QColor ColorFoco = QColor(0, 120, 215);

    // Lays the columns out anew, for instance after the labels changed.
    void Refrescar();

signals:
    // A double-click anywhere on the grid, with or without rows.
    void DblClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void fitColumns();
    void followCursor();
    void rowChosen(int row);

    TDataSource* source_ = nullptr;
    QMetaObject::Connection conn_;
    TZDataSetModel* model_;
    bool moving_ = false;
};
