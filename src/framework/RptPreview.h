#pragma once
// The host's report preview arrangement: what showing a prepared report does.
// A windowed host leaves it empty (the engine's modal preview window); the
// batch road writes the prepared report to a PDF file instead.
#include <QList>
#include <QObject>
#include <functional>

namespace zrep {
class TfrxReport;
}

using TRptPreviewArrangement = std::function<void(zrep::TfrxReport&)>;

void SetRptPreviewArrangement(TRptPreviewArrangement arrangement);
const TRptPreviewArrangement& RptPreviewArrangement();

// Gives every report held by `components` (their children included) the
// host's current arrangement.
void AssignRptPreview(const QList<QObject*>& components);
