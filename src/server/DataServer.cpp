#include "server/DataServer.h"

#include "clib/Exceptions.h"
#include "clib/FileNames.h"
#include "clib/Strings.h"
#include "datatypes/FieldValue.h"
#include "datatypes/NamedSql.h"
#include "datatypes/Names.h"
#include "datatypes/RecentTexts.h"
#include "server/OpenDatabaseFiles.h"
#include "server/Providers.h"
#include "server/SchemaCatalogue.h"
#include "server/StatementTrace.h"
#include "server/pg/ConnInfo.h"
#include "server/pg/PgStatement.h"
#include "server/sqlite/SqliteOpenFailure.h"
#include "server/sqlite/SqliteStatement.h"
#include "server/sqlite/SqliteTextFunctions.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

struct Prepared {
    TNamedSql Sql;
    std::unique_ptr<TStatement> Statement;  // on the driver's own handle
    // The result's columns as the first execution described them, and which
    // of them the catalogue types (the others take the driver's type at
    // every execution).
    QVector<TResultColumn> Columns;
    QVector<bool> Catalogued;
    bool Described = false;
};

struct QStringHash {
    size_t operator()(const QString& s) const noexcept { return qHash(s); }
};

const QString kMsgPreparar = QStringLiteral("Error al preparar la sentencia del proveedor «%1»");
const QString kMsgEjecutar = QStringLiteral("Error al ejecutar la sentencia del proveedor «%1»");
const QString kMsgLeer = QStringLiteral("Error al leer el resultado del proveedor «%1»");
const QString kMsgVariasSentencias = QStringLiteral("no se pueden ejecutar varias sentencias a la vez");

const QString kMsgCadenaPg = QStringLiteral("Cadena de conexión PostgreSQL no válida");
const QString kMsgPuntoYComa = QStringLiteral("el valor de «%1» no puede llevar «;»");
const QString kMsgSinManejador = QStringLiteral("El controlador %1 de Qt no da acceso a su conexión");
const QString kMsgSinRespuesta = QStringLiteral(
    "El servidor PostgreSQL no respondió a tiempo: la sentencia del proveedor «%1» esperó más de %2 s y el servidor "
    "la canceló");
const QString kMsgEsperaNoValida = QStringLiteral(
    "El valor «%1» de ZAFREL_PG_TIMEOUT no es válido: debe ser un número entero de segundos entre 1 y 86400");

// How long a PostgreSQL statement may run or wait for a lock: the setting
// ZAFREL_PG_TIMEOUT in seconds, 30 when it is not set.
int pgTimeoutSeconds()
{
    const QString text = qEnvironmentVariable("ZAFREL_PG_TIMEOUT").trimmed();
    if (text.isEmpty()) return 30;
    bool ok = false;
    const int seconds = text.toInt(&ok);
    if (!ok || seconds < 1 || seconds > 86400) throw EDatabaseError(kMsgEsperaNoValida.arg(text));
    return seconds;
}

QString driverText(const QSqlError& e)
{
    QString t = e.databaseText().trimmed();
    const QString d = e.driverText().trimmed();
    if (t.isEmpty()) t = d;
    else if (!d.isEmpty() && !t.contains(d))
        t += QStringLiteral(" (") + d + u')';
    return t.isEmpty() ? QStringLiteral("error desconocido") : t;
}

}  // namespace

struct TDataServer::Impl {
    using Cache = std::unordered_map<QString, Prepared, QStringHash>;

    TConnectionParams params;
    QString connName;
    bool sqlite = false;
    QByteArray sqliteFile;  // the absolute name's bytes, listed while open
    QSqlDatabase db;
    sqlite3* handle = nullptr;    // SQLite's own, when the driver exposes it
    pg_conn* pgHandle = nullptr;  // libpq's, when the driver exposes it
    int pgNames = 0;              // statements named on the connection so far
    int snapshots = 0;            // read snapshots begun and not yet ended
    int pgTimeout = 0;            // seconds a PostgreSQL statement may take
    TPgWaits pgWaits;             // how its statements wait for their answers
    TStatementStats* stats = nullptr;
    Cache cache;
    TRecentTexts<Prepared*> recent;  // looked at before the cache

