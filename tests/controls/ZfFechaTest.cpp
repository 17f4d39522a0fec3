#include "controls/TZfFecha.h"
#include "support/TestSupport.h"

#include <QCalendarWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {
struct PickCase {
    const char* what;
    QString fechaAtPress;  // what the form's mouse-down handler writes
    int answer;            // how the calendar is answered
    QDate expectedStart;   // the day the calendar opens on
    QString expectedAtClick;
};

class ZfFechaPick : public ::testing::TestWithParam<PickCase> {};

TEST_P(ZfFechaPick, MouseDownComesFirstAndTheClickSeesThePickedDate)
{
    const PickCase& c = GetParam();
    TZfFecha button;
    button.resize(28, 28);
    button.show();
    QStringList events;
    QObject::connect(&button, &TZfFecha::mouseDown, [&] {
        events << QStringLiteral("down");
        button.Fecha = c.fechaAtPress;
    });
    QObject::connect(&button, &TZfFecha::Click, [&] { events << QStringLiteral("click:") + button.Fecha; });
    QDate opened;
    ModalAnswer answer([&](QDialog* d) {
        EXPECT_EQ(d->objectName(), QString::fromLatin1(TZfFecha::kDialogName));
        auto* cal = d->findChild<QCalendarWidget*>(QString::fromLatin1(TZfFecha::kCalendarName));
        opened = cal->selectedDate();
        cal->setSelectedDate(QDate(2027, 1, 20));
        return c.answer;
    });

    QTest::mouseClick(&button, Qt::LeftButton);

    if (c.expectedStart.isValid()) { EXPECT_EQ(opened, c.expectedStart) << c.what; }
    EXPECT_EQ(events, (QStringList{QStringLiteral("down"), QStringLiteral("click:") + c.expectedAtClick})) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZfFechaPick,
    ::testing::Values(PickCase{"a picked date replaces the typed one before the click", QStringLiteral("15/12/2026"),
                               QDialog::Accepted, QDate(2026, 12, 15), QStringLiteral("20/01/2027")},
                      PickCase{"a cancelled calendar leaves Fecha and still clicks", QStringLiteral("15/12/2026"),
                               QDialog::Rejected, QDate(2026, 12, 15), QStringLiteral("15/12/2026")},
                      PickCase{"an invalid Fecha opens elsewhere, yet the pick is stored", QStringLiteral("31/02/x"),
                               QDialog::Accepted, QDate(), QStringLiteral("20/01/2027")}));

TEST(ZfFecha, TakesNoKeyboardFocus)
{
    TZfFecha button;
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
}
}  // namespace
