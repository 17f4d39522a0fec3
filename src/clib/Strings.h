#pragma once
// String helpers with the class library's semantics, which differ from Qt's:
// trimming removes every character <= U+0020 (not Unicode white space), and the
// parser's upper case touches the letters a to z only.
#include "clib/Export.h"
#include <QString>

ZAFREL_OPR_EXPORT QString Trim(const QString& s);
ZAFREL_OPR_EXPORT QString TrimLeft(const QString& s);
ZAFREL_OPR_EXPORT QString TrimRight(const QString& s);

// Upper case of the ASCII letters a..z only; every other character unchanged.
ZAFREL_OPR_EXPORT QString UpperCaseAZ(const QString& s);

// Decimal text to integer; surrounding blanks allowed, an optional sign.
// Raises EConvertError "'<text>' no es un valor entero válido".
ZAFREL_OPR_EXPORT int StrToInt(const QString& s);
