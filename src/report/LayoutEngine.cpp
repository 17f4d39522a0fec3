#include "report/LayoutEngine.h"

#include "clib/Exceptions.h"
#include "report/PageBreaks.h"
#include "report/SimpleHtml.h"

#include <QHash>
#include <algorithm>
#include <optional>

namespace zrep {
namespace {

const QString kMsgNoDataSet = QStringLiteral("El reporte no conoce el conjunto de datos '%1'");
const QString kMsgNoObject = QStringLiteral("El reporte no tiene el objeto '%1'");
const QString kMsgNoProperty = QStringLiteral("El objeto '%1' del reporte no tiene la propiedad '%2'");
const QString kMsgNoVariable = QStringLiteral("El reporte no tiene la variable '%1'");

// One view while its band is being built.
struct ViewState {
    const TemplateView* Tpl = nullptr;
    PreparedView Out;
    double Left = 0, Top = 0, Width = 0, Height = 0;  // mm, in the band
    bool Visible = true;
    bool TextAssigned = false;  // set by the script: printed as given
    // Measured only when the band has to be split over pages.
    std::vector<TextLine> Lines;
    std::vector<double> Bottoms;       // mm, of each line
    std::optional<StyledText> Styled;  // the text's reading, when it is HTML
};

// A band being built: its views' state and its height.
struct BandInstance {
    const TemplateBand* Tpl = nullptr;
    double Height = 0;
    double Width = 0;
    std::vector<ViewState> Views;
    ViewState* Find(const QString& name)
    {
        for (ViewState& v : Views)
            if (v.Tpl->Name.compare(name, Qt::CaseInsensitive) == 0) return &v;
        return nullptr;
    }
};

class LayoutRun;

// What expressions and the script see while one band is built.
class BandContext : public ScriptContext {
public:
    BandContext(LayoutRun& run, BandInstance& band) : run_(run), band_(band) {}
    ReportValue Field(const QString& dataSet, const QString& field) override;
    ReportValue Variable(const QString& name) override;
    ReportValue Property(const QString& object, const QString& property) override;
    void SetProperty(const QString& object, const QString& property, const ReportValue& value) override;
    int Line() override;

private:
    double* length(const QString& object, const QString& property);
    LayoutRun& run_;
    BandInstance& band_;
};

class LayoutRun : private PageSpace {
public:
    LayoutRun(const ReportTemplate& tpl, const ReportScript& script, const QHash<QString, RowSource*>& sources,
              ViewMetrics& metrics, const LayoutEngine::VariableFn& variables, const LayoutEngine::ProgressFn& progress,
              const LayoutEngine::PageFn& pageDone)
        : tpl_(tpl), script_(script), sources_(sources), metrics_(metrics), variables_(variables), progress_(progress),
          pageDone_(pageDone), breaks_(tpl.Page.MarginTop, tpl.Page.Height - tpl.Page.MarginBottom)
    {
        top_ = tpl.Page.MarginTop;
        bottom_ = tpl.Page.Height - tpl.Page.MarginBottom;
        left_ = tpl.Page.MarginLeft;
        width_ = tpl.Page.Width - tpl.Page.MarginLeft - tpl.Page.MarginRight;
        pageHeader_ = tpl.FindBand(BandType::PageHeader);
        group_ = tpl.FindBand(BandType::GroupHeader);
        master_ = tpl.FindBand(BandType::MasterData);
        detail_ = tpl.FindBand(BandType::DetailData);
        footer_ = tpl.FindBand(BandType::Footer);
        summary_ = tpl.FindBand(BandType::ReportSummary);
    }

    PreparedReport Execute()
    {
        out_.Title = tpl_.Title;
        breaks_.Opened(startPage(0));
        if (master_) runMaster();
        inGroup_ = false;
        if (summary_) print(*summary_);
        finishPage();
        return std::move(out_);
    }

    RowSource* source(const QString& name) const
    {
        RowSource* s = sources_.value(name);
        if (!s) throw Exception(kMsgNoDataSet.arg(name));
        return s;
    }

    ReportValue variable(const QString& name)
    {
        const ReportVariable* declared = tpl_.FindVariable(name);
        ReportValue v = variables_ ? variables_(name) : ReportValue();
        if (v.Value.isValid()) return v;
        if (!declared) throw Exception(kMsgNoVariable.arg(name));
        return ReportValue::FromText(declared->Value);
    }