    // No text of a message ever held the password (it reaches the driver
    // apart from the connection string), so none is searched for it.
    [[noreturn]] void fail(const QString& what, const QString& detail) const
    {
        throw EDatabaseError(detail.isEmpty() ? what : what + QStringLiteral(": ") + detail);
    }

    void openSqlite();
    void openPg();
    // Runs one of the server's own commands (no provider's, no values).
    // False with the driver's text in `error` when it fails.
    bool command(const char* sql, QString* error = nullptr) const;
    // The statement of `sql`, prepared on first use.
    Prepared& find(const QString& provider, const QString& sql);
    Cache::iterator prepare(const QString& provider, const QString& sql);
    // Raises the message of a statement's failure: `what` (of the provider)
    // with the driver's text, or the message of its cause. `started` is when
    // the statement was sent.
    [[noreturn]] void failed(const TStatement& st, const QString& what, const QString& provider,
                             std::chrono::steady_clock::time_point started) const;
    void describe(Prepared& prep);
    TResultSet run(Prepared& prep, const QString& provider, const QVector<QVariant>& values);
};

void TDataServer::Impl::openSqlite()
{
    sqlite = true;
    const QString path = params.Server;
    if (path.isEmpty()) fail(QStringLiteral("No se indicó el archivo de la base de datos SQLite"), {});
    // The name's own bytes, whatever they are: a name that is not UTF-8
    // still opens the file it names.
    const QByteArray file = FileNameBytes(AbsoluteFileName(path));
    struct stat st {};
    // Opening never creates a database: a mistyped path must not leave an
    // empty file behind that then looks like a database without tables.
    if (stat(file.constData(), &st) != 0) fail(SqliteUnreachableMessage(path, errno), {});
    if (!S_ISREG(st.st_mode)) fail(QStringLiteral("«%1» no es un archivo de base de datos SQLite").arg(path), {});
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        fail(QStringLiteral("El controlador QSQLITE de Qt no está instalado"), {});
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName);
    // A URI keeps every byte: all but the unreserved ones are percent-encoded.
    db.setDatabaseName(QStringLiteral("file:") + QString::fromLatin1(file.toPercentEncoding("/"))
                       + QStringLiteral("?mode=rw"));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        // Qt's driver let SQLite's handle go with the failure: the system
        // tells the cause when it refuses the file.
        if (access(file.constData(), R_OK) != 0) fail(SqliteUnreachableMessage(path, errno), {});
        fail(QStringLiteral("No se pudo abrir la base de datos SQLite «%1»").arg(path), driverText(db.lastError()));
    }
    handle = TSqliteStatement::HandleOf(db.driver()->handle());
    if (!handle) fail(kMsgSinManejador.arg(QStringLiteral("QSQLITE")), {});
    // SQLite reads the header lazily; a file that cannot serve fails here,
    // at open, with its cause, instead of at the first statement of a
    // user's action. A file another connection holds locked is a database
    // all the same.
    if (!TSqliteStatement::Command(handle, "SELECT COUNT(*) FROM sqlite_master")) {
        const TSqliteStatement::TFailure f = TSqliteStatement::LastFailure(handle);
        const qsizetype slash = file.lastIndexOf('/');
        const QByteArray folder = slash > 0 ? file.left(slash) : QByteArrayLiteral("/");
        const int folderErrno = access(folder.constData(), W_OK) == 0 ? 0 : errno;
        fail(SqliteOpenFailureMessage(path, f.Code, f.SystemErrno, f.Text, folderErrno), {});
    }
    if (!RegisterSqliteTextFunctions(handle))
        fail(QStringLiteral("No se pudieron preparar las funciones de texto de la base de datos SQLite «%1»").arg(path),
             {});
    sqliteFile = file;
    AddOpenDatabaseFile(sqliteFile);
}

