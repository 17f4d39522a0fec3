#include "controls/TZNavegador.h"
#include "controls/TZafrelDBgrid.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSource.h"
#include "dataset/RemoteDataSet.h"
#include "support/CourseDb.h"
#include "support/TestSupport.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
class Grid : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.ProviderName = QStringLiteral("DtsPTemporal");
        ds.RemoteServer = db.Connection();
        ds.SetCommandText(CourseDb::kCourseQuery + QStringLiteral(" ORDER BY PL.COD_CURS"));
        source.SetDataSet(&ds);
        grid.SetDataSource(&source);
        nav.SetDataSource(&source);
        grid.resize(500, 300);
        grid.show();
    }
    QString cell(int row, int col) { return grid.model()->index(row, col).data().toString().trimmed(); }
    bool enabled(TZNavegador::TNavigateBtn b) { return nav.Button(b)->isEnabled(); }

    CourseDb db;
    SClientDataSet ds;
    TDataSource source;
    TZafrelDBgrid grid;
    TZNavegador nav;
    MessageRecorder messages;
};

TEST_F(Grid, ShowsEveryColumnAndRowUnderTheDisplayLabels)
{
    ds.Open();
    ds.FieldByName(QStringLiteral("NOM_CURS"))->SetDisplayLabel(QStringLiteral("Nombre Curso"));
    grid.Refrescar();
    ASSERT_EQ(grid.model()->columnCount(), 5);
    ASSERT_EQ(grid.model()->rowCount(), 5);
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("RMT_PARA"));
    EXPECT_EQ(grid.model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Nombre Curso"));
    // Rows away from the cursor are read without moving it.
    EXPECT_EQ(cell(4, 3), QStringLiteral("C05"));
    EXPECT_EQ(cell(1, 4), QStringLiteral("abogacía laboral"));
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Close();
    EXPECT_EQ(grid.model()->rowCount(), 0);
}

TEST_F(Grid, CurrentRowAndCursorFollowEachOther)
{
    ds.Open();
    ds.Last();
    EXPECT_EQ(grid.currentIndex().row(), 4);
    grid.selectionModel()->setCurrentIndex(grid.model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("COD_CURS"))->AsString(), QStringLiteral("C02"));
}

TEST_F(Grid, NavigatorMovesTheCursorAndFollowsIt)
{
    EXPECT_FALSE(enabled(TZNavegador::nbNext));  // closed
    ds.Open();
    EXPECT_FALSE(enabled(TZNavegador::nbFirst));
    EXPECT_FALSE(enabled(TZNavegador::nbPrior));
    EXPECT_TRUE(enabled(TZNavegador::nbNext));
    nav.Button(TZNavegador::nbNext)->click();
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(grid.currentIndex().row(), 1);
    nav.Button(TZNavegador::nbLast)->click();
    EXPECT_EQ(ds.RecNo(), 5);
    EXPECT_FALSE(enabled(TZNavegador::nbNext));
    EXPECT_FALSE(enabled(TZNavegador::nbLast));
    EXPECT_TRUE(enabled(TZNavegador::nbPrior));
    nav.Button(TZNavegador::nbFirst)->click();
    EXPECT_EQ(ds.RecNo(), 1);
}

TEST_F(Grid, DoubleClickIsSignalledAlsoOnAnEmptyGrid)
{
    ds.SetCommandText(CourseDb::kCourseQuery + QStringLiteral(" AND 1=0"));
    ds.Open();
    EXPECT_FALSE(enabled(TZNavegador::nbNext));
    QSignalSpy spy(&grid, &TZafrelDBgrid::DblClick);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(spy.count(), 1);
}
}  // namespace

// A calculated field ahead of the data fields: rows away from the cursor show
// their own values in the data columns and nothing in the calculated one.
TEST(GridRows, DataColumnsAfterACalculatedFieldShowTheirRows)
{
    TClientDataSet table;
    table.AddField({QStringLiteral("ETIQUETA"), TFieldType::String, 20, false, false, false, false, true});
    table.AddField({QStringLiteral("CODIGO"), TFieldType::String, 3});
    table.AddField({QStringLiteral("NOMBRE"), TFieldType::String, 20});
    table.OnCalcFields = [](TDataSet* ds) {
        ds->FieldByName(QStringLiteral("ETIQUETA"))->SetAsString(ds->FieldByName(QStringLiteral("CODIGO"))->AsString());
    };
    table.CreateDataSet();
    for (const char* code : {"A01", "B02", "C03"}) {
        table.Insert();
        table.FieldByName(QStringLiteral("CODIGO"))->SetAsString(QString::fromLatin1(code));
        table.FieldByName(QStringLiteral("NOMBRE"))->SetAsString(QStringLiteral("curso ") + QString::fromLatin1(code));
        table.Post();
    }
    table.First();
    TDataSource source;
    source.SetDataSet(&table);
    TZafrelDBgrid grid;
    grid.SetDataSource(&source);
    grid.Refrescar();
    const auto cell = [&grid](int row, int col) { return grid.model()->index(row, col).data().toString(); };
    EXPECT_EQ(cell(0, 0), QStringLiteral("A01"));
    EXPECT_EQ(cell(2, 0), QString());
    EXPECT_EQ(cell(2, 1), QStringLiteral("C03"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("curso B02"));
    EXPECT_EQ(table.RecNo(), 1);
}
