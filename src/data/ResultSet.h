#pragma once
// The rows a dataset fetches, as the data server delivers them: columns typed
// from the schema, one vector of values per row.
#include <QString>
#include <QVariant>
#include <QVector>

#include "data/FieldDef.h"

struct TResultColumn {
    QString Name;
    TFieldType Type = TFieldType::String;
    int Size = 0;
    bool FixedChar = false;
};

struct TResultSet {
    QVector<TResultColumn> Columns;
    QVector<QVector<QVariant>> Rows;
    // The values already are what their columns' type, size and fill make
    // them (the data server's results): a field of the same shape takes
    // them as they are.
    bool Coerced = false;
};