void TDataServer::Impl::openPg()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        fail(QStringLiteral("El controlador QPSQL de Qt no está instalado"), {});
    pgTimeout = pgTimeoutSeconds();
    TConnInfo info;
    try {
        info = ParseConnInfo(params.Server);
    } catch (const Exception& e) {
        fail(kMsgCadenaPg, e.Message());
    }
    // Host, database and user go to Qt's own settings, which quote them; the
    // other keywords are its connect options, where ";" separates them.
    QStringList options;
    for (const auto& [key, value] : info.Options) {
        if (key == u"host" || key == u"dbname" || key == u"user") continue;
        if (value.contains(u';')) fail(kMsgCadenaPg, kMsgPuntoYComa.arg(key));
        options << key + u'=' + QuotedConnValue(value);
    }
    // A server that does not answer must not hang the user's action.
    if (info.Value(QStringLiteral("connect_timeout")).isEmpty()) options << QStringLiteral("connect_timeout=10");
    const QString user = info.Value(QStringLiteral("user"));
    db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connName);
    db.setHostName(info.Value(QStringLiteral("host")));
    db.setDatabaseName(info.Value(QStringLiteral("dbname")));
    db.setUserName(user.isEmpty() ? params.User : user);
    // The password travels apart from the connection string.
    db.setPassword(params.Password.isEmpty() ? info.Password : params.Password);
    db.setConnectOptions(options.join(u';'));
    if (!db.open())
        fail(QStringLiteral("No se pudo conectar con el servidor PostgreSQL (%1)").arg(info.Shown()),
             driverText(db.lastError()));
    pgHandle = TPgStatement::HandleOf(db.driver()->handle());
    if (!pgHandle) fail(kMsgSinManejador.arg(QStringLiteral("QPSQL")), {});
    // Every statement waits a bounded time, for its own work and for a lock
    // another session holds: past it the server cancels the statement
    // itself, so it does not go on running after the user was told.
    const QByteArray ms = QByteArray::number(qint64(pgTimeout) * 1000);
    QString error;
    if (!TPgStatement::Command(pgHandle, "SET statement_timeout = " + ms + "; SET lock_timeout = " + ms, &error))
        fail(QStringLiteral("No se pudo limitar la espera de las sentencias en el servidor PostgreSQL"), error);
}

TDataServer::TDataServer(const TConnectionParams& params) : d(std::make_unique<Impl>())
{
    static std::atomic<int> counter{0};
    d->params = params;
    d->stats = &stats_;
    d->connName = QStringLiteral("zdata-%1").arg(++counter);
    try {
        const QString protocol = params.Protocol.trimmed().toUpper();
        if (protocol == u"SQLITE") d->openSqlite();
        else if (protocol == u"PG")
            d->openPg();
        else
            d->fail(QStringLiteral("Protocolo de base de datos no admitido: «%1»").arg(params.Protocol), {});
    } catch (...) {
        d->db = QSqlDatabase();
        if (QSqlDatabase::contains(d->connName)) QSqlDatabase::removeDatabase(d->connName);
        throw;
    }
}

TDataServer::~TDataServer()
{
    if (d->snapshots > 0) {
        d->snapshots = 1;
        EndReadSnapshot();
    }
    d->recent.Clear();
    d->cache.clear();
    d->db.close();
    if (!d->sqliteFile.isEmpty()) RemoveOpenDatabaseFile(d->sqliteFile);
    d->db = QSqlDatabase();
    QSqlDatabase::removeDatabase(d->connName);
}

QSqlDatabase& TDataServer::Database() { return d->db; }

bool TDataServer::Impl::command(const char* sql, QString* error) const
{
    return handle ? TSqliteStatement::Command(handle, sql, error) : TPgStatement::Command(pgHandle, sql, error);
}

