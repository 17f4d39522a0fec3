#pragma once
// One query-by-example condition: the column and what the user typed for it.
#include <QString>

#include "dataset/DataSet.h"

struct TZQbeCondicion {
    QString Campo;  // a result column of the base query
    TFieldType Tipo = TFieldType::String;
    QString Texto;  // as typed; blank means no condition
};
