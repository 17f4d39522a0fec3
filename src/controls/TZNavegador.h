#pragma once
// A record navigator: first, prior, next and last buttons that move the
// dataset of a data source. The buttons follow the cursor: first and prior are
// disabled on the first row, next and last on the last row, all of them when
// the dataset is closed or empty.
#include "clib/Export.h"
#include <QWidget>

class QToolButton;
class TDataSource;

class ZAFREL_OPR_EXPORT TZNavegador : public QWidget {
    Q_OBJECT
public:
    enum TNavigateBtn { nbFirst = 1, nbPrior = 2, nbNext = 4, nbLast = 8 };
    using TButtonSet = int;  // an or-combination of TNavigateBtn

    explicit TZNavegador(QWidget* parent = nullptr);

    // Not owned; nullptr detaches the navigator.
    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const { return source_; }

    void SetVisibleButtons(TButtonSet buttons);
    TButtonSet VisibleButtons() const { return visible_; }

    void SetFlat(bool flat);

    // The button of `which`; its object name is "First", "Prior", "Next" or "Last".
    QToolButton* Button(TNavigateBtn which) const;

private:
    void navigate(TNavigateBtn which);
    void updateButtons();

    TDataSource* source_ = nullptr;
    QMetaObject::Connection conn_;
    TButtonSet visible_ = nbFirst | nbPrior | nbNext | nbLast;
    QToolButton* first_;
    QToolButton* prior_;
    QToolButton* next_;
    QToolButton* last_;
};
