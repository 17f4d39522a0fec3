#include "data/Params.h"
#include "clib/Exceptions.h"
#include "data/DataSet.h"
#include "data/NamedSql.h"
#include "data/Names.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* why;
    const char* sql;
    QStringList names;
};

TEST(ParseSQL, ListsColonNamesInOrderOutsideLiterals)
{
    const ParseCase cases[] = {
        {"names in order of appearance", "SELECT * FROM T WHERE (A = :P_A) AND (B = :P_B)", {"P_A", "P_B"}},
        {"a repeated name is listed each time",
         "WHERE (D.FEC_INIC <= :P_FEC_SESI) AND (D.FEC_FINA >= :P_FEC_SESI) AND (D.COD_SESI = :P_COD_SESI)",
         {"P_FEC_SESI", "P_FEC_SESI", "P_COD_SESI"}},
        {"no name inside a quoted literal", "WHERE (C.IND_ACTI = 'A') AND H = '10:30' AND X = :P_X", {"P_X"}},
        {"a doubled quote does not end the literal", "WHERE N = 'O''NEIL :NO' AND M = :P_M", {"P_M"}},
        {"no name inside a quoted identifier", "SELECT \"A:B\" FROM T WHERE C = :P_C", {"P_C"}},
        {"the cast operator is no parameter", "SELECT X::INTEGER FROM T WHERE Y = :P_Y", {"P_Y"}},
        {"a name at the very end", "WHERE A=:P_A", {"P_A"}},
        {"a lone colon is text", "SELECT ': ' || A : B", {}},
        {"no parameters", " SELECT COD_EMPR FROM BI_EMPLE WHERE (1 = 0) \r\n", {}},
    };
    for (const ParseCase& c : cases) {
        TParams params;
        params.ParseSQL(QString::fromUtf8(c.sql));
        QStringList got;
        for (int i = 0; i < params.Count(); ++i) got << params[i].Name();
        EXPECT_EQ(got, c.names) << c.why;
    }
}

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

TEST(Params, ParamByNameFindsTheFirstAndReparsingKeepsValuesOfNamesThatStay)
{
    TParams params;
    params.ParseSQL(QStringLiteral("X = :P_A AND Y = :P_B AND Z = :P_A"));
    params.ParamByName(QStringLiteral("p_a")).SetAsSmallInt(7);
    EXPECT_EQ(params[0].Value(), QVariant(7));
    EXPECT_TRUE(params[2].IsNull()) << "only the first of the name holds the value; the server binds it to both";
    params.ParseSQL(QStringLiteral("Y = :P_A"));
    EXPECT_EQ(params.ParamByName(QStringLiteral("P_A")).Value(), QVariant(7));
    try {
        params.ParamByName(QStringLiteral("P_B"));
        FAIL() << "P_B left the statement";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Parámetro 'P_B' no encontrado"));
    }
}

TEST(Params, TypedSettersRecordValueAndType)
{
    TParam p(QStringLiteral("P"));
    p.SetAsWord(65535);
    EXPECT_EQ(p.Value(), QVariant(65535));
    p.SetAsDate(QDate(2026, 12, 16));
    EXPECT_EQ(p.DataType(), TFieldType::DateTime);
    EXPECT_EQ(p.Value().toDateTime(), QDateTime(QDate(2026, 12, 16), QTime(0, 0)));
    p.SetAsString(QStringLiteral("11"));
    EXPECT_EQ(p.DataType(), TFieldType::String);
    p.Clear();
    EXPECT_TRUE(p.IsNull());
}

struct NameCase {
    const char* why;
    QString a, b;
    bool same;
};

// Parameter, field and binding names match as Qt's case-insensitive
// comparison says, whether the fast ASCII path or Unicode folding decides.
TEST(SameName, MatchesAsQtCaseInsensitiveComparison)
{
    const NameCase cases[] = {
        {"equal", u"P_COD_SESI"_qs, u"P_COD_SESI"_qs, true},
        {"upper against lower", u"COD_EMPR"_qs, u"cod_empr"_qs, true},
        {"mixed case", u"Cod_Empr"_qs, u"cOD_eMPR"_qs, true},
        {"digits and underscore stay as they are", u"NIV_4"_qs, u"niv_4"_qs, true},
        {"one letter differs", u"COD_EMPR"_qs, u"COD_EMPX"_qs, false},
        {"different lengths", u"COD"_qs, u"CODE"_qs, false},
        {"a prefix is not the name", u"P_A"_qs, u"P_AB"_qs, false},
        {"empty names", QString(), u""_qs, true},
        {"'@' is no capital of '`'", u"A@B"_qs, u"A`B"_qs, false},
        {"'[' is no capital of '{'", u"A[B"_qs, u"a{b"_qs, false},
        {"'^' is no capital of '~'", u"^"_qs, u"~"_qs, false},
        {"'_' is no capital of DEL", u"_"_qs, u"\x7f"_qs, false},
        {"accented letters in either case", u"AÑO_Ú"_qs, u"año_ú"_qs, true},
        {"accented against plain", u"ANO"_qs, u"AÑO"_qs, false},
        {"an ASCII difference before the first accent", u"XÑ"_qs, u"YÑ"_qs, false},
        {"the Kelvin sign folds to k", u"\u212AELVIN"_qs, u"kelvin"_qs, true},
        {"the Kelvin sign against capital K", u"\u212A"_qs, u"K"_qs, true},
        {"titlecase dz against lowercase", u"\u01C5"_qs, u"\u01C6"_qs, true},
        {"titlecase dz against uppercase", u"\u01C5"_qs, u"\u01C4"_qs, true},
        {"dotless i is not I", u"\u0131"_qs, u"I"_qs, false},
        {"dotless i is not i", u"\u0131"_qs, u"i"_qs, false},
        {"dotted capital I is not i", u"\u0130"_qs, u"i"_qs, false},
        {"Deseret capital against small (surrogate pairs)", u"A\U00010400"_qs, u"a\U00010428"_qs, true},
        {"different surrogate pairs", u"\U00010400"_qs, u"\U00010401"_qs, false},
        {"a surrogate pair against two BMP letters", u"\U00010400"_qs, u"AB"_qs, false},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(SameName(c.a, c.b), c.same) << c.why;
        EXPECT_EQ(SameName(c.b, c.a), c.same) << c.why << " (swapped)";
        EXPECT_EQ(c.a.compare(c.b, Qt::CaseInsensitive) == 0, c.same) << c.why << " (Qt)";
    }
}

}  // namespace
