#include "report/Report.h"

#include "clib/Exceptions.h"
#include "report/DBDataset.h"
#include "report/DBDatasetSource.h"
#include "report/LayoutEngine.h"
#include "report/PageSink.h"
#include "report/PaintMetrics.h"
#include "report/PreparedReport.h"
#include "report/ReportScript.h"
#include "report/TemplateLoader.h"

namespace zrep {

const QString kMsgNoPreview = QStringLiteral("El reporte no tiene dónde mostrarse");
const QString kMsgNoCode = QStringLiteral("La página %1 no puede llevar código de hoja: sus valores no caben en él");

struct TfrxReport::Impl {
    ReportTemplate tpl;
    ReportScript script;
    QList<TfrxDBDataset*> datasets;
    PreparedReport prepared;
    int streamed = 0;  // pages of the prepared result given to a sink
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
    PaintMetrics metrics;
    LayoutEngine engine(d->tpl, d->script, metrics);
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

    const std::unique_ptr<TPrepareProgress> progress = ProgressFor ? ProgressFor(*this) : nullptr;
    if (progress) engine.Progress = [p = progress.get()](int done, int total) { return p->Step(done, total); };

    TPageSink* sink = PageSinkFor ? PageSinkFor(*this) : nullptr;
    int streamed = 0;
    if (sink)
        engine.PageDone = [sink, &streamed](const PreparedPage& page) {
            sink->AddPage(page);
            ++streamed;
        };

    PreparedReport result = engine.Run();
    if (clearLastReport || PageCount() == 0) {
        d->prepared = std::move(result);
        d->streamed = streamed;
    } else {
        for (PreparedPage& p : result.Pages) d->prepared.Pages.push_back(std::move(p));
        d->streamed += streamed;
    }
    return PageCount() > 0;
}

int TfrxReport::PageCount() const { return d->streamed + d->prepared.PageCount(); }

void TfrxReport::ShowReport(bool clearLastReport)
{
    if (PageCount() == 0 && !PrepareReport(clearLastReport)) return;
    if (!PreviewArrangement) throw Exception(kMsgNoPreview);
    PreviewArrangement(*this);
}

const PreparedReport& TfrxReport::Prepared() const { return d->prepared; }

void TfrxReport::SetPrepared(PreparedReport prepared)
{
    d->prepared = std::move(prepared);
    d->streamed = 0;
    // Pages from elsewhere (a saved report) are of a sheet nobody named.
    SheetCode.reset();
}

std::optional<PageCode> TfrxReport::CodeFor(const PreparedPage& page, int number) const
{
    if (!SheetCode) return std::nullopt;
    PageCode code = *SheetCode;
    code.Page = number;
    code.Checksum = PageCode::ChecksumOf(PageCode::NumbersOn(page, CodeNumbersView));
    if (code.Payload().isEmpty()) throw Exception(kMsgNoCode.arg(number));
    return code;
}

PreparedReport TfrxReport::WithCodes() const
{
    PreparedReport coded = d->prepared;
    for (std::size_t i = 0; i < coded.Pages.size(); ++i) coded.Pages[i].Code = CodeFor(coded.Pages[i], int(i) + 1);
    return coded;
}

void TCodedPageSink::AddPage(const PreparedPage& page)
{
    PreparedPage coded = page;
    coded.Code = report_.CodeFor(page, ++pages_);
    next_.AddPage(coded);
}

}  // namespace zrep
