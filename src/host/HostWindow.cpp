#include "host/HostWindow.h"

#include "host/ModuleLoader.h"

#include <QCloseEvent>
#include <QResizeEvent>

THostWindow::THostWindow(TModuleLoader& module, QWidget* form) : module_(module), form_(form)
{
    setWindowTitle(form->windowTitle());
    auto* client = new QWidget(this);
    setCentralWidget(client);
    form->setParent(client);
    form->move(0, 0);
    form->show();
    resize(form->size());
}

void THostWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (centralWidget()) module_.Resize(centralWidget()->width(), centralWidget()->height());
}

void THostWindow::closeEvent(QCloseEvent* event)
{
    module_.Unload();
    event->accept();
}
