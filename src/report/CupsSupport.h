#pragma once
// What CupsQueue.cpp and CupsJob.cpp share: the loaded libcups, a connection
// to the server, IPP requests and their answers, and CUPS's words in the
// messages. Private to the report engine.
#include "report/CupsQueue.h"
#include "report/LibCups.h"

#include "clib/Exceptions.h"

#include <QString>
#include <QStringList>

namespace zrep::cups {

// The library, or Exception when it cannot be loaded.
const TLibCups& Api();

// CUPS's reason for the last failure on this thread, without a closing stop
// (it follows a colon in our messages).
QString LastError();

// A connection to the CUPS server; raises, with CUPS's reason, when the
// server cannot be reached within the time given.
class TConnection {
public:
    explicit TConnection(int timeoutMs = 5000);
    ~TConnection();
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;
    http_t* Http() const { return http_; }

private:
    http_t* http_ = nullptr;
};

// An IPP answer, deleted with it.
class TResponse {
public:
    explicit TResponse(ipp_t* ipp) : ipp_(ipp) {}
    ~TResponse();
    TResponse(const TResponse&) = delete;
    TResponse& operator=(const TResponse&) = delete;
    ipp_t* Ipp() const { return ipp_; }
    // Whether CUPS answered with success.
    bool Ok() const;
    QString String(const char* name) const;
    QStringList Strings(const char* name) const;
    int Integer(const char* name, int otherwise = 0) const;

private:
    ipp_t* ipp_;
};

// A request of `op` on behalf of this process's user.
ipp_t* NewRequest(ipp_op_t op);
QByteArray PrinterUri(const QString& queue);
QByteArray JobUri(int id);

// The attributes a queue is read with (printer-state, its reasons and message...).
extern const char* const kQueueAttributes[];
extern const int kQueueAttributeCount;
// A queue read from the printer attributes between `attr` and the end of its
// group; `attr` is left on the first attribute after it.
TPrintQueue QueueFrom(ipp_t* response, ipp_attribute_t*& attr);
// The queue `name` as CUPS says it is now; raises when it does not exist.
TPrintQueue ReadQueue(http_t* http, const QString& name);
// The name of the default queue, empty when there is none.
QString DefaultQueueName(http_t* http);

// The refusals more than one unit raises, with CUPS's reason for the last
// failure: no queue `name`; no default queue.
Exception UnknownQueue(const QString& name);
Exception NoDefaultQueue();

// Said when CUPS gives no reason.
extern const QString kNoReasonGiven;

// Keywords of printer and job state reasons in Spanish, where we know them.
QString ReasonWords(const QStringList& reasons);
// A text of CUPS to put after a colon: trimmed, without a closing stop.
QString Clause(const QString& text);

}  // namespace zrep::cups
