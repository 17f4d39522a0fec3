#pragma once
// The trace of the statements the data servers of this process send: once
// started, every statement one line, the positional text, then its bound
// values, tab-separated; a value is N (null), I<integer>, F<double> or
// T<text>; \t \n \r \\ are escaped. Off unless a program starts it (zhost
// does for its ZHOST_TRACE_STATEMENTS setting).
#include "clib/Export.h"
#include <QString>
#include <QVariant>
#include <QVector>

namespace StatementTrace {

// Starts writing to the file at `path`, replacing it. False when it cannot
// be created.
ZAFREL_OPR_EXPORT bool Start(const QString& path);
// Writes what is pending and closes the file.
ZAFREL_OPR_EXPORT void Stop();
ZAFREL_OPR_EXPORT bool Active();
// One statement as the data server sends it: the text with its named
// parameters and the values bound to its markers, in order.
ZAFREL_OPR_EXPORT void Write(const QString& sql, const QVector<QVariant>& values);

}  // namespace StatementTrace
