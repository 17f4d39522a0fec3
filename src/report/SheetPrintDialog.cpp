#include "report/SheetPrintDialog.h"

#include "clib/Application.h"
#include "clib/Exceptions.h"
#include "report/ReportTemplate.h"

#include <QCheckBox>
#include <QChildEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QSpinBox>

namespace zrep {
namespace {

const QString kFixedPage = QStringLiteral("La hoja tiene su página fija: papel, orientación y márgenes no cambian.");

// The widgets of Qt's page setup that would change the page (object names of
// Qt's own forms).
const char* const kPageWidgets[] = {"pageSizeCombo", "pageWidth",    "pageHeight",       "paperSource",
                                    "portrait",      "landscape",    "reverseLandscape", "reversePortrait",
                                    "topMargin",     "bottomMargin", "leftMargin",       "rightMargin"};

// Qt keeps the CUPS options its dialogs set (pages per sheet, page set,
// banners, job hold...) as a list of names and values under this print
// engine property (PPK_CupsOptions of Qt's private qcups_p.h).
constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
// CUPS's number-up-layout values in the order of Qt's list of page orders.
const QStringList kLayouts = {u"lrtb"_qs, u"lrbt"_qs, u"rlbt"_qs, u"rltb"_qs,
                              u"btlr"_qs, u"btrl"_qs, u"tblr"_qs, u"tbrl"_qs};

template<class W> W* child(const QObject* root, const char* name)
{
    return root->findChild<W*>(QString::fromLatin1(name));
}

}  // namespace

QPageLayout FixedPageLayout(const PageSpec& page)
{
    // The template gives the size as oriented.
    const QSizeF portrait(std::min(page.Width, page.Height), std::max(page.Width, page.Height));
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                       page.Width > page.Height ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(page.MarginLeft, page.MarginTop, page.MarginRight, page.MarginBottom),
                       QPageLayout::Millimeter);
}

void SetFixedPage(QPrinter& printer, const PageSpec& page) { printer.setPageLayout(FixedPageLayout(page)); }

void FixPageSetup(QWidget* root, const QPageLayout& page)
{
    // Shown as it is, first: Qt shows the printer's default paper and margins
    // once another printer is chosen. The units first, the margins are given
    // in millimetres.
    if (auto* units = child<QComboBox>(root, "unitCombo"))
        for (int i = 0; i < units->count(); ++i)
            if (qvariant_cast<QPageLayout::Unit>(units->itemData(i)) == QPageLayout::Millimeter)
                units->setCurrentIndex(i);
    if (auto* sizes = child<QComboBox>(root, "pageSizeCombo"))
        for (int i = 0; i < sizes->count(); ++i)
            if (qvariant_cast<QPageSize>(sizes->itemData(i)).isEquivalentTo(page.pageSize())) sizes->setCurrentIndex(i);
    const char* orientation = page.orientation() == QPageLayout::Landscape ? "landscape" : "portrait";
    if (auto* b = child<QRadioButton>(root, orientation)) b->setChecked(true);
    const QMarginsF margins = page.margins(QPageLayout::Millimeter);
    const std::pair<const char*, double> sides[] = {{"topMargin", margins.top()},
                                                    {"bottomMargin", margins.bottom()},
                                                    {"leftMargin", margins.left()},
                                                    {"rightMargin", margins.right()}};
    for (const auto& [name, mm] : sides)
        if (auto* m = child<QDoubleSpinBox>(root, name)) m->setValue(mm);
    for (const char* name : kPageWidgets) {
        if (auto* w = child<QWidget>(root, name)) {
            w->setEnabled(false);
            w->setToolTip(kFixedPage);
            w->setAccessibleDescription(kFixedPage);
        }
    }
}

QStringList CupsOptionsOf(QPrinter& printer) { return printer.printEngine()->property(kCupsOptions).toStringList(); }

void SetCupsOptions(QPrinter& printer, const QStringList& options)
{
    printer.printEngine()->setProperty(kCupsOptions, options);
}

void ShowPagesPerSheet(QWidget* root, QPrinter& printer)
{
    const QStringList options = CupsOptionsOf(printer);
    auto value = [&options](const char* name) {
        for (qsizetype i = 0; i + 1 < options.size(); i += 2)
            if (options[i] == QLatin1String(name)) return options[i + 1];
        return QString();
    };
    if (auto* count = child<QComboBox>(root, "pagesPerSheetCombo"); count && !value("number-up").isEmpty()) {
        // Items read "2 (2x1)".
        for (int i = 0; i < count->count(); ++i)
            if (count->itemText(i).startsWith(value("number-up") + u" ("_qs)) count->setCurrentIndex(i);
    }
    if (auto* order = child<QComboBox>(root, "pagesPerSheetLayoutCombo")) {
        const int at = int(kLayouts.indexOf(value("number-up-layout")));
        if (at >= 0 && at < order->count()) order->setCurrentIndex(at);
    }
}

