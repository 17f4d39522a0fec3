#include "framework/WindowCare.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

const char* const kScrolled = "zafrelContentsScrolled";

bool caredFor(const QWidget* w)
{
    if (!w->isWindow()) return false;
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop: return false;
    default: return true;
    }
}

void bringBack(QWidget* modal)
{
    if (!modal || !modal->isVisible() || !(modal->windowState() & Qt::WindowMinimized)) return;
    modal->setWindowState((modal->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    modal->show();
    modal->raise();
    modal->activateWindow();
}

class WindowWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Show:
            if (caredFor(w)) fit(w);
            break;
        case QEvent::WindowStateChange:
            // Minimised alone, while its own window is not: back at once,
            // after the window system has finished the change.
            if (caredFor(w) && w->isModal() && (w->windowState() & Qt::WindowMinimized)) {
                QWidget* owner = w->parentWidget() ? w->parentWidget()->window() : nullptr;
                if (!owner || !(owner->windowState() & Qt::WindowMinimized))
                    QTimer::singleShot(0, w, [m = QPointer<QWidget>(w)] { bringBack(m); });
            }
            break;
        case QEvent::WindowActivate:
        case QEvent::WindowBlocked:
            if (caredFor(w)) bringBack(QApplication::activeModalWidget());
            break;
        default: break;
        }
        return false;
    }

private:
    static QSize minimumOf(const QWidget* w) { return w->minimumSizeHint().expandedTo(w->minimumSize()); }
    static bool fitsIn(const QSize& size, const QRect& available)
    {
        const QSize room = available.size() - kFrameAllowance;
        return size.width() <= room.width() && size.height() <= room.height();
    }
    // A dialog whose layout cannot shrink to the screen (one of Qt's own,
    // at a large scale) gets its contents in a scroll area: its buttons are
    // then reached by scrolling, and by Tab, which the area follows.
    static void scrollContents(QWidget* w)
    {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (!dialog || !dialog->layout() || dialog->property(kScrolled).toBool()) return;
        dialog->setProperty(kScrolled, true);
        auto* contents = new QWidget;
        contents->setLayout(dialog->layout());  // takes the layout, and its widgets, from the dialog
        auto* area = new QScrollArea;
        area->setFrameShape(QFrame::NoFrame);
        area->setFocusPolicy(Qt::NoFocus);
        area->setWidgetResizable(true);
        area->setWidget(contents);
        auto* frame = new QVBoxLayout(dialog);
        frame->setContentsMargins(0, 0, 0, 0);
        frame->addWidget(area);
        dialog->setMinimumSize(0, 0);
        dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }

    static void fit(QWidget* w)
    {
        if (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
        QScreen* screen = w->screen();
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        const QRect available = screen->availableGeometry();
        if (!fitsIn(minimumOf(w), available)) scrollContents(w);
        const QRect fitted = FitWindow(w->geometry(), minimumOf(w), available);
        if (fitted.size() != w->size()) w->resize(fitted.size());
        // A window the window manager places is left to it; one placed by
        // the program (a dialog centred on its parent) is moved inside.
        if (w->testAttribute(Qt::WA_Moved) && fitted.topLeft() != w->pos()) w->move(fitted.topLeft());
    }
};

}  // namespace

QRect FitWindow(const QRect& geometry, const QSize& minimum, const QRect& available)
{
    const QSize room = available.size() - kFrameAllowance;
    const QSize size(std::max(std::min(geometry.width(), room.width()), minimum.width()),
                     std::max(std::min(geometry.height(), room.height()), minimum.height()));
    // The frame's allowance is split: borders at either side, the title bar
    // above.
    const int left = available.left() + kFrameAllowance.width() / 2;
    const int top = available.top() + kFrameAllowance.height() - kFrameAllowance.width() / 2;
    const int right = available.right() - kFrameAllowance.width() / 2 - size.width() + 1;
    const int bottom = available.bottom() - kFrameAllowance.width() / 2 - size.height() + 1;
    QRect r(QPoint(0, 0), size);
    r.moveCenter(geometry.center());
    r.moveLeft(std::max(left, std::min(r.left(), right)));
    r.moveTop(std::max(top, std::min(r.top(), bottom)));
    const bool inside = geometry.left() >= left && geometry.top() >= top && geometry.left() <= right
        && geometry.top() <= bottom && size == geometry.size();
    return inside ? geometry : r;
}

void InstallWindowCare()
{
    static bool installed = false;
    if (installed || !qApp) return;
    installed = true;
    qApp->installEventFilter(new WindowWatcher(qApp));
}
