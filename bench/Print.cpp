// The print road of the preview against the export, on one prepared sheet:
//   zbench-print PREPARED.json     (the file ZHOST_SAVE_PREPARED writes)
// on the CUPS server libcups is set to (bench/print.sh starts a private one
// whose default queue takes PDF as it comes). Writes on standard error:
//   pages=        the sheet's pages
//   export_s=     the export's wall time (TfrxPDFExport, to a file)
//   export_bytes= its size
//   dialog_s=     from Imprimir to the print dialog answered (the dialog's
//                 own reading of CUPS's printers included)
//   print_s=      from the dialog answered to the job accepted by CUPS
//   stall_ms=     the longest the window's event loop went without a turn
//                 while the pages were drawn and sent (ticks every 2 ms)
//   job=          the job's id
// Exit 1 with the message when the print did not end with an accepted job.
#include "clib/Application.h"
#include "framework/SpanishInterface.h"
#include "report/PdfExport.h"
#include "report/PreparedReport.h"
#include "report/PreviewForm.h"
#include "report/Report.h"
#include "report/SheetPrinter.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace zrep;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zbench-print PREPARED.json\n");
        return 2;
    }
    InstallSpanishInterface();
    QStringList errors;
    Application.SetMessageSink([&](TApplication::MessageKind, const QString& m) { errors << m; });

    TfrxReport report;
    report.SetPrepared(LoadPreparedReport(QString::fromLocal8Bit(argv[1])));
    report.ExportFileName = QStringLiteral("Reporte Firma de Asistencia por Sesiones");
    const int pages = report.Prepared().PageCount();

    QTemporaryDir dir;
    const QString exported = dir.filePath(QStringLiteral("hoja.pdf"));
    TfrxPDFExport filter;
    filter.Subject = QStringLiteral("Reporte Firma de Asistencia por Sesiones");
    QElapsedTimer clock;
    clock.start();
    filter.Export(report, exported);
    const double exportS = clock.nsecsElapsed() / 1e9;

    TfrxPreviewForm form(report);
    form.show();
    auto* printer = form.findChild<TSheetPrinter*>();
    // The event loop's turns from the dialog answered to the job accepted.
    QTimer tick;
    tick.setInterval(2);
    qint64 last = 0, stall = 0, answered = 0;
    bool measuring = false;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (measuring) stall = std::max(stall, now - last);
        last = now;
    });
    tick.start();
    // The dialog taken as it opens: the default printer, every page, one copy.
    Application.SetModalResponder([&](QDialog*) {
        answered = last = clock.nsecsElapsed();
        measuring = true;
        return int(QDialog::Accepted);
    });

    QEventLoop done;
    QObject::connect(printer, &TSheetPrinter::BusyChanged, &done, [&](bool busy) {
        if (!busy) done.quit();
    });
    clock.restart();
    form.Print();
    if (printer->Busy()) done.exec();
    const qint64 end = clock.nsecsElapsed();
    measuring = false;
    const double dialogS = answered / 1e9, printS = (end - answered) / 1e9;
    stall = std::max(stall, end - last);

    if (!printer->LastJob()) {
        std::fprintf(stderr, "no job: %s\n", errors.join(u" | "_qs).toUtf8().constData());
        return 1;
    }
    std::fprintf(stderr, "pages=%d export_s=%.4f export_bytes=%lld dialog_s=%.4f print_s=%.4f stall_ms=%.1f job=%d\n",
                 pages, exportS, QFileInfo(exported).size(), dialogS, printS, stall / 1e6, printer->LastJob()->Id());
    return 0;
}
