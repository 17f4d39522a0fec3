#pragma once
// Drives real modal dialogs as a user does. Each step runs once the next
// modal window (a QDialog run by exec(), Qt's own dialogs and message boxes
// included, or a popup menu) is shown and active, and receives that window;
// a step answers it with keys and clicks (QTest), which reach the widgets as
// typed ones would. A window whose own nested dialog has closed counts as
// shown anew when its event loop runs again; a combo box's list that opens
// while a step runs is that step's to handle, and the modal window open when
// the script is made is the test's own until it closes (a script made inside
// a dialog answers the windows that dialog opens, wherever the test's keys
// let the event loop run). Nothing is answered without a
// step: a modal window left open longer than the patience given is closed
// with a test failure, so no test hangs.
//
//   ModalScript script({
//       [](QWidget* lookup) { QTest::keyClick(lookup, Qt::Key_Return); },
//       [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); },
//   });
//   button->click();          // opens the dialogs in turn
//   EXPECT_TRUE(script.Done());
//
// Steps run from a timer inside the dialogs' own event loops; the script
// must live until the last dialog has closed.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <vector>

class ModalScript : public QObject {
public:
    using Step = std::function<void(QWidget* modal)>;

    explicit ModalScript(std::initializer_list<Step> steps, int patienceMs = 20000);
    ~ModalScript() override;

    // Appends a step after those given.
    void Then(Step step) { steps_.push_back(std::move(step)); }
    // Every step has run.
    bool Done() const { return ran_ >= steps_.size(); }
    // Runs the event loop until every step has run, for windows that open
    // without a loop of their own (a combo box's list); false on timeout.
    bool Wait(int ms = 5000);
    // Titles of the modal windows the steps received, in order.
    const QStringList& Seen() const { return seen_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void poll();

    std::vector<Step> steps_;
    size_t next_ = 0;  // the next step to start
    size_t ran_ = 0;   // steps that have finished
    QTimer timer_;
    QPointer<QWidget> handled_;  // the modal window the last step received
    QPointer<QWidget> present_;  // the modal window open when the script was made
    int waitedMs_ = 0;
    int patienceMs_;
    QStringList seen_;
};

// What a user types goes to the widget that has the keyboard focus.
void TypeKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void TypeText(const QString& text);

// The mouse of a user: the events enter through the window system at the
// widget's place in its window (the centre unless `at` is given, in the
// widget's coordinates), so focus on click, implicit grabs and a modal
// window's block on the windows behind it all apply. The widget's window
// must be shown.
void PressMouse(QWidget* widget, QPoint at = QPoint(-1, -1));
void ReleaseMouse(QWidget* widget, QPoint at = QPoint(-1, -1));
void ClickMouse(QWidget* widget, QPoint at = QPoint(-1, -1), Qt::MouseButton button = Qt::LeftButton);
