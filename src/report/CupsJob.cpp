#include "report/CupsJob.h"

#include "clib/Exceptions.h"
#include "report/CupsSupport.h"

#include <QIODevice>
#include <iterator>

namespace zrep {
namespace {

const QString kMsgRefused = QStringLiteral("La impresora «%1» rechazó el trabajo: %2.");
const QString kMsgSendFailed = QStringLiteral("No se pudo enviar el trabajo a la impresora «%1»: %2.");
const QString kMsgReadFailed = QStringLiteral("No se pudo leer la hoja que se enviaba a la impresora «%1»: %2.");
const QString kMsgNoStatus = QStringLiteral("No se pudo saber el estado del trabajo %1 de la impresora «%2»: %3.");
const QString kMsgNoCancel = QStringLiteral("No se pudo cancelar el trabajo %1 de la impresora «%2»: %3.");

// A job's connection waits this long for CUPS: a document of thousands of
// pages is spooled before CUPS answers its end.
constexpr int kJobTimeoutMs = 60000;
constexpr qint64 kChunk = 64 * 1024;

const char* const kJobAttributes[] = {"job-state", "job-state-reasons", "job-printer-state-message"};

// The destination `queue` (the default when empty), freed with it.
class TDest {
public:
    explicit TDest(const QString& queue)
    {
        const cups::TConnection lookup;
        const TLibCups& c = cups::Api();
        dest_ = c.cupsGetNamedDest(lookup.Http(), queue.isEmpty() ? nullptr : queue.toUtf8().constData(), nullptr);
        if (!dest_) {
            if (queue.isEmpty()) throw cups::NoDefaultQueue();
            throw cups::UnknownQueue(queue);
        }
    }
    ~TDest() { cups::Api().cupsFreeDests(1, dest_); }
    TDest(const TDest&) = delete;
    TDest& operator=(const TDest&) = delete;
    cups_dest_t* Get() const { return dest_; }
    QString Name() const { return QString::fromUtf8(dest_->name); }

private:
    cups_dest_t* dest_ = nullptr;
};

// A job made on the destination and not yet complete: cancelled on the way
// out unless it was completed.
class TPendingJob {
public:
    TPendingJob(QString queue, int id) : queue_(std::move(queue)), id_(id) {}
    ~TPendingJob()
    {
        if (done_ || id_ <= 0) return;
        try {
            TPrintJob(queue_, id_).Cancel();
        } catch (const Exception&) {
            // The failure that brought us here is what the user hears of.
        }
    }
    TPendingJob(const TPendingJob&) = delete;
    TPendingJob& operator=(const TPendingJob&) = delete;
    void Done() { done_ = true; }

private:
    QString queue_;
    int id_;
    bool done_ = false;
};

// The options as libcups takes them, freed with it.
class TOptions {
public:
    explicit TOptions(const TJobOptions& options)
    {
        for (const auto& [name, value] : options)
            count_ = cups::Api().cupsAddOption(name.constData(), value.constData(), count_, &options_);
    }
    ~TOptions() { cups::Api().cupsFreeOptions(count_, options_); }
    TOptions(const TOptions&) = delete;
    TOptions& operator=(const TOptions&) = delete;
    int Count() const { return count_; }
    cups_option_t* Get() const { return options_; }

private:
    int count_ = 0;
    cups_option_t* options_ = nullptr;
};

TJobStatus::TState stateOf(int ippState)
{
    switch (ippState) {
    case IPP_JSTATE_HELD: return TJobStatus::TState::Held;
    case IPP_JSTATE_PROCESSING: return TJobStatus::TState::Processing;
    case IPP_JSTATE_STOPPED: return TJobStatus::TState::Stopped;
    case IPP_JSTATE_CANCELED: return TJobStatus::TState::Canceled;
    case IPP_JSTATE_ABORTED: return TJobStatus::TState::Aborted;
    case IPP_JSTATE_COMPLETED: return TJobStatus::TState::Completed;
    default: return TJobStatus::TState::Pending;
    }
}

}  // namespace

TPrintJob TPrintJob::Submit(const QString& queue, const QString& title, const TJobOptions& options, QIODevice& document,
                            const std::function<bool(qint64)>& sent)
{
    const TLibCups& c = cups::Api();
    const TDest dest(queue);
    const QString name = dest.Name();
    // The server libcups is set to, not the queue's own address: a local
    // queue's URI names localhost, which is not always where the server
    // listens (a socket of its own).
    const cups::TConnection connection(kJobTimeoutMs);
    http_t* http = connection.Http();
    cups_dinfo_t* info = c.cupsCopyDestInfo(http, dest.Get());
    struct TInfo {
        cups_dinfo_t* info;
        ~TInfo()
        {
            if (info) cups::Api().cupsFreeDestInfo(info);
        }
    } freeInfo{info};

    const TOptions opts(options);
    const QByteArray titleUtf8 = title.toUtf8();
    int id = 0;
    if (c.cupsCreateDestJob(http, dest.Get(), info, &id, titleUtf8.constData(), opts.Count(), opts.Get())
        > IPP_STATUS_OK_EVENTS_COMPLETE) {
        QString why = cups::LastError();
        // The queue's own reason says more than CUPS's refusal does.
        try {
            const TPrintQueue q = CupsQueue(name);
            if (!q.Accepting || !q.Message.isEmpty()) why += u" ("_qs + q.ReasonText() + u')';
        } catch (const Exception&) {
        }
        throw Exception(kMsgRefused.arg(name, why));
    }
    TPendingJob pending(name, id);
    auto failed = [&](const QString& what) { throw Exception(what.arg(name, cups::LastError())); };
    if (c.cupsStartDestDocument(http, dest.Get(), info, id, titleUtf8.constData(), CUPS_FORMAT_PDF, 0, nullptr, 1)
        != HTTP_STATUS_CONTINUE)
        failed(kMsgSendFailed);
    QByteArray chunk(kChunk, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 n = document.read(chunk.data(), kChunk);
        if (n < 0) throw Exception(kMsgReadFailed.arg(name, document.errorString()));
        if (n == 0) break;
        if (c.cupsWriteRequestData(http, chunk.constData(), size_t(n)) != HTTP_STATUS_CONTINUE) failed(kMsgSendFailed);
        total += n;
        if (sent && !sent(total)) Abort();
    }
    if (c.cupsFinishDestDocument(http, dest.Get(), info) > IPP_STATUS_OK_EVENTS_COMPLETE) failed(kMsgSendFailed);
    pending.Done();
    return TPrintJob(name, id);
}

TJobStatus TPrintJob::Status() const
{
    const TLibCups& c = cups::Api();
    const cups::TConnection connection;
    ipp_t* request = cups::NewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    c.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, cups::JobUri(id_).constData());
    c.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(kJobAttributes)),
                    nullptr, kJobAttributes);
    const cups::TResponse answer(c.cupsDoRequest(connection.Http(), request, "/"));
    if (!answer.Ok()) throw Exception(kMsgNoStatus.arg(id_).arg(queue_, cups::LastError()));
    TJobStatus s;
    s.State = stateOf(answer.Integer("job-state", IPP_JSTATE_PENDING));
    s.Reasons = answer.Strings("job-state-reasons");
    s.Reasons.removeAll(u"none"_qs);
    s.Message = answer.String("job-printer-state-message").trimmed();
    s.Queue = cups::ReadQueue(connection.Http(), queue_);
    return s;
}

void TPrintJob::Cancel() const
{
    const TLibCups& c = cups::Api();
    const cups::TConnection connection;
    ipp_t* request = cups::NewRequest(IPP_OP_CANCEL_JOB);
    c.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, cups::JobUri(id_).constData());
    const cups::TResponse answer(c.cupsDoRequest(connection.Http(), request, "/"));
    // A job that is already over cannot be cancelled, and needs not be.
    if (!answer.Ok() && c.cupsLastError() != IPP_STATUS_ERROR_NOT_POSSIBLE)
        throw Exception(kMsgNoCancel.arg(id_).arg(queue_, cups::LastError()));
}

}  // namespace zrep