    int line() const { return line_; }

private:
    void runMaster()
    {
        RowSource* master = master_->DataSet.isEmpty() ? nullptr : source(master_->DataSet);
        RowSource* detail = detail_ && !detail_->DataSet.isEmpty() ? source(detail_->DataSet) : nullptr;
        if (!master) return;
        std::optional<Expression> condition;
        if (group_ && !group_->Condition.isEmpty()) condition = Expression::Parse(group_->Condition);
        total_ = master->RowCount() + (detail ? detail->RowCount() : 0);
        bool first = true;
        QString lastKey;
        // Moving the master goes through the source, so a dataset's scroll
        // handlers run before the row's bands are built.
        for (master->First(); !master->Eof(); master->Next()) {
            QString key;
            bool newGroup = false;
            if (group_) {
                BandInstance probe{group_, 0, width_, {}};
                BandContext ctx(*this, probe);
                key = condition ? condition->Evaluate(ctx).Text : QString();
                newGroup = first || key != lastKey;
            }
            // A group that ends does so before the row's new page, which
            // would print its header again.
            if (newGroup) inGroup_ = false;
            if (!first && master_->StartNewPage) breaks_.BreakPage(*this);
            if (newGroup) {
                if (group_->StartNewPage) breaks_.BreakPage(*this);
                print(*group_);
                inGroup_ = true;
                lastKey = key;
            }
            print(*master_);
            step(total_ ? ++done_ : 0);
            if (detail_ && detail) runDetail(*detail);
            first = false;
        }
    }

    void runDetail(RowSource& detail)
    {
        line_ = 0;
        total_ = std::max(total_, done_ + detail.RowCount());
        for (detail.First(); !detail.Eof(); detail.Next()) {
            ++line_;
            print(*detail_);
            step(++done_);
        }
        if (line_ > 0 && footer_) print(*footer_);
        line_ = 0;
    }

    void step(int done)
    {
        if (progress_ && !progress_(done, total_)) Abort();
    }

    // The last page is complete: it goes to the page handler, which takes
    // it away, or stays, with no more room than its views need. Returns how
    // many views it had.
    std::size_t finishPage()
    {
        PreparedPage& page = out_.Pages.back();
        const std::size_t views = page.Views.size();
        if (pageDone_) {
            pageDone_(page);
            out_.Pages.pop_back();
        } else {
            page.Views.shrink_to_fit();
        }
        return views;
    }

    // Opens a page with its headers: the page header, then the group header
    // while its group lasts. Returns the room they take.
    double startPage(std::size_t views)
    {
        PreparedPage page;
        page.Width = tpl_.Page.Width;
        page.Height = tpl_.Page.Height;
        // Pages of a list are alike: the next one gets the room the last
        // one needed, and the last one keeps no more than it holds.
        page.Views.reserve(views);
        out_.Pages.push_back(std::move(page));
        double y = top_;
        // The page header of every page but the first, and the group header
        // printed again, repeat what an earlier page shows.
        if (pageHeader_) y += placeWhole(build(*pageHeader_), y, pagesOpened_ > 0);
        if (inGroup_ && group_ && group_->ReprintOnNewPage) y += placeWhole(build(*group_), y, true);
        ++pagesOpened_;
        return y - top_;
    }

    double OpenPage() override { return startPage(finishPage()); }

    void print(const TemplateBand& band)
    {
        BandInstance inst = build(band);
        box_.Height = inst.Height;
        box_.Occupies = inst.Height > 0 || !inst.Views.empty();
        box_.Views.resize(inst.Views.size());
        for (std::size_t i = 0; i < inst.Views.size(); ++i) {
            const ViewState& v = inst.Views[i];
            BandBox::View& b = box_.Views[i];
            b.Visible = v.Visible;
            b.Top = v.Top;
            b.Height = v.Height;
            b.Flows = v.Tpl->Kind != ViewKind::Picture && v.Tpl->Stretch == StretchMode::ActualHeight;
            b.MinHeight = v.Tpl->Height;
            b.Gaps = 2 * v.Tpl->GapY;
        }
        printing_ = &inst;
        breaks_.Print(box_, *this);
        printing_ = nullptr;
    }

    const std::vector<double>& LineBottoms(std::size_t view) override
    {
        ViewState& v = printing_->Views[view];
        if (v.Lines.empty()) {
            v.Out.Rect = QRectF(0, 0, v.Width, v.Height);
            v.Lines = metrics_.TextLines(v.Out);
            v.Bottoms.clear();
            for (const TextLine& l : v.Lines) v.Bottoms.push_back(l.Bottom);
            if (v.Out.Html) v.Styled = SimpleHtml::Parse(v.Out.Text);
        }
        return v.Bottoms;
    }

