#include "clib/Strings.h"
#include "clib/Exceptions.h"

#include <gtest/gtest.h>

TEST(Trim, RemovesEveryControlAndBlankAtBothEndsOnly)
{
    const struct {
        QString in, both, left, right;
    } cases[] = {
        {QStringLiteral("  abc  "), QStringLiteral("abc"), QStringLiteral("abc  "), QStringLiteral("  abc")},
        // Tabs, line breaks and other controls are blanks too; inner ones stay.
        {QStringLiteral("\t\r\na b\x01"), QStringLiteral("a b"), QStringLiteral("a b\x01"),
         QStringLiteral("\t\r\na b")},
        // A no-break space (U+00A0) is above U+0020 and stays.
        {QStringLiteral("\u00A0x "), QStringLiteral("\u00A0x"), QStringLiteral("\u00A0x "), QStringLiteral("\u00A0x")},
        {QStringLiteral("   "), QString(), QString(), QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Trim(c.in), c.both) << c.in.toStdString();
        EXPECT_EQ(TrimLeft(c.in), c.left) << c.in.toStdString();
        EXPECT_EQ(TrimRight(c.in), c.right) << c.in.toStdString();
    }
}

TEST(UpperCaseAZ, TouchesOnlyAsciiLetters)
{
    EXPECT_EQ(UpperCaseAZ(QStringLiteral("and peña ñu 9z")), QStringLiteral("AND PEñA ñU 9Z"));
}

TEST(StrToInt, ConvertsDecimalTextAndRaisesOtherwise)
{
    EXPECT_EQ(StrToInt(QStringLiteral("800")), 800);
    EXPECT_EQ(StrToInt(QStringLiteral(" -12 ")), -12);
    EXPECT_EQ(StrToInt(QStringLiteral("0042")), 42);
    for (const QString& bad : {QStringLiteral(""), QStringLiteral("abc"), QStringLiteral("12a"), QStringLiteral("0x10"),
                               QStringLiteral("1e3"), QStringLiteral("99999999999")}) {
        try {
            StrToInt(bad);
            ADD_FAILURE() << "no error for " << bad.toStdString();
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("'%1' no es un valor entero válido").arg(bad));
        }
    }
}
