#include "server/DataServer.h"

#include "clib/Exceptions.h"
#include "clib/FormatSettings.h"
#include "datatypes/NamedSql.h"
#include "datatypes/Names.h"
#include "datatypes/RecentTexts.h"
#include "server/Connection.h"
#include "server/Drivers.h"
#include "server/Providers.h"
#include "server/SchemaCatalogue.h"
#include "server/StatementTrace.h"

#include <QDateTime>
#include <QHash>
#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <unordered_map>

namespace {

struct Prepared {
    TNamedSql Sql;
    // No two markers of the same name: a binding in a marker's place, of
    // its name, is then the first of that name.
    bool DistinctNames = true;
    std::unique_ptr<TStatement> Statement;  // on the driver's own handle
    // The result's columns as the first execution described them, and which
    // of them the catalogue types (the others take the driver's type at
    // every execution).
    QVector<TResultColumn> Columns;
    QVector<bool> Catalogued;
    bool Described = false;
    // When the catalogue types every column, the columns and their rows'
    // layout are the same at every execution: made once, with Columns.
    bool AllCatalogued = false;
    std::vector<TFieldDef> Defs;
};

// The shape of a result column's values.
TFieldDef columnDef(const TResultColumn& c)
{
    TFieldDef d;
    d.DataType = c.Type;
    d.Size = c.Size;
    d.FixedChar = c.FixedChar;
    return d;
}

struct QStringHash {
    size_t operator()(const QString& s) const noexcept { return qHash(s); }
};

// An answer sent ahead, waiting for its execution: found by its statement
// and the values bound to its markers.
struct Asked {
    const Prepared* Prep = nullptr;
    QVector<QVariant> Values;
    bool operator==(const Asked& o) const { return Prep == o.Prep && Values == o.Values; }
};

struct AskedHash {
    size_t operator()(const Asked& a) const noexcept
    {
        size_t h = std::hash<const void*>()(a.Prep);
        for (const QVariant& v : a.Values) {
            size_t k = size_t(v.typeId());
            switch (v.typeId()) {
            case QMetaType::QString: k ^= qHash(v.toString()); break;
            case QMetaType::Double: k ^= qHash(v.toDouble()); break;
            case QMetaType::QByteArray: k ^= qHash(v.toByteArray()); break;
            default: k ^= qHash(v.toLongLong()); break;
            }
            h = h * 1000003u ^ k;
        }
        return h;
    }
};

const QString kMsgPreparar = QStringLiteral("Error al preparar la sentencia del proveedor «%1»");
const QString kMsgEjecutar = QStringLiteral("Error al ejecutar la sentencia del proveedor «%1»");
const QString kMsgLeer = QStringLiteral("Error al leer el resultado del proveedor «%1»");
const QString kMsgVariasSentencias = QStringLiteral("no se pueden ejecutar varias sentencias a la vez");

}  // namespace

struct TDataServer::Impl {
    using Cache = std::unordered_map<QString, Prepared, QStringHash>;

    std::unique_ptr<TConnection> connection;
    int snapshots = 0;  // read snapshots begun and not yet ended
    TStatementStats* stats = nullptr;
    Cache cache;
    TRecentTexts<Prepared*> recent;  // looked at before the cache
    bool writing = false;            // in a set-up's write transaction
    // The set-up's statements of the open write, by text.
    std::unordered_map<QString, std::unique_ptr<TStatement>, QStringHash> setupStatements;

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
    // The values bound to the markers of `prep` for `params`.
    QVector<QVariant> bind(const Prepared& prep, const QVector<Binding>& params) const;
    // The result of `prep`'s execution that just ran or was received.
    TResultSet collect(Prepared& prep, const QString& provider);
    // Answers sent ahead and not yet taken, oldest first for the same
    // statement and values.
    std::unordered_map<Asked, std::deque<TResultSet>, AskedHash> waiting;
    int waitingCount = 0;
    void dropWaiting();
    // Runs a set-up statement; its first column's texts when `rows`.
    void setupRun(const QString& sql, const QVector<QVariant>& values, QStringList* rows);
};

TDataServer::TDataServer(const TConnectionParams& params) : d(std::make_unique<Impl>())
{
    static std::atomic<int> counter{0};
    d->stats = &stats_;
    d->connection = OpenConnection(params, QStringLiteral("zdata-%1").arg(++counter));
}

