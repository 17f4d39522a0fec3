#pragma once
// The modal preview of a prepared report: page navigator, zoom, find, print
// and page setup (TSheetPrinter: the sheet's own pages through CUPS, with
// progress, cancel and the job's state on a line below the page), PDF export
// through the report's TfrxPDFExport, and save
// and load of the prepared report in the engine's own file. Pages cannot be
// edited; the template's settings choose the buttons shown. Page Up, Page
// Down, Ctrl+Home and Ctrl+End move between pages; Ctrl+P prints, Ctrl+S
// saves, Ctrl+F goes to the find box, Ctrl++, Ctrl+- and Ctrl+0 zoom in, out
// and to 100 %, Escape closes. The window opens with the keyboard on the
// page (its frame then shows it), so no stray key prints. The tool row
// scrolls sideways in a window narrower than it. The page is drawn at the
// screen's device pixel ratio. Dialogs are shown through
// Application.ExecModal; button handlers run through the event dispatch, so
// failures reach the error display.
//
// The window opens inside the available area of its screen (window frame
// included), over the window it was opened from, as tall as that area
// allows, at the template's zoom or, when
// the page's width does not fit at that zoom, at the zoom where it does
// ("Ancho de página" in the zoom list).
//
// «Código de hoja» (off at every opening, shown when the report names the
// sheet its pages are of, TfrxReport::SheetCode, and it can be printed or
// exported) gives every page its code (PageCode.h) on the screen, in the
// export and in print, so that the signed and scanned sheet can be read
// back (zhost firmas). Pages loaded from a file name no sheet: the switch
// then goes off and stays off.
//
// Export and save offer the report's ExportFileName (else its title) in the
// user's documents folder (the home folder when there is none); the file
// dialog asks before replacing an existing file, and a written PDF or saved
// report is announced with its path. The caption names the report's
// PreviewTitle (else its title).
#include "clib/Export.h"
#include <QDialog>
#include <QImage>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace zrep {

class TfrxReport;
class TSheetPrinter;

class ZAFREL_GNPROCE_EXPORT TfrxPreviewForm : public QDialog {
    Q_OBJECT
public:
    explicit TfrxPreviewForm(TfrxReport& report, QWidget* parent = nullptr);
    ~TfrxPreviewForm() override;

    int PageIndex() const { return page_; }  // 0-based
    int PageCount() const;
    double Zoom() const { return zoom_; }  // 1.0 = 100 %
    void SetPage(int index);
    void SetZoom(double zoom);
    // Moves to the next view, after the highlighted one, whose text holds
    // `text` (ignoring case), wrapping round; false when there is none.
    bool FindNext(const QString& text);
    // The image currently shown (the page at the zoom, with the find mark),
    // in device pixels: its deviceIndependentSize is its size on the screen.
    QImage ShownImage() const { return shown_; }

    void First() { SetPage(0); }
    void Prior() { SetPage(page_ - 1); }
    void Next() { SetPage(page_ + 1); }
    void Last() { SetPage(PageCount() - 1); }
    void Print();
    void PageSetup();
    void ExportPdf();
    void SaveToFile();
    void LoadFromFile();
    // The keys' zoom steps: the next zoom of the list up or down; 100 %.
    void ZoomIn();
    void ZoomOut();
    void ActualSize();
    // Ctrl+F: the find box, its text selected.
    void FocusFind();
    // «Código de hoja» is on: the pages shown, exported and printed carry
    // their codes.
    bool SheetCodes() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fitToScreen();
    double pageWidthZoom() const;
    QToolButton* button(const QString& name, const QString& text, const QString& tip);
    void render();
    void showButtons(const QStringList& buttons);
    void updateNavigator();
    void sheetCodesToggled(bool on);

    TfrxReport& report_;
    TSheetPrinter* printer_;  // a child of the window
    int page_ = 0;
    double zoom_ = 1.0;
    bool zoomFitted_ = false;
    int foundPage_ = -1, foundView_ = -1;
    QImage shown_;
    QSpinBox* PageE = nullptr;
    QLabel* PageCountL = nullptr;
    QComboBox* ZoomCB = nullptr;
    QCheckBox* SheetCodeCk = nullptr;
    QLineEdit* FindE = nullptr;
    QScrollArea* PreviewSA = nullptr;
    QLabel* PageL = nullptr;
    QScrollArea* toolArea_ = nullptr;
};

}  // namespace zrep
