#pragma once
// The laid-out report: pages of views placed in millimetres from the top-left
// corner of the paper. It is a display list: every text is final (expressions
// evaluated, scripts run), so painting needs neither template nor data.
#include "report/PageCode.h"
#include "report/ReportTemplate.h"

#include "clib/Export.h"
#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

namespace zrep {

struct ZAFREL_GNPROCE_EXPORT PreparedView {
    enum class Kind { Text, Picture };
    Kind ViewKind = Kind::Text;
    QString Name;  // the template view it comes from
    QString Band;  // the template band it comes from
    QRectF Rect;   // mm, page coordinates
    // Text views. With Html, Text holds simple tags (<b> <i> <u>) and escaped
    // entities; otherwise it is plain text.
    QString Text;
    bool Html = false;
    FontSpec Font;
    HAlign Align = HAlign::Left;
    VAlign VertAlign = VAlign::Top;
    bool WordWrap = true;
    double GapX = 0, GapY = 0;  // mm
    FrameSides Frame;
    std::optional<QColor> Fill;
    // Pictures: the image file's bytes (PNG, JPEG or BMP); empty draws nothing.
    QByteArray Image;
    bool Center = true, KeepAspectRatio = true, Stretched = true;
    // For readers: the template view's role, and whether this view is the
    // first of a band printed on the page (a band that goes on over a page
    // starts again there), which ends the table row of the band before.
    StructureRole Role = StructureRole::None;
    bool JoinsPrevious = false;
    bool BandStart = false;
    // A figure's description for readers; the columns a cell stands over.
    QString Alt;
    int ColSpan = 1;
    // What repeats an earlier page of the report (the page header after the
    // first page, a group header printed again on a continuation page):
    // readers skip it, so only its table cells stay in the structure.
    bool Repeated = false;

    // The text as a reader sees it (tags removed, entities resolved).
    QString PlainText() const;
};

struct PreparedPage {
    double Width = 210, Height = 297;  // mm
    std::vector<PreparedView> Views;   // in drawing order
    // The page's code (PageCode.h), drawn in the bottom margin after the
    // views, outside every element of a tagged PDF as the frames are. An
    // output adds it on request; the engine's file does not keep it.
    std::optional<PageCode> Code;
};

struct PreparedReport {
    QString Title;
    std::vector<PreparedPage> Pages;
    int PageCount() const { return int(Pages.size()); }
    bool Empty() const { return Pages.empty(); }
};

// The engine's own file of a prepared report (JSON; images in base64). Save
// replaces an existing file atomically. Both raise Exception on failure.
ZAFREL_GNPROCE_EXPORT void SavePreparedReport(const PreparedReport& report, const QString& path);
ZAFREL_GNPROCE_EXPORT PreparedReport LoadPreparedReport(const QString& path);
ZAFREL_GNPROCE_EXPORT QByteArray PreparedReportToJson(const PreparedReport& report);
PreparedReport PreparedReportFromJson(const QByteArray& json);

}  // namespace zrep
