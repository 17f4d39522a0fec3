#include "host/PrintedSheets.h"

#include "clib/Exceptions.h"
#include "clib/FileNames.h"
#include "clib/StandardError.h"
#include "clib/TemporaryFiles.h"
#include "host/HostTexts.h"
#include "report/CupsJob.h"
#include "report/JobNotice.h"
#include "report/PdfExport.h"
#include "report/PrintChoices.h"
#include "report/PrintDocument.h"
#include "report/Report.h"
#include "report/ReportTemplate.h"

#include <QDir>
#include <QTemporaryFile>

struct TPrintedSheets::Document {
    QString title;
    QTemporaryFile file;
    // Removed at an end the program does not choose (a signal) too.
    TTemporaryPath listed;
    std::unique_ptr<zrep::TPrintDocument> pdf;
    int pages = 0;

    void finish()
    {
        if (!pdf) return;
        pdf->Finish();
        pages = pdf->PageCount();
        pdf.reset();
    }

    explicit Document(const QString& t) : title(t), file(QDir::temp().filePath(kPrintTemporaryName)) {}
};

namespace {

// A job CUPS took and then cancelled, aborted or stopped at once, or left
// waiting on a queue that stopped meanwhile: it will not print now.
bool notPrinting(zrep::TJobCondition c)
{
    using C = zrep::TJobCondition;
    return c == C::Canceled || c == C::Aborted || c == C::Stopped || c == C::QueueStopped;
}

QString numbers(const std::vector<int>& ids)
{
    QStringList out;
    for (const int id : ids) out << QString::number(id);
    return out.join(QStringLiteral(", "));
}

}  // namespace

TPrintedSheets::TPrintedSheets(const THostOptions& options) : options_(options) {}

TPrintedSheets::~TPrintedSheets() = default;

void TPrintedSheets::Prepare()
{
    queue_ = zrep::CupsQueue(options_.impresora);
    zrep::CheckQueueReady(queue_);
    paper_ = zrep::CupsPaperFor(queue_.Name);
    if (!paper_.IsA4()) {
        const double scale = std::min(paper_.SizeMm.width() / 210.0, paper_.SizeMm.height() / 297.0);
        PrintError(kMsgPrintPaper.arg(queue_.Name, QString::number(paper_.SizeMm.width(), 'f', 0),
                                      QString::number(paper_.SizeMm.height(), 'f', 0),
                                      QString::number(qRound(scale * 100))));
    }
}

TPrintedSheets::Document& TPrintedSheets::startDocument(const QString& title)
{
    auto d = std::make_unique<Document>(title);
    if (!d->file.open()) throw Exception(kMsgPrintTemporary.arg(d->file.errorString()));
    d->listed = TTemporaryPath(FileNameBytes(d->file.fileName()));
    documents_.push_back(std::move(d));
    return *documents_.back();
}

void TPrintedSheets::Begin(const TCourseRow& session, const QString& date)
{
    session_ = session;
    date_ = date;
}

zrep::TPageSink* TPrintedSheets::PagesOf(zrep::TfrxReport& report)
{
    coded_.reset();
    const zrep::TfrxPDFExport fallback;
    const zrep::TfrxPDFExport& exporter = report.PDFExport ? *report.PDFExport : fallback;
    // One document for the day, or one a sheet: each titled as its job.
    const bool own = options_.unTrabajoPorHoja || !options_.todas;
    if (own || documents_.empty()) {
        const QString title = own
            ? kJobTitleSheet.arg(date_, session_.CodCurs, session_.Parametro, session_.Secuencial, session_.Sesion)
            : kJobTitleDay.arg(date_);
        Document& d = startDocument(title);
        d.pdf = std::make_unique<zrep::TPrintDocument>(exporter.DocumentInfo(title),
                                                       paper_.IsA4() ? QSizeF() : paper_.SizeMm, d.file);
    }
    zrep::TPrintDocument& pdf = *documents_.back()->pdf;
    sheetPages_ = pdf.PageCount();
    if (!options_.codigo) return &pdf;
    // Each sheet's pages are numbered from 1 in their codes.
    coded_ = std::make_unique<zrep::TCodedPageSink>(report, pdf);
    return coded_.get();
}

