#include "controls/TZfFecha.h"
#include "controls/ZGlyphs.h"

#include "clib/Application.h"
#include "clib/Dispatch.h"
#include "clib/FormatSettings.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Enter pressed in the calendar's navigation bar stops there: the year box
// has already taken the year, and the dialog must stay open for the day.
class KeepEnterInBar : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
};
}  // namespace

const char* const TZfFecha::kDialogName = "ZfFechaCalendario";
const char* const TZfFecha::kCalendarName = "Calendario";

TZfFecha::TZfFecha(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setIcon(CalendarGlyph());
    setIconSize(QSize(20, 20));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, Guarded([this] { pickDate(); }));
}

void TZfFecha::mousePressEvent(QMouseEvent* event)
{
    // The form fills Fecha here, so it must run before the button's own press
    // handling can lead to a click.
    emit mouseDown(event->button());
    QToolButton::mousePressEvent(event);
}

void TZfFecha::PressAndClick()
{
    emit mouseDown(Qt::NoButton);
    click();
}

void TZfFecha::pickDate()
{
    QDate start;
    if (!TryStrToDate(Fecha, start)) start = QDate::currentDate();

    QDialog dialog(window());
    dialog.setObjectName(QString::fromLatin1(kDialogName));
    dialog.setWindowTitle(QStringLiteral("Calendario"));
    auto* calendar = new QCalendarWidget(&dialog);
    calendar->setObjectName(QString::fromLatin1(kCalendarName));
    calendar->setSelectedDate(start);
    calendar->setGridVisible(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(calendar);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    // A month or year chosen in the navigation bar moves the selection along,
    // to the same day (or the month's last one), so the picked date is the
    // one the calendar shows.
    connect(calendar, &QCalendarWidget::currentPageChanged, calendar, [calendar](int year, int month) {
        const QDate selected = calendar->selectedDate();
        if (selected.year() == year && selected.month() == month) return;
        const int days = QDate(year, month, 1).daysInMonth();
        calendar->setSelectedDate(QDate(year, month, std::min(selected.day(), days)));
    });
    // Enter in the navigation bar (the year typed in its box) settles the
    // year there instead of closing the calendar.
    if (auto* bar = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar")))
        bar->installEventFilter(new KeepEnterInBar(bar));
    // The days take the keys at once: arrows move, Enter picks.
    calendar->setFocus(Qt::OtherFocusReason);

    if (Application.ExecModal(&dialog) == QDialog::Accepted) Fecha = DateToStr(calendar->selectedDate());
    emit Click();
}
