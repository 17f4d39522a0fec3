#pragma once
// The host window: embeds the plug-in's form, forwards its own resizes to the
// module and unloads it on close.
#include <QMainWindow>

class TModuleLoader;

class THostWindow : public QMainWindow {
    Q_OBJECT
public:
    THostWindow(TModuleLoader& module, QWidget* form);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TModuleLoader& module_;
    QWidget* form_;
};
