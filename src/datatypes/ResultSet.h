#pragma once
// The rows a dataset fetches, as the data server delivers them: columns typed
// from the schema, the rows held compactly (TRowStore).
#include <QString>
#include <QVariant>
#include <QVector>

#include "datatypes/FieldDef.h"
#include "datatypes/RowStore.h"

struct TResultColumn {
    QString Name;
    TFieldType Type = TFieldType::String;
    int Size = 0;
    bool FixedChar = false;
};

struct TResultSet {
    QVector<TResultColumn> Columns;
    // A column a column of Columns. A typed column holds values that already
    // are what its column's type, size and fill make them (the data
    // server's results): a field of the same shape reads it as it is. A
    // column of no type holds the values as they came; a field converts
    // them.
    TRowStore Rows;

    // Columns of no type over rows given one vector of values a row.
    static TResultSet FromRows(const QVector<TResultColumn>& columns, const QVector<QVector<QVariant>>& rows)
    {
        TResultSet r;
        r.Columns = columns;
        r.Rows = TRowStore::Untyped(int(columns.size()));
        for (const QVector<QVariant>& row : rows) {
            r.Rows.AppendRow();
            for (qsizetype c = 0; c < columns.size() && c < row.size(); ++c) r.Rows.Set(int(c), row[c]);
        }
        return r;
    }
    int RowCount() const { return Rows.RowCount(); }
    // The value of `column` in `row`.
    QVariant Value(int row, int column) const { return Rows.Value(row, column); }
};
