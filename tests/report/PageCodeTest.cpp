// The page code's payload: what is written is read back, and anything
// else, a digit misread included, is no page code.
#include "report/PageCode.h"

#include <gtest/gtest.h>

using zrep::PageCode;

TEST(PageCode, WhatIsWrittenIsReadBack)
{
    const PageCode codes[] = {
        {1, 2, 1, 41, QDate(2026, 12, 9), 1, 6966},
        {0, 0, 0, 0, QDate(1, 1, 1), 0, 0},
        {32767, 32767, 32767, 2147483647, QDate(9999, 12, 31), 9999, 9999},
        {5, 1, 3, 1234567890, QDate(2027, 1, 13), 12, 7},
    };
    for (const PageCode& c : codes) {
        const QByteArray payload = c.Payload();
        ASSERT_FALSE(payload.isEmpty());
        const std::optional<PageCode> back = PageCode::FromPayload(payload);
        ASSERT_TRUE(back) << payload.constData();
        EXPECT_EQ(*back, c) << payload.constData();
    }
    // The demo's sheet fits a small symbol: 25 digits.
    EXPECT_EQ(codes[0].Payload().size(), 25);
}

TEST(PageCode, ValuesThatCannotBeWrittenGiveNoPayload)
{
    const PageCode codes[] = {
        {-1, 2, 1, 41, QDate(2026, 12, 9), 1, 0},
        {1, 2, 1, 12345678901, QDate(2026, 12, 9), 1, 0},
        {1, 2, 1, 41, QDate(), 1, 0},
        {1, 2, 1, 41, QDate(2026, 12, 9), 1, 10000},
    };
    for (const PageCode& c : codes) EXPECT_TRUE(c.Payload().isEmpty());
}

TEST(PageCode, AnythingElseIsNoPageCode)
{
    const QByteArray good = PageCode{1, 2, 1, 41, QDate(2026, 12, 9), 1, 6966}.Payload();
    QByteArray misread = good;
    misread[10] = misread[10] == '9' ? '8' : char(misread[10] + 1);
    QByteArray swapped = good;
    std::swap(swapped[12], swapped[13]);
    const QByteArray others[] = {
        {},
        "https://example.org/",
        misread,
        swapped,
        '2' + good.mid(1),  // another version
        good + '0',         // longer
        good.left(good.size() - 2) + good.right(1),
        "1111211241112026130969661",  // 13th month
    };
    for (const QByteArray& o : others) EXPECT_FALSE(PageCode::FromPayload(o)) << o.constData();
}

TEST(PageCode, TheChecksumFollowsTheNumbersAndTheirOrder)
{
    const int base = PageCode::ChecksumOf({"1015026992", "1015131721", "1015236450"});
    EXPECT_EQ(PageCode::ChecksumOf({"1015026992 ", " 1015131721", "1015236450"}), base);
    EXPECT_NE(PageCode::ChecksumOf({"1015131721", "1015026992", "1015236450"}), base);
    EXPECT_NE(PageCode::ChecksumOf({"1015026992", "1015131721"}), base);
    EXPECT_NE(PageCode::ChecksumOf({"101502699", "21015131721", "1015236450"}), base);
}