void TDataServer::BeginReadSnapshot()
{
    if (d->snapshots++ > 0) return;
    // SQLite takes its snapshot at the first read of the transaction, which
    // is the first statement of the sheet; query_only makes it read-only as
    // PostgreSQL's READ ONLY does.
    static const char* const kSqliteBegin = "BEGIN DEFERRED; PRAGMA query_only = ON";
    // A sheet sends thousands of key lookups, each over a few small tables
    // that stay in memory. With its default costs PostgreSQL plans them as
    // sequential scans joined by hashing (a hash of the whole tree built
    // again for every lookup), and plans some of them anew at every
    // execution. Within the sheet each statement keeps one plan made
    // without its values (generic), costed for data in memory, which gives
    // index lookups: the same statements, with less work each. SET LOCAL
    // ends with the snapshot.
    static const char* const kPgBegin = "BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY; "
                                        "SET LOCAL plan_cache_mode = force_generic_plan; "
                                        "SET LOCAL random_page_cost = 1.1";
    QString error;
    if (!d->command(d->handle ? kSqliteBegin : kPgBegin, &error)) {
        d->snapshots = 0;
        d->command(d->handle ? "PRAGMA query_only = OFF; ROLLBACK" : "ROLLBACK");
        d->fail(QStringLiteral("No se pudo iniciar la lectura de la base de datos"), error);
    }
}

void TDataServer::EndReadSnapshot() noexcept
{
    if (d->snapshots == 0 || --d->snapshots > 0) return;
    // Nothing was written, so commit and rollback end it alike; a
    // transaction that a failure already ended needs neither.
    if (d->handle) {
        d->command("PRAGMA query_only = OFF");
        TSqliteStatement::EndTransaction(d->handle);
    } else {
        TPgStatement::EndTransaction(d->pgHandle);
    }
}

bool TDataServer::InReadSnapshot() const { return d->snapshots > 0; }

TResultSet TDataServer::Execute(const QString& provider, const QString& commandText, const QVector<Binding>& params)
{
    const TProvider* p = FindProvider(provider);
    if (!p) d->fail(QStringLiteral("El servidor de datos no tiene el proveedor «%1»").arg(provider), {});
    const QString* own = OwnStatement(*p, !d->sqlite);
    const QString& sql = own ? *own : commandText;
    if (QStringView(sql).trimmed().isEmpty())
        d->fail(QStringLiteral("El proveedor «%1» no recibió ninguna sentencia SQL").arg(provider), {});
    Prepared& prep = d->find(provider, sql);

    // Each marker takes the value of the first parameter of its name, so a
    // name repeated in the text is assigned once and bound everywhere.
    QVector<QVariant> values;
    values.reserve(prep.Sql.Names.size());
    for (const QString& name : prep.Sql.Names) {
        QVariant v;
        for (const Binding& b : params)
            if (SameName(b.Name, name)) {
                v = b.Value;
                break;
            }
        if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
            // The stored form of date-times; PostgreSQL reads the untyped
            // literal as the TIMESTAMP of the column it is compared with.
            const QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
            v = dt.isValid() ? QVariant(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) : QVariant();
        } else if (d->sqlite && v.typeId() == QMetaType::QString) {
            // Values of fixed-width fields arrive blank-filled; PostgreSQL
            // ignores trailing blanks when comparing with CHAR(n), SQLite
            // does not, so they are dropped here.
            v = TrimRight(v.toString());
        }
        values.append(v);
    }
    if (OnStatement) OnStatement(sql, values);
    StatementTrace::Write(sql, values);

    ++stats_.Executed;
    return d->run(prep, provider, values);
}

Prepared& TDataServer::Impl::find(const QString& provider, const QString& sql)
{
    if (Prepared* const* prep = recent.Find(sql)) return **prep;
    auto it = cache.find(sql);
    if (it == cache.end()) it = prepare(provider, sql);
    recent.Keep(sql, &it->second);
    return it->second;
}

