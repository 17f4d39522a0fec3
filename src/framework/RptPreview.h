#pragma once
// The host's report preview arrangement: what showing a prepared report does.
// A windowed host leaves it empty (the engine's modal preview window); the
// batch road writes the prepared report to a PDF file instead.
#include "clib/Export.h"
#include <QList>
#include <QObject>
#include <functional>

namespace zrep {
class TfrxReport;
class TPageSink;
}  // namespace zrep

using TRptPreviewArrangement = std::function<void(zrep::TfrxReport&)>;

ZAFREL_GNPROCE_EXPORT void SetRptPreviewArrangement(TRptPreviewArrangement arrangement);
const TRptPreviewArrangement& RptPreviewArrangement();

// Where a report's pages go while it is prepared: a host that only writes
// the report out gives a sink (the batch road's PDF, finished by its preview
// arrangement); empty, or a null sink, keeps the pages for the preview.
using TRptPageSinkArrangement = std::function<zrep::TPageSink*(zrep::TfrxReport&)>;
ZAFREL_GNPROCE_EXPORT void SetRptPageSinkArrangement(TRptPageSinkArrangement arrangement);

// Gives every report held by `components` (their children included) the
// host's arrangements, read each time a report is prepared or shown.
void AssignRptPreview(const QList<QObject*>& components);