    void Put(const BandPiece& piece) override
    {
        PreparedPage& page = out_.Pages.back();
        const std::size_t first = page.Views.size();
        for (std::size_t i = 0; i < piece.Views.size(); ++i) {
            const BandPiece::View& p = piece.Views[i];
            if (!p.Shown) continue;
            const ViewState& v = printing_->Views[i];
            PreparedView o = v.Out;
            if (p.FirstLine > 0 || p.EndLine >= 0) o.Text = linesText(v, p.FirstLine, p.EndLine);
            o.Rect = QRectF(left_ + v.Left, piece.Y + p.Top, v.Width, p.Height);
            page.Views.push_back(std::move(o));
        }
        if (page.Views.size() > first) page.Views[first].BandStart = true;
    }

    // The text of lines [first, end) of a view that has been measured.
    static QString linesText(const ViewState& v, int first, int end)
    {
        const qsizetype size = v.Styled ? v.Styled->Plain.size() : v.Out.Text.size();
        const qsizetype from = v.Lines[first].Start;
        const qsizetype to = end < 0 || end >= int(v.Lines.size()) ? size : v.Lines[end].Start;
        return v.Styled ? SimpleHtml::ToHtml(*v.Styled, from, to) : v.Out.Text.mid(from, to - from);
    }

    // Headers go at the top of their page whatever their height; what
    // crosses the bottom margin is cut there.
    double placeWhole(const BandInstance& inst, double y, bool repeated)
    {
        PreparedPage& page = out_.Pages.back();
        const std::size_t first = page.Views.size();
        for (const ViewState& v : inst.Views) {
            if (!v.Visible) continue;
            const double height = std::min(v.Height, bottom_ - (y + v.Top));
            if (height <= 0) continue;
            PreparedView o = v.Out;
            o.Rect = QRectF(left_ + v.Left, y + v.Top, v.Width, height);
            o.Repeated = repeated;
            page.Views.push_back(std::move(o));
        }
        if (page.Views.size() > first) page.Views[first].BandStart = true;
        return inst.Height;
    }

    BandInstance build(const TemplateBand& band)
    {
        BandInstance inst{&band, band.Height, width_, {}};
        for (const TemplateView& tv : band.Views) {
            ViewState v;
            v.Tpl = &tv;
            v.Left = tv.Left;
            v.Top = tv.Top;
            v.Width = tv.Width;
            v.Height = tv.Height;
            v.Out.Text = tv.Text;
            inst.Views.push_back(std::move(v));
        }
        BandContext ctx(*this, inst);
        if (!band.OnBeforePrint.isEmpty()) script_.Run(band.OnBeforePrint, ctx);

        double needed = band.Height;
        for (ViewState& v : inst.Views) {
            fill(v, ctx, band.Name);
            if (band.Stretched && v.Tpl->Stretch == StretchMode::ActualHeight && v.Tpl->Kind != ViewKind::Picture) {
                v.Out.Rect = QRectF(0, 0, v.Width, v.Height);
                const double textHeight = metrics_.TextHeight(v.Out) + 2 * v.Tpl->GapY;
                v.Height = std::max(v.Height, textHeight);
            }
            if (v.Visible && v.Tpl->Stretch != StretchMode::MaxHeight && v.Tpl->Anchor == BandAlign::None)
                needed = std::max(needed, v.Top + v.Height);
        }
        if (band.Stretched) inst.Height = needed;
        for (ViewState& v : inst.Views)
            if (v.Tpl->Stretch == StretchMode::MaxHeight) v.Height = std::max(0.0, inst.Height - v.Top);
        if (!band.OnAfterCalcHeight.isEmpty()) script_.Run(band.OnAfterCalcHeight, ctx);
        for (ViewState& v : inst.Views)
            if (v.Tpl->Anchor == BandAlign::Bottom) v.Top = inst.Height - v.Height;
        return inst;
    }

