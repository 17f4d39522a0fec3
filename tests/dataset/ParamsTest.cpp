#include "dataset/Params.h"
#include "clib/Exceptions.h"
#include "dataset/DataSet.h"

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

// A dataset whose text goes back and forth between statements (a climb's
// lookups): each text's parameters are its own, in its order, and a value
// set before stays with its name for as long as the name stays.
TEST(Params, TextsSetInTurnKeepTheValuesOfTheNamesTheyShare)
{
    const QString atLevel = QStringLiteral("WHERE A = :P_EMPR AND B = :P_NIVE AND C = :P_NODO");
    const QString node = QStringLiteral("WHERE A = :P_EMPR AND C = :P_NODO");
    const QString reordered = QStringLiteral("WHERE C = :P_NODO AND A = :p_empr AND D = :P_EMPR");
    TParams params;
    auto names = [&params] {
        QStringList got;
        for (int i = 0; i < params.Count(); ++i) got << params[i].Name();
        return got;
    };
    auto value = [&params](const char* name) { return params.ParamByName(QString::fromLatin1(name)).Value(); };
    params.ParseSQL(atLevel);
    params.ParamByName(QStringLiteral("P_EMPR")).SetAsSmallInt(1);
    params.ParamByName(QStringLiteral("P_NIVE")).SetAsInteger(4);
    params.ParamByName(QStringLiteral("P_NODO")).SetAsInteger(10);
    for (int round = 0; round < 2; ++round) {
        params.ParseSQL(node);
        EXPECT_EQ(names(), QStringList({"P_EMPR", "P_NODO"}));
        EXPECT_EQ(value("P_NODO"), QVariant(round == 0 ? 10 : 5));
        EXPECT_EQ(params.FindParam(QStringLiteral("P_NIVE")), nullptr);
        params.ParamByName(QStringLiteral("P_NODO")).SetAsInteger(5 + round);
        params.ParseSQL(atLevel);
        EXPECT_EQ(names(), QStringList({"P_EMPR", "P_NIVE", "P_NODO"}));
        EXPECT_EQ(value("P_EMPR"), QVariant(1));
        EXPECT_TRUE(value("P_NIVE").isNull()) << "a name that left the text comes back without its value";
        EXPECT_EQ(value("P_NODO"), QVariant(5 + round));
        params.ParamByName(QStringLiteral("P_NIVE")).SetAsInteger(4);
    }
    // The same names in another order and case, one twice: each occurrence
    // starts from the value of its name, the parameter keeps its spelling.
    params.ParseSQL(reordered);
    EXPECT_EQ(names(), QStringList({"P_NODO", "P_EMPR", "P_EMPR"}));
    EXPECT_EQ(params[1].Value(), QVariant(1));
    EXPECT_EQ(params[2].Value(), QVariant(1));
    params.ParamByName(QStringLiteral("p_empr")).SetAsSmallInt(2);
    EXPECT_EQ(params[1].Value(), QVariant(2)) << "the first of the name is the one set";
    EXPECT_EQ(params[2].Value(), QVariant(1));
    params.ParseSQL(node);
    EXPECT_EQ(value("P_EMPR"), QVariant(2)) << "the first of the name gives the value";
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

}  // namespace
