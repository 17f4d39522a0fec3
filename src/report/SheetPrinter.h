#pragma once
// The preview's printing: the print dialog, then the sheet's own pages
// through CUPS (or into a PDF file), drawn and sent away from the window's
// thread with progress and a cancel in the window, then the job followed
// while the preview stays open. Every refusal reaches the application's
// error display in Spanish, naming the printer and CUPS's reason.
//
//   1. No printer at all (no CUPS, or CUPS without queues): the clerk is told
//      why and offered the sheet as a PDF file, with the export's name and
//      folder, instead.
//   2. The print dialog (TSheetPrintDialog). Copies start at 1, the pages at
//      "all", on every print; the printer chosen last stays chosen, and so do
//      the pages per sheet of the page setup.
//   3. In a worker thread, from here on: a stopped or rejecting queue is
//      refused before anything is drawn.
//   4. The chosen pages (ChosenPages), read from the report (which the
//      preview leaves as it is while a print runs: Busy), each with its
//      code when the sheet's codes are asked for, are drawn into a
//      temporary PDF on the queue's paper (A4, else its own paper with the
//      sheet scaled evenly and centred) and made one job titled with the
//      export's file name (TPrintJob::Submit), media and the dialog's choices
//      as its options. Printing to a file writes that PDF in place as the
//      export does.
//   5. The job is read every half second until it is over or the preview
//      closes. A queue that stops with the job waiting and a job stopped, held,
//      cancelled or aborted are said once each; a stopped one may be cancelled.
#include "report/CupsJob.h"
#include "report/JobNotice.h"

#include "clib/Export.h"
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPrinter;
class QProgressBar;
class QToolButton;
class QWidget;

namespace zrep {

class TfrxReport;
struct TPrintChoices;

class ZAFREL_GNPROCE_EXPORT TSheetPrinter : public QObject {
    Q_OBJECT
public:
    // Prints `report`'s prepared pages; dialogs open over `window`.
    TSheetPrinter(TfrxReport& report, QWidget* window);
    // Stops a print under way (its job, if made, is cancelled) and the
    // following; the job itself stays in CUPS.
    ~TSheetPrinter() override;

    // The line of the window that shows the progress, the cancel and the
    // job's state (object name "PrintStatus"); hidden until a print starts.
    QWidget* StatusBar() const { return bar_; }

    // The whole road of one print; `currentPage` (from 1) is the preview's.
    // With `codes` every page printed carries its code (TfrxReport::CodeFor,
    // from the sheet's own page number), as the export writes it.
    // Returns once the pages are being drawn, or at once when there is
    // nothing to do. Raises Exception for what the dialog cannot catch.
    void Print(int currentPage, bool codes = false);
    void PageSetup();

    // Drawing or sending pages: the report's pages are read meanwhile.
    bool Busy() const { return busy_; }
    // The last job CUPS accepted.
    std::optional<TPrintJob> LastJob() const { return job_; }
    // The last job is still read for its state.
    bool Following() const { return follow_.isActive(); }

signals:
    void BusyChanged(bool busy);

private:
    struct TOutcome;
    QPrinter& printer();
    void preparePrinter(const QString& defaultQueue, const QStringList& queues);
    void offerFile(const QString& why);
    void printToFile(const QString& path, std::vector<int> pages);
    void printToQueue(const TPrintChoices& choices, std::vector<int> pages);
    void begin(const QString& what, int total);
    void progress(int done, int total, const QString& what);
    void finished(const TOutcome& outcome);
    void poll();
    void polled(const TJobStatus& status);
    void inWorker(std::function<void()> work);
    void inWindow(std::function<void()> work);

    TfrxReport& report_;
    QWidget* window_;
    bool codes_ = false;  // the print under way gives its pages their codes
    std::unique_ptr<QPrinter> printer_;
    QWidget* bar_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QToolButton* cancel_ = nullptr;

    QThread thread_;
    QObject* worker_ = nullptr;  // lives in thread_, runs the work
    std::atomic<bool> stop_{false};
    bool busy_ = false;

    std::optional<TPrintJob> job_;
    QString note_;  // said after the job's state: a paper other than A4
    QTimer follow_;
    bool polling_ = false;
    bool cancelledHere_ = false;
    std::optional<TJobCondition> said_;
};

}  // namespace zrep
