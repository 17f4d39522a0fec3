#include "setup/DatabaseSetup.h"

#include "clib/Exceptions.h"
#include "clib/FileNames.h"
#include "clib/SystemErrors.h"
#include "clib/TemporaryFiles.h"
#include "server/DataServer.h"
#include "server/SchemaCatalogue.h"
#include "setup/DemoData.h"

#include <QSet>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A SQLite database's file and those SQLite keeps beside it.
const char* const kSqliteSuffixes[] = {"", "-wal", "-shm", "-journal"};

// Runs `fill` on a database that gets the schema first, all in one
// transaction. A SQLite file that did not exist is created here and removed
// again when anything fails.
void setUp(const TConnectionParams& params, const std::function<void(TRowWriter&)>& fill)
{
    const bool sqlite = params.Protocol.trimmed().compare(QStringLiteral("SQLITE"), Qt::CaseInsensitive) == 0;
    bool created = false;
    // The name's own bytes, as the data server opens it.
    const QByteArray file = sqlite ? FileNameBytes(AbsoluteFileName(params.Server)) : QByteArray();
    struct stat st {};
    // A file made here, and the files SQLite keeps beside it, are listed
    // while the schema is written: an end by a signal takes them away, as a
    // failure does, instead of leaving half a database.
    std::vector<TTemporaryPath> listed;
    if (sqlite && !params.Server.isEmpty() && lstat(file.constData(), &st) != 0) {
        const int fd = open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            throw EDatabaseError(QStringLiteral("No se pudo crear el archivo de base de datos «%1»: %2")
                                     .arg(params.Server, SystemErrorText(errno)));
        close(fd);
        created = true;
        for (const char* suffix : kSqliteSuffixes) listed.emplace_back(file + suffix);
    }
    try {
        TDataServer server(params);
        QSet<QString> present;
        for (const QString& t : server.Tables()) present.insert(t);
        for (const QString& t : TSchemaCatalogue::Instance().Tables())
            if (present.contains(t))
                throw EDatabaseError(QStringLiteral("La base de datos ya contiene la tabla %1: no se crea el esquema "
                                                    "(nunca se modifican datos existentes)")
                                         .arg(t));
        // A report reads its whole sheet in one read transaction. With a
        // rollback journal a writer waits for that read to end (up to its
        // busy timeout, then fails); with write-ahead logging readers and
        // the writer do not wait for each other. The mode stays with the
        // file; a file where SQLite cannot keep a log keeps its journal.
        if (sqlite) {
            try {
                server.Run(QStringLiteral("PRAGMA journal_mode = WAL"));
            } catch (const EDatabaseError&) {
            }
        }
        server.BeginWrite();
        try {
            for (const QString& stmt : TSchemaCatalogue::Instance().Statements()) {
                try {
                    server.Run(stmt);
                } catch (const EDatabaseError& e) {
                    throw EDatabaseError(QStringLiteral("Error al crear el esquema: %1\n%2").arg(e.Message(), stmt));
                }
            }
            TRowWriter writer(server);
            fill(writer);
        } catch (...) {
            server.RollbackWrite();
            throw;
        }
        server.CommitWrite();
    } catch (...) {
        if (created)
            for (const char* suffix : kSqliteSuffixes) unlink((file + suffix).constData());
        throw;
    }
}

}  // namespace

void InitDatabase(const TConnectionParams& params, bool withDemo)
{
    setUp(params, [withDemo](TRowWriter& w) {
        if (withDemo) WriteDemoData(w);
    });
}

TSessionRef GenerateSynthetic(const TConnectionParams& params, int attendees, int sessions)
{
    setUp(params, [attendees, sessions](TRowWriter& w) { WriteSyntheticData(w, attendees, sessions); });
    return SyntheticSession(attendees);
}