    // Evaluates a view's content into its prepared form.
    void fill(ViewState& v, BandContext& ctx, const QString& bandName)
    {
        const TemplateView& tv = *v.Tpl;
        PreparedView& o = v.Out;
        o.Name = tv.Name;
        o.Band = bandName;
        o.Frame = tv.Frame;
        o.Role = tv.Role;
        o.JoinsPrevious = tv.JoinsPrevious;
        o.Alt = tv.Alt;
        o.ColSpan = tv.ColSpan;
        if (tv.Kind == ViewKind::Picture) {
            o.ViewKind = PreparedView::Kind::Picture;
            o.Image = tv.DataSet.isEmpty() ? tv.Image : source(tv.DataSet)->Bytes(tv.DataField);
            // Bytes the painter cannot draw leave the box empty rather than failing.
            if (!o.Image.isEmpty() && !metrics_.CanDraw(o.Image)) o.Image.clear();
            o.Center = tv.Center;
            o.KeepAspectRatio = tv.KeepAspectRatio;
            o.Stretched = tv.Stretched;
            o.Text.clear();
            return;
        }
        o.ViewKind = PreparedView::Kind::Text;
        o.Html = tv.AllowHTML;
        if (!v.TextAssigned) o.Text = textTemplate(o.Text).Expand(ctx, tv.AllowHTML);
        else if (tv.AllowHTML)
            o.Text = SimpleHtml::Escape(o.Text);
        o.Font = tv.Font;
        o.Align = tv.Align;
        o.VertAlign = tv.VertAlign;
        o.WordWrap = tv.WordWrap;
        o.GapX = tv.GapX;
        o.GapY = tv.GapY;
        o.Fill = tv.Fill;
    }

    const TextTemplate& textTemplate(const QString& text)
    {
        auto it = texts_.find(text);
        if (it == texts_.end()) it = texts_.insert(text, TextTemplate::Parse(text));
        return *it;
    }

    const ReportTemplate& tpl_;
    const ReportScript& script_;
    const QHash<QString, RowSource*>& sources_;
    ViewMetrics& metrics_;
    const LayoutEngine::VariableFn& variables_;
    const LayoutEngine::ProgressFn& progress_;
    const LayoutEngine::PageFn& pageDone_;
    const TemplateBand *pageHeader_, *group_, *master_, *detail_, *footer_, *summary_;
    QHash<QString, TextTemplate> texts_;
    PageBreaks breaks_;
    BandBox box_;                       // the band being printed, as the page breaks see it
    BandInstance* printing_ = nullptr;  // and as built
    PreparedReport out_;
    double top_ = 0, bottom_ = 0, left_ = 0, width_ = 0;
    bool inGroup_ = false;
    int line_ = 0, done_ = 0, total_ = 0;
    int pagesOpened_ = 0;  // pages begun, so that a page header knows whether it repeats

    friend class BandContext;
};

ReportValue BandContext::Field(const QString& dataSet, const QString& field)
{
    return run_.source(dataSet)->Value(field);
}

ReportValue BandContext::Variable(const QString& name) { return run_.variable(name); }

int BandContext::Line() { return run_.line(); }

double* BandContext::length(const QString& object, const QString& property)
{
    const QString p = property.toLower();
    if (object.compare(band_.Tpl->Name, Qt::CaseInsensitive) == 0) {
        if (p == u"height") return &band_.Height;
        if (p == u"width") return &band_.Width;
        return nullptr;
    }
    ViewState* v = band_.Find(object);
    if (!v) throw Exception(kMsgNoObject.arg(object));
    if (p == u"left") return &v->Left;
    if (p == u"top") return &v->Top;
    if (p == u"width") return &v->Width;
    if (p == u"height") return &v->Height;
    return nullptr;
}

ReportValue BandContext::Property(const QString& object, const QString& property)
{
    if (double* len = length(object, property)) return ReportValue::FromVariant(*len);
    if (ViewState* v = band_.Find(object)) {
        if (property.compare(u"Text", Qt::CaseInsensitive) == 0) return ReportValue::FromText(v->Out.Text);
        if (property.compare(u"Visible", Qt::CaseInsensitive) == 0) return ReportValue::FromVariant(v->Visible);
    }
    throw Exception(kMsgNoProperty.arg(object, property));
}

void BandContext::SetProperty(const QString& object, const QString& property, const ReportValue& value)
{
    if (double* len = length(object, property)) {
        *len = value.Value.toDouble();
        return;
    }
    if (ViewState* v = band_.Find(object)) {
        if (property.compare(u"Text", Qt::CaseInsensitive) == 0) {
            v->Out.Text = value.Text;
            v->TextAssigned = true;
            return;
        }
        if (property.compare(u"Visible", Qt::CaseInsensitive) == 0) {
            v->Visible = value.Value.toBool();
            return;
        }
    }
    throw Exception(kMsgNoProperty.arg(object, property));
}

}  // namespace

LayoutEngine::LayoutEngine(const ReportTemplate& tpl, const ReportScript& script, ViewMetrics& metrics)
    : tpl_(tpl), script_(script), metrics_(metrics)
{
}

void LayoutEngine::AddSource(const QString& userName, RowSource* source) { sources_.insert(userName, source); }

PreparedReport LayoutEngine::Run()
{
    return LayoutRun(tpl_, script_, sources_, metrics_, Variables, Progress, PageDone).Execute();
}

}  // namespace zrep
