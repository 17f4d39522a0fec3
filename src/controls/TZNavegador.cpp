#include "controls/TZNavegador.h"

#include "clib/Dispatch.h"
#include "dataset/DataSet.h"
#include "dataset/DataSource.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace {
QToolButton* makeButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& tip)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return b;
}
}  // namespace

TZNavegador::TZNavegador(QWidget* parent) : QWidget(parent)
{
    first_ = makeButton(this, "First", QStyle::SP_MediaSkipBackward, QStringLiteral("Primero"));
    prior_ = makeButton(this, "Prior", QStyle::SP_MediaSeekBackward, QStringLiteral("Anterior"));
    next_ = makeButton(this, "Next", QStyle::SP_MediaSeekForward, QStringLiteral("Siguiente"));
    last_ = makeButton(this, "Last", QStyle::SP_MediaSkipForward, QStringLiteral("Último"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* b : {first_, prior_, next_, last_}) layout->addWidget(b);
    connect(first_, &QToolButton::clicked, this, Guarded([this] { navigate(nbFirst); }));
    connect(prior_, &QToolButton::clicked, this, Guarded([this] { navigate(nbPrior); }));
    connect(next_, &QToolButton::clicked, this, Guarded([this] { navigate(nbNext); }));
    connect(last_, &QToolButton::clicked, this, Guarded([this] { navigate(nbLast); }));
    updateButtons();
}

void TZNavegador::SetDataSource(TDataSource* source)
{
    disconnect(conn_);
    source_ = source;
    if (source_) conn_ = connect(source_, &TDataSource::DataChanged, this, [this] { updateButtons(); });
    updateButtons();
}

void TZNavegador::SetVisibleButtons(TButtonSet buttons)
{
    visible_ = buttons;
    first_->setVisible(visible_ & nbFirst);
    prior_->setVisible(visible_ & nbPrior);
    next_->setVisible(visible_ & nbNext);
    last_->setVisible(visible_ & nbLast);
}

void TZNavegador::SetFlat(bool flat)
{
    for (QToolButton* b : {first_, prior_, next_, last_}) b->setAutoRaise(flat);
}

QToolButton* TZNavegador::Button(TNavigateBtn which) const
{
    switch (which) {
    case nbFirst: return first_;
    case nbPrior: return prior_;
    case nbNext: return next_;
    case nbLast: return last_;
    }
    return nullptr;
}

void TZNavegador::navigate(TNavigateBtn which)
{
    TDataSet* ds = source_ ? source_->DataSet() : nullptr;
    if (!ds || !ds->Active()) return;
    switch (which) {
    case nbFirst: ds->First(); break;
    case nbPrior: ds->Prior(); break;
    case nbNext: ds->Next(); break;
    case nbLast: ds->Last(); break;
    }
    updateButtons();
}

void TZNavegador::updateButtons()
{
    TDataSet* ds = source_ ? source_->DataSet() : nullptr;
    const bool rows = ds && ds->Active() && !ds->IsEmpty();
    // Bof/Eof only say that a move was refused; the row number says where the
    // cursor stands.
    const bool atFirst = !rows || ds->RecNo() <= 1;
    const bool atLast = !rows || ds->RecNo() >= ds->RecordCount();
    first_->setEnabled(!atFirst);
    prior_->setEnabled(!atFirst);
    next_->setEnabled(!atLast);
    last_->setEnabled(!atLast);
}
