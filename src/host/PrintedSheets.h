#pragma once
// zhost report --imprimir: the sheets of the walk to a CUPS queue instead of
// a file, through the print component the preview uses (report/CupsQueue.h,
// CupsJob.h, PrintDocument.h).
//
//   1. Prepare: the queue (--impresora, else the default printer) is read
//      before any sheet is made: no print system, an unknown printer and a
//      stopped or rejecting queue end there. The paper is A4, else the
//      queue's own with each page scaled evenly and centred.
//   2. While the form is walked, each sheet's pages are drawn into a
//      temporary PDF as they are laid out (the pages "Exportar a PDF"
//      writes): one document for the day, or with --un-trabajo-por-hoja one
//      per sheet. With --doble-cara a blank page follows each sheet with an
//      odd number of pages, so that no sheet starts on the back of another.
//   3. Commit, once every sheet is ready: the queue is read again, then the
//      jobs are submitted (title, copies collated, sides, media A4) and each
//      is read once. A refusal, a job CUPS cancelled, aborted or stopped at
//      once, cancels the jobs this run submitted before it, and the message
//      names the printer, CUPS's reason and what became of them.
// Acceptance is all CUPS says: the printer may still fail later.
#include "host/CommandLine.h"
#include "host/FormWalk.h"
#include "report/CupsQueue.h"

#include <QString>
#include <memory>
#include <vector>

class TPrintedSheets : public TSheetOutput {
public:
    explicit TPrintedSheets(const THostOptions& options);
    ~TPrintedSheets() override;
    TPrintedSheets(const TPrintedSheets&) = delete;
    TPrintedSheets& operator=(const TPrintedSheets&) = delete;

    // Reads the queue. Raises Exception when it cannot print now.
    void Prepare();
    // The session whose sheet comes next, and the date as the form shows it.
    void Begin(const TCourseRow& session, const QString& date);
    zrep::TPageSink* PagesOf(zrep::TfrxReport& report) override;
    void Shown(zrep::TfrxReport& report) override;
    // Submits the jobs, all or none. Raises Exception.
    void Commit();

    int Sheets() const { return sheets_; }
    // The last line of the run: what was sent where, and the jobs' numbers.
    QString Summary() const;

private:
    struct Document;
    Document& startDocument(const QString& title);

    const THostOptions& options_;
    zrep::TPrintQueue queue_;
    zrep::TPaper paper_;
    std::vector<std::unique_ptr<Document>> documents_;
    std::unique_ptr<zrep::TPageSink> coded_;
    QString date_;
    TCourseRow session_;
    int sheets_ = 0;
    int sheetPages_ = 0;  // pages of the sheet being made
    std::vector<int> jobs_;
};
