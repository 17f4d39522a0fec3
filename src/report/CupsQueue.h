#pragma once
// The print system as the sheet's printing sees it: the queues of the CUPS
// server libcups is set to (CUPS_SERVER, client.conf; the default as lpoptions,
// LPDEST or PRINTER name it), their state, and the paper a queue prints the
// sheet on. Nothing needs a window: zhost's print road uses it as the preview
// does. Each call opens its own connection and caches nothing, so any thread
// may call; a server that does not answer within five seconds is an error.
//
// Failures raise Exception with a Spanish message that names the printer and
// gives CUPS's own reason.
#include "clib/Export.h"
#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace zrep {

struct ZAFREL_GNPROCE_EXPORT TPrintQueue {
    enum class TState { Idle, Processing, Stopped };
    QString Name{};
    bool IsDefault = false;
    TState State = TState::Idle;
    bool Accepting = true;
    // printer-state-reasons without "none": "paused", "media-empty-error"...
    QStringList Reasons{};
    // printer-state-message: the administrator's reason for a stop or a
    // rejection, or the device's last word ("The printer is not responding.").
    QString Message{};
    QString Info{}, Location{}, MakeAndModel{};

    // CUPS's reason in words: the message, then the reasons' keywords in
    // brackets; "sin motivo indicado" when CUPS gives neither.
    QString ReasonText() const;
};

// What a sheet is printed on.
struct ZAFREL_GNPROCE_EXPORT TPaper {
    QByteArray Media = "iso_a4_210x297mm";  // the PWG name sent as the job's media
    QSizeF SizeMm{210, 297};
    bool IsA4() const { return Media == "iso_a4_210x297mm"; }
};

// Every queue, the default marked. Raises when libcups is missing or the
// server cannot be reached; an empty list is a server without printers.
ZAFREL_GNPROCE_EXPORT QList<TPrintQueue> CupsQueues();
// The queue `name`, or the default one when `name` is empty. Raises when it
// does not exist, or when there is no default.
ZAFREL_GNPROCE_EXPORT TPrintQueue CupsQueue(const QString& name);
// Raises, naming the printer and CUPS's reason, when `queue` would not print
// a job now: stopped (CUPS accepts jobs for a stopped queue and keeps them
// waiting, so the state is read before a job is made) or rejecting jobs.
ZAFREL_GNPROCE_EXPORT void CheckQueueReady(const TPrintQueue& queue);
// The paper the sheet prints on at `queue`: A4 when the queue has it, else the
// queue's default paper, on which the sheet is scaled evenly and centred.
ZAFREL_GNPROCE_EXPORT TPaper CupsPaperFor(const QString& queue);

}  // namespace zrep
