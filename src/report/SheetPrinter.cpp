#include "report/SheetPrinter.h"

#include "clib/Application.h"
#include "clib/Dispatch.h"
#include "clib/Exceptions.h"
#include "clib/TemporaryFiles.h"
#include "report/CupsQueue.h"
#include "report/ExportFile.h"
#include "report/PdfExport.h"
#include "report/PrintChoices.h"
#include "report/PrintDocument.h"
#include "report/Report.h"
#include "report/ReportTemplate.h"
#include "report/SheetPrintDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryFile>
#include <QToolButton>
#include <numeric>

namespace zrep {
namespace {

const QString kMsgNoPrinter =
    QStringLiteral("No hay ninguna impresora disponible. %1\n\n¿Desea guardar la hoja en un archivo PDF?");
const QString kMsgNoQueues = QStringLiteral("CUPS no tiene ninguna impresora configurada.");
const QString kSaveAsPdf = QStringLiteral("Guardar en PDF...");
const QString kPrintToFileTitle = QStringLiteral("Imprimir en un archivo PDF");
const QString kDrawing = QStringLiteral("Preparando la página %1 de %2 para «%3»...");
const QString kWriting = QStringLiteral("Escribiendo la página %1 de %2 en «%3»...");
const QString kSending = QStringLiteral("Enviando la hoja a «%1»...");
const QString kCancelling = QStringLiteral("Cancelando...");
const QString kCancelled = QStringLiteral("Impresión cancelada: no se imprimió nada.");
const QString kCancelledJob = QStringLiteral("Impresión cancelada: se canceló el trabajo %1 de «%2».");
const QString kNotPrinted = QStringLiteral("La hoja no se imprimió.");
const QString kWritten = QStringLiteral("La hoja se guardó en «%1».");
const QString kCancel = QStringLiteral("Cancelar");
const QString kCancelTip = QStringLiteral("Cancelar la impresión");
const QString kProgressName = QStringLiteral("Progreso de la impresión");
const QString kStatusName = QStringLiteral("Estado de la impresión");
const QString kPaperNote = QStringLiteral(
    " La impresora no tiene papel A4: la hoja sale en su papel (%1 × %2 mm), reducida al %3 % y centrada.");
const QString kTemporaryName = QStringLiteral("zafrel-impresion-XXXXXX.pdf");
const QString kUnexpected = QStringLiteral("Error inesperado al imprimir: %1");

// The page setup keeps these CUPS options from one print to the next; every
// other choice (page set, banners, job hold...) is the print's own.
const char* const kKeptOptions[] = {"number-up", "number-up-layout"};

constexpr int kFollowMs = 500;

// The sheet's pages `numbers` of `report` (PagesToPrint); with `codes`, copies
// each given its code, which `coded` holds while they are used.
std::vector<const PreparedPage*> pagesToPrint(const TfrxReport& report, const std::vector<int>& numbers, bool codes,
                                              std::vector<PreparedPage>& coded)
{
    std::vector<const PreparedPage*> pages = PagesToPrint(report.Prepared(), numbers);
    if (!codes) return pages;
    coded.reserve(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        coded.push_back(*pages[i]);
        coded.back().Code = report.CodeFor(*pages[i], numbers[i]);
        pages[i] = &coded.back();
    }
    return pages;
}

}  // namespace

struct TSheetPrinter::TOutcome {
    enum class TKind { Done, Cancelled, Failed } Kind = TKind::Done;
    QString Error;
    std::optional<TPrintJob> Job;
    QString File;
    QString Note;  // said after the job's state: a paper other than A4
};

namespace {
// Runs a worker's steps into its outcome: a cancel, a failure with its
// message, or done.
template<class Outcome, class Steps> void runInto(Outcome& outcome, Steps&& steps)
{
    try {
        steps();
    } catch (const EAbort&) {
        outcome.Kind = Outcome::TKind::Cancelled;
    } catch (const Exception& e) {
        outcome.Kind = Outcome::TKind::Failed;
        outcome.Error = e.Message();
    } catch (const std::exception& e) {
        outcome.Kind = Outcome::TKind::Failed;
        outcome.Error = kUnexpected.arg(QString::fromUtf8(e.what()));
    }
}
}  // namespace

TSheetPrinter::TSheetPrinter(TfrxReport& report, QWidget* window) : QObject(window), report_(report), window_(window)
{
    setObjectName(QStringLiteral("SheetPrinter"));
    bar_ = new QWidget(window);
    bar_->setObjectName(QStringLiteral("PrintStatus"));
    auto* layout = new QHBoxLayout(bar_);
    layout->setContentsMargins(0, 0, 0, 0);
    status_ = new QLabel(bar_);
    status_->setObjectName(QStringLiteral("PrintStatusL"));
    status_->setAccessibleName(kStatusName);
    status_->setWordWrap(true);
    progress_ = new QProgressBar(bar_);
    progress_->setObjectName(QStringLiteral("PrintProgress"));
    progress_->setAccessibleName(kProgressName);
    cancel_ = new QToolButton(bar_);
    cancel_->setObjectName(QStringLiteral("PrintCancelB"));
    cancel_->setText(kCancel);
    cancel_->setToolTip(kCancelTip);
    cancel_->setAccessibleName(kCancelTip);
    layout->addWidget(status_, 1);
    layout->addWidget(progress_);
    layout->addWidget(cancel_);
    bar_->hide();
    connect(cancel_, &QToolButton::clicked, this, [this] {
        stop_ = true;
        cancel_->setEnabled(false);
        status_->setText(kCancelling);
    });
    follow_.setInterval(kFollowMs);
    connect(&follow_, &QTimer::timeout, this, Guarded([this] { poll(); }));
}

TSheetPrinter::~TSheetPrinter()
{
    follow_.stop();
    stop_ = true;
    if (thread_.isRunning()) {
        thread_.quit();
        thread_.wait();
    }
    delete worker_;
}

QPrinter& TSheetPrinter::printer()
{
    // Made at the first print or page setup: a preview that never prints
    // never asks CUPS for its printers.
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    return *printer_;
}

void TSheetPrinter::inWorker(std::function<void()> work)
{
    if (!worker_) {
        worker_ = new QObject;
        worker_->moveToThread(&thread_);
        thread_.setObjectName(QStringLiteral("Impresion"));
        thread_.start();
    }
    QMetaObject::invokeMethod(worker_, std::move(work), Qt::QueuedConnection);
}

void TSheetPrinter::inWindow(std::function<void()> work)
{
    // Queued to this object: the destructor waits for the worker first, and a
    // call left for a destroyed object is dropped.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void TSheetPrinter::preparePrinter(const QString& defaultQueue, const QStringList& queues)
{
    QPrinter& p = printer();
    SetFixedPage(p, report_.Template().Page);
    p.setDocName(ExportBaseName(report_));
    p.setCopyCount(1);
    p.setCollateCopies(true);
    p.setPrintRange(QPrinter::AllPages);
    p.setFromTo(0, 0);
    p.setPageOrder(QPrinter::FirstPageFirst);
    QStringList kept;
    const QStringList options = CupsOptionsOf(p);
    for (qsizetype i = 0; i + 1 < options.size(); i += 2)
        for (const char* k : kKeptOptions)
            if (options[i] == QLatin1String(k)) kept << options[i] << options[i + 1];
    SetCupsOptions(p, kept);
    if (p.outputFormat() == QPrinter::NativeFormat && !queues.contains(p.printerName()) && !defaultQueue.isEmpty())
        p.setPrinterName(defaultQueue);
}

void TSheetPrinter::Print(int currentPage, bool codes)
{
    const int pageCount = report_.Prepared().PageCount();
    if (busy_ || pageCount == 0) return;
    codes_ = codes;
    QList<TPrintQueue> queues;
    QString why = kMsgNoQueues;
    try {
        queues = CupsQueues();
    } catch (const Exception& e) {
        why = e.Message();
    }
    if (queues.isEmpty()) {
        offerFile(why);
        return;
    }
    QString defaultQueue;
    QStringList names;
    for (const TPrintQueue& q : queues) {
        names << q.Name;
        if (q.IsDefault) defaultQueue = q.Name;
    }
    preparePrinter(defaultQueue, names);

    TSheetPrintDialog dlg(&printer(), pageCount, currentPage, SuggestedExportPath(report_, u"pdf"_qs), window_);
    if (Application.ExecModal(&dlg) != QDialog::Accepted) return;
    const TPrintChoices choices = dlg.Choices();
    std::vector<int> pages = ChosenPages(choices.Pages, pageCount);
    if (choices.ToFile) printToFile(choices.File, std::move(pages));
    else
        printToQueue(choices, std::move(pages));
}

void TSheetPrinter::offerFile(const QString& why)
{
    QMessageBox box(QMessageBox::Warning, Application.Title, kMsgNoPrinter.arg(why),
                    QMessageBox::Save | QMessageBox::Cancel, window_);
    box.setObjectName(QStringLiteral("NoPrinterBox"));
    box.button(QMessageBox::Save)->setText(kSaveAsPdf);
    box.setDefaultButton(QMessageBox::Save);
    if (Application.ExecModal(&box) != QMessageBox::Save) return;
    const QString path =
        AskFileName(window_, kPrintToFileTitle, kPdfFilter, u"pdf"_qs, true, SuggestedExportPath(report_, u"pdf"_qs));
    if (path.isEmpty()) return;
    std::vector<int> all(size_t(report_.Prepared().PageCount()));
    std::iota(all.begin(), all.end(), 1);
    printToFile(path, std::move(all));
}

void TSheetPrinter::begin(const QString& what, int total)
{
    busy_ = true;
    stop_ = false;
    follow_.stop();
    job_.reset();
    note_.clear();
    said_.reset();
    cancelledHere_ = false;
    progress_->setRange(0, total);
    progress_->setValue(0);
    progress_->show();
    cancel_->setEnabled(true);
    cancel_->show();
    status_->setText(what);
    bar_->show();
    emit BusyChanged(true);
}

void TSheetPrinter::progress(int done, int total, const QString& what)
{
    if (!busy_) return;
    progress_->setValue(done);
    if (!stop_) status_->setText(what.arg(done).arg(total));
}

void TSheetPrinter::printToFile(const QString& path, std::vector<int> pages)
{
    TfrxPDFExport fallback;
    const TfrxPDFExport& filter = report_.PDFExport ? *report_.PDFExport : fallback;
    // Opened here, so a path that may not be written is refused at once.
    std::shared_ptr<TPdfStream> stream = filter.Open(path, report_.Prepared().Title);
    const QString name = QFileInfo(path).fileName();
    const int total = int(pages.size());
    begin(kWriting.arg(0).arg(total).arg(name), total);
    const QString what = kWriting.arg(u"%1"_qs, u"%2"_qs, name);
    inWorker([this, stream, path, what, codes = codes_, numbers = std::move(pages)]() mutable {
        TOutcome outcome;
        runInto(outcome, [&] {
            std::vector<PreparedPage> coded;
            const std::vector<const PreparedPage*> pages = pagesToPrint(report_, numbers, codes, coded);
            const int total = int(pages.size());
            for (int i = 0; i < total; ++i) {
                if (stop_) Abort();
                stream->AddPage(*pages[size_t(i)]);
                inWindow([this, i, total, what] { progress(i + 1, total, what); });
            }
            if (stop_) Abort();
            stream->Commit();
            outcome.File = path;
        });
        // Without Commit the stream leaves no file behind.
        stream.reset();
        inWindow([this, outcome] { finished(outcome); });
    });
}

void TSheetPrinter::printToQueue(const TPrintChoices& choices, std::vector<int> pages)
{
    TfrxPDFExport fallback;
    const TfrxPDFExport& filter = report_.PDFExport ? *report_.PDFExport : fallback;
    const PdfInfo info = filter.DocumentInfo(report_.Prepared().Title);
    const QString title = ExportBaseName(report_);
    const int total = int(pages.size());
    begin(kDrawing.arg(0).arg(total).arg(choices.Queue), total);
    const QString what = kDrawing.arg(u"%1"_qs, u"%2"_qs, choices.Queue);
    // Everything that may wait on CUPS runs in the worker, the queue's checks
    // included: the window never waits for the server.
    inWorker([this, choices, title, info, what, codes = codes_, numbers = std::move(pages)] {
        TOutcome outcome;
        runInto(outcome, [&] {
            std::vector<PreparedPage> coded;
            const std::vector<const PreparedPage*> pages = pagesToPrint(report_, numbers, codes, coded);
            const TPrintQueue queue = CupsQueue(choices.Queue);
            CheckQueueReady(queue);
            const TPaper paper = CupsPaperFor(queue.Name);
            if (!paper.IsA4()) {
                const PreparedPage& first = *pages.front();
                const double scale = std::min(paper.SizeMm.width() / first.Width, paper.SizeMm.height() / first.Height);
                outcome.Note = kPaperNote.arg(paper.SizeMm.width(), 0, 'f', 0)
                                   .arg(paper.SizeMm.height(), 0, 'f', 0)
                                   .arg(qRound(scale * 100));
            }
            QTemporaryFile document(QDir::temp().filePath(kTemporaryName));
            if (!document.open()) throw Exception(kNotPrinted + u' ' + document.errorString());
            // Listed while it lives: an end by a signal removes it too.
            const TTemporaryPath listed(QFile::encodeName(document.fileName()));
            WritePrintDocument(pages, info, paper.IsA4() ? QSizeF() : paper.SizeMm, document,
                               [this, what](int done, int total) {
                                   inWindow([this, done, total, what] { progress(done, total, what); });
                                   return !stop_;
                               });
            if (!document.flush() || !document.seek(0)) throw Exception(kNotPrinted + u' ' + document.errorString());
            inWindow([this, name = queue.Name] {
                if (!stop_) status_->setText(kSending.arg(name));
            });
            outcome.Job = TPrintJob::Submit(queue.Name, title, JobOptions(choices, paper.Media), document,
                                            [this](qint64) { return !stop_; });
        });
        inWindow([this, outcome] { finished(outcome); });
    });
}

void TSheetPrinter::finished(const TOutcome& outcome)
{
    busy_ = false;
    progress_->hide();
    cancel_->hide();
    emit BusyChanged(false);
    // Cancel pressed once the job was made, before the window heard of it:
    // the job goes too.
    if (outcome.Kind == TOutcome::TKind::Done && outcome.Job && stop_) {
        inWorker([job = *outcome.Job] {
            try {
                job.Cancel();
            } catch (const Exception&) {
                // CUPS that cannot be reached now cannot print it either.
            }
        });
        status_->setText(kCancelledJob.arg(outcome.Job->Id()).arg(outcome.Job->Queue()));
        return;
    }
    switch (outcome.Kind) {
    case TOutcome::TKind::Cancelled: status_->setText(kCancelled); return;
    case TOutcome::TKind::Failed:
        status_->setText(kNotPrinted);
        Application.ShowError(outcome.Error);
        return;
    case TOutcome::TKind::Done: break;
    }
    if (!outcome.File.isEmpty()) {
        status_->setText(kWritten.arg(QDir::toNativeSeparators(outcome.File)));
        AnnounceWrittenPdf(outcome.File);
        return;
    }
    job_ = outcome.Job;
    note_ = outcome.Note;
    status_->setText(NoticeFor(*job_, TJobStatus{}, false).Status + note_);
    follow_.start();
    poll();
}

void TSheetPrinter::poll()
{
    if (!job_ || polling_) return;
    polling_ = true;
    inWorker([this, job = *job_] {
        std::optional<TJobStatus> status;
        QString error;
        try {
            status = job.Status();
        } catch (const Exception& e) {
            error = e.Message();
        }
        inWindow([this, status, error] {
            polling_ = false;
            if (status) polled(*status);
            else
                status_->setText(error);
        });
    });
}

void TSheetPrinter::polled(const TJobStatus& status)
{
    if (!job_) return;
    const TJobNotice notice = NoticeFor(*job_, status, cancelledHere_);
    status_->setText(notice.Status + note_);
    if (status.Final()) follow_.stop();
    const TJobCondition condition = ConditionOf(status);
    if (said_ == condition) return;
    said_ = condition;
    switch (notice.Kind) {
    case TJobNotice::TKind::None: break;
    case TJobNotice::TKind::Information: Application.ShowMessage(notice.Message); break;
    case TJobNotice::TKind::Error: Application.ShowError(notice.Message); break;
    case TJobNotice::TKind::AskCancel: {
        QMessageBox box(QMessageBox::Warning, Application.Title, notice.Message, QMessageBox::Yes | QMessageBox::No,
                        window_);
        box.setObjectName(QStringLiteral("StoppedJobBox"));
        box.setDefaultButton(QMessageBox::No);
        if (Application.ExecModal(&box) != QMessageBox::Yes || !job_) break;
        cancelledHere_ = true;
        inWorker([this, job = *job_] {
            QString error;
            try {
                job.Cancel();
            } catch (const Exception& e) {
                error = e.Message();
            }
            inWindow([this, error] {
                if (!error.isEmpty()) Application.ShowError(error);
                poll();
            });
        });
        break;
    }
    }
}

void TSheetPrinter::PageSetup()
{
    QPrinter& p = printer();
    SetFixedPage(p, report_.Template().Page);
    QPageSetupDialog dlg(&p, window_);
    dlg.setObjectName(QStringLiteral("PageSetupDialog"));
    FixPageSetup(&dlg, p.pageLayout());
    ShowPagesPerSheet(&dlg, p);
    Application.ExecModal(&dlg);
    // What the dialog may keep is the pages per sheet; the page stays the
    // template's.
    SetFixedPage(p, report_.Template().Page);
}

}  // namespace zrep
