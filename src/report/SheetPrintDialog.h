#pragma once
// Qt's print dialog for a sheet whose page is fixed. It offers only what the
// sheet can honour and hands back every choice it offers:
//   - the page is fixed (the template's paper, orientation and margins): the
//     page setup under "Propiedades" shows it and cannot change it
//     (FixPageSetup); pages per sheet and the job's options stay offered;
//   - "Páginas" takes a list such as "2,5" or "1-3,7", checked here with a
//     Spanish message (Qt's own check refuses every list);
//   - colour is offered only where the printer prints it;
//   - printing to a file offers the export's name in the export's folder.
// The pages are decided from its choices by ChosenPages, never by Qt's range
// nor by CUPS's.
#include "report/PrintChoices.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <optional>

class QPrinter;

namespace zrep {

struct PageSpec;

// The template's page (paper, orientation, margins) as Qt's page setup shows
// a page; SetFixedPage gives it to `printer`.
QPageLayout FixedPageLayout(const PageSpec& page);
void SetFixedPage(QPrinter& printer, const PageSpec& page);
// Shows `page` in the page setup widgets below `root` (Qt's page setup
// dialog, the print dialog's properties), which then cannot change it: its
// paper (where the printer has it; a printer without it shows its own, on
// which the sheet is scaled), its orientation and its margins.
void FixPageSetup(QWidget* root, const QPageLayout& page);
// Shows in the page setup widgets below `root` the pages per sheet that
// `printer`'s CUPS options hold (Qt's widgets start at one whatever the
// printer holds, and would put one back).
void ShowPagesPerSheet(QWidget* root, QPrinter& printer);
// Qt's CUPS options of `printer` (name, value, name, value...) and their
// replacement.
QStringList CupsOptionsOf(QPrinter& printer);
void SetCupsOptions(QPrinter& printer, const QStringList& options);

class TSheetPrintDialog : public QPrintDialog {
    Q_OBJECT
public:
    // `pageCount` pages, `currentPage` (from 1) the one the preview shows,
    // `file` the PDF offered when printing to a file.
    TSheetPrintDialog(QPrinter* printer, int pageCount, int currentPage, const QString& file,
                      QWidget* parent = nullptr);

    // Checks the page choice (a Spanish message keeps the dialog open), then
    // lets Qt take the rest.
    void accept() override;
    // The choices made; read once the dialog was accepted.
    TPrintChoices Choices() const;

protected:
    void showEvent(QShowEvent* event) override;
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TPageChoice pageChoice() const;
    void offerColourAsThePrinterDoes();

    int pageCount_;
    int currentPage_;
    QPageLayout page_;
    QString file_;
    bool shown_ = false;
    std::optional<TPageChoice> accepted_;
};

}  // namespace zrep
