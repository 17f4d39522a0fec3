#pragma once
// The template of a band report: page, bands and views, in millimetres, as
// loaded from its JSON file (TemplateLoader). Nothing here evaluates or lays out.
#include "clib/Export.h"
#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zrep {

enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Center, Bottom };

struct FontSpec {
    QString Family = QStringLiteral("Arial");
    double SizePt = 10;
    bool Bold = false;
    bool Italic = false;
    QColor Color = Qt::black;
    bool operator==(const FontSpec&) const = default;
};

// Sides of a view's frame; every drawn side is a thin solid line.
struct ZAFREL_GNPROCE_EXPORT FrameSides {
    bool Left = false, Right = false, Top = false, Bottom = false;
    bool Any() const { return Left || Right || Top || Bottom; }
    bool operator==(const FrameSides&) const = default;
    static FrameSides Parse(const QString& letters);  // "LRTB", any order
    QString ToString() const;
};

enum class ViewKind { Memo, SystemText, Picture };
// How a view's height follows its band: grow to its text, or take the band's.
enum class StretchMode { None, ActualHeight, MaxHeight };
// BottomAnchor keeps the view at the bottom of its band once the band's
// height is known.
enum class BandAlign { None, Bottom };

// What a view is to someone reading the sheet, written into tagged PDFs as
// the element that holds its content. Cells join the table row of the band
// that prints them; a view with None (a frame, a rule) belongs to no element.
enum class StructureRole { None, Heading1, Heading2, Paragraph, Figure, HeaderCell, DataCell };
// The element's name in a PDF structure tree ("H1", "TD"...), which the
// template file uses too; null for None.
ZAFREL_GNPROCE_EXPORT const char* StructureTagName(StructureRole role);
// The role named `name` ("none" or a tag name); false for any other name.
bool StructureRoleFromName(const QString& name, StructureRole* role);

struct TemplateView {
    QString Name;
    ViewKind Kind = ViewKind::Memo;
    double Left = 0, Top = 0, Width = 0, Height = 0;  // mm, in the band
    QString Text;                                     // may hold [expressions]
    FontSpec Font;
    HAlign Align = HAlign::Left;
    VAlign VertAlign = VAlign::Top;
    FrameSides Frame;
    std::optional<QColor> Fill;
    bool WordWrap = true;
    bool AllowHTML = false;                         // simple tags <b> <i> <u> are rendered
    double GapX = 2 / 3.77953, GapY = 1 / 3.77953;  // mm between frame and text
    StretchMode Stretch = StretchMode::None;
    BandAlign Anchor = BandAlign::None;
    // Binding of a text view or a picture to a dataset field.
    QString DataSet, DataField;
    // A picture stored in the template.
    QByteArray Image;
    bool Center = true, KeepAspectRatio = true, Stretched = true;
    // Its role for readers (the loader gives texts Paragraph and pictures
    // Figure unless the file names another). A view that joins the one
    // before it in its band adds its content to that view's element, as two
    // columns under one heading or a label and its value do.
    StructureRole Role = StructureRole::None;
    bool JoinsPrevious = false;
    // What a reader is told in place of a figure ("Logotipo de la empresa").
    QString Alt;
    // The columns a table cell stands over (a heading over two columns).
    int ColSpan = 1;
};

enum class BandType { PageHeader, GroupHeader, MasterData, DetailData, Footer, ReportSummary };

struct TemplateBand {
    QString Name;
    BandType Type = BandType::MasterData;
    double Height = 0;  // mm
    bool Stretched = false;
    bool StartNewPage = false;
    bool ReprintOnNewPage = false;
    QString Condition;                         // group headers: expression whose change starts a group
    QString DataSet;                           // data bands: user name of the dataset
    int RowCount = 0;                          // data bands without dataset; 0 = no limit
    QString OnBeforePrint, OnAfterCalcHeight;  // script procedures
    std::vector<TemplateView> Views;           // in drawing order
};

struct ReportSettings {
    QString ScriptLanguage = QStringLiteral("PascalScript");
    bool PreviewAllowEdit = false;
    QStringList PreviewButtons;
    double PreviewZoom = 1.0;
    QString PrinterName = QStringLiteral("Por defecto");
    int PrintOnSheet = 0;
    bool DotMatrix = false;
    QString OnGetValue;
};

struct ReportVariable {
    QString Category;
    QString Name;
    QString Value;  // the defined value; empty
};

struct PageSpec {
    QString Name = QStringLiteral("Page1");
    int PaperSize = 9;
    double Width = 210, Height = 297;  // mm, as oriented
    bool Landscape = false;
    double MarginLeft = 10, MarginRight = 10, MarginTop = 10, MarginBottom = 10;
};

struct ReportTemplate {
    QString Name;
    QString Title;
    ReportSettings Settings;
    QStringList DataSets;  // user names the expressions may use
    std::vector<ReportVariable> Variables;
    QString Script;  // source text of the script
    PageSpec Page;
    std::vector<TemplateBand> Bands;  // in print order

    const TemplateBand* FindBand(BandType type) const;
    const TemplateBand* FindBand(const QString& name) const;
    const ReportVariable* FindVariable(const QString& name) const;
};

}  // namespace zrep
