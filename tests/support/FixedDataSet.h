#pragma once
// A dataset over rows given by the test, to exercise the cursor and events
// without a server.
#include "dataset/DataSet.h"

class TFixedDataSet : public TDataSet {
public:
    using TDataSet::TDataSet;
    QVector<TResultColumn> Columns;
    QVector<QVector<QVariant>> Rows;
    int Opens = 0;

protected:
    TResultSet InternalOpen() override
    {
        ++Opens;
        return TResultSet::FromRows(Columns, Rows);
    }
};
