#include "support/ModalScript.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {
constexpr int kPollMs = 10;
}

ModalScript::ModalScript(std::initializer_list<Step> steps, int patienceMs) : steps_(steps), patienceMs_(patienceMs)
{
    // A window the last step received may be shown again (one dialog serves
    // every lookup): once it hides, its next showing is new.
    qApp->installEventFilter(this);
    present_ = QApplication::activeModalWidget();
    timer_.setInterval(kPollMs);
    connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    timer_.start();
}

ModalScript::~ModalScript()
{
    timer_.stop();
    qApp->removeEventFilter(this);
}

bool ModalScript::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && watched == handled_) handled_ = nullptr;
    if (event->type() == QEvent::Hide && watched == present_) present_ = nullptr;
    return false;
}

bool ModalScript::Wait(int ms)
{
    return QTest::qWaitFor([this] { return Done(); }, ms);
}

void ModalScript::poll()
{
    QWidget* modal = QApplication::activePopupWidget();
    if (!modal) modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
        handled_ = nullptr;
        waitedMs_ = 0;
        return;
    }
    // The window the test was in when it made the script is the test's own
    // until it closes: the steps are for the windows it opens.
    if (modal == present_) return;
    // A combo box's list that opens while a step runs is that step's: the
    // step chooses from it, and the list stays a moment after the choice to
    // flash the item chosen. (A menu a step opens runs a loop of its own and
    // is answered by the next step.)
    if (modal->inherits("QComboBoxPrivateContainer") && ran_ < next_) return;
    // A window reused for a second opening closes in between, which clears
    // handled_, so it gets the next step again.
    if (modal == handled_ || next_ >= steps_.size()) {
        waitedMs_ += kPollMs;
        if (waitedMs_ < patienceMs_) return;
        ADD_FAILURE() << "the modal window \"" << modal->windowTitle().toStdString() << "\" ("
                      << modal->metaObject()->className() << ") stayed open without a step to answer it";
        handled_ = nullptr;
        waitedMs_ = 0;
        if (auto* d = qobject_cast<QDialog*>(modal)) d->done(QDialog::Rejected);
        else
            modal->close();
        return;
    }
    // Steps act as a user, who types only into an active window.
    if (modal->windowType() != Qt::Popup && QApplication::activeWindow() != modal) {
        modal->activateWindow();
        return;
    }
    handled_ = modal;
    waitedMs_ = 0;
    seen_ << modal->windowTitle();
    // Run from a timer of its own: Qt does not fire a timer again while its
    // handler runs, and a step may open a nested dialog this script answers.
    QTimer::singleShot(0, this, [this, step = steps_[next_++], w = QPointer<QWidget>(modal)] {
        if (w) step(w);
        ++ran_;
    });
}

namespace {
// Where typed keys go: an open popup, else the focus of the active window.
// When a modal window has closed, the window manager gives the activation
// back to the window left on the screen; the offscreen platform does not,
// so it is done here.
QWidget* keyTarget()
{
    if (QWidget* popup = QApplication::activePopupWidget()) return popup->focusWidget() ? popup->focusWidget() : popup;
    if (!QApplication::activeWindow()) {
        // The window left on the screen: a modal one if any is open.
        QWidget* left = QApplication::activeModalWidget();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (!left && top->isVisible() && top->windowType() != Qt::Popup && top->windowType() != Qt::ToolTip)
                left = top;
        if (left) {
            QApplication::setActiveWindow(left);
            if (!QTest::qWaitForWindowActive(left)) return nullptr;
        }
    }
    if (QWidget* focus = QApplication::focusWidget()) return focus;
    return QApplication::activeWindow();
}
}  // namespace

void TypeKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = keyTarget();
    ASSERT_NE(target, nullptr) << "no window takes keys";
    QTest::keyClick(target, key, modifiers);
}

void TypeText(const QString& text)
{
    for (QChar c : text) {
        QWidget* target = keyTarget();
        ASSERT_NE(target, nullptr) << "no window takes keys";
        QTest::keyClicks(target, QString(c));
    }
}

namespace {
QWindow* windowOf(QWidget* widget, QPoint& at)
{
    if (at == QPoint(-1, -1)) at = widget->rect().center();
    QWidget* top = widget->window();
    at = widget->mapTo(top, at);
    return top->windowHandle();
}
}  // namespace

void PressMouse(QWidget* widget, QPoint at)
{
    QWindow* w = windowOf(widget, at);
    ASSERT_NE(w, nullptr) << "the widget's window is not shown";
    QTest::mousePress(w, Qt::LeftButton, {}, at);
}

void ReleaseMouse(QWidget* widget, QPoint at)
{
    QWindow* w = windowOf(widget, at);
    ASSERT_NE(w, nullptr) << "the widget's window is not shown";
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}

void ClickMouse(QWidget* widget, QPoint at, Qt::MouseButton button)
{
    QWindow* w = windowOf(widget, at);
    ASSERT_NE(w, nullptr) << "the widget's window is not shown";
    QTest::mouseClick(w, button, {}, at);
}
