#include "report/ExportFile.h"

#include "clib/Application.h"
#include "report/PreparedReport.h"
#include "report/Report.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace zrep {
namespace {
const QString kDefaultName = QStringLiteral("Reporte");
// Characters no file name may hold on the systems the suite runs on.
const QString kNotInFileNames = QStringLiteral("/\\:*?\"<>|");
const QString kMsgPdfWritten = QStringLiteral("El PDF se guardó en «%1».");
}  // namespace

const QString kPdfFilter = QStringLiteral("Archivo PDF (*.pdf)");

QString ExportBaseName(const TfrxReport& report)
{
    QString name = report.ExportFileName.isEmpty() ? report.Prepared().Title : report.ExportFileName;
    for (QChar c : kNotInFileNames) name.replace(c, u'-');
    name = name.trimmed();
    return name.isEmpty() ? kDefaultName : name;
}

QString SuggestedExportPath(const TfrxReport& report, const QString& suffix)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    return QDir(folder).filePath(ExportBaseName(report) + u'.' + suffix);
}

QString AskFileName(QWidget* parent, const QString& title, const QString& filter, const QString& suffix, bool save,
                    const QString& suggested)
{
    QFileDialog dlg(parent, title, QString(), filter);
    dlg.setObjectName(save ? QStringLiteral("SaveDialog") : QStringLiteral("OpenDialog"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(suffix);
    const QFileInfo offered(suggested);
    dlg.setDirectory(offered.absolutePath());
    if (save) dlg.selectFile(offered.fileName());
    if (Application.ExecModal(&dlg) != QDialog::Accepted) return {};
    const QStringList files = dlg.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

void AnnounceWrittenPdf(const QString& path)
{
    Application.ShowMessage(kMsgPdfWritten.arg(QDir::toNativeSeparators(path)));
}

}  // namespace zrep