TSheetPrintDialog::TSheetPrintDialog(QPrinter* printer, int pageCount, int currentPage, const QString& file,
                                     QWidget* parent)
    : QPrintDialog(printer, parent), pageCount_(pageCount), currentPage_(currentPage), page_(printer->pageLayout()),
      file_(file)
{
    setObjectName(QStringLiteral("PrintDialog"));
    // No selection: a sheet has no part of a page to print.
    setOptions(PrintToFile | PrintPageRange | PrintCollateCopies | PrintCurrentPage | PrintShowPageSize);
    setMinMax(1, std::max(pageCount, 1));
    setFromTo(1, std::max(pageCount, 1));
    if (auto* printers = child<QComboBox>(this, "printers"))
        connect(printers, &QComboBox::currentIndexChanged, this, [this] { offerColourAsThePrinterDoes(); });
}

void TSheetPrintDialog::showEvent(QShowEvent* event)
{
    QPrintDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    // Qt offers "print.pdf" in the working folder; the export's name and folder
    // are the ones the clerk knows.
    if (auto* name = child<QLineEdit>(this, "filename"); name && printer()->outputFileName().isEmpty())
        name->setText(file_);
    offerColourAsThePrinterDoes();
}

void TSheetPrintDialog::childEvent(QChildEvent* event)
{
    // The properties dialog is made when "Propiedades" is first pressed (and
    // again after another printer is chosen); it is still being built here.
    if (event->added() && event->child()->isWidgetType()) event->child()->installEventFilter(this);
    QPrintDialog::childEvent(event);
}

bool TSheetPrintDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show)
        if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow()) {
            FixPageSetup(w, page_);
            ShowPagesPerSheet(w, *printer());
        }
    return QPrintDialog::eventFilter(watched, event);
}

TPageChoice TSheetPrintDialog::pageChoice() const
{
    TPageChoice c;
    auto checked = [this](const char* name) {
        auto* b = child<QRadioButton>(this, name);
        return b && b->isChecked();
    };
    if (checked("pagesRadioButton")) {
        c.Range = TPageRange::List;
        if (auto* list = child<QLineEdit>(this, "pagesLineEdit")) c.List = list->text();
    } else if (checked("printRange")) {
        c.Range = TPageRange::FromTo;
        if (auto* from = child<QSpinBox>(this, "from")) c.From = from->value();
        if (auto* to = child<QSpinBox>(this, "to")) c.To = to->value();
    } else if (checked("printCurrentPage")) {
        c.Range = TPageRange::Current;
        c.Current = currentPage_;
    }
    // Qt turns the page set round for a range that starts on an even page,
    // as if the range were printed alone; the clerk means the sheet's pages.
    if (auto* set = child<QComboBox>(this, "pageSetCombo"); set && set->isEnabled())
        c.Set = set->currentIndex() == 1 ? TPageSet::Odd : set->currentIndex() == 2 ? TPageSet::Even : TPageSet::All;
    if (auto* reverse = child<QCheckBox>(this, "reverse")) c.Reverse = reverse->isChecked();
    return c;
}

void TSheetPrintDialog::accept()
{
    const TPageChoice choice = pageChoice();
    try {
        ChosenPages(choice, pageCount_);
    } catch (const Exception& e) {
        Application.ShowError(e.Message());
        return;
    }
    // Qt's own check refuses every list of pages; the list is read and
    // checked above, so Qt is handed "all" and takes the other choices.
    auto* list = child<QRadioButton>(this, "pagesRadioButton");
    auto* all = child<QRadioButton>(this, "printAll");
    const bool listed = list && all && list->isChecked();
    if (listed) all->setChecked(true);
    QPrintDialog::accept();
    if (result() == Accepted) accepted_ = choice;
    else if (listed)
        list->setChecked(true);
}

TPrintChoices TSheetPrintDialog::Choices() const
{
    QPrinter* p = printer();
    TPrintChoices c;
    c.ToFile = p->outputFormat() == QPrinter::PdfFormat;
    c.File = p->outputFileName();
    c.Queue = c.ToFile ? QString() : p->printerName();
    c.Pages = accepted_ ? *accepted_ : pageChoice();
    c.Pages.Reverse = p->pageOrder() == QPrinter::LastPageFirst;
    c.Copies = std::max(p->copyCount(), 1);
    c.Collate = p->collateCopies();
    switch (p->duplex()) {
    case QPrinter::DuplexLongSide:
    case QPrinter::DuplexAuto: c.Sides = TSides::LongEdge; break;
    case QPrinter::DuplexShortSide: c.Sides = TSides::ShortEdge; break;
    default: c.Sides = TSides::OneSided; break;
    }
    auto* colour = child<QRadioButton>(this, "color");
    auto* mode = child<QWidget>(this, "colorMode");
    if (colour && colour->isEnabled() && mode && mode->isEnabled()) c.Color = p->colorMode() == QPrinter::Color;
    c.Other = DialogCupsOptions(CupsOptionsOf(*p));
    return c;
}

void TSheetPrintDialog::offerColourAsThePrinterDoes()
{
    auto* colour = child<QRadioButton>(this, "color");
    auto* grey = child<QRadioButton>(this, "grayscale");
    auto* printers = child<QComboBox>(this, "printers");
    if (!colour || !grey || !printers) return;
    const QPrinterInfo info = QPrinterInfo::printerInfo(printers->currentText());
    const bool prints = info.isNull() || info.supportedColorModes().contains(QPrinter::Color);
    colour->setEnabled(prints);
    if (!prints) grey->setChecked(true);
}

}  // namespace zrep
