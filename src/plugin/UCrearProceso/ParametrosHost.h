#pragma once
// The host parameter string: words and double-quoted phrases.
#include <QString>
#include <QStringList>

// Splits `text` into its entries. Only the space separates words (tabs and
// line breaks stay inside a word); a quoted phrase is one entry, trimmed; text
// right after a closing quote starts the next entry. Readings chosen where the
// host's format leaves it open, so that no character of the input is lost:
//   - a quote that is never closed opens a phrase running to the end;
//   - a quote inside a word ends the word and opens a phrase ("ab"cd" gives
//     ab, cd);
//   - there is no length limit.
QStringList SplitParameterString(const QString& text);

// The last entry that begins with the letters AND in any case, or "".
QString LastAndCondition(const QStringList& entries);

// Parses `hpv` in place: the entries become the session list gSlParams and
// `hpv` becomes their last AND condition.
void ParseParameterString(QString& hpv);
