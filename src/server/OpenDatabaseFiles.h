#pragma once
// The SQLite files this process has open, as the bytes of their absolute
// names. A file the process writes (a report's PDF) must never replace one
// of them, or one of the journal files SQLite keeps beside it.
#include "clib/Export.h"
#include <QByteArray>
#include <QList>

void AddOpenDatabaseFile(const QByteArray& file);
void RemoveOpenDatabaseFile(const QByteArray& file);
ZAFREL_OPR_EXPORT QList<QByteArray> OpenDatabaseFiles();
