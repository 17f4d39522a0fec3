#pragma once
// How names of fields, parameters and columns compare: equal but for the case
// of their letters, as every lookup by name in the dataset layer, the data
// server and the report compares them.
#include "clib/Export.h"
#include <QString>

ZAFREL_OPR_EXPORT bool SameName(const QString& a, const QString& b);

// Whether two names are spelt alike, letter for letter: the same text often
// (a constant handed on), else compared in place.
inline bool SameSpelling(const QString& a, const QString& b)
{
    if (a.size() != b.size()) return false;
    const QChar* x = a.constData();
    const QChar* y = b.constData();
    if (x == y) return true;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (x[i] != y[i]) return false;
    return true;
}
