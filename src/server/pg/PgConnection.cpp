#include "server/pg/PgConnection.h"

#include "clib/Exceptions.h"
#include "datatypes/NamedSql.h"
#include "server/Providers.h"
#include "server/pg/ConnInfo.h"
#include "server/pg/LibPq.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>
#include <cstring>

namespace {

const QString kMsgCadenaPg = QStringLiteral("Cadena de conexión PostgreSQL no válida");
const QString kMsgPuntoYComa = QStringLiteral("el valor de «%1» no puede llevar «;»");
const QString kMsgSinRespuesta = QStringLiteral(
    "El servidor PostgreSQL no respondió a tiempo: la sentencia del proveedor «%1» esperó más de %2 s y el servidor "
    "la canceló");
const TLibPq& pq() { return LibPq(); }

// The libpq connection behind a QPSQL connection, or nullptr when the driver
// does not expose one.
pg_conn* handleOf(const QVariant& driverHandle)
{
    // Qt names the type by the structure behind libpq's typedef.
    const char* type = driverHandle.isValid() ? driverHandle.typeName() : "";
    if ((std::strcmp(type, "pg_conn*") != 0 && std::strcmp(type, "PGconn*") != 0) || !pq().Loaded) return nullptr;
    return *static_cast<pg_conn* const*>(driverHandle.constData());
}

// Runs `sql` (commands of the server's own, no values). False with the
// server's text in `error` when it fails.
bool command(pg_conn* conn, const char* sql, QString* error = nullptr)
{
    PGresult* res = pq().PQexec(conn, sql);
    const bool ok = res && pq().PQresultStatus(res) == PGRES_COMMAND_OK;
    if (!ok && error) *error = PgErrorText(res, conn);
    pq().PQclear(res);
    return ok;
}

}  // namespace

TPgConnection::TPgConnection(const TConnectionParams& params, const QString& name) : TConnection(name)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        RaiseDatabaseError(QStringLiteral("El controlador QPSQL de Qt no está instalado"));
    timeout_ = TimeoutSeconds("ZAFREL_PG_TIMEOUT");
    TConnInfo info;
    try {
        info = ParseConnInfo(params.Server);
    } catch (const Exception& e) {
        RaiseDatabaseError(kMsgCadenaPg, e.Message());
    }
    // Host, database and user go to Qt's own settings, which quote them; the
    // other keywords are its connect options, where ";" separates them.
    QStringList options;
    for (const auto& [key, value] : info.Options) {
        if (key == u"host" || key == u"dbname" || key == u"user") continue;
        if (value.contains(u';')) RaiseDatabaseError(kMsgCadenaPg, kMsgPuntoYComa.arg(key));
        options << key + u'=' + QuotedConnValue(value);
    }
    // A server that does not answer must not hang the user's action.
    if (info.Value(QStringLiteral("connect_timeout")).isEmpty()) options << QStringLiteral("connect_timeout=10");
    const QString user = info.Value(QStringLiteral("user"));
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
    db_.setHostName(info.Value(QStringLiteral("host")));
    db_.setDatabaseName(info.Value(QStringLiteral("dbname")));
    db_.setUserName(user.isEmpty() ? params.User : user);
    // The password travels apart from the connection string.
    db_.setPassword(params.Password.isEmpty() ? info.Password : params.Password);
    db_.setConnectOptions(options.join(u';'));
    if (!db_.open())
        RaiseDatabaseError(QStringLiteral("No se pudo conectar con el servidor PostgreSQL (%1)").arg(info.Shown()),
                           DriverText(db_.lastError()));
    handle_ = handleOf(db_.driver()->handle());
    if (!handle_) RaiseDatabaseError(kMsgSinManejador.arg(QStringLiteral("QPSQL")));
    // Every statement waits a bounded time, for its own work and for a lock
    // another session holds: past it the server cancels the statement
    // itself, so it does not go on running after the user was told.
    const QByteArray ms = QByteArray::number(qint64(timeout_) * 1000);
    QString error;
    if (!command(handle_, "SET statement_timeout = " + ms + "; SET lock_timeout = " + ms, &error))
        RaiseDatabaseError(QStringLiteral("No se pudo limitar la espera de las sentencias en el servidor PostgreSQL"),
                           error);
}

// A sheet sends thousands of key lookups, each over a few small tables that
// stay in memory. With its default costs PostgreSQL plans them as sequential
// scans joined by hashing (a hash of the whole tree built again for every
// lookup), and plans some of them anew at every execution. Within the sheet
// each statement keeps one plan made without its values (generic), costed
// for data in memory, which gives index lookups: the same statements, with
// less work each. SET LOCAL ends with the snapshot.
bool TPgConnection::BeginReadSnapshot(QString* error)
{
    if (command(handle_,
                "BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY; "
                "SET LOCAL plan_cache_mode = force_generic_plan; "
                "SET LOCAL random_page_cost = 1.1",
                error))
        return true;
    command(handle_, "ROLLBACK");
    return false;
}

// One that a failed statement aborted is rolled back by the same command.
void TPgConnection::EndReadSnapshot() noexcept
{
    const PGTransactionStatusType status = pq().PQtransactionStatus(handle_);
    if (status == PQTRANS_INTRANS || status == PQTRANS_INERROR) command(handle_, "COMMIT");
}

const QString* TPgConnection::OwnStatement(const TProvider& provider) const { return ::OwnStatement(provider, true); }

std::unique_ptr<TStatement> TPgConnection::Prepare(const TNamedSql& sql)
{
    const QByteArray name = name_.toLatin1().replace('-', '_') + '_' + QByteArray::number(++names_);
    return std::make_unique<TPgStatement>(handle_, &waits_, name, sql.Numbered);
}

QString TPgConnection::CauseMessage(const TStatement& st, const QString& provider,
                                    std::chrono::steady_clock::duration elapsed) const
{
    switch (st.FailureCause()) {
    case TStatement::Cause::LockWait: return kMsgSinRespuesta.arg(provider).arg(timeout_);
    case TStatement::Cause::Cancelled:
        // The statement timeout, not a cancel that someone else asked for.
        if (elapsed >= std::chrono::milliseconds(timeout_ * 900)) return kMsgSinRespuesta.arg(provider).arg(timeout_);
        return {};
    default: return {};
    }
}
