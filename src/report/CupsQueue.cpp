#include "report/CupsQueue.h"

#include "clib/Exceptions.h"
#include "report/CupsSupport.h"

namespace zrep {
namespace {

const QString kMsgNoQueues = QStringLiteral("No se pudo leer la lista de impresoras de CUPS: %1.");
const QString kMsgStopped = QStringLiteral("La impresora «%1» está detenida: %2.");
const QString kMsgRejecting = QStringLiteral("La impresora «%1» no acepta trabajos: %2.");
const QByteArray kA4 = "iso_a4_210x297mm";

// Dimensions of cups_size_t are in hundredths of a millimetre.
constexpr double kCupsSizeUnitsPerMm = 100.0;

}  // namespace

QString TPrintQueue::ReasonText() const
{
    const QString message = cups::Clause(Message);
    const QString reasons = cups::ReasonWords(Reasons);
    if (message.isEmpty()) return reasons.isEmpty() ? cups::kNoReasonGiven : reasons;
    return reasons.isEmpty() ? message : message + u" ("_qs + reasons + u')';
}

QList<TPrintQueue> CupsQueues()
{
    const TLibCups& c = cups::Api();
    const cups::TConnection connection;
    ipp_t* request = cups::NewRequest(IPP_OP_CUPS_GET_PRINTERS);
    c.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", cups::kQueueAttributeCount,
                    nullptr, cups::kQueueAttributes);
    const cups::TResponse answer(c.cupsDoRequest(connection.Http(), request, "/"));
    QList<TPrintQueue> queues;
    // A server without printers answers "not found".
    if (!answer.Ok()) {
        if (c.cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return queues;
        throw Exception(kMsgNoQueues.arg(cups::LastError()));
    }
    const QString defaultName = cups::DefaultQueueName(connection.Http());
    ipp_t* ipp = answer.Ipp();
    for (ipp_attribute_t* attr = c.ippFirstAttribute(ipp); attr;) {
        if (c.ippGetGroupTag(attr) != IPP_TAG_PRINTER || !c.ippGetName(attr)) {
            attr = c.ippNextAttribute(ipp);
            continue;
        }
        TPrintQueue q = cups::QueueFrom(ipp, attr);
        q.IsDefault = q.Name == defaultName;
        if (!q.Name.isEmpty()) queues << q;
    }
    return queues;
}

TPrintQueue CupsQueue(const QString& name)
{
    const cups::TConnection connection;
    QString wanted = name;
    if (wanted.isEmpty()) {
        wanted = cups::DefaultQueueName(connection.Http());
        if (wanted.isEmpty()) throw cups::NoDefaultQueue();
    }
    return cups::ReadQueue(connection.Http(), wanted);
}

void CheckQueueReady(const TPrintQueue& queue)
{
    if (queue.State == TPrintQueue::TState::Stopped) throw Exception(kMsgStopped.arg(queue.Name, queue.ReasonText()));
    if (!queue.Accepting) throw Exception(kMsgRejecting.arg(queue.Name, queue.ReasonText()));
}

TPaper CupsPaperFor(const QString& queue)
{
    const TLibCups& c = cups::Api();
    const cups::TConnection connection;
    TPaper a4;
    cups_dest_t* dest =
        c.cupsGetNamedDest(connection.Http(), queue.isEmpty() ? nullptr : queue.toUtf8().constData(), nullptr);
    if (!dest) return a4;  // the job's own refusal will say why
    TPaper paper = a4;
    if (cups_dinfo_t* info = c.cupsCopyDestInfo(connection.Http(), dest)) {
        if (!c.cupsCheckDestSupported(connection.Http(), dest, info, CUPS_MEDIA, kA4.constData())) {
            cups_size_t size{};
            if (c.cupsGetDestMediaDefault(connection.Http(), dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size)
                && size.width > 0 && size.length > 0) {
                paper.Media = size.media;
                paper.SizeMm = QSizeF(size.width / kCupsSizeUnitsPerMm, size.length / kCupsSizeUnitsPerMm);
            }
        }
        c.cupsFreeDestInfo(info);
    }
    c.cupsFreeDests(1, dest);
    return paper;
}

}  // namespace zrep
