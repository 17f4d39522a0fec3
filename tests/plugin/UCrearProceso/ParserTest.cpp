#include "framework/Ugnproce.h"
#include "plugin/UCrearProceso/ParametrosHost.h"

#include <gtest/gtest.h>

namespace {
QStringList L(std::initializer_list<const char*> items)
{
    QStringList l;
    for (const char* i : items) l << QString::fromUtf8(i);
    return l;
}
}  // namespace

TEST(HostParameterString, SplitsWordsAndPhrasesAndKeepsTheLastAndCondition)
{
    const struct {
        const char* why;
        QString text;
        QStringList entries;
        QString condition;
    } cases[] = {
        {"a single word", QStringLiteral("abc"), L({"abc"}), QString()},
        {"repeated blanks make no entries", QStringLiteral("  abc   def  "), L({"abc", "def"}), QString()},
        {"blanks inside quotes stay", QStringLiteral("a \"b c\" d"), L({"a", "b c", "d"}), QString()},
        {"quoted content is trimmed", QStringLiteral("\"  b c  \""), L({"b c"}), QString()},
        {"empty quotes are one empty entry", QStringLiteral("\"\""), L({""}), QString()},
        {"text after a closing quote is the next entry", QStringLiteral("\"x\"y"), L({"x", "y"}), QString()},
        {"only the space separates words", QStringLiteral("a\tb"), L({"a\tb"}), QString()},
        {"a quoted condition", QStringLiteral("p1 \"AND COD_EMPR = 1\" p2"), L({"p1", "AND COD_EMPR = 1", "p2"}),
         QStringLiteral("AND COD_EMPR = 1")},
        {"the last entry beginning with AND wins", QStringLiteral("and x andes"), L({"and", "x", "andes"}),
         QStringLiteral("andes")},
        {"no condition", QStringLiteral("p1 p2"), L({"p1", "p2"}), QString()},
        // Readings chosen where the format is open: no character is lost.
        {"an unclosed quote runs to the end", QStringLiteral("\"abc d"), L({"abc d"}), QString()},
        {"a quote inside a word opens a phrase", QStringLiteral("ab\"cd\""), L({"ab", "cd"}), QString()},
        {"a quote inside a word, then a condition", QStringLiteral("x\"and y\" z"), L({"x", "and y", "z"}),
         QStringLiteral("and y")},
    };
    for (const auto& c : cases) {
        QString hpv = c.text;
        ParseParameterString(hpv);
        ASSERT_NE(gSlParams, nullptr) << c.why;
        EXPECT_EQ(*gSlParams, c.entries) << c.why;
        EXPECT_EQ(hpv, c.condition) << c.why;
    }
}

TEST(HostParameterString, TextBeyondSixteenBitsIsReadWhole)
{
    QString text;
    for (int i = 0; i < 20000; ++i) text += QStringLiteral("w%1 ").arg(i);
    text += QStringLiteral("\"AND FIN = 1\"");
    ASSERT_GT(text.size(), 32767);
    QString hpv = text;
    ParseParameterString(hpv);
    EXPECT_EQ(gSlParams->size(), 20001);
    EXPECT_EQ(gSlParams->first(), QStringLiteral("w0"));
    EXPECT_EQ(hpv, QStringLiteral("AND FIN = 1"));
}