TDataServer::Impl::Cache::iterator TDataServer::Impl::prepare(const QString& provider, const QString& sql)
{
    const auto started = std::chrono::steady_clock::now();
    Prepared prep;
    prep.Sql = ParseNamedSql(sql);
    // One text is one statement. Sent as it is, a second statement would run
    // on PostgreSQL along with the preparation of the first.
    if (prep.Sql.Compound) fail(kMsgPreparar.arg(provider), kMsgVariasSentencias);
    if (handle) {
        prep.Statement = std::make_unique<TSqliteStatement>(handle, prep.Sql.Positional);
    } else {
        const QByteArray name = connName.toLatin1().replace('-', '_') + '_' + QByteArray::number(++pgNames);
        prep.Statement = std::make_unique<TPgStatement>(pgHandle, &pgWaits, name, prep.Sql.Numbered);
    }
    if (!prep.Statement->Ok()) failed(*prep.Statement, kMsgPreparar, provider, started);
    ++stats->Prepared;
    return cache.emplace(sql, std::move(prep)).first;
}

void TDataServer::Impl::failed(const TStatement& st, const QString& what, const QString& provider,
                               std::chrono::steady_clock::time_point started) const
{
    switch (st.FailureCause()) {
    case TStatement::Cause::Locked: fail(SqliteLockedMessage(params.Server), {});
    case TStatement::Cause::LockWait: fail(kMsgSinRespuesta.arg(provider).arg(pgTimeout), {});
    case TStatement::Cause::Cancelled:
        // The statement timeout, not a cancel that someone else asked for.
        if (std::chrono::steady_clock::now() - started >= std::chrono::milliseconds(pgTimeout * 900))
            fail(kMsgSinRespuesta.arg(provider).arg(pgTimeout), {});
        break;
    case TStatement::Cause::Other: break;
    }
    fail(what.arg(provider), st.ErrorText());
}

// The names of the result's columns and the catalogue's types, taken at the
// first execution: they are the same at every one.
void TDataServer::Impl::describe(Prepared& prep)
{
    const TStatement& st = *prep.Statement;
    const int count = st.ColumnCount();
    if (prep.Described && prep.Columns.size() == count) return;
    prep.Columns.clear();
    prep.Catalogued.clear();
    for (int i = 0; i < count; ++i) {
        TResultColumn c;
        c.Name = st.ColumnName(i).toUpper();
        const TSchemaColumn* sc = TSchemaCatalogue::Instance().Find(c.Name);
        if (sc) {
            c.Type = sc->Type;
            c.Size = sc->Size;
            c.FixedChar = sc->FixedChar;
        }
        prep.Columns.append(c);
        prep.Catalogued.append(sc != nullptr);
    }
    prep.Described = true;
}

// A result column is typed by the catalogue when its name is a column of the
// schema, otherwise by what the driver tells of it (text when it tells
// nothing); each value is converted once, into its column's type.
TResultSet TDataServer::Impl::run(Prepared& prep, const QString& provider, const QVector<QVariant>& values)
{
    TStatement& st = *prep.Statement;
    const auto started = std::chrono::steady_clock::now();
    if (!st.Execute(values)) failed(st, kMsgEjecutar, provider, started);
    describe(prep);
    TResultSet r;
    r.Columns = prep.Columns;
    const int count = int(r.Columns.size());
    QVector<TFieldDef> defs(count);
    for (int i = 0; i < count; ++i) {
        TResultColumn& c = r.Columns[i];
        if (!prep.Catalogued[i]) c.Type = st.ColumnType(i).value_or(TFieldType::String);
        defs[i].DataType = c.Type;
        defs[i].Size = c.Size;
        defs[i].FixedChar = c.FixedChar;
    }
    r.Rows = TRowStore(std::vector<TFieldDef>(defs.begin(), defs.end()));
    try {
        while (st.Fetch()) {
            r.Rows.AppendRow();
            for (int i = 0; i < count; ++i) r.Rows.Set(i, st.Value(i, defs[i]));
        }
    } catch (const Exception& e) {
        st.Finish();
        fail(kMsgLeer.arg(provider), e.Message());
    }
    if (!st.ErrorText().isEmpty()) {
        const QString detail = st.ErrorText();
        st.Finish();
        fail(kMsgLeer.arg(provider), detail);
    }
    st.Finish();
    return r;
}
