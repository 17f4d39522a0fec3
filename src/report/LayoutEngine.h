#pragma once
// Lays a template out into pages: the pure part of the report engine (no
// widgets, no database; rows come through RowSource).
//
// Flow: the page header opens every page. The master band makes one pass per
// row of its source; a group header prints when its condition's value changes
// and again at the top of each new page while its group lasts. Under each
// master row the detail band prints one row per detail row, stretched to its
// tallest text, then its footer, when there was at least one row. The report
// summary prints once at the end. Where each band goes, and how a band taller
// than a page carries its stretching texts on line by line, PageBreaks
// decides from the measured heights (PageBreaks.h).
//
// Texts and pictures are measured through ViewMetrics: the layout never lays
// text out, decodes an image or draws.
//
// Events: a band's before-print procedure runs before its texts are
// evaluated; its after-calc-height procedure after the band's height is known
// and before views anchored to the bottom are placed.
#include "report/PreparedReport.h"
#include "report/ReportScript.h"
#include "report/ReportTemplate.h"
#include "report/RowSource.h"
#include "report/ViewMetrics.h"

#include "clib/Export.h"
#include <QHash>
#include <functional>

namespace zrep {

class ZAFREL_GNPROCE_EXPORT LayoutEngine {
public:
    // Answers a variable by name (the report's value request).
    using VariableFn = std::function<ReportValue(const QString& name)>;
    // Reports progress over the data rows; returning false cancels (EAbort).
    using ProgressFn = std::function<bool(int done, int total)>;

    // `metrics` measures the views; it is used for the runs of this engine.
    LayoutEngine(const ReportTemplate& tpl, const ReportScript& script, ViewMetrics& metrics);

    // Sources by the user names the expressions use; not owned.
    void AddSource(const QString& userName, RowSource* source);
    // Takes each page once it is complete; a run with a page handler keeps
    // none of the pages it hands over. Exceptions propagate out of Run.
    using PageFn = std::function<void(const PreparedPage& page)>;

    VariableFn Variables;
    ProgressFn Progress;
    PageFn PageDone;

    // Builds every page. Moves the master and detail sources; errors of the
    // sources, the expressions and the script propagate.
    PreparedReport Run();

private:
    const ReportTemplate& tpl_;
    const ReportScript& script_;
    ViewMetrics& metrics_;
    QHash<QString, RowSource*> sources_;
};

}  // namespace zrep