TDataServer::~TDataServer()
{
    if (d->snapshots > 0) {
        d->snapshots = 1;
        EndReadSnapshot();
    }
    if (d->writing) RollbackWrite();
    d->recent.Clear();
    d->cache.clear();
    d->connection.reset();
}

void TDataServer::BeginReadSnapshot()
{
    if (d->snapshots++ > 0) return;
    QString error;
    if (!d->connection->BeginReadSnapshot(&error)) {
        d->snapshots = 0;
        RaiseDatabaseError(QStringLiteral("No se pudo iniciar la lectura de la base de datos"), error);
    }
}

void TDataServer::EndReadSnapshot() noexcept
{
    if (d->snapshots == 0 || --d->snapshots > 0) return;
    // What was read in the snapshot is of it alone.
    d->dropWaiting();
    d->connection->EndReadSnapshot();
}

bool TDataServer::InReadSnapshot() const { return d->snapshots > 0; }

TResultSet TDataServer::Execute(const QString& provider, const QString& commandText, const QVector<Binding>& params)
{
    const TProvider* p = FindProvider(provider);
    if (!p) RaiseDatabaseError(QStringLiteral("El servidor de datos no tiene el proveedor «%1»").arg(provider));
    const QString* own = d->connection->OwnStatement(*p);
    const QString& sql = own ? *own : commandText;
    if (QStringView(sql).trimmed().isEmpty())
        RaiseDatabaseError(QStringLiteral("El proveedor «%1» no recibió ninguna sentencia SQL").arg(provider));
    Prepared& prep = d->find(provider, sql);
    const QVector<QVariant> values = d->bind(prep, params);
    if (d->waitingCount > 0) {
        const auto it = d->waiting.find(Asked{&prep, values});
        if (it != d->waiting.end()) {
            TResultSet r = std::move(it->second.front());
            it->second.pop_front();
            if (it->second.empty()) d->waiting.erase(it);
            --d->waitingCount;
            if (OnStatement) OnStatement(sql, values);
            StatementTrace::Write(sql, values);
            ++stats_.Executed;
            return r;
        }
    }
    if (OnStatement) OnStatement(sql, values);
    StatementTrace::Write(sql, values);

    ++stats_.Executed;
    if (d->snapshots > 0 || d->writing) return d->run(prep, provider, values);
    // Outside a snapshot the driver may give the statement a transaction of
    // its own.
    QString error;
    if (!d->connection->BeginStatement(&error)) RaiseDatabaseError(kMsgEjecutar.arg(provider), error);
    try {
        TResultSet r = d->run(prep, provider, values);
        d->connection->EndStatement(true);
        return r;
    } catch (...) {
        d->connection->EndStatement(false);
        throw;
    }
}

// Each marker takes the value of the first parameter of its name, so a name
// repeated in the text is assigned once and bound everywhere.
QVector<QVariant> TDataServer::Impl::bind(const Prepared& prep, const QVector<Binding>& params) const
{
    QVector<QVariant> values;
    const QStringList& names = prep.Sql.Names;
    values.reserve(names.size());
    // A client's parameters are those of the same text nearly always, in
    // the markers' order: each is found in its marker's place as long as
    // every one before it was.
    bool inPlace = prep.DistinctNames && params.size() >= names.size();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        QVariant v;
        inPlace = inPlace && (SameSpelling(params[i].Name, name) || SameName(params[i].Name, name));
        if (inPlace) {
            v = params[i].Value;
        } else {
            for (const Binding& b : params)
                if (SameName(b.Name, name)) {
                    v = b.Value;
                    break;
                }
        }
        if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
            // The stored form of date-times; PostgreSQL reads the untyped
            // literal as the TIMESTAMP of the column it is compared with.
            const QDateTime dt = v.typeId() == QMetaType::QDate ? CalendarDateTime(v.toDate()) : v.toDateTime();
            v = dt.isValid() ? QVariant(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) : QVariant();
        } else {
            connection->BindForm(v);
        }
        values.append(v);
    }
    return values;
}

void TDataServer::Impl::dropWaiting()
{
    stats->Unused += waitingCount;
    waiting.clear();
    waitingCount = 0;
}

