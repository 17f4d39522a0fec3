#include "report/PreviewForm.h"

#include "clib/Application.h"
#include "clib/Dispatch.h"
#include "report/ExportFile.h"
#include "report/Painter.h"
#include "report/PdfExport.h"
#include "report/PreparedReport.h"
#include "report/Report.h"
#include "report/ReportTemplate.h"
#include "report/SheetPrinter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace zrep {
namespace {

const QString kCaption = QStringLiteral("Vista previa");
const QString kMsgNotFound = QStringLiteral("No se encontró el texto \"%1\"");
const QString kExportTitle = QStringLiteral("Exportar a PDF");
const QString kSaveTitle = QStringLiteral("Guardar reporte");
const QString kOpenTitle = QStringLiteral("Abrir reporte");
const QString kReportFilter = QStringLiteral("Reporte preparado (*.zrp)");
const QString kPageOf = QStringLiteral("de %1");
const QString kPageWidth = QStringLiteral("Ancho de página");
const QString kMsgReportSaved = QStringLiteral("El reporte se guardó en «%1».");
const QString kSheetCode = QStringLiteral("&Código de hoja");
const QString kSheetCodeTip =
    QStringLiteral("Un código en cada página, impresa o exportada, para leer después la hoja firmada y escaneada");

// Screen resolution of 100 % zoom.
constexpr double kScreenDpi = 96.0;
constexpr double kZooms[] = {0.5, 0.75, 1.0, 1.5, 2.0};
// The zoom list's entry that fits the page's width; its data is no zoom.
constexpr double kPageWidthEntry = 0.0;
// What a window manager may add around the window: title bar and borders.
constexpr int kFrameAllowanceWidth = 16;
constexpr int kFrameAllowanceHeight = 40;
// Room beside the page: the scroll area's frame, its scroll bar, a margin.
constexpr int kRoomBesidePage = 80;

}  // namespace

