#include "report/Report.h"

#include "clib/Exceptions.h"
#include "report/DBDatasetSource.h"
#include "report/LayoutEngine.h"
#include "report/PaintMetrics.h"
#include "report/Painter.h"
#include "report/PreparedReport.h"
#include "report/ReplacedFile.h"
#include "report/ReportScript.h"
#include "report/TemplateLoader.h"

namespace zrep {

const QString kDefaultPdfAuthor = QStringLiteral("Zafrel Formación y Desarrollo");
const QString kMsgNotPrepared = QStringLiteral("El reporte no ha sido preparado");
const QString kMsgPdfWrite = QStringLiteral("No se pudo exportar el reporte a '%1': %2");
const QString kMsgNoPreview = QStringLiteral("El reporte no tiene dónde mostrarse");
// The language of every text the reports print, for readers of the PDF.
const QString kPdfLanguage = QStringLiteral("es-ES");

QString DefaultPdfAuthor()
{
    const QString env = qEnvironmentVariable("ZAFREL_PDF_AUTOR").trimmed();
    return env.isEmpty() ? kDefaultPdfAuthor : env;
}

TfrxPDFExport::TfrxPDFExport(QObject* parent) : QObject(parent), Author(DefaultPdfAuthor()), Creator(DefaultPdfAuthor())
{
}

void TfrxPDFExport::Export(const TfrxReport& report, const QString& path) const { Export(report.Prepared(), path); }

struct TPdfStream::Impl {
    QString path;
    // Written beside the target and renamed over it at commit; a failure
    // discards the temporary file and never touches the old one.
    std::unique_ptr<TReplacedFile> file;
    std::unique_ptr<PdfWriter> writer;
    int pages = 0;

    [[noreturn]] void fail(const QString& error)
    {
        writer.reset();
        file->Cancel();
        throw Exception(kMsgPdfWrite.arg(path, error));
    }
};

TPdfStream::TPdfStream() : d(std::make_unique<Impl>()) {}

TPdfStream::~TPdfStream()
{
    d->writer.reset();
    d->file.reset();
}

void TPdfStream::AddPage(const PreparedPage& page)
{
    if (!d->writer) throw Exception(kMsgPdfWrite.arg(d->path, kMsgNotPrepared));
    QString error;
    if (!d->writer->AddPage(page, &error)) d->fail(error);
    ++d->pages;
}

void TPdfStream::Commit()
{
    if (!d->writer) throw Exception(kMsgPdfWrite.arg(d->path, kMsgNotPrepared));
    if (d->pages == 0) d->fail(kMsgNotPrepared);
    QString error;
    if (!d->writer->Finish(&error)) d->fail(error);
    d->writer.reset();
    try {
        d->file->Commit();
    } catch (const Exception& e) {
        throw Exception(kMsgPdfWrite.arg(d->path, e.Message()));
    }
}

void TPdfStream::CheckTarget() const
{
    try {
        CheckReplaceable(d->path);
    } catch (const Exception& e) {
        throw Exception(kMsgPdfWrite.arg(d->path, e.Message()));
    }
}

int TPdfStream::PageCount() const { return d->pages; }

std::unique_ptr<TPdfStream> TfrxPDFExport::Open(const QString& path, const QString& title) const
{
    std::unique_ptr<TPdfStream> s(new TPdfStream);
    s->d->path = path;
    try {
        s->d->file = std::make_unique<TReplacedFile>(path);
    } catch (const Exception& e) {
        throw Exception(kMsgPdfWrite.arg(path, e.Message()));
    }
    s->d->writer =
        std::make_unique<PdfWriter>(PdfInfo{title, Subject, Author, Creator, kPdfLanguage}, s->d->file->Device());
    return s;
}

void TfrxPDFExport::Export(const PreparedReport& prepared, const QString& path) const
{
    if (prepared.Empty()) throw Exception(kMsgNotPrepared);
    const std::unique_ptr<TPdfStream> stream = Open(path, prepared.Title);
    for (const PreparedPage& page : prepared.Pages) stream->AddPage(page);
    stream->Commit();
}

struct TfrxReport::Impl {
    ReportTemplate tpl;
    ReportScript script;
    QList<TfrxDBDataset*> datasets;
    PreparedReport prepared;
    int streamed = 0;  // pages of the prepared result given to a sink
};

TfrxReport::TfrxReport(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {}

TfrxReport::~TfrxReport() = default;

void TfrxReport::LoadFromFile(const QString& path)
{
    ReportTemplate tpl = TemplateLoader::Load(path);
    ReportScript script = ReportScript::Parse(tpl.Script);
    d->tpl = std::move(tpl);
    d->script = std::move(script);
}

const ReportTemplate& TfrxReport::Template() const { return d->tpl; }

void TfrxReport::AddDataset(TfrxDBDataset* ds)
{
    if (ds && !d->datasets.contains(ds)) d->datasets.append(ds);
}

bool TfrxReport::PrepareReport(bool clearLastReport)
{
    std::vector<std::unique_ptr<DBDatasetSource>> sources;
    PaintMetrics metrics;
    LayoutEngine engine(d->tpl, d->script, metrics);
    for (TfrxDBDataset* ds : d->datasets) {
        sources.push_back(std::make_unique<DBDatasetSource>(*ds));
        engine.AddSource(ds->UserName, sources.back().get());
    }
    engine.Variables = [this](const QString& name) {
        QVariant value;
        if (const ReportVariable* v = d->tpl.FindVariable(name)) value = v->Value;
        QVariant asked = value;
        if (OnGetValue) OnGetValue(name, asked);
        // An unanswered, undeclared name stays invalid so the engine can say so.
        if (!d->tpl.FindVariable(name) && asked == value) return ReportValue();
        return ReportValue::FromVariant(asked.isValid() ? asked : QVariant(QString()));
    };

    const std::unique_ptr<TPrepareProgress> progress = ProgressFor ? ProgressFor(*this) : nullptr;
    if (progress) engine.Progress = [p = progress.get()](int done, int total) { return p->Step(done, total); };

    TPageSink* sink = PageSinkFor ? PageSinkFor(*this) : nullptr;
    int streamed = 0;
    if (sink)
        engine.PageDone = [sink, &streamed](const PreparedPage& page) {
            sink->AddPage(page);
            ++streamed;
        };

    PreparedReport result = engine.Run();
    if (clearLastReport || PageCount() == 0) {
        d->prepared = std::move(result);
        d->streamed = streamed;
    } else {
        for (PreparedPage& p : result.Pages) d->prepared.Pages.push_back(std::move(p));
        d->streamed += streamed;
    }
    return PageCount() > 0;
}

int TfrxReport::PageCount() const { return d->streamed + d->prepared.PageCount(); }

void TfrxReport::ShowReport(bool clearLastReport)
{
    if (PageCount() == 0 && !PrepareReport(clearLastReport)) return;
    if (!PreviewArrangement) throw Exception(kMsgNoPreview);
    PreviewArrangement(*this);
}

const PreparedReport& TfrxReport::Prepared() const { return d->prepared; }

void TfrxReport::SetPrepared(PreparedReport prepared)
{
    d->prepared = std::move(prepared);
    d->streamed = 0;
}

}  // namespace zrep
