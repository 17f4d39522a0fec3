#include "host/Printers.h"

#include "clib/Exceptions.h"
#include "clib/StandardError.h"
#include "host/HostTexts.h"
#include "report/CupsQueue.h"

#include <QStringList>
#include <algorithm>
#include <cstdio>

namespace {

QString stateOf(const zrep::TPrintQueue& q)
{
    if (q.State == zrep::TPrintQueue::TState::Stopped) return kStateStopped.arg(q.ReasonText());
    if (!q.Accepting) return kStateRejecting.arg(q.ReasonText());
    return q.State == zrep::TPrintQueue::TState::Processing ? kStateProcessing : kStateIdle;
}

QString descriptionOf(const zrep::TPrintQueue& q)
{
    QStringList parts;
    for (const QString& p : {q.Info, q.Location})
        if (!p.trimmed().isEmpty() && !parts.contains(p.trimmed())) parts << p.trimmed();
    return parts.join(QStringLiteral(", "));
}

}  // namespace

int RunPrinters()
{
    QList<zrep::TPrintQueue> queues;
    try {
        queues = zrep::CupsQueues();
    } catch (const Exception& e) {
        PrintError(e.Message());
        return 1;
    }
    if (queues.isEmpty()) {
        PrintError(kMsgNoPrinters);
        return 1;
    }
    QList<QStringList> rows{{kColImpresora, kColEstado, kColDescripcion}};
    for (const zrep::TPrintQueue& q : queues)
        rows.append({q.IsDefault ? q.Name + kDefaultMark : q.Name, stateOf(q), descriptionOf(q)});
    qsizetype width[2] = {0, 0};
    for (const QStringList& row : rows)
        for (int c = 0; c < 2; ++c) width[c] = std::max(width[c], row[c].size());
    QString out;
    for (const QStringList& row : rows)
        out += (row[0].leftJustified(width[0] + 2) + row[1].leftJustified(width[1] + 2) + row[2]).trimmed() + u'\n';
    // Names and reasons are the print system's: shown, never obeyed.
    std::fputs(TerminalText(out).constData(), stdout);
    return 0;
}
