// File names keep their bytes through a QString.
#include "clib/FileNames.h"

#include <QList>
#include <gtest/gtest.h>

TEST(FileNames, EveryByteStringComesBackAsItWent)
{
    QList<QByteArray> samples;
    for (int b = 0; b < 256; ++b) samples << QByteArray(1, char(b)) << "a" + QByteArray(1, char(b)) + "\xc3\xb1";
    quint32 x = 2463534242u;  // xorshift: the same strings at every run
    for (int n = 0; n < 2000; ++n) {
        QByteArray s;
        for (int i = 0; i < n % 23; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            // Mostly high bytes, so that broken and valid sequences meet.
            s += char(x % 3 ? 0x80 | (x >> 8) : x >> 8);
        }
        samples << s;
    }
    for (const QByteArray& s : samples) ASSERT_EQ(FileNameBytes(FileNameFromBytes(s)), s) << s.toHex().toStdString();
}

TEST(FileNames, ValidUtf8IsDecodedAndOtherBytesAreKeptApart)
{
    const struct {
        const char* why;
        QByteArray bytes;
        QString name, text;
    } cases[] = {
        {"valid UTF-8", QByteArray("a\xc3\xb1o/\xe2\x82\xac"), QString::fromUtf8("año/€"), QString::fromUtf8("año/€")},
        {"a character beyond the BMP whose low half looks like a kept byte", QByteArray("\xf0\x90\x82\x80"),
         QString::fromUcs4(U"\U00010080"), QString::fromUcs4(U"\U00010080")},
        {"a lone byte", QByteArray("hoja\xff.pdf"), u"hoja\xdcff.pdf"_qs, u"hoja\xfffd.pdf"_qs},
        {"an overlong slash is no slash", QByteArray("a\xc0\xaf"), u"a\xdcc0\xdcaf"_qs, u"a\xfffd\xfffd"_qs},
        {"an encoded surrogate", QByteArray("\xed\xa0\x80"), u"\xdced\xdca0\xdc80"_qs, u"\xfffd\xfffd\xfffd"_qs},
        {"a sequence cut short", QByteArray("\xe2\x82"), u"\xdce2\xdc82"_qs, u"\xfffd\xfffd"_qs},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileNameFromBytes(c.bytes), c.name) << c.why;
        EXPECT_EQ(FileNameAsText(FileNameFromBytes(c.bytes)), c.text) << c.why;
    }
}
