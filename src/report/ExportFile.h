#pragma once
// Where the preview offers to write a report (the export, the save, the print
// to a file), and the file dialog that asks for it.
#include <QString>

class QWidget;

namespace zrep {

class TfrxReport;

// The file dialogs' filter of PDF files.
extern const QString kPdfFilter;

// The report's ExportFileName, else its title, else "Reporte", as a file name
// without folder or suffix: characters no file name may hold become hyphens.
// Print jobs carry it as their title.
QString ExportBaseName(const TfrxReport& report);
// That name with `suffix` in the user's documents folder (the home folder
// when there is none).
QString SuggestedExportPath(const TfrxReport& report, const QString& suffix);
// The file chosen in a file dialog (object name "SaveDialog" or
// "OpenDialog", shown through Application.ExecModal) that offers the folder
// and, to save, the name of `suggested`; empty when cancelled. A save dialog
// asks before replacing an existing file.
QString AskFileName(QWidget* parent, const QString& title, const QString& filter, const QString& suffix, bool save,
                    const QString& suggested);
// Tells the user where a PDF was written.
void AnnounceWrittenPdf(const QString& path);

}  // namespace zrep
