#include "server/sqlite/SqliteOpenFailure.h"

#include "clib/SystemErrors.h"

#include <sqlite3.h>

#include <cerrno>

namespace {

const QString kBloqueada = QStringLiteral("La base de datos SQLite «%1» está bloqueada por otra conexión");
const QString kNoExiste = QStringLiteral("No existe el archivo de base de datos SQLite «%1»");
const QString kNoValida = QStringLiteral("El archivo «%1» no es una base de datos SQLite válida");
const QString kDanada = QStringLiteral("El archivo «%1» no es una base de datos SQLite válida: está dañado");
const QString kNoAbre = QStringLiteral("No se pudo abrir la base de datos SQLite «%1»: %2");
const QString kCarpetaSoloLectura = QStringLiteral(
    "su carpeta es de solo lectura y SQLite necesita escribir en ella los archivos de su registro de escritura "
    "anticipada (-wal, -shm)");
const QString kDiarioSoloLectura = QStringLiteral(
    "quedó a medias una escritura que SQLite debe deshacer con su diario (-journal), y el archivo o su carpeta son "
    "de solo lectura");
const QString kSoloLectura = QStringLiteral("es de solo lectura y SQLite necesita escribir en ella para leerla");

}  // namespace

QString SqliteLockedMessage(const QString& path) { return kBloqueada.arg(path); }

QString SqliteDamagedMessage(const QString& path) { return kDanada.arg(path); }

QString SqliteUnreachableMessage(const QString& path, int systemErrno)
{
    if (systemErrno == ENOENT) return kNoExiste.arg(path);
    return kNoAbre.arg(path, SystemErrorText(systemErrno));
}

QString SqliteOpenFailureMessage(const QString& path, int extendedCode, int systemErrno, const QString& text,
                                 int folderErrno)
{
    switch (extendedCode) {
    case SQLITE_READONLY_DIRECTORY:
    case SQLITE_READONLY_CANTINIT: return kNoAbre.arg(path, kCarpetaSoloLectura);
    case SQLITE_READONLY_ROLLBACK: return kNoAbre.arg(path, kDiarioSoloLectura);
    case SQLITE_IOERR_DELETE:
        // A writable file in a folder that is not: SQLite rolled the half
        // done write back and could not remove the journal. The system's
        // cause alone would blame the file.
        if (systemErrno == EACCES || systemErrno == EPERM || systemErrno == EROFS || folderErrno == EACCES
            || folderErrno == EPERM || folderErrno == EROFS)
            return kNoAbre.arg(path, kDiarioSoloLectura);
        break;
    case SQLITE_CANTOPEN:
        // A file beside the database could not be made (the write-ahead
        // log's on a read-only file system: SQLite then tells the error of
        // its last try, that the log does not exist).
        if (folderErrno == EROFS) return kNoAbre.arg(path, SystemErrorText(EROFS));
        if (folderErrno == EACCES || folderErrno == EPERM) return kNoAbre.arg(path, kCarpetaSoloLectura);
        break;
    default: break;
    }
    // The system's cause first: a full disk shows as an input and output
    // error of the write-ahead log's index, a read-only file system as a
    // failed open.
    switch (systemErrno) {
    case ENOSPC:
    case EDQUOT:
    case EACCES:
    case EPERM:
    case EROFS:
    case ENAMETOOLONG: return kNoAbre.arg(path, SystemErrorText(systemErrno));
    default: break;
    }
    switch (extendedCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return kBloqueada.arg(path);
    case SQLITE_NOTADB: return kNoValida.arg(path);
    case SQLITE_CORRUPT: return kDanada.arg(path);
    case SQLITE_FULL: return kNoAbre.arg(path, SystemErrorText(ENOSPC));
    case SQLITE_READONLY: return kNoAbre.arg(path, kSoloLectura);
    case SQLITE_PERM: return kNoAbre.arg(path, SystemErrorText(EACCES));
    default: return kNoAbre.arg(path, text);
    }
}
