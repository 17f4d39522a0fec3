#include "controls/TZfFecha.h"
#include "controls/ZGlyphs.h"

#include "clib/Application.h"
#include "clib/Dispatch.h"
#include "clib/FormatSettings.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMouseEvent>
#include <QVBoxLayout>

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
    // The days take the keys at once: arrows move, Enter picks.
    calendar->setFocus(Qt::OtherFocusReason);

    if (Application.ExecModal(&dialog) == QDialog::Accepted) Fecha = DateToStr(calendar->selectedDate());
    emit Click();
}
