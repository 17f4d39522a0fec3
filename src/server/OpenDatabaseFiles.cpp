#include "server/OpenDatabaseFiles.h"

#include <QMutex>

namespace {

QMutex& lock()
{
    static QMutex m;
    return m;
}

// One entry per open connection: the same file opened twice stays listed
// until both are closed.
QList<QByteArray>& files()
{
    static QList<QByteArray> list;
    return list;
}

}  // namespace

void AddOpenDatabaseFile(const QByteArray& file)
{
    const QMutexLocker guard(&lock());
    files().append(file);
}

void RemoveOpenDatabaseFile(const QByteArray& file)
{
    const QMutexLocker guard(&lock());
    files().removeOne(file);
}

QList<QByteArray> OpenDatabaseFiles()
{
    const QMutexLocker guard(&lock());
    return files();
}
