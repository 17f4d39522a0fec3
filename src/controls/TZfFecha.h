#pragma once
// The calendar button beside a date field. The form keeps the date as text in
// Fecha; the button never takes the keyboard focus.
//
// Order of events of one click with the mouse:
//   1. mouseDown(button) on press: the form writes the field's date into Fecha.
//   2. On release the calendar opens on Fecha (today when Fecha is no valid
//      short date), as a modal dialog shown through Application.ExecModal.
//   3. When the user picks a date, Fecha receives it as short-date text
//      (DateToStr); when the calendar is cancelled, Fecha stays as it was.
//   4. Click() is emitted: the form reads Fecha.
// A month or year chosen in the calendar's navigation bar moves the picked
// date along (same day, or the month's last); Enter in the year box settles
// the year and keeps the calendar open.
// A click by keyboard or by QAbstractButton::click() runs steps 2 to 4;
// PressAndClick, the road of a keyboard shortcut, runs all four.
#include "clib/Export.h"
#include <QDate>
#include <QString>
#include <QToolButton>

class QDialog;

class ZAFREL_OPR_EXPORT TZfFecha : public QToolButton {
    Q_OBJECT
public:
    explicit TZfFecha(QWidget* parent = nullptr);

    QString Fecha;

    // The keyboard's way to the calendar: mouseDown (with no button), then
    // the click, as a click with the mouse would.
    void PressAndClick();

    // Object names of the calendar dialog and its calendar, for the code that
    // answers the dialog without a screen.
    static const char* const kDialogName;    // "ZfFechaCalendario"
    static const char* const kCalendarName;  // "Calendario"

signals:
    void mouseDown(Qt::MouseButton button);
    void Click();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void pickDate();
};