TfrxPreviewForm::TfrxPreviewForm(TfrxReport& report, QWidget* parent)
    : QDialog(parent), report_(report), printer_(new TSheetPrinter(report, this))
{
    setObjectName(QStringLiteral("frxPreviewForm"));
    const QString title = report.PreviewTitle.isEmpty() ? report.Prepared().Title : report.PreviewTitle;
    setWindowTitle(title.isEmpty() ? kCaption : kCaption + QStringLiteral(" - ") + title);

    // The tool row scrolls sideways when the window is narrower than the
    // row (a small screen, a large scale), so every button stays reachable.
    auto* toolRow = new QWidget;
    toolRow->setObjectName(u"ToolRow"_qs);
    auto* tools = new QHBoxLayout(toolRow);
    tools->setContentsMargins(0, 0, 0, 0);
    auto add = [&](QToolButton* b, auto slot) {
        connect(b, &QToolButton::clicked, this, Guarded([this, slot] { (this->*slot)(); }));
        tools->addWidget(b);
    };
    add(button(u"PrintB"_qs, u"Imprimir"_qs, u"Imprimir el reporte (Ctrl+P)"_qs), &TfrxPreviewForm::Print);
    add(button(u"PageSettingsB"_qs, u"Página"_qs, u"Configurar la página"_qs), &TfrxPreviewForm::PageSetup);
    add(button(u"OpenB"_qs, u"Abrir"_qs, u"Abrir un reporte guardado"_qs), &TfrxPreviewForm::LoadFromFile);
    add(button(u"SaveB"_qs, u"Guardar"_qs, u"Guardar el reporte (Ctrl+S)"_qs), &TfrxPreviewForm::SaveToFile);
    add(button(u"PdfB"_qs, u"PDF"_qs, u"Exportar a PDF"_qs), &TfrxPreviewForm::ExportPdf);
    SheetCodeCk = new QCheckBox(kSheetCode, this);
    SheetCodeCk->setObjectName(u"SheetCodeCk"_qs);
    SheetCodeCk->setToolTip(kSheetCodeTip);
    tools->addWidget(SheetCodeCk);
    connect(SheetCodeCk, &QCheckBox::toggled, this, Guarded([this] { sheetCodesToggled(SheetCodeCk->isChecked()); }));

    ZoomCB = new QComboBox(this);
    ZoomCB->setObjectName(u"ZoomCB"_qs);
    ZoomCB->setToolTip(u"Zoom (Ctrl++, Ctrl+- y Ctrl+0)"_qs);
    ZoomCB->setAccessibleName(u"Zoom"_qs);
    ZoomCB->addItem(kPageWidth, kPageWidthEntry);
    for (double z : kZooms) ZoomCB->addItem(QStringLiteral("%1 %").arg(int(z * 100)), z);
    tools->addWidget(ZoomCB);
    connect(ZoomCB, &QComboBox::activated, this, Guarded([this] {
                const double z = ZoomCB->currentData().toDouble();
                if (z != kPageWidthEntry) {
                    SetZoom(z);
                    return;
                }
                SetZoom(pageWidthZoom());
                ZoomCB->setCurrentIndex(0);
            }));

    FindE = new QLineEdit(this);
    FindE->setObjectName(u"FindE"_qs);
    FindE->setPlaceholderText(u"Buscar"_qs);
    FindE->setToolTip(u"Texto a buscar (Ctrl+F)"_qs);
    FindE->setAccessibleName(u"Texto a buscar"_qs);
    tools->addWidget(FindE);
    auto find = [this] {
        if (!FindE->text().isEmpty() && !FindNext(FindE->text()))
            Application.ShowMessage(kMsgNotFound.arg(FindE->text()));
    };
    connect(FindE, &QLineEdit::returnPressed, this, Guarded(find));
    QToolButton* findB = button(u"FindB"_qs, u"Buscar"_qs, u"Buscar el texto"_qs);
    connect(findB, &QToolButton::clicked, this, Guarded(find));
    tools->addWidget(findB);

    tools->addStretch();
    add(button(u"FirstB"_qs, u"|<"_qs, u"Primera página"_qs), &TfrxPreviewForm::First);
    add(button(u"PriorB"_qs, u"<"_qs, u"Página anterior"_qs), &TfrxPreviewForm::Prior);
    PageE = new QSpinBox(this);
    PageE->setObjectName(u"PageE"_qs);
    PageE->setAccessibleName(u"Página"_qs);
    tools->addWidget(PageE);
    connect(PageE, &QSpinBox::valueChanged, this, Guarded([this] { SetPage(PageE->value() - 1); }));
    PageCountL = new QLabel(this);
    PageCountL->setObjectName(u"PageCountL"_qs);
    tools->addWidget(PageCountL);
    add(button(u"NextB"_qs, u">"_qs, u"Página siguiente"_qs), &TfrxPreviewForm::Next);
    add(button(u"LastB"_qs, u">|"_qs, u"Última página"_qs), &TfrxPreviewForm::Last);

    PreviewSA = new QScrollArea(this);
    PreviewSA->setObjectName(u"PreviewSA"_qs);
    PreviewSA->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    PreviewSA->setBackgroundRole(QPalette::Dark);
    // The page is where the window opens its keys (arrows and Page Up and
    // Down scroll it, nothing prints by a stray Space), and its frame shows
    // when it has them.
    PreviewSA->setFocusPolicy(Qt::StrongFocus);
    PreviewSA->setAccessibleName(u"Página del reporte"_qs);
    PreviewSA->setStyleSheet(u"QScrollArea#PreviewSA { border: 2px solid transparent; }"
                             "QScrollArea#PreviewSA:focus { border: 2px solid palette(highlight); }"_qs);
    PageL = new QLabel;
    PageL->setObjectName(u"PageL"_qs);
    PreviewSA->setWidget(PageL);

    auto* toolArea = new QScrollArea(this);
    toolArea->setObjectName(u"ToolArea"_qs);
    toolArea->setFrameShape(QFrame::NoFrame);
    toolArea->setFocusPolicy(Qt::NoFocus);
    toolArea->setWidgetResizable(true);
    toolArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    toolArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    toolArea->setWidget(toolRow);
    toolArea->setFixedHeight(toolRow->sizeHint().height() + toolArea->horizontalScrollBar()->sizeHint().height());
    toolArea_ = toolArea;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolArea);
    layout->addWidget(PreviewSA, 1);
    layout->addWidget(printer_->StatusBar());
    // One print at a time, and the report it reads stays as it is; the rest
    // of the window stays in use.
    connect(printer_, &TSheetPrinter::BusyChanged, this, [this](bool busy) {
        for (const QString& name : {u"PrintB"_qs, u"OpenB"_qs}) findChild<QToolButton*>(name)->setEnabled(!busy);
    });

    // Keys of the page navigator.
    const std::pair<QKeySequence, void (TfrxPreviewForm::*)()> keys[] = {
        {QKeySequence(Qt::Key_PageDown), &TfrxPreviewForm::Next},
        {QKeySequence(Qt::Key_PageUp), &TfrxPreviewForm::Prior},
        {QKeySequence(Qt::CTRL | Qt::Key_Home), &TfrxPreviewForm::First},
        {QKeySequence(Qt::CTRL | Qt::Key_End), &TfrxPreviewForm::Last},
        {QKeySequence::Print, &TfrxPreviewForm::Print},
        {QKeySequence::Save, &TfrxPreviewForm::SaveToFile},
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), &TfrxPreviewForm::ZoomIn},
        {QKeySequence(Qt::CTRL | Qt::Key_Equal), &TfrxPreviewForm::ZoomIn},
        {QKeySequence(Qt::CTRL | Qt::Key_Minus), &TfrxPreviewForm::ZoomOut},
        {QKeySequence(Qt::CTRL | Qt::Key_0), &TfrxPreviewForm::ActualSize},
        {QKeySequence::Find, &TfrxPreviewForm::FocusFind}};
    for (const auto& [key, slot] : keys)
        connect(new QShortcut(key, this), &QShortcut::activated, this,
                Guarded([this, slot = slot] { (this->*slot)(); }));

    showButtons(report.Template().Settings.PreviewButtons);
    SetZoom(report.Template().Settings.PreviewZoom > 0 ? report.Template().Settings.PreviewZoom : 1.0);
    updateNavigator();
    fitToScreen();
    PreviewSA->setFocus(Qt::OtherFocusReason);
}

