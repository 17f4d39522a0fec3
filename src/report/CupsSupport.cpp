#include "report/CupsSupport.h"

#include "clib/Exceptions.h"

#include <QHash>
#include <iterator>

namespace zrep::cups {
namespace {

const QString kMsgNoLibrary =
    QStringLiteral("Este equipo no tiene el sistema de impresión CUPS (no se encontró la biblioteca libcups.so.2).");
const QString kMsgNoServer = QStringLiteral("No se pudo conectar con el servicio de impresión CUPS (%1): %2.");
const QString kMsgUnknownQueue = QStringLiteral("La impresora «%1» no existe en CUPS: %2.");
const QString kMsgNoDefault = QStringLiteral("CUPS no tiene una impresora predeterminada: %1.");

// State reasons that say nothing of a trouble: they stay out of messages.
const char* const kQuietReasons[] = {"none",
                                     "job-printing",
                                     "job-queued",
                                     "job-incoming",
                                     "job-transforming",
                                     "processing-to-stop-point",
                                     "job-completed-successfully"};

// Keywords of printer-state-reasons (without their -error, -warning or
// -report) and job-state-reasons, in words.
const QHash<QString, QString>& words()
{
    static const QHash<QString, QString> w = {
        {u"paused"_qs, u"detenida"_qs},
        {u"moving-to-paused"_qs, u"deteniéndose"_qs},
        {u"media-empty"_qs, u"sin papel"_qs},
        {u"media-needed"_qs, u"sin papel"_qs},
        {u"media-jam"_qs, u"papel atascado"_qs},
        {u"toner-empty"_qs, u"sin tóner"_qs},
        {u"toner-low"_qs, u"poco tóner"_qs},
        {u"marker-supply-empty"_qs, u"sin tinta o tóner"_qs},
        {u"marker-supply-low"_qs, u"poca tinta o tóner"_qs},
        {u"door-open"_qs, u"puerta abierta"_qs},
        {u"cover-open"_qs, u"tapa abierta"_qs},
        {u"offline"_qs, u"fuera de línea"_qs},
        {u"shutdown"_qs, u"apagada"_qs},
        {u"timed-out"_qs, u"no responde"_qs},
        {u"connecting-to-device"_qs, u"conectando con el dispositivo"_qs},
        {u"job-hold-until-specified"_qs, u"retenido hasta la hora pedida"_qs},
        {u"cups-held-for-authentication"_qs, u"espera una autenticación"_qs},
        {u"job-canceled-by-user"_qs, u"cancelado por un usuario"_qs},
        {u"job-canceled-by-operator"_qs, u"cancelado por el administrador"_qs},
        {u"job-canceled-at-device"_qs, u"cancelado en la impresora"_qs},
        {u"aborted-by-system"_qs, u"anulado por CUPS"_qs},
        {u"printer-stopped"_qs, u"impresora detenida"_qs},
        {u"printer-stopped-partly"_qs, u"impresora detenida en parte"_qs},
        {u"document-format-error"_qs, u"el documento tiene un error de formato"_qs},
        {u"cups-filter-crashed"_qs, u"un filtro de CUPS falló"_qs},
        {u"job-completed-with-errors"_qs, u"terminó con errores"_qs},
    };
    return w;
}

}  // namespace

const QString kNoReasonGiven = QStringLiteral("sin motivo indicado");

const TLibCups& Api()
{
    const TLibCups& api = LibCups();
    if (!api.Loaded) throw Exception(kMsgNoLibrary);
    return api;
}

QString LastError() { return Clause(QString::fromUtf8(Api().cupsLastErrorString())); }

TConnection::TConnection(int timeoutMs)
{
    const TLibCups& c = Api();
    const char* server = c.cupsServer();
    http_ = c.httpConnect2(server, c.ippPort(), nullptr, AF_UNSPEC, c.cupsEncryption(), 1, timeoutMs, nullptr);
    if (!http_) throw Exception(kMsgNoServer.arg(QString::fromUtf8(server), LastError()));
    // A request that waits longer than the connection may gives up.
    c.httpSetTimeout(http_, timeoutMs / 1000.0, nullptr, nullptr);
}

TConnection::~TConnection()
{
    if (http_) Api().httpClose(http_);
}

TResponse::~TResponse()
{
    if (ipp_) Api().ippDelete(ipp_);
}

bool TResponse::Ok() const { return ipp_ && Api().ippGetStatusCode(ipp_) <= IPP_STATUS_OK_EVENTS_COMPLETE; }

QString TResponse::String(const char* name) const
{
    ipp_attribute_t* a = ipp_ ? Api().ippFindAttribute(ipp_, name, IPP_TAG_ZERO) : nullptr;
    return a ? QString::fromUtf8(Api().ippGetString(a, 0, nullptr)) : QString();
}

QStringList TResponse::Strings(const char* name) const
{
    QStringList list;
    ipp_attribute_t* a = ipp_ ? Api().ippFindAttribute(ipp_, name, IPP_TAG_ZERO) : nullptr;
    for (int i = 0, n = a ? Api().ippGetCount(a) : 0; i < n; ++i)
        list << QString::fromUtf8(Api().ippGetString(a, i, nullptr));
    return list;
}

int TResponse::Integer(const char* name, int otherwise) const
{
    ipp_attribute_t* a = ipp_ ? Api().ippFindAttribute(ipp_, name, IPP_TAG_ZERO) : nullptr;
    return a ? Api().ippGetInteger(a, 0) : otherwise;
}

ipp_t* NewRequest(ipp_op_t op)
{
    const TLibCups& c = Api();
    ipp_t* request = c.ippNewRequest(op);
    c.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, c.cupsUser());
    return request;
}