bool TDataServer::CanSendAhead() const { return d->snapshots > 0 && d->connection->CanSendAhead(); }

void TDataServer::DropSentAhead() { d->dropWaiting(); }

std::vector<TResultSet> TDataServer::SendAhead(const std::vector<Request>& requests)
{
    if (requests.empty() || !CanSendAhead()) return {};
    struct Item {
        Prepared* Prep;
        const QString* Provider;
        QVector<QVariant> Values;
    };
    std::vector<Item> items;
    items.reserve(requests.size());
    for (const Request& q : requests) {
        const TProvider* p = FindProvider(q.Provider);
        if (!p) RaiseDatabaseError(QStringLiteral("El servidor de datos no tiene el proveedor «%1»").arg(q.Provider));
        const QString* own = d->connection->OwnStatement(*p);
        const QString& sql = own ? *own : q.CommandText;
        if (QStringView(sql).trimmed().isEmpty())
            RaiseDatabaseError(QStringLiteral("El proveedor «%1» no recibió ninguna sentencia SQL").arg(q.Provider));
        Prepared& prep = d->find(q.Provider, sql);
        items.push_back({&prep, &q.Provider, d->bind(prep, q.Params)});
    }
    // Each statement is ready before the first is sent: getting ready may
    // take a round trip of its own (PostgreSQL prepares it in the sheet's
    // transaction), which cannot happen once sending has begun.
    const auto started = std::chrono::steady_clock::now();
    for (const Item& it : items)
        if (!it.Prep->Statement->Ready()) d->failed(*it.Prep->Statement, kMsgEjecutar, *it.Provider, started);
    QString error;
    if (!d->connection->BeginSending(&error)) RaiseDatabaseError(kMsgEjecutar.arg(requests.front().Provider), error);
    ++stats_.Batches;
    size_t sent = 0;
    for (; sent < items.size(); ++sent)
        if (!items[sent].Prep->Statement->Send(items[sent].Values)) break;
    const bool flushed = d->connection->Flush(&error);
    // Every answer sent is received, in order, whatever failed: the first
    // failure is raised once the connection is back to one statement at a
    // time.
    std::vector<TResultSet> results;
    results.reserve(sent);
    // The first failure, as Execute would raise it; the statement's own
    // text is taken at once, before a later answer of the same statement
    // replaces it.
    std::exception_ptr raised;
    for (size_t i = 0; i < sent && flushed; ++i) {
        TStatement& st = *items[i].Prep->Statement;
        const bool received = st.Receive();
        if (raised) {
            st.Finish();
            continue;
        }
        try {
            if (!received) d->failed(st, kMsgEjecutar, *items[i].Provider, started);
            results.push_back(d->collect(*items[i].Prep, *items[i].Provider));
        } catch (...) {
            raised = std::current_exception();
        }
    }
    d->connection->EndSending();
    stats_.SentAhead += int(sent);
    if (raised) std::rethrow_exception(raised);
    if (!flushed) RaiseDatabaseError(kMsgEjecutar.arg(requests.front().Provider), error);
    if (sent < items.size()) d->failed(*items[sent].Prep->Statement, kMsgEjecutar, *items[sent].Provider, started);
    for (size_t i = 0; i < items.size(); ++i) {
        d->waiting[Asked{items[i].Prep, std::move(items[i].Values)}].push_back(results[i]);
        ++d->waitingCount;
    }
    return results;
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
    if (prep.Sql.Compound) RaiseDatabaseError(kMsgPreparar.arg(provider), kMsgVariasSentencias);
    const QStringList& names = prep.Sql.Names;
    for (qsizetype i = 0; prep.DistinctNames && i < names.size(); ++i)
        for (qsizetype j = 0; prep.DistinctNames && j < i; ++j) prep.DistinctNames = !SameName(names[j], names[i]);
    prep.Statement = connection->Prepare(prep.Sql);
    if (!prep.Statement->Ok()) failed(*prep.Statement, kMsgPreparar, provider, started);
    ++stats->Prepared;
    return cache.emplace(sql, std::move(prep)).first;
}

