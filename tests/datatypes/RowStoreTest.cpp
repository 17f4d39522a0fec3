// Values kept compactly read back as they went in: every type, text in
// Latin-1 and beyond it, fixed-width text, long texts, nulls, and enough
// rows to cross the blocks the storage grows in.
#include "datatypes/RowStore.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

TFieldDef def(TFieldType type, int size = 0, bool fixed = false)
{
    TFieldDef d;
    d.DataType = type;
    d.Size = size;
    d.FixedChar = fixed;
    return d;
}

struct Case {
    const char* why;
    TFieldDef def;
    QVariantList values;
};

TEST(RowStore, ValuesReadBackAsTheyWentIn)
{
    const QString beyondLatin1 = QStringLiteral("张伟 Ωmega");
    const QString longText = QString(70000, u'x') + QStringLiteral("ñ");
    const QString longWide = QString(40000, QChar(0x4e2d));
    const Case cases[] = {
        {"integers, null among them", def(TFieldType::Integer), {0, -7, 2147483647, QVariant(), -2147483647 - 1}},
        {"small integers keep a value beyond 16 bits", def(TFieldType::Smallint), {1, 70000, QVariant()}},
        {"numbers", def(TFieldType::Float), {0.0, 9001234567.0, -0.5, QVariant(), 1e-300}},
        {"date-times to the millisecond",
         def(TFieldType::DateTime),
         {QDateTime(QDate(2026, 12, 16), QTime(8, 0)), QDateTime(QDate(1900, 1, 1), QTime(23, 59, 59, 999)), QVariant(),
          QDateTime(QDate(9999, 12, 31), QTime(0, 0))}},
        {"text in Latin-1, beyond it, empty, null, with a NUL inside",
         def(TFieldType::String, 100),
         {QStringLiteral("Peña Muñoz"), beyondLatin1, QString(), QVariant(),
          QStringLiteral("Án") + QChar(0) + QStringLiteral("gela"), QStringLiteral("  blancos  ")}},
        {"fixed-width text gets its fill back",
         def(TFieldType::String, 6, true),
         {QStringLiteral("AB    "), QStringLiteral("      "), QStringLiteral("ÁÑ   x"), QVariant()}},
        {"texts longer than a block", def(TFieldType::String), {longText, QStringLiteral("corto"), longWide, longText}},
        {"bytes", def(TFieldType::Blob), {QByteArray("\x89PNG\0\1", 6), QByteArray(), QVariant()}},
    };
    // Every case a column of one store, beside a column of integers that
    // counts the rows, each value set in its row.
    std::vector<TFieldDef> defs{def(TFieldType::Integer)};
    for (const Case& c : cases) defs.push_back(c.def);
    TRowStore store(defs);
    // Thousands of rows, so that records and texts go on in new blocks.
    constexpr int kRows = 3000;
    for (int row = 0; row < kRows; ++row) {
        store.AppendRow();
        store.Set(0, row);
        for (size_t k = 0; k < std::size(cases); ++k)
            store.Set(int(k) + 1, cases[k].values[row % cases[k].values.size()]);
    }
    ASSERT_EQ(store.RowCount(), kRows);
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.why);
        for (int row = 0; row < kRows; ++row) {
            ASSERT_EQ(store.Value(row, 0), QVariant(row));
            const QVariant& want = c.values[row % c.values.size()];
            const QVariant got = store.Value(row, int(k) + 1);
            ASSERT_EQ(store.IsNull(row, int(k) + 1), want.isNull()) << "row " << row;
            if (want.isNull()) continue;
            ASSERT_EQ(got, want) << "row " << row << ": " << got.toString().left(40).toStdString();
        }
    }
}

TEST(RowStore, AColumnOfNoTypeKeepsWhatItIsGiven)
{
    TRowStore store = TRowStore::Untyped(1);
    const QVariantList values{QStringLiteral("uno"), 2, QVariant(), 3.5};
    for (const QVariant& v : values) {
        store.AppendRow();
        store.Set(0, v);
    }
    for (int i = 0; i < values.size(); ++i) EXPECT_EQ(store.Value(i, 0), values[i]);
    store.Clear();
    EXPECT_EQ(store.RowCount(), 0);
    EXPECT_EQ(store.ColumnCount(), 1);
}

}  // namespace
