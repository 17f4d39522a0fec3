#include "clib/Exceptions.h"
#include "dataset/DataSet.h"
#include "support/FixedDataSet.h"

#include <gtest/gtest.h>

namespace {

TEST(FieldReads, NullReadsAsEmptyAndZero)
{
    TFixedDataSet ds;
    ds.Columns = {{QStringLiteral("N"), TFieldType::Float}, {QStringLiteral("S"), TFieldType::String, 10}};
    ds.Rows = {{QVariant(), QVariant()}};
    ds.Open();
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("N"))->IsNull());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("N"))->AsInteger(), 0);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("N"))->AsFloat(), 0.0);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("S"))->AsString(), QString());
    EXPECT_FALSE(ds.FieldByName(QStringLiteral("S"))->AsDateTime().isValid());
}

TEST(FieldWrites, CalculatedFieldsAreWritableOnlyWhileCalculating)
{
    TFixedDataSet ds;
    ds.setObjectName(QStringLiteral("QryPrueba"));
    ds.AddField({QStringLiteral("A"), TFieldType::Integer});
    TField* code =
        ds.AddField({QStringLiteral("DtfCodCurso"), TFieldType::Integer, 0, false, false, false, false, true});
    TField* name = ds.AddField({QStringLiteral("DtfNmb"), TFieldType::String, 4, false, false, false, false, true});
    ds.Columns = {{QStringLiteral("A"), TFieldType::Integer}};
    ds.Rows = {{1}, {2}};
    ds.OnCalcFields = [&](TDataSet*) {
        code->SetAsString(ds.FieldByName(QStringLiteral("A"))->AsInteger() == 1 ? QStringLiteral("104") : QString());
        name->SetAsString(QStringLiteral("LARGO"));
    };
    ds.Open();
    EXPECT_EQ(code->AsInteger(), 104);
    EXPECT_EQ(name->AsString(), QStringLiteral("LARG")) << "a text longer than the field is cut";
    ds.Next();
    EXPECT_TRUE(code->IsNull()) << "empty text assigned to an integer field makes it null";
    try {
        code->SetAsInteger(5);
        FAIL() << "writing a calculated field outside OnCalcFields must fail";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("QryPrueba: "))) << e.Message().toStdString();
    }
}

}  // namespace
