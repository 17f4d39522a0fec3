#pragma once
// Lines for standard error (and texts for standard output), which are
// usually a terminal. Texts from the database or the command line may hold
// control characters; written raw, an escape sequence could clear the
// screen, retitle the window, hide the message after it or make a line
// overwrite itself. Every control
// character but the line break is shown escaped instead: "\t", "\r", "\e"
// and "\xHH" for the others of C0 and DEL, "\u0085" for those of C1.
#include "clib/Export.h"
#include <QByteArray>
#include <QString>

// `text` in UTF-8 with its control characters escaped.
ZAFREL_OPR_EXPORT QByteArray TerminalText(const QString& text);

// Writes `line`, escaped, and a line break to standard error at once.
ZAFREL_OPR_EXPORT void PrintError(const QString& line);
