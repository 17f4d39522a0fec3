#pragma once
// Public face of the band report engine (the names follow the report
// component family the plug-in was designed with).
//
//   template (JSON, millimetres)  ->  TfrxReport::PrepareReport  ->  pages
//   (a display list in millimetres)  ->  painter (Cairo/Pango: PDF, images)
//
// The engine knows datasets only through TfrxDBDataset (DBDataset.h), which
// wraps a dataset of the dataset layer under the user name the template's
// expressions use. The PDF export (PdfExport.h) writes prepared pages out.
//
// The stages can also be driven one by one (benchmarks, tools):
//   TemplateLoader::Load + ReportScript::Parse  (TemplateLoader.h, ReportScript.h)
//   LayoutEngine over RowSource rows             (LayoutEngine.h, MemoryRowSource.h)
//   Painter::WritePdf / Painter::RenderPage      (Painter.h)
//   SavePreparedReport / LoadPreparedReport      (PreparedReport.h)
// See README.md in this folder for units, fonts and settings.
#include "clib/Export.h"
#include "report/PageCode.h"
#include "report/PageSink.h"
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace zrep {

struct PreparedReport;  // pages of views, in millimetres (PreparedReport.h)
struct ReportTemplate;  // bands and views, in millimetres (ReportTemplate.h)
class TfrxDBDataset;    // a dataset under its user name (DBDataset.h)
class TfrxPDFExport;    // the PDF export settings (PdfExport.h)
class TPageSink;        // what takes the pages as they are made (PageSink.h)

// Feedback while a report is prepared, given by the host's arrangement (a
// progress dialog in a windowed host).
class ZAFREL_GNPROCE_EXPORT TPrepareProgress {
public:
    virtual ~TPrepareProgress() = default;
    // Rows done of `total`; false cancels the preparation (EAbort).
    virtual bool Step(int done, int total) = 0;
};

class ZAFREL_GNPROCE_EXPORT TfrxReport : public QObject {
    Q_OBJECT
public:
    explicit TfrxReport(QObject* parent = nullptr);
    ~TfrxReport() override;

    // Loads the template from a file or a Qt resource path and parses its
    // script. Raises Exception; the previous template stays on failure.
    void LoadFromFile(const QString& path);
    const ReportTemplate& Template() const;

    void AddDataset(TfrxDBDataset* ds);

    // Value-request event: called with a variable's name and a slot holding
    // the engine's value; the handler may replace it.
    std::function<void(const QString& varName, QVariant& value)> OnGetValue;

    // Builds all pages, moving the master dataset through its TDataSet (so its
    // scroll handlers run). With clearLastReport false the new pages follow
    // the earlier ones. Errors of the datasets, expressions and script
    // propagate and leave the earlier result as it was. ProgressFor, when it
    // gives a progress, hears of every row; cancelling raises EAbort. Returns
    // true when pages were built.
    //
    // When PageSinkFor gives a sink, each page goes to it as soon as it is
    // complete and Prepared() keeps none of them (PageCount counts them).
    bool PrepareReport(bool clearLastReport = true);
    std::function<TPageSink*(TfrxReport&)> PageSinkFor;
    std::function<std::unique_ptr<TPrepareProgress>(TfrxReport&)> ProgressFor;
    // Pages of the prepared result, kept or given to a sink.
    int PageCount() const;
    // Shows the prepared report (preparing it first when nothing is prepared)
    // through PreviewArrangement (the host's preview window or its PDF file).
    // Raises Exception when no arrangement is set.
    void ShowReport(bool clearLastReport = true);
    std::function<void(TfrxReport&)> PreviewArrangement;

    const PreparedReport& Prepared() const;
    // Replaces the prepared result, e.g. with one loaded from a file.
    void SetPrepared(PreparedReport prepared);
    // The PDF export component offered by the preview (the data module's).
    TfrxPDFExport* PDFExport = nullptr;
    // The name the preview offers when the report is exported, without
    // folder or suffix; empty offers the template's title.
    QString ExportFileName;
    // What the preview's caption names after "Vista previa"; empty names the
    // template's title.
    QString PreviewTitle;

    // The sheet its pages' codes name (PageCode.h: company, plan, session,
    // date; page and checksum are each page's), set by whoever chose what
    // the report prints; none, as after SetPrepared, when its pages can
    // carry no code. The checksum covers the texts of the views named
    // CodeNumbersView on the page.
    std::optional<PageCode> SheetCode;
    QString CodeNumbersView;
    // The code of `page`, page `number` (1-based) of this report; none
    // without a SheetCode. Raises Exception when the sheet's values cannot
    // be written into a code.
    std::optional<PageCode> CodeFor(const PreparedPage& page, int number) const;
    // The prepared pages, each with its code (CodeFor).
    PreparedReport WithCodes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The pages of `report` as they are made, each given its code (CodeFor)
// before it goes on to `next`.
class ZAFREL_GNPROCE_EXPORT TCodedPageSink : public TPageSink {
public:
    TCodedPageSink(const TfrxReport& report, TPageSink& next) : report_(report), next_(next) {}
    void AddPage(const PreparedPage& page) override;

private:
    const TfrxReport& report_;
    TPageSink& next_;
    int pages_ = 0;
};

}  // namespace zrep