void TfrxPreviewForm::ZoomIn()
{
    for (double z : kZooms)
        if (z > zoom_ + 1e-6) {
            SetZoom(z);
            return;
        }
}

void TfrxPreviewForm::ZoomOut()
{
    for (auto it = std::rbegin(kZooms); it != std::rend(kZooms); ++it)
        if (*it < zoom_ - 1e-6) {
            SetZoom(*it);
            return;
        }
}

void TfrxPreviewForm::ActualSize() { SetZoom(1.0); }

void TfrxPreviewForm::FocusFind()
{
    if (!FindE->isVisible()) return;
    FindE->setFocus(Qt::ShortcutFocusReason);
    FindE->selectAll();
}

void TfrxPreviewForm::fitToScreen()
{
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    // As wide as the page at the opening zoom needs, as tall as the screen
    // allows, frame included.
    const int pageWidth = shown_.isNull() ? 0 : shown_.width();
    const int width = std::min(pageWidth + kRoomBesidePage, room.width() - kFrameAllowanceWidth);
    const int height = room.height() - kFrameAllowanceHeight;
    resize(std::max(width, minimumSizeHint().width()), height);
    // Over the window it was opened from (two hosts' previews open at their
    // own hosts), within the screen.
    const int centre = parentWidget() ? parentWidget()->window()->frameGeometry().center().x() : room.center().x();
    const int left = std::clamp(centre - (this->width() + kFrameAllowanceWidth) / 2, room.x(),
                                std::max(room.x(), room.right() + 1 - kFrameAllowanceWidth - this->width()));
    move(left, room.y());
}

void TfrxPreviewForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The scroll area has its width only now; the page's width must fit it.
    if (zoomFitted_) return;
    zoomFitted_ = true;
    const double fit = pageWidthZoom();
    if (fit > 0 && fit < zoom_) {
        SetZoom(fit);
        ZoomCB->setCurrentIndex(0);
    }
}

// The zoom at which the current page's width fills the scroll area beside
// its vertical scroll bar; 0 without a page.
double TfrxPreviewForm::pageWidthZoom() const
{
    const PreparedReport& r = report_.Prepared();
    if (page_ >= r.PageCount()) return 0;
    const double pagePixels = r.Pages[page_].Width / 25.4 * kScreenDpi;  // at 100 %
    const int frame = 2 * PreviewSA->frameWidth();
    const int room = PreviewSA->width() - frame - PreviewSA->verticalScrollBar()->sizeHint().width() - 2;
    return room > 0 && pagePixels > 0 ? room / pagePixels : 0;
}

void TfrxPreviewForm::showButtons(const QStringList& buttons)
{
    // The template's list of preview buttons; an empty list shows them all.
    const std::pair<const char*, QStringList> groups[] = {
        {"print", {u"PrintB"_qs}},
        {"pageSetup", {u"PageSettingsB"_qs}},
        {"load", {u"OpenB"_qs}},
        {"save", {u"SaveB"_qs}},
        {"export", {u"PdfB"_qs}},
        {"zoom", {u"ZoomCB"_qs}},
        {"find", {u"FindE"_qs, u"FindB"_qs}},
        {"navigator", {u"FirstB"_qs, u"PriorB"_qs, u"PageE"_qs, u"PageCountL"_qs, u"NextB"_qs, u"LastB"_qs}},
    };
    bool printOrExport = false;
    for (const auto& [setting, names] : groups) {
        const bool shown = buttons.isEmpty() || buttons.contains(QString::fromLatin1(setting), Qt::CaseInsensitive);
        for (const QString& name : names)
            if (auto* w = findChild<QWidget*>(name)) w->setVisible(shown);
        if (shown && (qstrcmp(setting, "print") == 0 || qstrcmp(setting, "export") == 0)) printOrExport = true;
    }
    // The codes are for the paper and the PDF, of a sheet that has a name.
    SheetCodeCk->setVisible(printOrExport && report_.SheetCode.has_value());
}

bool TfrxPreviewForm::SheetCodes() const { return SheetCodeCk->isChecked(); }

void TfrxPreviewForm::sheetCodesToggled(bool on)
{
    if (on) {
        try {
            // Every page's code can be written, or the switch stays off.
            report_.WithCodes();
        } catch (...) {
            const QSignalBlocker block(SheetCodeCk);
            SheetCodeCk->setChecked(false);
            throw;
        }
    }
    render();
}

TfrxPreviewForm::~TfrxPreviewForm() = default;

QToolButton* TfrxPreviewForm::button(const QString& name, const QString& text, const QString& tip)
{
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    return b;
}

int TfrxPreviewForm::PageCount() const { return report_.Prepared().PageCount(); }

void TfrxPreviewForm::SetPage(int index)
{
    const int count = PageCount();
    const int clamped = count == 0 ? 0 : std::clamp(index, 0, count - 1);
    if (clamped == page_ && !shown_.isNull()) return;
    page_ = clamped;
    render();
    updateNavigator();
}

void TfrxPreviewForm::SetZoom(double zoom)
{
    zoom_ = std::clamp(zoom, 0.1, 8.0);
    const int at = ZoomCB->findData(zoom_);
    if (at >= 0) ZoomCB->setCurrentIndex(at);
    render();
}

void TfrxPreviewForm::updateNavigator()
{
    const QSignalBlocker block(PageE);
    PageE->setRange(PageCount() > 0 ? 1 : 0, PageCount());
    PageE->setValue(page_ + 1);
    PageCountL->setText(kPageOf.arg(PageCount()));
}

