#include "Report.h"

#include "Application.h"
#include "DBDatasetSource.h"
#include "Exceptions.h"
#include "LayoutEngine.h"
#include "Painter.h"
#include "PreparedReport.h"
#include "PreviewForm.h"
#include "ReportScript.h"
#include "TemplateLoader.h"

#include <QApplication>
#include <QProgressDialog>
#include <QSaveFile>

namespace zrep {

const QString kDefaultPdfAuthor = QStringLiteral("Zafrel Formación y Desarrollo");
const QString kMsgNotPrepared = QStringLiteral("El reporte no ha sido preparado");
const QString kMsgPdfWrite = QStringLiteral("No se pudo exportar el reporte a '%1': %2");
const QString kMsgPreparing = QStringLiteral("Preparando el reporte...");
const QString kCancel = QStringLiteral("Cancelar");

// Long enough that a short report never flashes a dialog.
constexpr int kProgressDelayMs = 800;

QString DefaultPdfAuthor()
{
    const QString env = qEnvironmentVariable("ZAFREL_PDF_AUTOR").trimmed();
    return env.isEmpty() ? kDefaultPdfAuthor : env;
}

TfrxPDFExport::TfrxPDFExport(QObject* parent) : QObject(parent), Author(DefaultPdfAuthor()), Creator(DefaultPdfAuthor()) {}

void TfrxPDFExport::Export(const TfrxReport& report, const QString& path) const { Export(report.Prepared(), path); }

void TfrxPDFExport::Export(const PreparedReport& prepared, const QString& path) const
{
    if (prepared.Empty()) throw Exception(kMsgNotPrepared);
    // QSaveFile writes beside the target and renames over it at commit; a
    // failure discards the temporary file and never touches the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw Exception(kMsgPdfWrite.arg(path, file.errorString()));
    const PdfInfo info{prepared.Title, Subject, Author, Creator};
    QString error;
    if (!Painter::WritePdf(prepared, info, file, &error)) {
        file.cancelWriting();
        throw Exception(kMsgPdfWrite.arg(path, error));
    }
    if (!file.commit()) throw Exception(kMsgPdfWrite.arg(path, file.errorString()));
}

struct TfrxReport::Impl {
    ReportTemplate tpl;
    ReportScript script;
    QList<TfrxDBDataset*> datasets;
    PreparedReport prepared;
};

TfrxReport::TfrxReport(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {}

TfrxReport::~TfrxReport() = default;

void TfrxReport::LoadFromFile(const QString& path)
{
    ReportTemplate tpl = TemplateLoader::Load(path);
    ReportScript script = ReportScript::Parse(tpl.Script);
    d->tpl = std::move(tpl);
    d->script = std::move(script);
}

const ReportTemplate& TfrxReport::Template() const { return d->tpl; }

void TfrxReport::AddDataset(TfrxDBDataset* ds)
{
    if (ds && !d->datasets.contains(ds)) d->datasets.append(ds);
}

bool TfrxReport::PrepareReport(bool clearLastReport)
{
    std::vector<std::unique_ptr<DBDatasetSource>> sources;
    LayoutEngine engine(d->tpl, d->script);
    for (TfrxDBDataset* ds : d->datasets) {
        sources.push_back(std::make_unique<DBDatasetSource>(*ds));
        engine.AddSource(ds->UserName, sources.back().get());
    }
    engine.Variables = [this](const QString& name) {
        QVariant value;
        if (const ReportVariable* v = d->tpl.FindVariable(name)) value = v->Value;
        QVariant asked = value;
        if (OnGetValue) OnGetValue(name, asked);
        // An unanswered, undeclared name stays invalid so the engine can say so.
        if (!d->tpl.FindVariable(name) && asked == value) return ReportValue();
        return ReportValue::FromVariant(asked.isValid() ? asked : QVariant(QString()));
    };

    std::unique_ptr<QProgressDialog> progress;
    if (!Application.BatchMode && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        progress = std::make_unique<QProgressDialog>(kMsgPreparing, kCancel, 0, 0);
        progress->setWindowTitle(Application.Title);
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setMinimumDuration(kProgressDelayMs);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        engine.Progress = [&progress](int done, int total) {
            progress->setMaximum(std::max(total, done));
            progress->setValue(done);
            return !progress->wasCanceled();
        };
    }

    PreparedReport result = engine.Run();
    if (clearLastReport || d->prepared.Empty()) {
        d->prepared = std::move(result);
    } else {
        for (PreparedPage& p : result.Pages) d->prepared.Pages.push_back(std::move(p));
    }
    return !d->prepared.Empty();
}

void TfrxReport::ShowReport(bool clearLastReport)
{
    if (d->prepared.Empty() && !PrepareReport(clearLastReport)) return;
    if (PreviewArrangement) {
        PreviewArrangement(*this);
        return;
    }
    TfrxPreviewForm form(*this);
    Application.ExecModal(&form);
}

const PreparedReport& TfrxReport::Prepared() const { return d->prepared; }

void TfrxReport::SetPrepared(PreparedReport prepared) { d->prepared = std::move(prepared); }

} // namespace zrep
