#pragma once
// A print job on a CUPS queue: made, sent and closed in one call (Create-Job,
// Send-Document, the document's end), then followed through its attributes
// and cancelled when asked. As CupsQueue.h: no window needed, any thread, a
// connection of its own per call, Spanish messages naming the printer and
// CUPS's reason.
#include "report/CupsQueue.h"

#include "clib/Export.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

class QIODevice;

namespace zrep {

// IPP job attributes as name and value ("copies" "2", "sides"
// "two-sided-long-edge", "media" "iso_a4_210x297mm"), in the form lp -o takes.
using TJobOptions = QList<std::pair<QByteArray, QByteArray>>;

struct ZAFREL_GNPROCE_EXPORT TJobStatus {
    enum class TState { Pending, Held, Processing, Stopped, Canceled, Aborted, Completed };
    TState State = TState::Pending;
    // job-state-reasons without "none": "job-hold-until-specified",
    // "printer-stopped", "job-canceled-by-user"...
    QStringList Reasons{};
    // What CUPS last said of the job (job-printer-state-message).
    QString Message{};
    // The job's queue, read with it.
    TPrintQueue Queue{};
    // Canceled, aborted and completed jobs change no more.
    bool Final() const { return State >= TState::Canceled; }
};

class ZAFREL_GNPROCE_EXPORT TPrintJob {
public:
    TPrintJob(QString queue, int id) : queue_(std::move(queue)), id_(id) {}

    // Makes a job titled `title` on `queue` (the default when empty) with
    // `options` and sends it `document`, a PDF read from its position to its
    // end. `sent` hears of the bytes gone so far; its false stops the sending.
    // Raises Exception when CUPS refuses a step, EAbort when `sent` stopped
    // it; a job made and not completed is cancelled, so nothing is left
    // waiting in the queue. Returns the accepted job.
    static TPrintJob Submit(const QString& queue, const QString& title, const TJobOptions& options, QIODevice& document,
                            const std::function<bool(qint64 sent)>& sent = {});

    const QString& Queue() const { return queue_; }
    int Id() const { return id_; }
    // The job's state now, and its queue's. Raises.
    TJobStatus Status() const;
    // Asks CUPS to cancel the job; a job already final stays as it is. Raises.
    void Cancel() const;

private:
    QString queue_;
    int id_;
};

}  // namespace zrep