void TDataServer::Impl::failed(const TStatement& st, const QString& what, const QString& provider,
                               std::chrono::steady_clock::time_point started) const
{
    const QString cause = connection->CauseMessage(st, provider, std::chrono::steady_clock::now() - started);
    if (!cause.isEmpty()) RaiseDatabaseError(cause);
    RaiseDatabaseError(what.arg(provider), st.ErrorText());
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
    prep.AllCatalogued = !prep.Catalogued.contains(false);
    prep.Defs.clear();
    if (prep.AllCatalogued)
        for (const TResultColumn& c : prep.Columns) prep.Defs.push_back(columnDef(c));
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
    return collect(prep, provider);
}

TResultSet TDataServer::Impl::collect(Prepared& prep, const QString& provider)
{
    TStatement& st = *prep.Statement;
    describe(prep);
    TResultSet r;
    r.Columns = prep.Columns;
    const int count = int(r.Columns.size());
    std::vector<TFieldDef> typed;
    if (!prep.AllCatalogued) {
        typed.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            TResultColumn& c = r.Columns[i];
            if (!prep.Catalogued[i]) c.Type = st.ColumnType(i).value_or(TFieldType::String);
            typed.push_back(columnDef(c));
        }
    }
    const std::vector<TFieldDef>& defs = prep.AllCatalogued ? prep.Defs : typed;
    r.Rows = TRowStore(defs);
    try {
        while (st.Fetch()) {
            r.Rows.AppendRow();
            for (int i = 0; i < count; ++i) st.Store(i, defs[i], r.Rows, i);
        }
    } catch (const Exception& e) {
        st.Finish();
        RaiseDatabaseError(kMsgLeer.arg(provider), e.Message());
    }
    if (!st.ErrorText().isEmpty()) {
        const QString detail = st.ErrorText();
        st.Finish();
        RaiseDatabaseError(kMsgLeer.arg(provider), detail);
    }
    st.Finish();
    return r;
}

namespace {

// `sql` with its '?' markers as both drivers take them: as they are, and
// numbered ($1, $2, ...); quoted texts and names are left as they are.
TNamedSql setupSql(const QString& sql)
{
    TNamedSql named;
    named.Positional = sql;
    named.Numbered.reserve(sql.size() + 16);
    QChar quote;
    int n = 0;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            named.Numbered += u'$' + QString::number(++n);
            continue;
        }
        named.Numbered += c;
    }
    return named;
}

}  // namespace

void TDataServer::Impl::setupRun(const QString& sql, const QVector<QVariant>& values, QStringList* rows)
{
    QString error;
    if (!writing && !connection->BeginStatement(&error)) RaiseDatabaseError(error);
    std::unique_ptr<TStatement> single;
    TStatement* st = nullptr;
    if (writing) {
        std::unique_ptr<TStatement>& kept = setupStatements[sql];
        if (!kept) kept = connection->Prepare(setupSql(sql));
        st = kept.get();
    } else {
        single = connection->Prepare(setupSql(sql));
        st = single.get();
    }
    bool ok = st->Ok() && st->Execute(values);
    if (ok && rows) {
        TFieldDef text;
        text.DataType = TFieldType::String;
        while (st->Fetch()) rows->append(st->Value(0, text).toString());
        ok = st->ErrorText().isEmpty();
    }
    error = st->ErrorText();
    st->Finish();
    if (!writing) connection->EndStatement(ok);
    if (!ok) RaiseDatabaseError(error.isEmpty() ? QStringLiteral("error desconocido") : error);
}

QStringList TDataServer::Tables()
{
    QStringList names;
    d->setupRun(d->connection->TablesStatement(), {}, &names);
    for (QString& n : names) n = n.toUpper();
    return names;
}

void TDataServer::BeginWrite()
{
    QString error;
    if (!d->connection->BeginWrite(&error))
        RaiseDatabaseError(QStringLiteral("No se pudo iniciar la transacción"), error);
    d->writing = true;
}

void TDataServer::CommitWrite()
{
    d->setupStatements.clear();
    d->writing = false;
    QString error;
    if (!d->connection->EndWrite(true, &error))
        RaiseDatabaseError(QStringLiteral("No se pudo confirmar la transacción"), error);
}

void TDataServer::RollbackWrite() noexcept
{
    d->setupStatements.clear();
    if (!d->writing) return;
    d->writing = false;
    d->connection->EndWrite(false, nullptr);
}

void TDataServer::Run(const QString& sql, const QVector<QVariant>& values) { d->setupRun(sql, values, nullptr); }
