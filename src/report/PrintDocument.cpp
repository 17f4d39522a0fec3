#include "report/PrintDocument.h"

#include "clib/Exceptions.h"

namespace zrep {
namespace {
const QString kMsgNotWritten = QStringLiteral("No se pudo preparar la hoja para la impresora: %1.");
const QString kMsgNoPage = QStringLiteral("La hoja no tiene la página %1.");
}  // namespace

std::vector<const PreparedPage*> PagesToPrint(const PreparedReport& report, const std::vector<int>& numbers)
{
    std::vector<const PreparedPage*> pages;
    pages.reserve(numbers.size());
    for (int n : numbers) {
        if (n < 1 || n > report.PageCount()) throw Exception(kMsgNoPage.arg(n));
        pages.push_back(&report.Pages[size_t(n - 1)]);
    }
    return pages;
}

void WritePrintDocument(const std::vector<const PreparedPage*>& pages, const PdfInfo& info, const QSizeF& paperMm,
                        QIODevice& out, const std::function<bool(int, int)>& progress)
{
    TPrintDocument document(info, paperMm, out);
    const int total = int(pages.size());
    for (int done = 0; done < total; ++done) {
        document.AddPage(*pages[size_t(done)]);
        if (progress && !progress(done + 1, total)) Abort();
    }
    document.Finish();
}

TPrintDocument::TPrintDocument(const PdfInfo& info, const QSizeF& paperMm, QIODevice& out)
    : writer_(std::make_unique<PdfWriter>(info, out, paperMm))
{
}

TPrintDocument::~TPrintDocument() = default;

void TPrintDocument::AddPage(const PreparedPage& page)
{
    QString error;
    if (!writer_ || !writer_->AddPage(page, &error)) throw Exception(kMsgNotWritten.arg(error));
    ++pages_;
    lastWidth_ = page.Width;
    lastHeight_ = page.Height;
}

void TPrintDocument::AddBlankPage()
{
    PreparedPage blank;
    blank.Width = lastWidth_;
    blank.Height = lastHeight_;
    AddPage(blank);
}

void TPrintDocument::Finish()
{
    QString error;
    if (!writer_ || !writer_->Finish(&error)) throw Exception(kMsgNotWritten.arg(error));
    writer_.reset();
}

}  // namespace zrep
