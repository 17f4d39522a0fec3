#include "clib/Exceptions.h"
#include "dataset/DataSet.h"
#include "dataset/DataSource.h"
#include "support/FixedDataSet.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Three rows of a code and a name; a calculated field that records what it
// saw when it started, and a log of every event.
class Events : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.setObjectName(QStringLiteral("QryPrueba"));
        ds.AddField({QStringLiteral("COD"), TFieldType::Integer});
        ds.AddField({QStringLiteral("NOM"), TFieldType::String, 6, false, true});
        calc = ds.AddField({QStringLiteral("DtfCalc"), TFieldType::String, 20, false, false, false, false, true});
        ds.Columns = {{QStringLiteral("cod"), TFieldType::Integer}, {QStringLiteral("NOM"), TFieldType::String}};
        ds.Rows = {{1, QStringLiteral("Ana")}, {2, QStringLiteral("ángela")}, {3, QStringLiteral("Luis")}};
        ds.OnCalcFields = [this](TDataSet* d) {
            log << QStringLiteral("calc%1%2")
                       .arg(d->FieldByName(QStringLiteral("COD"))->AsInteger())
                       .arg(calc->IsNull() ? QString() : QStringLiteral("!"));
            calc->SetAsString(QStringLiteral("row %1").arg(d->RecNo()));
        };
        ds.AfterOpen = [this](TDataSet*) { log << QStringLiteral("open"); };
        ds.AfterScroll = [this](TDataSet* d) { log << QStringLiteral("scroll%1").arg(d->RecNo()); };
    }
    TFixedDataSet ds;
    TField* calc = nullptr;
    QStringList log;
};

TEST_F(Events, OpenComputesTheFirstRowThenAfterOpenThenAfterScroll)
{
    ds.Open();
    EXPECT_EQ(log, QStringList({"calc1", "open", "scroll1"}));
    EXPECT_EQ(calc->AsString(), QStringLiteral("row 1"));
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
}

TEST_F(Events, EveryMoveToARowRecomputesItFromNullAndScrolls)
{
    ds.Open();
    log.clear();
    ds.Next();
    ds.Next();
    ds.Next();  // at the last row: stays, no event
    ds.Prior();
    ds.First();
    ds.Last();
    EXPECT_EQ(log,
              QStringList(
                  {"calc2", "scroll2", "calc3", "scroll3", "calc2", "scroll2", "calc1", "scroll1", "calc3", "scroll3"}))
        << "no '!' anywhere: each calculation starts from a null field";
}

TEST_F(Events, EmptyResultRunsAfterOpenOnlyAndReadsNulls)
{
    ds.Rows.clear();
    ds.Open();
    EXPECT_EQ(log, QStringList({"open"}));
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Eof() && ds.Bof());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("COD"))->AsInteger(), 0);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOM"))->AsString(), QString());
}

TEST_F(Events, BackwardWalkFromLastVisitsEveryRowOnce)
{
    ds.Open();
    QList<int> seen;
    ds.Last();
    while (!ds.Bof()) {
        seen << ds.FieldByName(QStringLiteral("COD"))->AsInteger();
        ds.Prior();
    }
    EXPECT_EQ(seen, QList<int>({3, 2, 1}));
}

TEST_F(Events, HandlersMayOpenAndMoveOtherDatasetsWithoutMovingThisOne)
{
    TFixedDataSet inner;
    inner.Columns = {{QStringLiteral("X"), TFieldType::Integer}};
    inner.Rows = {{10}, {20}, {30}};
    QList<int> innerSeen;
    ds.OnCalcFields = [&](TDataSet*) {
        inner.Close();
        inner.Open();
        while (!inner.Eof()) {
            innerSeen << inner.FieldByName(QStringLiteral("X"))->AsInteger();
            inner.Next();
        }
        calc->SetAsString(QStringLiteral("ok"));
    };
    ds.Open();
    ds.Next();
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("COD"))->AsInteger(), 2);
    EXPECT_EQ(calc->AsString(), QStringLiteral("ok"));
    EXPECT_EQ(innerSeen, QList<int>({10, 20, 30, 10, 20, 30}));
}

TEST_F(Events, FixedTextArrivesBlankFilledAndColumnsMatchByNameIgnoringCase)
{
    ds.Open();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("nom"))->AsString(), QStringLiteral("Ana   "));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("COD"))->AsInteger(), 1) << "column 'cod' feeds field COD";
}

TEST_F(Events, MissingColumnOfAPersistentFieldIsADatabaseError)
{
    ds.Columns = {{QStringLiteral("COD"), TFieldType::Integer}};
    ds.Rows = {{1}};
    try {
        ds.Open();
        FAIL() << "expected EDatabaseError";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("QryPrueba: Campo 'NOM' no encontrado"));
    }
    EXPECT_FALSE(ds.Active());
}

