#include "dataset/ClientDataSet.h"
#include "clib/Exceptions.h"
#include "dataset/DataSet.h"

#include <gtest/gtest.h>

namespace {

class RpTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        rp.setObjectName(QStringLiteral("RpFdDplin"));
        rp.AddField({QStringLiteral("IDE_NTIF"), TFieldType::Float, 0, true});
        rp.AddField({QStringLiteral("TIP_ASIS"), TFieldType::String, 1, true, true});
        rp.AddField({QStringLiteral("APE_ASIS"), TFieldType::String, 100});
        rp.IndexFieldNames = QStringLiteral("APE_ASIS");
        rp.CreateDataSet();
    }
    void add(double id, const QString& surname)
    {
        rp.Insert();
        rp.FieldByName(QStringLiteral("IDE_NTIF"))->SetAsFloat(id);
        rp.FieldByName(QStringLiteral("TIP_ASIS"))->SetAsString(QStringLiteral("E"));
        if (!surname.isNull()) rp.FieldByName(QStringLiteral("APE_ASIS"))->SetAsString(surname);
        rp.Post();
    }
    QStringList order()
    {
        QStringList out;
        for (rp.First(); !rp.Eof(); rp.Next())
            out << QStringLiteral("%1 %2").arg(rp.FieldByName(QStringLiteral("APE_ASIS"))->AsString(),
                                               rp.FieldByName(QStringLiteral("IDE_NTIF"))->AsString());
        return out;
    }
    TClientDataSet rp;
};

TEST_F(RpTable, KeepsRowsInSpanishOrderWhateverTheArrivalOrder)
{
    add(1, QStringLiteral("RUIZ"));
    add(2, QStringLiteral("Ñúñez Gómez"));
    add(3, QStringLiteral("Nieto Cardona"));
    add(4, QStringLiteral("Ábalos García"));
    add(5, QStringLiteral("Abad Torres"));
    add(6, QStringLiteral("Oñate"));
    add(7, QStringLiteral("MORA"));
    add(8, QString());  // no surname: null sorts first
    EXPECT_EQ(order(),
              QStringList({" 8", "Abad Torres 5", "Ábalos García 4", "MORA 7", "Nieto Cardona 3", "Ñúñez Gómez 2",
                           "Oñate 6", "RUIZ 1"}))
        << "accented vowels sort with their letter, Ñ between N and O";
}

TEST_F(RpTable, EqualKeysKeepArrivalOrder)
{
    add(30, QStringLiteral("Peña Muñoz"));
    add(10, QStringLiteral("Abad"));
    add(20, QStringLiteral("Peña Muñoz"));
    add(5, QStringLiteral("Peña Muñoz"));
    EXPECT_EQ(order(), QStringList({"Abad 10", "Peña Muñoz 30", "Peña Muñoz 20", "Peña Muñoz 5"}));
}

TEST_F(RpTable, EmptyDataSetRemovesEveryRowAndStaysOpen)
{
    add(1, QStringLiteral("A"));
    add(2, QStringLiteral("B"));
    rp.EmptyDataSet();
    EXPECT_TRUE(rp.Active());
    EXPECT_EQ(rp.RecordCount(), 0);
    add(3, QStringLiteral("C"));
    EXPECT_EQ(order(), QStringList({"C 3"}));
}

TEST_F(RpTable, PostedRowBecomesCurrentAtItsSortedPlace)
{
    add(1, QStringLiteral("B"));
    rp.Insert();
    rp.FieldByName(QStringLiteral("APE_ASIS"))->SetAsString(QStringLiteral("A"));
    EXPECT_EQ(rp.FieldByName(QStringLiteral("APE_ASIS"))->AsString(), QStringLiteral("A"))
        << "the row being inserted reads back";
    rp.Post();
    EXPECT_EQ(rp.RecNo(), 1);
    EXPECT_EQ(rp.FieldByName(QStringLiteral("APE_ASIS"))->AsString(), QStringLiteral("A"));
}

