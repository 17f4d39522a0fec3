#include "framework/RptPreview.h"

#include "clib/Application.h"
#include "report/PreviewForm.h"
#include "report/Report.h"

namespace {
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
} // namespace

void SetRptPreviewArrangement(TRptPreviewArrangement arrangement)
{
    current() = std::move(arrangement);
}

const TRptPreviewArrangement& RptPreviewArrangement()
{
    return current();
}

void SetRptPageSinkArrangement(TRptPageSinkArrangement arrangement)
{
    currentSink() = std::move(arrangement);
}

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
                zrep::TfrxPreviewForm preview(report);
                Application.ExecModal(&preview);
            };
        for (zrep::TfrxReport* r : reports)
            r->PageSinkFor = [](zrep::TfrxReport& report) -> zrep::TPageSink* {
                const TRptPageSinkArrangement& a = currentSink();
                return a ? a(report) : nullptr;
            };
    }
}
