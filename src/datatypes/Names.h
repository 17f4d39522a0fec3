#pragma once
// How names of fields, parameters and columns compare: equal but for the case
// of their letters, as every lookup by name in the dataset layer, the data
// server and the report compares them.
#include "clib/Export.h"
#include <QString>

ZAFREL_OPR_EXPORT bool SameName(const QString& a, const QString& b);
