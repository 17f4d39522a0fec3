#include "framework/RptPreview.h"

#include "clib/Application.h"
#include "report/PageSink.h"
#include "report/PreviewForm.h"
#include "report/Report.h"

#include <QApplication>
#include <QProgressDialog>

namespace {
const QString kMsgPreparing = QStringLiteral("Preparando el reporte...");
const QString kCancel = QStringLiteral("Cancelar");

// Long enough that a short report never flashes a dialog.
constexpr int kProgressDelayMs = 800;

// The modal progress dialog of a windowed host while a report is prepared.
class DialogProgress : public zrep::TPrepareProgress {
public:
    DialogProgress() : dialog_(kMsgPreparing, kCancel, 0, 0)
    {
        dialog_.setWindowTitle(Application.Title);
        dialog_.setWindowModality(Qt::ApplicationModal);
        dialog_.setMinimumDuration(kProgressDelayMs);
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
    }
    bool Step(int done, int total) override
    {
        dialog_.setMaximum(std::max(total, done));
        dialog_.setValue(done);
        return !dialog_.wasCanceled();
    }

private:
    QProgressDialog dialog_;
};

TRptPreviewArrangement& current()
{
    static TRptPreviewArrangement arrangement;
    return arrangement;
}

TRptPageSinkArrangement& currentSink()
{
    static TRptPageSinkArrangement arrangement;
    return arrangement;
}
}  // namespace

void SetRptPreviewArrangement(TRptPreviewArrangement arrangement) { current() = std::move(arrangement); }

const TRptPreviewArrangement& RptPreviewArrangement() { return current(); }

void SetRptPageSinkArrangement(TRptPageSinkArrangement arrangement) { currentSink() = std::move(arrangement); }

void AssignRptPreview(const QList<QObject*>& components)
{
    for (QObject* c : components) {
        if (!c) continue;
        QList<zrep::TfrxReport*> reports = c->findChildren<zrep::TfrxReport*>();
        if (auto* self = qobject_cast<zrep::TfrxReport*>(c)) reports.prepend(self);
        // The arrangement is read when a report is shown, so a host may change
        // it after the plug-in has loaded.
        for (zrep::TfrxReport* r : reports)
            r->PreviewArrangement = [](zrep::TfrxReport& report) {
                if (const auto& a = RptPreviewArrangement()) {
                    a(report);
                    return;
                }
                // Over the window it was asked from, and with it on the screen.
                zrep::TfrxPreviewForm preview(report, QApplication::activeWindow());
                Application.ExecModal(&preview);
            };
        // The batch road and a host without widgets show no progress.
        for (zrep::TfrxReport* r : reports)
            r->ProgressFor = [](zrep::TfrxReport&) -> std::unique_ptr<zrep::TPrepareProgress> {
                if (Application.BatchMode || !qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
                return std::make_unique<DialogProgress>();
            };
        for (zrep::TfrxReport* r : reports)
            r->PageSinkFor = [](zrep::TfrxReport& report) -> zrep::TPageSink* {
                const TRptPageSinkArrangement& a = currentSink();
                return a ? a(report) : nullptr;
            };
    }
}