void TPrintedSheets::Shown(zrep::TfrxReport&)
{
    Document& d = *documents_.back();
    // Each sheet starts on a sheet of paper of its own, the next copy too.
    if (options_.dobleCara && (d.pdf->PageCount() - sheetPages_) % 2 != 0) d.pdf->AddBlankPage();
    ++sheets_;
    // A sheet's own document is written out at once and closed.
    if (options_.unTrabajoPorHoja || !options_.todas) {
        d.finish();
        if (!d.file.flush()) throw Exception(kMsgPrintTemporary.arg(d.file.errorString()));
        d.file.close();
    }
}

void TPrintedSheets::Commit()
{
    int pages = 0;
    for (const auto& d : documents_) {
        d->finish();
        pages += d->pages;
        if ((!d->file.isOpen() && !d->file.open()) || !d->file.flush() || !d->file.seek(0))
            throw Exception(kMsgPrintTemporary.arg(d->file.errorString()));
    }
    // The queue may have stopped while the sheets were made.
    zrep::CheckQueueReady(zrep::CupsQueue(queue_.Name));
    zrep::TPrintChoices choices;
    choices.Queue = queue_.Name;
    choices.Copies = options_.copias;
    choices.Collate = true;
    choices.Sides = options_.dobleCara ? zrep::TSides::LongEdge : zrep::TSides::OneSided;
    const zrep::TJobOptions jobOptions = zrep::JobOptions(choices, paper_.Media);
    PrintError(kMsgPrintSending.arg(pages == 1 ? kOnePage : kPages.arg(pages), queue_.Name));

    std::vector<zrep::TPrintJob> accepted;
    QStringList held;
    int failing = 0;  // the job that will not print, cancelled and said first
    try {
        for (const auto& d : documents_) {
            accepted.push_back(zrep::TPrintJob::Submit(queue_.Name, d->title, jobOptions, d->file));
            // The document is CUPS's now.
            d->file.close();
        }
        // Read once: a job CUPS dropped at once is no job accepted.
        for (const zrep::TPrintJob& job : accepted) {
            const zrep::TJobStatus status = job.Status();
            const zrep::TJobNotice notice = zrep::NoticeFor(job, status, false);
            const zrep::TJobCondition condition = zrep::ConditionOf(status);
            if (condition == zrep::TJobCondition::Held) held << notice.Message;
            if (!notPrinting(condition)) continue;
            failing = job.Id();
            // A stopped job is asked about in the window; here it is cancelled.
            const QString said = notice.Message.section(QStringLiteral("\n\n"), 0, 0);
            throw Exception(notice.Kind == zrep::TJobNotice::TKind::AskCancel ? said + u' ' + kMsgPrintJobCancelled
                                                                              : said);
        }
    } catch (const Exception& e) {
        // All or nothing: what was submitted before goes again.
        std::vector<int> cancelled, finished;
        for (const zrep::TPrintJob& job : accepted) {
            bool over = false;
            try {
                job.Cancel();
                over = job.Status().State == zrep::TJobStatus::TState::Completed;
            } catch (const Exception&) {
                over = true;
            }
            if (job.Id() != failing) (over ? finished : cancelled).push_back(job.Id());
        }
        QString message = e.Message();
        if (!cancelled.empty())
            message += u' '
                + (cancelled.size() == 1 ? kMsgPrintCancelledOne.arg(cancelled.front())
                                         : kMsgPrintCancelled.arg(numbers(cancelled)));
        if (!finished.empty())
            message += u' '
                + (finished.size() == 1 ? kMsgPrintNotCancelledOne.arg(finished.front())
                                        : kMsgPrintNotCancelled.arg(numbers(finished)));
        throw Exception(message);
    }
    for (const zrep::TPrintJob& job : accepted) jobs_.push_back(job.Id());
    for (const QString& h : held) PrintError(h);
}

QString TPrintedSheets::Summary() const
{
    const QString sheets = sheets_ == 1 ? kMsgPrintOneSheet : kMsgPrintSheets.arg(sheets_);
    const QString jobs = jobs_.size() == 1 ? kMsgPrintOneJob.arg(jobs_.front()) : kMsgPrintJobs.arg(numbers(jobs_));
    return kMsgPrinted.arg(sheets, queue_.Name, jobs);
}
