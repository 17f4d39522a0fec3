#include "report/JobNotice.h"

#include "report/CupsSupport.h"

namespace zrep {
namespace {

const QString kStatusLine = QStringLiteral("Trabajo %1 en «%2»: %3.");
const QString kQueued = QStringLiteral("en cola");
const QString kPrinting = QStringLiteral("imprimiendo");
const QString kWaitingForQueue = QStringLiteral("en espera, la impresora está detenida");
const QString kStopped = QStringLiteral("detenido");
const QString kHeld = QStringLiteral("retenido");
const QString kCanceled = QStringLiteral("cancelado");
const QString kAborted = QStringLiteral("no se imprimió");
const QString kCompleted = QStringLiteral("terminado");

const QString kMsgQueueStopped =
    QStringLiteral("La impresora «%2» se detuvo y el trabajo %1 espera en su cola: %3.\n\n¿Desea cancelar el "
                   "trabajo? Si no, se imprimirá cuando la impresora vuelva a funcionar.");
const QString kMsgJobStopped = QStringLiteral(
    "La impresora «%2» detuvo el trabajo %1: %3.\n\n¿Desea cancelar el trabajo? Si no, queda detenido en su cola.");
const QString kMsgHeld =
    QStringLiteral("El trabajo %1 quedó retenido en la impresora «%2»: %3. Se imprimirá cuando se libere.");
const QString kMsgCanceled = QStringLiteral("El trabajo %1 fue cancelado en la impresora «%2»: %3.");
const QString kMsgAborted = QStringLiteral("La impresora «%2» no pudo imprimir el trabajo %1: %3.");

// The job's own words first, then its reasons; the queue's when the job has
// none.
QString reasonOf(const TJobStatus& s)
{
    QStringList parts;
    if (const QString m = cups::Clause(s.Message); !m.isEmpty()) parts << m;
    if (const QString r = cups::ReasonWords(s.Reasons); !r.isEmpty()) parts << r;
    if (parts.isEmpty())
        return s.Queue.Message.isEmpty() && s.Queue.Reasons.isEmpty() ? cups::kNoReasonGiven : s.Queue.ReasonText();
    return parts.size() == 1 ? parts.first() : parts[0] + u" ("_qs + parts[1] + u')';
}

}  // namespace

TJobCondition ConditionOf(const TJobStatus& s)
{
    switch (s.State) {
    case TJobStatus::TState::Held: return TJobCondition::Held;
    case TJobStatus::TState::Stopped: return TJobCondition::Stopped;
    case TJobStatus::TState::Canceled: return TJobCondition::Canceled;
    case TJobStatus::TState::Aborted: return TJobCondition::Aborted;
    case TJobStatus::TState::Completed: return TJobCondition::Completed;
    case TJobStatus::TState::Pending:
    case TJobStatus::TState::Processing: break;
    }
    if (s.Queue.State == TPrintQueue::TState::Stopped || s.Reasons.contains(u"printer-stopped"_qs))
        return TJobCondition::QueueStopped;
    return s.State == TJobStatus::TState::Processing ? TJobCondition::Printing : TJobCondition::Queued;
}

TJobNotice NoticeFor(const TPrintJob& job, const TJobStatus& status, bool cancelledHere)
{
    TJobNotice n;
    const QString id = QString::number(job.Id());
    auto line = [&](const QString& what) { return kStatusLine.arg(id, job.Queue(), what); };
    auto message = [&](const QString& text, const QString& reason) { return text.arg(id, job.Queue(), reason); };
    switch (ConditionOf(status)) {
    case TJobCondition::Queued: n.Status = line(kQueued); break;
    case TJobCondition::Printing: n.Status = line(kPrinting); break;
    case TJobCondition::QueueStopped:
        n.Status = line(kWaitingForQueue);
        n.Kind = TJobNotice::TKind::AskCancel;
        n.Message = message(kMsgQueueStopped, status.Queue.ReasonText());
        break;
    case TJobCondition::Stopped:
        n.Status = line(kStopped);
        n.Kind = TJobNotice::TKind::AskCancel;
        n.Message = message(kMsgJobStopped, reasonOf(status));
        break;
    case TJobCondition::Held:
        n.Status = line(kHeld);
        n.Kind = TJobNotice::TKind::Information;
        n.Message = message(kMsgHeld, reasonOf(status));
        break;
    case TJobCondition::Canceled:
        n.Status = line(kCanceled);
        if (!cancelledHere) {
            n.Kind = TJobNotice::TKind::Error;
            n.Message = message(kMsgCanceled, reasonOf(status));
        }
        break;
    case TJobCondition::Aborted:
        n.Status = line(kAborted);
        n.Kind = TJobNotice::TKind::Error;
        n.Message = message(kMsgAborted, reasonOf(status));
        break;
    case TJobCondition::Completed: n.Status = line(kCompleted); break;
    }
    return n;
}

}  // namespace zrep
