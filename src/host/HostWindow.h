#pragma once
// The host window: embeds the plug-in's form, forwards its own resizes to the
// module and unloads it on close.
//
// The form keeps at least the size it was laid out at: a window smaller than
// that scrolls the form (so Aceptar can always be reached), a larger one
// hands the module its whole client area, and the form's own anchoring
// follows. The scroll area takes no keyboard focus.
#include <QMainWindow>
#include <QSize>

class QScrollArea;
class TModuleLoader;

class THostWindow : public QMainWindow {
    Q_OBJECT
public:
    THostWindow(TModuleLoader& module, QWidget* form);

    // The area that holds the form.
    QScrollArea* FormArea() const { return area_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fitForm();

    TModuleLoader& module_;
    QWidget* form_;
    QScrollArea* area_;
    QWidget* client_;
    QSize designSize_;
};
