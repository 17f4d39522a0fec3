#include "datatypes/NamedSql.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseSQL, PositionalTextReplacesEachNameByAMarker)
{
    const TNamedSql s = ParseNamedSql(QStringLiteral("A = :P_A AND B = ':P_B' AND C = :P_A"));
    EXPECT_EQ(s.Positional, QStringLiteral("A = ? AND B = ':P_B' AND C = ?"));
    EXPECT_EQ(s.Numbered, QStringLiteral("A = $1 AND B = ':P_B' AND C = $2"));
    EXPECT_EQ(s.Names, QStringList({"P_A", "P_A"}));
}

TEST(ParseSQL, ATextGoingOnAfterASemicolonHoldsMoreThanOneStatement)
{
    const struct {
        const char* sql;
        bool compound;
    } cases[] = {
        {"SELECT 1", false},
        {"SELECT 1;", false},
        {"SELECT 1 ;  \n ", false},
        {"SELECT ';' AS A, \"x;y\" FROM T -- fin; nada\n", false},
        {"SELECT 1; DELETE FROM T", true},
        {"SELECT 1;;", true},
        {"SELECT ';'; DROP TABLE T", true},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseNamedSql(QString::fromUtf8(c.sql)).Compound, c.compound) << c.sql;
}

}  // namespace
