#pragma once
// Public face of the band report engine (the names follow the report
// component family the plug-in was designed with).
//
//   template (JSON, millimetres)  ->  TfrxReport::PrepareReport  ->  pages
//   (a display list in millimetres)  ->  painter (Cairo/Pango: PDF, images)
//
// The engine knows datasets only through TfrxDBDataset, which wraps a dataset
// of the dataset layer under the user name the template's expressions use.
//
// The stages can also be driven one by one (benchmarks, tools):
//   TemplateLoader::Load + ReportScript::Parse  (TemplateLoader.h, ReportScript.h)
//   LayoutEngine over RowSource rows             (LayoutEngine.h, MemoryRowSource.h)
//   Painter::WritePdf / Painter::RenderPage      (Painter.h)
//   SavePreparedReport / LoadPreparedReport      (PreparedReport.h)
// See README.md in this folder for units, fonts and settings.
#include "clib/Export.h"
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class TDataSet;

namespace zrep {

struct PreparedReport;  // pages of views, in millimetres (PreparedReport.h)
struct ReportTemplate;  // bands and views, in millimetres (ReportTemplate.h)

// The organisation named as author and creator of exported PDF files:
// the environment variable ZAFREL_PDF_AUTOR when set and not blank, else
// "Zafrel Formación y Desarrollo".
ZAFREL_GNPROCE_EXPORT QString DefaultPdfAuthor();

// A dataset as the report sees it: user name, rows, fields by name.
class ZAFREL_GNPROCE_EXPORT TfrxDBDataset : public QObject {
    Q_OBJECT
public:
    explicit TfrxDBDataset(QObject* parent = nullptr) : QObject(parent) {}
    QString UserName;
    TDataSet* DataSet = nullptr;
    bool CloseDataSource = false;  // the report never closes the dataset after a run
    bool BCDToCurrency = false;
    // Field names offered to the report; empty offers all fields.
    QStringList FieldAliases;
};

struct PreparedPage;

// Takes the pages of a report while it is prepared, instead of the report
// keeping them: a host that only writes the report out needs no more than
// one page's views at a time.
class ZAFREL_GNPROCE_EXPORT TPageSink {
public:
    virtual ~TPageSink() = default;
    // Raises Exception, with a Spanish message, when the page cannot be taken.
    virtual void AddPage(const PreparedPage& page) = 0;
};

// A PDF file written page by page (TfrxPDFExport::Open). Nothing appears at
// the path until Commit; destroyed without it, an existing file stays whole
// and no temporary file is left.
class ZAFREL_GNPROCE_EXPORT TPdfStream : public TPageSink {
public:
    ~TPdfStream() override;
    void AddPage(const PreparedPage& page) override;
    // Ends the document and puts it in place. Raises Exception.
    void Commit();
    // Raises Exception, in Commit's words, when what stands at the path now
    // may not be replaced (ReplacedFile.h).
    void CheckTarget() const;
    int PageCount() const;

private:
    friend class TfrxPDFExport;
    TPdfStream();
    struct Impl;
    std::unique_ptr<Impl> d;
};

// PDF export settings of the preview's PDF choice and of the batch road.
class ZAFREL_GNPROCE_EXPORT TfrxPDFExport : public QObject {
    Q_OBJECT
public:
    explicit TfrxPDFExport(QObject* parent = nullptr);
    bool UseFileCache = true;
    bool ShowProgress = true;
    bool OverwritePrompt = false;
    bool DataOnly = false;
    bool PrintOptimized = false;
    bool Outline = false;
    bool Background = false;
    bool HTMLTags = true;
    int Quality = 95;
    bool Transparency = false;
    QString Subject;
    QString Author;   // DefaultPdfAuthor() unless set
    QString Creator;  // DefaultPdfAuthor() unless set
    bool PdfA = false;
    // Writes `report`'s prepared pages to `path`, replacing an existing file
    // atomically (a temporary file in the same folder, then a rename): on
    // failure the old file stays whole and no temporary file is left. Only
    // nothing or a regular file that is no open database is replaced; a
    // symbolic link, a folder, a FIFO or a device is refused
    // (ReplacedFile.h). Raises Exception with a Spanish message.
    void Export(const class TfrxReport& report, const QString& path) const;
    void Export(const PreparedReport& prepared, const QString& path) const;
    // The same file, written as pages are added; `title` is the document's.
    std::unique_ptr<TPdfStream> Open(const QString& path, const QString& title) const;
};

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

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace zrep
