#include "server/pg/PgConnection.h"

#include "clib/Exceptions.h"
#include "datatypes/NamedSql.h"
#include "server/Providers.h"
#include "server/pg/ConnInfo.h"
#include "server/pg/LibPq.h"

namespace {

const TLibPq& pq() { return LibPq(); }

const QString kMsgConectar = QStringLiteral("No se pudo conectar con el servidor PostgreSQL (%1)");
const QString kMsgCadenaPg = QStringLiteral("Cadena de conexión PostgreSQL no válida");
const QString kMsgSinRespuesta = QStringLiteral(
    "El servidor PostgreSQL no respondió a tiempo: la sentencia del proveedor «%1» esperó más de %2 s y el servidor "
    "la canceló");

// What a transaction of zhost's relies on, each its own statement: the
// values' forms the driver reads and the schema's tables; besides them the
// bounded wait, in milliseconds.
const char* const kPinned[] = {
    "DateStyle = ISO",    "IntervalStyle = postgres",         "extra_float_digits = 3", "TimeZone = 'UTC'",
    "bytea_output = hex", "standard_conforming_strings = on", "search_path = public",
};

// A sheet sends thousands of key lookups, each over a few small tables that
// stay in memory. With its default costs PostgreSQL plans them as sequential
// scans joined by hashing (a hash of the whole tree built again for every
// lookup), and plans some of them anew at every execution. Within the sheet
// each statement keeps one plan made without its values (generic), costed
// for data in memory, which gives index lookups: the same statements, with
// less work each.
const char* const kSheetPlanner[] = {
    "plan_cache_mode = force_generic_plan",
    "random_page_cost = 1.1",
};

// The server's notices (a warning of a command, a pooler's message) are no
// message of zhost's: libpq would print them on standard error.
void ignoreNotice(void*, const char*) {}

using TKeywords = std::vector<std::pair<QByteArray, QByteArray>>;

// What libpq is given for `info`: the string's keywords, the user when the
// string names none, zhost's startup parameters, and the password apart.
TKeywords keywordsOf(const TConnInfo& info, const QString& user, const QString& password)
{
    TKeywords k;
    for (const auto& [key, value] : info.Options) k.emplace_back(key.toUtf8(), value.toUtf8());
    auto given = [&](const char* key) { return !info.Value(QString::fromLatin1(key)).isEmpty(); };
    if (!given("user") && !user.isEmpty()) k.emplace_back("user", user.toUtf8());
    // A server that does not answer must not hang the user's action.
    if (!given("connect_timeout")) k.emplace_back("connect_timeout", "10");
    // Both are parameters PgBouncer keeps for each client.
    if (!given("client_encoding")) k.emplace_back("client_encoding", "UTF8");
    k.emplace_back("fallback_application_name", "zhost");
    const QString secret = password.isEmpty() ? info.Password : password;
    if (!secret.isEmpty()) k.emplace_back("password", secret.toUtf8());
    return k;
}

pg_conn* connectWith(const TKeywords& keywords)
{
    std::vector<const char*> keys, values;
    for (const auto& [k, v] : keywords) {
        keys.push_back(k.constData());
        values.push_back(v.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    return pq().PQconnectdbParams(keys.data(), values.data(), 0);
}

QString libpqText(pg_conn* conn) { return PgErrorText(nullptr, conn); }

}  // namespace

TPgConnection::TPgConnection(const TConnectionParams& params, const QString& name)
    : TConnection(name), timeout_(TimeoutSeconds("ZAFREL_PG_TIMEOUT"))
{
    if (!pq().Loaded) RaiseDatabaseError(kMsgCadenaPg, QStringLiteral("no se encontró la biblioteca libpq"));
    TConnInfo info;
    try {
        info = ParseConnInfo(params.Server);
    } catch (const Exception& e) {
        RaiseDatabaseError(kMsgCadenaPg, e.Message());
    }
    shown_ = info.Shown();
    keywords_ = keywordsOf(info, params.User, params.Password);
    QString error;
    if (!connect(&error)) {
        pq().PQfinish(conn_);
        conn_ = nullptr;
        RaiseDatabaseError(kMsgConectar.arg(shown_), error);
    }
}

TPgConnection::~TPgConnection()
{
    if (kind_) end(false);
    pq().PQfinish(conn_);
}

bool TPgConnection::connect(QString* error)
{
    if (!conn_) conn_ = connectWith(keywords_);
    else
        pq().PQreset(conn_);
    ++epoch_;
    if (conn_ && pq().PQstatus(conn_) == CONNECTION_OK) {
        pq().PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
        return true;
    }
    if (error) *error = libpqText(conn_);
    return false;
}

bool TPgConnection::run(const std::vector<QByteArray>& commands, QString* error)
{
    bool ok = pq().PQenterPipelineMode(conn_) == 1;
    size_t sent = 0;
    for (const QByteArray& sql : commands) {
        ok = ok && pq().PQsendQueryParams(conn_, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
        if (ok) ++sent;
    }
    // What was sent is answered once the pipeline's end goes out.
    const bool synced = pq().PQpipelineSync(conn_) == 1;
    QString first = ok ? QString() : libpqText(conn_);
    bool failed = !ok;
    if (!synced) {
        // Nothing would ever answer: the connection is made again at the
        // next transaction.
        if (error) *error = libpqText(conn_);
        pq().PQreset(conn_);
        ++epoch_;
        return false;
    }
    // Every statement's results and a null after them, then the sync's.
    size_t answered = 0;
    for (;;) {
        PGresult* res = pq().PQgetResult(conn_);
        if (!res) {
            // A broken connection gives no more.
            if (pq().PQstatus(conn_) != CONNECTION_OK || ++answered > sent) break;
            continue;
        }
        const ExecStatusType status = pq().PQresultStatus(res);
        if (status == PGRES_PIPELINE_SYNC) {
            pq().PQclear(res);
            break;
        }
        if (status != PGRES_COMMAND_OK && !failed) {
            failed = true;
            first = PgErrorText(res, conn_);
        }
        pq().PQclear(res);
    }
    pq().PQexitPipelineMode(conn_);
    if (failed && error) *error = first;
    return !failed;
}

std::vector<QByteArray> TPgConnection::opening(Kind kind) const
{
    const QByteArray ms = QByteArray::number(qint64(timeout_) * 1000);
    std::vector<QByteArray> settings{"statement_timeout = " + ms, "lock_timeout = " + ms};
    for (const char* s : kPinned) settings.emplace_back(s);
    if (kind == Kind::Sheet)
        for (const char* s : kSheetPlanner) settings.emplace_back(s);
    std::vector<QByteArray> opening;
    if (kind == Kind::Sheet) {
        // A sheet ends with ROLLBACK, which takes back every SET made in it.
        // The settings come first in the pipeline, which is one transaction
        // until its end, and BEGIN then makes it the explicit one: pgpool-II
        // has not seen it begun yet, so it does not count them as writes
        // and still balances the sheet's reads that follow.
        for (const QByteArray& s : settings) opening.push_back("SET " + s);
        opening.emplace_back("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    } else {
        // A statement of its own or a write commits: its settings are SET
        // LOCAL, which end with it (behind pgpool-II it runs on the primary).
        opening.emplace_back("BEGIN");
        for (const QByteArray& s : settings) opening.push_back("SET LOCAL " + s);
    }
    return opening;
}

bool TPgConnection::begin(Kind kind, QString* error)
{
    const std::vector<QByteArray> opening = this->opening(kind);
    // The server may have ended the connection since the last transaction
    // (a restart): nothing of this one has happened yet, so it is begun
    // again on a new connection.
    if (pq().PQstatus(conn_) != CONNECTION_OK && !connect(error)) return false;
    if (!run(opening, error)) {
        // A pipeline that fails is rolled back whole, its settings too.
        if (pq().PQstatus(conn_) == CONNECTION_OK || !connect(error) || !run(opening, error)) {
            if (pq().PQstatus(conn_) == CONNECTION_OK && pq().PQtransactionStatus(conn_) != PQTRANS_IDLE)
                run({"ROLLBACK"});
            return false;
        }
    }
    kind_ = kind;
    named_ = 0;
    return true;
}

bool TPgConnection::end(bool commit, QString* error) noexcept
{
    if (!kind_) return false;
    const bool writes = *kind_ != Kind::Sheet;
    kind_.reset();
    bool committed = false;
    if (pq().PQstatus(conn_) == CONNECTION_OK) {
        const PGTransactionStatusType status = pq().PQtransactionStatus(conn_);
        // Prepared statements are no part of the transaction: they are
        // dropped in the same pipeline that ends it, on the server
        // connection that holds them (a pooler may hand the next
        // transaction another). A failed transaction allows no DEALLOCATE
        // before its ROLLBACK.
        const bool commits = writes && commit && status == PQTRANS_INTRANS;
        std::vector<QByteArray> ending;
        if (named_ > 0 && status == PQTRANS_INTRANS) ending.emplace_back("DEALLOCATE ALL");
        if (status == PQTRANS_INTRANS || status == PQTRANS_INERROR)
            ending.emplace_back(commits ? "COMMIT" : "ROLLBACK");
        if (named_ > 0 && status != PQTRANS_INTRANS) ending.emplace_back("DEALLOCATE ALL");
        const bool ended = !ending.empty() && run(ending, error);
        committed = commits && ended;
        if (writes && commit && status != PQTRANS_INTRANS && error)
            *error = QStringLiteral("una sentencia anterior falló");
    } else if (error) {
        *error = libpqText(conn_);
    }
    named_ = 0;
    ++epoch_;
    return committed;
}

QByteArray TPgConnection::NameForPrepare() { return "zhost_" + QByteArray::number(++named_); }

bool TPgConnection::PrepareNamed(const QByteArray& text, QByteArray* name, pg_result** res)
{
    *name = NameForPrepare();
    *res = pq().PQprepare(conn_, name->constData(), text.constData(), 0, nullptr);
    return *res && pq().PQresultStatus(*res) == PGRES_COMMAND_OK;
}

bool TPgConnection::BeginSending(QString* error)
{
    if (pq().PQenterPipelineMode(conn_) == 1) return true;
    if (error) *error = libpqText(conn_);
    return false;
}

bool TPgConnection::Flush(QString* error)
{
    // The pipeline's end goes out with everything before it; the server
    // answers each statement in order, then the end. While libpq sends, it
    // also reads what the server already answered, so a long pipeline does
    // not stall on full sockets.
    if (pq().PQpipelineSync(conn_) == 1) return true;
    if (error) *error = libpqText(conn_);
    return false;
}

void TPgConnection::EndSending() noexcept
{
    // What the statements did not take (after a failure, the ones that did
    // not receive), then the end's own answer.
    for (int nulls = 0; nulls < 2;) {
        PGresult* res = pq().PQgetResult(conn_);
        if (!res) {
            if (pq().PQstatus(conn_) != CONNECTION_OK) break;
            ++nulls;  // two in a row: nothing more is coming
            continue;
        }
        nulls = 0;
        const bool sync = pq().PQresultStatus(res) == PGRES_PIPELINE_SYNC;
        pq().PQclear(res);
        if (sync) break;
    }
    if (pq().PQexitPipelineMode(conn_) != 1) {
        // Something still pending would never be read: the connection is
        // made again at the next transaction.
        pq().PQreset(conn_);
        ++epoch_;
    }
}

bool TPgConnection::BeginReadSnapshot(QString* error) { return begin(Kind::Sheet, error); }

void TPgConnection::EndReadSnapshot() noexcept { end(false); }

// A statement of its own begins its transaction when it is sent, in the
// same round trip (RunSingle).
bool TPgConnection::BeginStatement(QString* error)
{
    if (kind_) return true;
    if (pq().PQstatus(conn_) != CONNECTION_OK && !connect(error)) return false;
    kind_ = Kind::Single;
    named_ = 0;
    singlePending_ = true;
    return true;
}

void TPgConnection::EndStatement(bool ok) noexcept
{
    if (kind_ != Kind::Single) return;
    if (singlePending_ || pq().PQstatus(conn_) != CONNECTION_OK || pq().PQtransactionStatus(conn_) == PQTRANS_IDLE) {
        // Committed with the statement, or never begun.
        singlePending_ = false;
        kind_.reset();
        ++epoch_;
        return;
    }
    end(ok);
}

pg_result* TPgConnection::RunSingle(const QByteArray& text, int count, const char* const* values, const int* lengths,
                                    const int* formats, QString* error)
{
    const bool pending = std::exchange(singlePending_, false);
    if (!pending) {
        // A further statement in the same bracket: a transaction of its own
        // all the same.
        if (pq().PQtransactionStatus(conn_) != PQTRANS_IDLE) end(false);
        kind_ = Kind::Single;
    }
    const std::vector<QByteArray> commands = opening(Kind::Single);
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool ok = pq().PQenterPipelineMode(conn_) == 1;
        for (const QByteArray& sql : commands)
            ok = ok && pq().PQsendQueryParams(conn_, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
        ok = ok && pq().PQsendQueryParams(conn_, text.constData(), count, nullptr, values, lengths, formats, 0) == 1;
        ok = ok && pq().PQsendQueryParams(conn_, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
        ok = pq().PQpipelineSync(conn_) == 1 && ok;
        // The opening's answers, the statement's, the commit's, the end's.
        QString failure;
        PGresult* answer = nullptr;
        size_t seen = 0;
        const size_t expected = commands.size() + 2;
        while (ok) {
            PGresult* res = pq().PQgetResult(conn_);
            if (!res) {
                if (pq().PQstatus(conn_) != CONNECTION_OK || seen > expected) break;
                continue;
            }
            const ExecStatusType status = pq().PQresultStatus(res);
            if (status == PGRES_PIPELINE_SYNC) {
                pq().PQclear(res);
                break;
            }
            const size_t at = seen++;
            if (at == commands.size()) {
                answer = res;  // the statement's: its own failure is its own
                continue;
            }
            if (at < commands.size() && status != PGRES_COMMAND_OK && failure.isEmpty())
                failure = PgErrorText(res, conn_);
            pq().PQclear(res);
        }
        pq().PQexitPipelineMode(conn_);
        if (ok && failure.isEmpty() && answer) return answer;
        pq().PQclear(answer);
        // The server may have ended the connection since the last
        // transaction (a restart): nothing of this one has happened, so it
        // is sent again on a new connection.
        if (pq().PQstatus(conn_) != CONNECTION_OK && attempt == 0 && connect(nullptr)) continue;
        if (error) *error = failure.isEmpty() ? libpqText(conn_) : failure;
        return nullptr;
    }
    return nullptr;
}

QString TPgConnection::TablesStatement() const
{
    return QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema()");
}

bool TPgConnection::BeginWrite(QString* error) { return begin(Kind::Write, error); }

bool TPgConnection::EndWrite(bool commit, QString* error) noexcept { return end(commit, error); }

const QString* TPgConnection::OwnStatement(const TProvider& provider) const { return ::OwnStatement(provider, true); }

std::unique_ptr<TStatement> TPgConnection::Prepare(const TNamedSql& sql)
{
    return std::make_unique<TPgStatement>(this, sql.Numbered);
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

bool PgServerAsksForPassword(const QString& conninfo, const QString& user)
{
    if (!pq().Loaded) return false;
    TConnInfo info;
    try {
        info = ParseConnInfo(conninfo);
    } catch (const Exception&) {
        return false;  // the connection itself says what is wrong
    }
    if (!info.Password.isEmpty()) return false;
    pg_conn* probe = connectWith(keywordsOf(info, user, QString()));
    const bool asks = probe && pq().PQstatus(probe) != CONNECTION_OK && pq().PQconnectionNeedsPassword(probe);
    pq().PQfinish(probe);
    return asks;
}
