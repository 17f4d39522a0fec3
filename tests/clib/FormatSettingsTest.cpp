#include "clib/FormatSettings.h"
#include "clib/Exceptions.h"

#include <gtest/gtest.h>

TEST(StrToDate, ReadsDayMonthYearUnderTheShortFormat)
{
    const FormatSettings fs = FormatSettings::Spanish();
    const int year = QDate::currentDate().year();
    const struct {
        const char* text;
        QDate expected;
    } valid[] = {
        {"18/12/2026", QDate(2026, 12, 18)}, {"1/2/2026", QDate(2026, 2, 1)}, {" 29/02/2028 ", QDate(2028, 2, 29)},
        {"18/12/26", QDate(2026, 12, 18)},   {"18/12", QDate(year, 12, 18)},
    };
    for (const auto& c : valid) EXPECT_EQ(StrToDate(QString::fromUtf8(c.text), fs), c.expected) << c.text;

    for (const char* bad :
         {"", "31/02/2026", "18-12-2026", "18/12/2026 08:00", "aa/bb/cccc", "18/13/2026", "1//2026"}) {
        QDate d;
        EXPECT_FALSE(TryStrToDate(QString::fromUtf8(bad), d, fs)) << bad;
        try {
            StrToDate(QString::fromUtf8(bad), fs);
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("'%1' no es una fecha válida").arg(QString::fromUtf8(bad)));
        }
    }
}

TEST(StrToDate, FollowsTheOrderOfAnotherShortFormat)
{
    FormatSettings fs = FormatSettings::Spanish();
    fs.ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    fs.DateSeparator = u'-';
    EXPECT_EQ(StrToDate(QStringLiteral("2026-12-18"), fs), QDate(2026, 12, 18));
    EXPECT_EQ(DateToStr(QDate(2026, 1, 5), fs), QStringLiteral("2026-01-05"));
}

TEST(FormatDateTime, ReadsLettersInEitherCaseWithSpanishNames)
{
    const FormatSettings fs = FormatSettings::Spanish();
    const QDateTime dt(QDate(2026, 12, 18), QTime(8, 5, 9));
    const struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"YYYY MMMM DD", "2026 diciembre 18"},
        {"yyyy mmmm dd", "2026 diciembre 18"},
        {"YY", "26"},
        {"d/m/yy", "18/12/26"},
        {"dd/MM/yyyy", "18/12/2026"},
        {"HH:mm", "08:05"},  // minutes right after an hour
        {"hh:nn:ss", "08:05:09"},
        {"mmm", "dic"},
        {"'Versión' yyyy", "Versión 2026"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), dt, fs), QString::fromUtf8(c.expected)) << c.format;
    EXPECT_EQ(FormatDateTime(QStringLiteral("YYYY MMMM DD"), QDateTime(QDate(2016, 7, 1), QTime()), fs),
              QStringLiteral("2016 julio 01"));
}

TEST(DateTimeToStr, OmitsTheTimeAtMidnight)
{
    const FormatSettings fs = FormatSettings::Spanish();
    EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2026, 12, 18), QTime(14, 0)), fs), QStringLiteral("18/12/2026 14:00"));
    EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2026, 12, 18), QTime(0, 0)), fs), QStringLiteral("18/12/2026"));
}
