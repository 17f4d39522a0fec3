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
    PdfWriter writer(info, out, paperMm);
    QString error;
    const int total = int(pages.size());
    for (int done = 0; done < total; ++done) {
        if (!writer.AddPage(*pages[size_t(done)], &error)) throw Exception(kMsgNotWritten.arg(error));
        if (progress && !progress(done + 1, total)) Abort();
    }
    if (!writer.Finish(&error)) throw Exception(kMsgNotWritten.arg(error));
}

}  // namespace zrep