// Rows of surname, kind, number and company, kept in order of all four:
// the same order whichever way the rows arrive.
TEST(ClientDataSet, LaterKeysBreakTheTiesOfTheEarlierOnes)
{
    struct Row {
        const char* surname;
        const char* kind;
        double id;
        int company;
    };
    const struct {
        const char* why;
        std::vector<Row> rows;
        QStringList order;
    } cases[] = {
        {"equal surnames go by kind, then number, then company",
         {{"PEÑA", "I", 7, 1},
          {"PEÑA", "E", 1001, 2},
          {"ABAD", "X", 1, 1},
          {"PEÑA", "E", 1001, 1},
          {"PEÑA", "E", 9, 3}},
         {"ABAD X 1 1", "PEÑA E 9 3", "PEÑA E 1001 1", "PEÑA E 1001 2", "PEÑA I 7 1"}},
        {"a later key never overrides an earlier one",
         {{"RUIZ", "E", 1, 1}, {"MORA", "X", 9, 9}},
         {"MORA X 9 9", "RUIZ E 1 1"}},
        {"texts the locale holds equal go by their characters: a name written decomposed",
         {{"Peña", "E", 1, 1}, {"Pen\u0303a", "E", 1, 1}},
         {"Pen\u0303a E 1 1", "Peña E 1 1"}},
    };
    auto sorted = [](const std::vector<Row>& rows) {
        TClientDataSet t;
        t.setObjectName(QStringLiteral("RpFdDplin"));
        t.AddField({QStringLiteral("APE_ASIS"), TFieldType::String, 100});
        t.AddField({QStringLiteral("TIP_ASIS"), TFieldType::String, 1});
        t.AddField({QStringLiteral("IDE_NTIF"), TFieldType::Float});
        t.AddField({QStringLiteral("COD_EMIN"), TFieldType::Integer});
        t.IndexFieldNames = QStringLiteral("APE_ASIS; TIP_ASIS;IDE_NTIF;COD_EMIN");
        t.CreateDataSet();
        for (const Row& r : rows) {
            t.Insert();
            t.FieldByName(QStringLiteral("APE_ASIS"))->SetAsString(QString::fromUtf8(r.surname));
            t.FieldByName(QStringLiteral("TIP_ASIS"))->SetAsString(QString::fromLatin1(r.kind));
            t.FieldByName(QStringLiteral("IDE_NTIF"))->SetAsFloat(r.id);
            t.FieldByName(QStringLiteral("COD_EMIN"))->SetAsInteger(r.company);
            t.Post();
        }
        QStringList order;
        for (t.First(); !t.Eof(); t.Next()) {
            QStringList key;
            for (const char* f : {"APE_ASIS", "TIP_ASIS", "IDE_NTIF", "COD_EMIN"})
                key << t.FieldByName(QLatin1String(f))->AsString();
            order << key.join(u' ');
        }
        return order;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(sorted(c.rows), c.order);
        EXPECT_EQ(sorted({c.rows.rbegin(), c.rows.rend()}), c.order) << "arriving the other way round";
    }
}

TEST(ClientDataSet, RowsCanBeInsertedOnlyIntoTheInMemoryTableWhileInserting)
{
    TClientDataSet t;
    t.setObjectName(QStringLiteral("RpX"));
    t.AddField({QStringLiteral("N"), TFieldType::Integer});
    EXPECT_THROW(t.Insert(), EDatabaseError) << "closed";
    t.CreateDataSet();
    t.Insert();
    t.FieldByName(QStringLiteral("N"))->SetAsString(QStringLiteral("42"));
    t.Post();
    EXPECT_EQ(t.FieldByName(QStringLiteral("N"))->AsInteger(), 42);
    EXPECT_THROW(t.FieldByName(QStringLiteral("N"))->SetAsInteger(1), EDatabaseError) << "not inserting";
}

}  // namespace
