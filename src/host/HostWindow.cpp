#include "host/HostWindow.h"

#include "host/ModuleLoader.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>

THostWindow::THostWindow(TModuleLoader& module, QWidget* form)
    : module_(module), form_(form), area_(new QScrollArea(this)), client_(new QWidget), designSize_(form->size())
{
    setWindowTitle(form->windowTitle());
    area_->setFrameShape(QFrame::NoFrame);
    // The area is no stop of the keyboard (it would hold the focus unseen),
    // nor does a click on one of the form's buttons that take no focus give
    // it the focus: Qt hands a click's focus to the first parent that takes
    // one, and the date field's check would run before the button's click.
    area_->setFocusPolicy(Qt::NoFocus);
    area_->setWidgetResizable(false);
    area_->setWidget(client_);
    setCentralWidget(area_);
    form->setParent(client_);
    form->move(0, 0);
    form->show();
    client_->resize(designSize_);
    resize(designSize_);
}

void THostWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    fitForm();
}

void THostWindow::fitForm()
{
    // A scroll bar for a dimension below the design size takes room from the
    // other dimension, which may then need its bar too.
    const QSize full = area_->maximumViewportSize();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area_);
    bool wide = full.width() < designSize_.width();
    bool tall = full.height() < designSize_.height();
    if (wide && !tall) tall = full.height() - bar < designSize_.height();
    if (tall && !wide) wide = full.width() - bar < designSize_.width();
    const QSize room(full.width() - (tall ? bar : 0), full.height() - (wide ? bar : 0));
    const QSize size = room.expandedTo(designSize_);
    client_->resize(size);
    module_.Resize(size.width(), size.height());
}

void THostWindow::closeEvent(QCloseEvent* event)
{
    module_.Unload();
    event->accept();
}
