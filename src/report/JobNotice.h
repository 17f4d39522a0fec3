#pragma once
// What the clerk is told of a job CUPS accepted, from its state and its
// queue's: a line of status, and a message when the job will not simply
// print (its queue stopped with it waiting, or it was stopped, held,
// cancelled or aborted). Pure: the states come from TPrintJob::Status.
#include "report/CupsJob.h"

#include "clib/Export.h"
#include <QString>

namespace zrep {

enum class TJobCondition { Queued, Printing, QueueStopped, Stopped, Held, Canceled, Aborted, Completed };

// A job pending or printing on a stopped queue waits for the queue.
ZAFREL_GNPROCE_EXPORT TJobCondition ConditionOf(const TJobStatus& status);

struct ZAFREL_GNPROCE_EXPORT TJobNotice {
    enum class TKind {
        None,         // the status line says it all
        Information,  // held: it prints once released
        Error,        // it will not print
        AskCancel,    // it waits stopped: cancel it, or leave it to print later
    };
    TKind Kind = TKind::None;
    QString Message;
    QString Status;  // "Trabajo 12 en «Oficina»: imprimiendo."
};

// `cancelledHere`: the clerk cancelled it, which needs no message.
ZAFREL_GNPROCE_EXPORT TJobNotice NoticeFor(const TPrintJob& job, const TJobStatus& status, bool cancelledHere);

}  // namespace zrep