void TfrxPreviewForm::render()
{
    const PreparedReport& r = report_.Prepared();
    if (page_ >= r.PageCount()) {
        shown_ = QImage();
        PageL->clear();
        return;
    }
    PreparedPage page = r.Pages[page_];
    if (SheetCodes()) page.Code = report_.CodeFor(page, page_ + 1);
    // Drawn for the screen's pixels: at a scale factor above 1 the page is
    // drawn at that many device pixels per pixel, not drawn at 96 dpi and
    // blown up.
    const double ratio = devicePixelRatioF();
    shown_ = Painter::RenderPage(page, kScreenDpi * zoom_ * ratio);
    shown_.setDevicePixelRatio(ratio);
    if (foundPage_ == page_ && foundView_ >= 0 && foundView_ < int(page.Views.size())) {
        const QRectF mm = page.Views[foundView_].Rect;
        const double px = kScreenDpi * zoom_ / 25.4;  // pixels per millimetre, in the painter's pixels
        QPainter p(&shown_);
        p.fillRect(QRectF(mm.x() * px, mm.y() * px, mm.width() * px, mm.height() * px), QColor(255, 200, 0, 90));
    }
    PageL->setPixmap(QPixmap::fromImage(shown_));
    PageL->resize(shown_.deviceIndependentSize().toSize());
}

bool TfrxPreviewForm::FindNext(const QString& text)
{
    const PreparedReport& r = report_.Prepared();
    int startPage = foundPage_ >= 0 ? foundPage_ : page_;
    int startView = foundPage_ >= 0 ? foundView_ + 1 : 0;
    const int pages = r.PageCount();
    for (int n = 0; n <= pages; ++n) {
        const int p = (startPage + n) % std::max(pages, 1);
        if (p >= pages) break;
        const auto& views = r.Pages[p].Views;
        for (int v = n == 0 ? startView : 0; v < int(views.size()); ++v) {
            if (views[v].PlainText().contains(text, Qt::CaseInsensitive)) {
                foundPage_ = p;
                foundView_ = v;
                page_ = p;
                render();
                updateNavigator();
                return true;
            }
        }
    }
    return false;
}

void TfrxPreviewForm::Print() { printer_->Print(page_ + 1, SheetCodes()); }

void TfrxPreviewForm::PageSetup() { printer_->PageSetup(); }

void TfrxPreviewForm::ExportPdf()
{
    if (PageCount() == 0) return;
    const QString path =
        AskFileName(this, kExportTitle, kPdfFilter, u"pdf"_qs, true, SuggestedExportPath(report_, u"pdf"_qs));
    if (path.isEmpty()) return;
    TfrxPDFExport fallback;
    const TfrxPDFExport& filter = report_.PDFExport ? *report_.PDFExport : fallback;
    if (SheetCodes()) filter.Export(report_.WithCodes(), path);
    else
        filter.Export(report_, path);
    AnnounceWrittenPdf(path);
}

void TfrxPreviewForm::SaveToFile()
{
    const QString path =
        AskFileName(this, kSaveTitle, kReportFilter, u"zrp"_qs, true, SuggestedExportPath(report_, u"zrp"_qs));
    if (path.isEmpty()) return;
    SavePreparedReport(report_.Prepared(), path);
    Application.ShowMessage(kMsgReportSaved.arg(QDir::toNativeSeparators(path)));
}

void TfrxPreviewForm::LoadFromFile()
{
    // A print under way reads the pages this would replace.
    if (printer_->Busy()) return;
    const QString path =
        AskFileName(this, kOpenTitle, kReportFilter, u"zrp"_qs, false, SuggestedExportPath(report_, u"zrp"_qs));
    if (path.isEmpty()) return;
    report_.SetPrepared(LoadPreparedReport(path));
    // These pages name no sheet (SetPrepared): no code can be given them.
    {
        const QSignalBlocker block(SheetCodeCk);
        SheetCodeCk->setChecked(false);
    }
    SheetCodeCk->setEnabled(false);
    foundPage_ = foundView_ = -1;
    page_ = 0;
    render();
    updateNavigator();
}

}  // namespace zrep
