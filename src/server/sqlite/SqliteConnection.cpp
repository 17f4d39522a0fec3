#include "server/sqlite/SqliteConnection.h"

#include "clib/Application.h"
#include "clib/FileNames.h"
#include "clib/Strings.h"
#include "datatypes/NamedSql.h"
#include "server/OpenDatabaseFiles.h"
#include "server/Providers.h"
#include "server/sqlite/SqliteOpenFailure.h"
#include "server/sqlite/SqliteStatement.h"
#include "server/sqlite/SqliteTextFunctions.h"

#include <QSqlDriver>
#include <QSqlError>
#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kMsgSinRespuesta = QStringLiteral(
    "La base de datos SQLite «%1» no respondió a tiempo: la sentencia del proveedor «%2» tardó más de %3 s y se "
    "canceló");

// SQLite's virtual machine instructions between two looks at the deadline.
constexpr int kProgressSteps = 1000;

// The progress handler: a statement past its deadline is interrupted.
int pastDeadline(void* deadline) { return static_cast<const TSqliteDeadline*>(deadline)->Passed() ? 1 : 0; }

// The SQLite handle behind a QSQLITE connection, or nullptr when the driver
// does not expose one.
sqlite3* handleOf(const QVariant& driverHandle)
{
    if (!driverHandle.isValid() || std::strcmp(driverHandle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(driverHandle.constData());
}

// Runs `sql` (commands of the server's own, no values). False with SQLite's
// text in `error` when it fails.
bool command(sqlite3* db, const char* sql, QString* error = nullptr)
{
    char* message = nullptr;
    const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok && error) *error = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    return ok;
}

}  // namespace

TSqliteConnection::TSqliteConnection(const TConnectionParams& params, const QString& name)
    : TConnection(name), path_(params.Server)
{
    const QString& path = path_;
    if (path.isEmpty()) RaiseDatabaseError(QStringLiteral("No se indicó el archivo de la base de datos SQLite"));
    timeout_ = TimeoutSeconds("ZAFREL_SQLITE_TIMEOUT");
    deadline_.Limit = std::chrono::seconds(timeout_);
    // The name's own bytes, whatever they are: a name that is not UTF-8
    // still opens the file it names.
    const QByteArray file = FileNameBytes(AbsoluteFileName(path));
    struct stat st {};
    // Opening never creates a database: a mistyped path must not leave an
    // empty file behind that then looks like a database without tables.
    if (stat(file.constData(), &st) != 0) RaiseDatabaseError(SqliteUnreachableMessage(path, errno));
    if (!S_ISREG(st.st_mode))
        RaiseDatabaseError(QStringLiteral("«%1» no es un archivo de base de datos SQLite").arg(path));
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        RaiseDatabaseError(QStringLiteral("El controlador QSQLITE de Qt no está instalado"));
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    // A URI keeps every byte: all but the unreserved ones are percent-encoded.
    db_.setDatabaseName(QStringLiteral("file:") + QString::fromLatin1(file.toPercentEncoding("/"))
                        + QStringLiteral("?mode=rw"));
    db_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(qint64(timeout_) * 1000));
    if (!db_.open()) {
        // Qt's driver let SQLite's handle go with the failure: the system
        // tells the cause when it refuses the file.
        if (access(file.constData(), R_OK) != 0) RaiseDatabaseError(SqliteUnreachableMessage(path, errno));
        RaiseDatabaseError(QStringLiteral("No se pudo abrir la base de datos SQLite «%1»").arg(path),
                           DriverText(db_.lastError()));
    }
    handle_ = handleOf(db_.driver()->handle());
    if (!handle_) RaiseDatabaseError(kMsgSinManejador.arg(QStringLiteral("QSQLITE")));
    // SQLite reads the header lazily; a file that cannot serve fails here,
    // at open, with its cause, instead of at the first statement of a
    // user's action. A file another connection holds locked is a database
    // all the same.
    if (!command(handle_, "SELECT COUNT(*) FROM sqlite_master")) {
        const int code = sqlite3_extended_errcode(handle_);
        const int systemErrno = sqlite3_system_errno(handle_);
        const QString text = QString::fromUtf8(sqlite3_errmsg(handle_));
        const qsizetype slash = file.lastIndexOf('/');
        const QByteArray folder = slash > 0 ? file.left(slash) : QByteArrayLiteral("/");
        const int folderErrno = access(folder.constData(), W_OK) == 0 ? 0 : errno;
        RaiseDatabaseError(SqliteOpenFailureMessage(path, code, systemErrno, text, folderErrno));
    }
    sqlite3_progress_handler(handle_, kProgressSteps, pastDeadline, &deadline_);
    if (!RegisterSqliteTextFunctions(handle_))
        RaiseDatabaseError(
            QStringLiteral("No se pudieron preparar las funciones de texto de la base de datos SQLite «%1»").arg(path));
    file_ = file;
    AddOpenDatabaseFile(file_);
}

TSqliteConnection::~TSqliteConnection()
{
    db_.close();
    RemoveOpenDatabaseFile(file_);
}

// SQLite takes its snapshot at the first read of the transaction, which is
// the first statement of the sheet; query_only makes it read-only as
// PostgreSQL's READ ONLY does.
bool TSqliteConnection::BeginReadSnapshot(QString* error)
{
    if (command(handle_, "BEGIN DEFERRED; PRAGMA query_only = ON", error)) return true;
    command(handle_, "PRAGMA query_only = OFF; ROLLBACK");
    return false;
}

void TSqliteConnection::EndReadSnapshot() noexcept
{
    command(handle_, "PRAGMA query_only = OFF");
    if (sqlite3_get_autocommit(handle_)) return;
    if (!command(handle_, "COMMIT")) command(handle_, "ROLLBACK");
}

QString TSqliteConnection::TablesStatement() const
{
    return QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'");
}

bool TSqliteConnection::BeginWrite(QString* error) { return command(handle_, "BEGIN", error); }

bool TSqliteConnection::EndWrite(bool commit, QString* error) noexcept
{
    if (commit && command(handle_, "COMMIT", error)) return true;
    command(handle_, "ROLLBACK");
    return false;
}

const QString* TSqliteConnection::OwnStatement(const TProvider& provider) const
{
    return ::OwnStatement(provider, false);
}

// Values of fixed-width fields arrive blank-filled; PostgreSQL ignores
// trailing blanks when comparing with CHAR(n), SQLite does not, so they are
// dropped here.
void TSqliteConnection::BindForm(QVariant& value) const
{
    if (value.typeId() == QMetaType::QString) value = TrimRight(value.toString());
}

std::unique_ptr<TStatement> TSqliteConnection::Prepare(const TNamedSql& sql)
{
    return std::make_unique<TSqliteStatement>(handle_, &deadline_, sql.Positional);
}

QString TSqliteConnection::CauseMessage(const TStatement& st, const QString& provider,
                                        std::chrono::steady_clock::duration) const
{
    switch (st.FailureCause()) {
    case TStatement::Cause::Locked: return SqliteLockedMessage(path_);
    case TStatement::Cause::Cancelled: return kMsgSinRespuesta.arg(path_, provider).arg(timeout_);
    // Damage that opening the file did not meet shows where a statement
    // reads it.
    case TStatement::Cause::Damaged: return SqliteDamagedMessage(path_);
    case TStatement::Cause::NoMemory: return QString::fromUtf8(kMsgNoMemory);
    default: return {};
    }
}