QByteArray PrinterUri(const QString& queue)
{
    char uri[1024];
    Api().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                           queue.toUtf8().constData());
    return uri;
}

QByteArray JobUri(int id) { return "ipp://localhost/jobs/" + QByteArray::number(id); }

const char* const kQueueAttributes[] = {
    "printer-name", "printer-state",    "printer-state-reasons", "printer-state-message", "printer-is-accepting-jobs",
    "printer-info", "printer-location", "printer-make-and-model"};
const int kQueueAttributeCount = int(std::size(kQueueAttributes));

namespace {
QStringList withoutQuiet(QStringList reasons)
{
    for (const char* quiet : kQuietReasons) reasons.removeAll(QString::fromLatin1(quiet));
    return reasons;
}
}  // namespace

TPrintQueue QueueFrom(ipp_t* response, ipp_attribute_t*& attr)
{
    const TLibCups& c = Api();
    TPrintQueue q;
    for (; attr && c.ippGetGroupTag(attr) == IPP_TAG_PRINTER; attr = c.ippNextAttribute(response)) {
        const char* name = c.ippGetName(attr);
        if (!name) break;  // the separator before the next printer
        const QByteArray n(name);
        auto text = [&] { return QString::fromUtf8(c.ippGetString(attr, 0, nullptr)); };
        if (n == "printer-name") q.Name = text();
        else if (n == "printer-state") {
            const int s = c.ippGetInteger(attr, 0);
            q.State = s == IPP_PSTATE_STOPPED ? TPrintQueue::TState::Stopped
                : s == IPP_PSTATE_PROCESSING  ? TPrintQueue::TState::Processing
                                              : TPrintQueue::TState::Idle;
        } else if (n == "printer-state-reasons") {
            QStringList reasons;
            for (int i = 0; i < c.ippGetCount(attr); ++i)
                reasons << QString::fromUtf8(c.ippGetString(attr, i, nullptr));
            q.Reasons = withoutQuiet(reasons);
        } else if (n == "printer-state-message")
            q.Message = text().trimmed();
        else if (n == "printer-is-accepting-jobs")
            q.Accepting = c.ippGetBoolean(attr, 0);
        else if (n == "printer-info")
            q.Info = text();
        else if (n == "printer-location")
            q.Location = text();
        else if (n == "printer-make-and-model")
            q.MakeAndModel = text();
    }
    return q;
}

TPrintQueue ReadQueue(http_t* http, const QString& name)
{
    const TLibCups& c = Api();
    ipp_t* request = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    c.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, PrinterUri(name).constData());
    c.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", kQueueAttributeCount, nullptr,
                    kQueueAttributes);
    const TResponse answer(c.cupsDoRequest(http, request, "/"));
    if (!answer.Ok()) throw UnknownQueue(name);
    ipp_attribute_t* attr = c.ippFirstAttribute(answer.Ipp());
    while (attr && c.ippGetGroupTag(attr) != IPP_TAG_PRINTER) attr = c.ippNextAttribute(answer.Ipp());
    TPrintQueue q = QueueFrom(answer.Ipp(), attr);
    if (q.Name.isEmpty()) q.Name = name;
    q.IsDefault = DefaultQueueName(http) == q.Name;
    return q;
}

QString DefaultQueueName(http_t* http)
{
    const TLibCups& c = Api();
    cups_dest_t* dest = c.cupsGetNamedDest(http, nullptr, nullptr);
    if (!dest) return {};
    const QString name = QString::fromUtf8(dest->name);
    c.cupsFreeDests(1, dest);
    return name;
}

Exception UnknownQueue(const QString& name) { return Exception(kMsgUnknownQueue.arg(name, LastError())); }

Exception NoDefaultQueue() { return Exception(kMsgNoDefault.arg(LastError())); }

QString ReasonWords(const QStringList& reasons)
{
    QStringList said;
    for (const QString& r : withoutQuiet(reasons)) {
        QString key = r;
        for (const char* suffix : {"-error", "-warning", "-report"})
            if (key.endsWith(QLatin1String(suffix))) key.chop(int(qstrlen(suffix)));
        const QString w = words().value(key, r);
        if (!said.contains(w)) said << w;
    }
    return said.join(u", "_qs);
}

QString Clause(const QString& text)
{
    QString t = text.trimmed();
    while (t.endsWith(u'.')) t.chop(1);
    return t;
}

}  // namespace zrep::cups
