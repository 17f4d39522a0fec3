#include "datatypes/FieldValue.h"
#include "clib/Exceptions.h"
#include "clib/FormatSettings.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* why;
    QVariant value;
    TFieldType type;
    const char* expected;
};

TEST(FieldText, ConvertsEachTypeAsTheClassLibraryShowsIt)
{
    const TextCase cases[] = {
        {"null reads as empty text", QVariant(), TFieldType::Float, ""},
        {"a whole float shows all its digits, no exponent", 1023456789.0, TFieldType::Float, "1023456789"},
        {"a large whole float too", 123456789012345.0, TFieldType::Float, "123456789012345"},
        {"a fraction keeps its decimals", 12.5, TFieldType::Float, "12.5"},
        {"at most 15 significant digits", 0.1 + 0.2, TFieldType::Float, "0.3"},
        {"negative whole float", -42.0, TFieldType::Float, "-42"},
        {"integers in decimal", 7, TFieldType::Smallint, "7"},
        {"a date-time at midnight is the short date", QDateTime(QDate(2026, 12, 16), QTime(0, 0)), TFieldType::DateTime,
         "16/12/2026"},
        {"a date-time with hours adds the long time", QDateTime(QDate(2026, 12, 16), QTime(8, 5)), TFieldType::DateTime,
         "16/12/2026 08:05"},
        {"text stays as stored", QStringLiteral("PEÑA  "), TFieldType::String, "PEÑA  "},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(VariantToFieldText(c.value, c.type), QString::fromUtf8(c.expected)) << c.why;
}

struct CoerceCase {
    const char* why;
    TFieldDef def;
    QVariant in;
    QVariant expected;
};

TEST(FieldValue, StoresWhatTheFieldHolds)
{
    const TFieldDef fixed5{QStringLiteral("F"), TFieldType::String, 5, false, true};
    const TFieldDef var5{QStringLiteral("V"), TFieldType::String, 5};
    const TFieldDef integer{QStringLiteral("I"), TFieldType::Integer};
    const TFieldDef stamp{QStringLiteral("T"), TFieldType::DateTime};
    const CoerceCase cases[] = {
        {"fixed text is blank-filled to its size", fixed5, QStringLiteral("AB"), QStringLiteral("AB   ")},
        {"fixed text longer than its size is cut", fixed5, QStringLiteral("ABCDEFG"), QStringLiteral("ABCDE")},
        {"variable text is cut but not filled", var5, QStringLiteral("ABCDEFG"), QStringLiteral("ABCDE")},
        {"variable short text stays", var5, QStringLiteral("AB"), QStringLiteral("AB")},
        {"text to an integer goes through StrToInt", integer, QStringLiteral(" 104 "), 104},
        {"empty text to an integer is null", integer, QStringLiteral(""), QVariant()},
        {"a 64-bit driver integer becomes int", integer, QVariant(qlonglong(5)), 5},
        {"the stored text form of a timestamp", stamp, QStringLiteral("2026-12-16 08:30:00"),
         CalendarDateTime(QDate(2026, 12, 16), QTime(8, 30))},
        {"a T for the blank", stamp, QStringLiteral("2026-12-16T08:30:00"),
         CalendarDateTime(QDate(2026, 12, 16), QTime(8, 30))},
        {"PostgreSQL's microseconds kept to the millisecond", stamp, QStringLiteral("2026-12-16 08:30:00.123456"),
         CalendarDateTime(QDate(2026, 12, 16), QTime(8, 30, 0, 123))},
        {"a zone a server adds leaves the time of day as written", stamp, QStringLiteral("2026-12-16 08:30:00+01"),
         CalendarDateTime(QDate(2026, 12, 16), QTime(8, 30))},
        {"a day alone is its midnight", stamp, QStringLiteral("2026-12-16"), CalendarDateTime(QDate(2026, 12, 16))},
        {"the locale's short date with a time", stamp, QStringLiteral("16/12/2026 8:30"),
         CalendarDateTime(QDate(2026, 12, 16), QTime(8, 30))},
        {"null stays null", fixed5, QVariant(), QVariant()},
    };
    for (const CoerceCase& c : cases) {
        const QVariant got = CoerceFieldValue(c.in, c.def);
        EXPECT_EQ(got, c.expected) << c.why;
        EXPECT_EQ(got.isNull(), c.expected.isNull()) << c.why;
    }
}

TEST(FieldValue, NonNumericTextToAnIntegerIsAConversionError)
{
    const TFieldDef integer{QStringLiteral("I"), TFieldType::Integer};
    EXPECT_THROW(CoerceFieldValue(QStringLiteral("10A"), integer), EConvertError);
}

}  // namespace
