#include "framework/WindowCare.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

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
    static void fit(QWidget* w)
    {
        if (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
        QScreen* screen = w->screen();
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        const QRect fitted =
            FitWindow(w->geometry(), w->minimumSizeHint().expandedTo(w->minimumSize()), screen->availableGeometry());
        if (fitted == w->geometry()) return;
        w->resize(fitted.size());
        w->move(fitted.topLeft());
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
