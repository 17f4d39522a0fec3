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
        rp.IndexFieldName = QStringLiteral("APE_ASIS");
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
