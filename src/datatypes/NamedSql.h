#pragma once
// The colon-prefixed parameter names of a statement text, and the same text
// with each of them replaced by a positional marker "?".
//
// Names inside quoted literals ('...', "...") and comments ("-- ...") are not
// parameters, nor is the cast operator "::". A name that occurs twice is
// listed twice, in order of appearance. A text that goes on after a
// semicolon outside literals and comments holds more than one statement.
#include "clib/Export.h"
#include <QString>
#include <QStringList>

struct TNamedSql {
    QString Positional;     // the text with every parameter replaced by "?"
    QString Numbered;       // the same with "$1", "$2", ... (PostgreSQL's markers)
    QStringList Names;      // one entry per marker, in order
    bool Compound = false;  // more than one statement
};

ZAFREL_OPR_EXPORT TNamedSql ParseNamedSql(const QString& text);