TEST_F(Events, ValueThatDoesNotFitItsFieldFailsTheOpenAndLeavesItClosed)
{
    ds.Rows = {{1, QStringLiteral("Ana")}, {QStringLiteral("uno"), QStringLiteral("Luis")}};
    EXPECT_THROW(ds.Open(), EDatabaseError);
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_TRUE(log.isEmpty()) << "no event for an open that failed";
}

TEST(DataSetFields, WithoutPersistentFieldsTheResultColumnsBecomeFieldsUntilClose)
{
    TFixedDataSet ds;
    ds.Columns = {{QStringLiteral("COD_CURS"), TFieldType::String, 10},
                  {QStringLiteral("NOM_CURS"), TFieldType::String, 8, true}};
    ds.Rows = {{QStringLiteral("101"), QStringLiteral("EXCEL")}};
    ds.Open();
    ASSERT_EQ(ds.FieldCount(), 2);
    EXPECT_EQ(ds.Fields()[1]->FieldName(), QStringLiteral("NOM_CURS"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOM_CURS"))->AsString(), QStringLiteral("EXCEL   "));
    ds.Close();
    EXPECT_EQ(ds.FieldCount(), 0);
    ds.Columns = {{QStringLiteral("OTRO"), TFieldType::Integer}};
    ds.Rows = {{5}};
    ds.Open();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("OTRO"))->AsInteger(), 5) << "fields follow the new statement";
    ds.FieldByName(QStringLiteral("OTRO"))->SetDisplayLabel(QStringLiteral("Otro"));
    // The same name in another type, then the same column again.
    ds.Close();
    ds.Columns = {{QStringLiteral("OTRO"), TFieldType::String, 3}};
    ds.Rows = {{QStringLiteral("abc")}};
    ds.Open();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("OTRO"))->DataType(), TFieldType::String);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("OTRO"))->AsString(), QStringLiteral("abc"));
    ds.Close();
    ds.Open();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("OTRO"))->DisplayLabel(), QStringLiteral("OTRO"))
        << "a label set at an earlier open is gone";
}

struct LocateCase {
    const char* why;
    const char* field;
    QVariant value;
    TLocateOptions options;
    int expectedRecNo;  // 0: not found, the cursor stays
};

TEST(DataSetLocate, MatchesWholeValuesOrWithTheTextOptions)
{
    TFixedDataSet ds;
    ds.AddField({QStringLiteral("COD_ENTI"), TFieldType::Smallint});
    ds.AddField({QStringLiteral("NOM_ENTI"), TFieldType::String, 12, false, true});
    ds.Columns = {{QStringLiteral("COD_ENTI"), TFieldType::Smallint}, {QStringLiteral("NOM_ENTI"), TFieldType::String}};
    ds.Rows = {{1, QStringLiteral("Cámara")}, {2, QStringLiteral("INSTITUTO")}, {3, QStringLiteral("Instituto Sur")}};
    const LocateCase cases[] = {
        {"an integer field against a float value", "COD_ENTI", 2.0, {}, 2},
        {"no such code", "COD_ENTI", 9, {}, 0},
        {"whole text, the blank fill does not count", "NOM_ENTI", QStringLiteral("INSTITUTO"), {}, 2},
        {"whole text is case-sensitive by default", "NOM_ENTI", QStringLiteral("instituto"), {}, 0},
        {"case-insensitive", "NOM_ENTI", QStringLiteral("instituto"), {true, false}, 2},
        {"a prefix needs PartialKey", "NOM_ENTI", QStringLiteral("Instituto S"), {}, 0},
        {"partial key finds the first prefix match", "NOM_ENTI", QStringLiteral("Instituto"), {false, true}, 3},
        {"partial and case-insensitive", "NOM_ENTI", QStringLiteral("inst"), {true, true}, 2},
        {"accents are no case", "NOM_ENTI", QStringLiteral("camara"), {true, false}, 0},
    };
    for (const LocateCase& c : cases) {
        ds.Close();
        ds.Open();
        ds.Last();
        const bool found = ds.Locate(QString::fromLatin1(c.field), c.value, c.options);
        EXPECT_EQ(found, c.expectedRecNo != 0) << c.why;
        EXPECT_EQ(ds.RecNo(), c.expectedRecNo ? c.expectedRecNo : 3) << c.why;
    }
}

TEST(DataSource, PassesOnOpenScrollAndClose)
{
    TFixedDataSet ds;
    ds.Columns = {{QStringLiteral("X"), TFieldType::Integer}};
    ds.Rows = {{1}, {2}};
    TDataSource src;
    int calls = 0;
    src.OnDataChange = [&](TDataSource*) { ++calls; };
    src.SetDataSet(&ds);
    QSignalSpy spy(&src, &TDataSource::DataChanged);
    ds.Open();
    ds.Next();
    ds.Close();
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(calls, 4) << "one for attaching the dataset, then one per change";
}

}  // namespace
