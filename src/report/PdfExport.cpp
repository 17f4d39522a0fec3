#include "report/PdfExport.h"

#include "clib/Exceptions.h"
#include "report/Painter.h"
#include "report/PreparedReport.h"
#include "report/ReplacedFile.h"
#include "report/Report.h"

namespace zrep {

const QString kDefaultPdfAuthor = QStringLiteral("Zafrel Formación y Desarrollo");
const QString kMsgNotPrepared = QStringLiteral("El reporte no ha sido preparado");
const QString kMsgPdfWrite = QStringLiteral("No se pudo exportar el reporte a '%1': %2");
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
    bool finished = false;  // written out; only the rename is left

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

void TPdfStream::Finish()
{
    if (d->finished) return;
    if (!d->writer) throw Exception(kMsgPdfWrite.arg(d->path, kMsgNotPrepared));
    if (d->pages == 0) d->fail(kMsgNotPrepared);
    QString error;
    if (!d->writer->Finish(&error)) d->fail(error);
    d->writer.reset();
    try {
        d->file->Finish();
    } catch (const Exception& e) {
        throw Exception(kMsgPdfWrite.arg(d->path, e.Message()));
    }
    d->finished = true;
}

void TPdfStream::Commit()
{
    Finish();
    try {
        d->file->Commit();
    } catch (const Exception& e) {
        throw Exception(kMsgPdfWrite.arg(d->path, e.Message()));
    }
}

void TPdfStream::CommitAll(const std::vector<TPdfStream*>& streams)
{
    std::vector<TReplacedFile*> files;
    files.reserve(streams.size());
    for (TPdfStream* s : streams) {
        s->Finish();
        files.push_back(s->d->file.get());
    }
    std::size_t failing = 0;
    try {
        TReplacedFile::CommitAll(files, &failing);
    } catch (const Exception& e) {
        throw Exception(kMsgPdfWrite.arg(streams[failing]->d->path, e.Message()));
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
    s->d->writer = std::make_unique<PdfWriter>(DocumentInfo(title), s->d->file->Device());
    return s;
}

PdfInfo TfrxPDFExport::DocumentInfo(const QString& title) const
{
    return PdfInfo{title, Subject, Author, Creator, kPdfLanguage};
}

void TfrxPDFExport::Export(const PreparedReport& prepared, const QString& path) const
{
    if (prepared.Empty()) throw Exception(kMsgNotPrepared);
    const std::unique_ptr<TPdfStream> stream = Open(path, prepared.Title);
    for (const PreparedPage& page : prepared.Pages) stream->AddPage(page);
    stream->Commit();
}

}  // namespace zrep
