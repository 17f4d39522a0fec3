#include "report/LayoutEngine.h"

#include "clib/Exceptions.h"
#include "report/Painter.h"
#include "report/SimpleHtml.h"
#include "report/TextLayout.h"
#include "report/Units.h"

#include <QHash>
#include <QImage>
#include <pango/pango.h>
#include <algorithm>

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

class LayoutRun {
public:
    LayoutRun(const ReportTemplate& tpl, const ReportScript& script, const QHash<QString, RowSource*>& sources,
        const LayoutEngine::VariableFn& variables, const LayoutEngine::ProgressFn& progress,
        const LayoutEngine::PageFn& pageDone)
        : tpl_(tpl), script_(script), sources_(sources), variables_(variables), progress_(progress), pageDone_(pageDone)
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
        newPage();
        if (master_) runMaster();
        inGroup_ = false;
        if (summary_) print(*summary_);
        finishPage();
        return std::move(out_);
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
            if (!first && master_->StartNewPage && !pageFresh_) newPage();
            if (group_) {
                BandInstance probe{group_, 0, width_, {}};
                BandContext ctx(*this, probe);
                const QString key = condition ? condition->Evaluate(ctx).Text : QString();
                if (first || key != lastKey) {
                    inGroup_ = false;
                    if (group_->StartNewPage && !pageFresh_) newPage();
                    print(*group_);
                    inGroup_ = true;
                    lastKey = key;
                }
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

    void newPage()
    {
        PreparedPage page;
        page.Width = tpl_.Page.Width;
        page.Height = tpl_.Page.Height;
        // Pages of a list are alike: the next one gets the room the last
        // one needed, and the last one keeps no more than it holds.
        if (!out_.Pages.empty()) page.Views.reserve(finishPage());
        out_.Pages.push_back(std::move(page));
        curY_ = top_;
        if (pageHeader_) place(build(*pageHeader_));
        if (inGroup_ && group_ && group_->ReprintOnNewPage) place(build(*group_));
        pageFresh_ = true;
    }

    void print(const TemplateBand& band)
    {
        BandInstance inst = build(band);
        for (;;) {
            if (curY_ + inst.Height <= bottom_ + kMmTolerance) break;
            if (!pageFresh_) {
                newPage();
                continue;
            }
            // Taller than a whole page: its stretching texts go on over the
            // next pages; anything else is cut at the margin.
            BandInstance rest{inst.Tpl, 0, inst.Width, {}};
            if (!split(inst, rest)) break;
            place(inst);
            newPage();
            inst = std::move(rest);
        }
        place(inst);
        if (inst.Height > 0 || !inst.Views.empty()) pageFresh_ = false;
    }

    // Moves the lines of `inst` that fall below the bottom margin into `rest`.
    // False when a view that cannot be split crosses the margin.
    bool split(BandInstance& inst, BandInstance& rest)
    {
        const double avail = bottom_ - curY_;
        std::vector<ViewState*> over;
        for (ViewState& v : inst.Views) {
            if (!v.Visible || v.Top + v.Height <= avail + kMmTolerance) continue;
            if (v.Tpl->Kind == ViewKind::Picture || v.Tpl->Stretch != StretchMode::ActualHeight || v.Top >= avail)
                return false;
            over.push_back(&v);
        }
        if (over.empty()) return false;
        for (ViewState* v : over) {
            ViewState tail = *v;
            if (!splitText(*v, avail - v->Top, tail.Out.Text)) return false;
            tail.Top = 0;
            tail.Out.Rect = QRectF(0, 0, tail.Width, tail.Tpl->Height);
            tail.Height = std::max(tail.Tpl->Height, textHeightMm(tail.Out) + 2 * tail.Tpl->GapY);
            rest.Height = std::max(rest.Height, tail.Height);
            rest.Views.push_back(std::move(tail));
        }
        inst.Height = avail;
        return true;
    }

    // Keeps in `v` the lines that fit in `avail` mm (at least one) and returns
    // the others in `tail`.
    bool splitText(ViewState& v, double avail, QString& tail)
    {
        v.Out.Rect = QRectF(0, 0, v.Width, v.Height);
        const TextLayout::LayoutPtr layout = TextLayout::Create(v.Out);
        const double gaps = 2 * v.Tpl->GapY;
        PangoLayoutIter* it = pango_layout_get_iter(layout.get());
        int cutByte = -1, lines = 0;
        double headHeight = 0;
        do {
            PangoRectangle line;
            pango_layout_iter_get_line_extents(it, nullptr, &line);
            const double lineBottom = PtToMm(double(line.y + line.height) / PANGO_SCALE) + gaps;
            if (lines > 0 && lineBottom > avail + kMmTolerance) {
                cutByte = pango_layout_iter_get_index(it);
                break;
            }
            headHeight = lineBottom;
            ++lines;
        } while (pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
        if (cutByte < 0) return false;
        // Pango counts UTF-8 bytes of the text it lays out (markup removed).
        const QString plain = QString::fromUtf8(pango_layout_get_text(layout.get()), cutByte);
        if (v.Out.Html) {
            auto [head, rest] = SimpleHtml::SplitAt(v.Out.Text, plain.size());
            v.Out.Text = head;
            tail = rest;
        } else {
            tail = v.Out.Text.mid(plain.size());
            v.Out.Text.truncate(plain.size());
        }
        v.Height = headHeight;
        return true;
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
                const double textHeight = textHeightMm(v.Out) + 2 * v.Tpl->GapY;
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
        if (tv.Kind == ViewKind::Picture) {
            o.ViewKind = PreparedView::Kind::Picture;
            o.Image = tv.DataSet.isEmpty() ? tv.Image : source(tv.DataSet)->Bytes(tv.DataField);
            // Bytes that are no image leave the box empty rather than failing.
            if (!o.Image.isEmpty() && !isImage(o.Image)) o.Image.clear();
            o.Center = tv.Center;
            o.KeepAspectRatio = tv.KeepAspectRatio;
            o.Stretched = tv.Stretched;
            o.Text.clear();
            return;
        }
        o.ViewKind = PreparedView::Kind::Text;
        o.Html = tv.AllowHTML;
        if (!v.TextAssigned) o.Text = textTemplate(o.Text).Expand(ctx, tv.AllowHTML);
        else if (tv.AllowHTML) o.Text = SimpleHtml::Escape(o.Text);
        o.Font = tv.Font;
        o.Align = tv.Align;
        o.VertAlign = tv.VertAlign;
        o.WordWrap = tv.WordWrap;
        o.GapX = tv.GapX;
        o.GapY = tv.GapY;
        o.Fill = tv.Fill;
    }

    // Unit names and other repeated texts of a list are measured once per
    // run: shaping them again would give the same height.
    double textHeightMm(const PreparedView& view)
    {
        TextLayout::Key key(view);
        auto it = heights_.constFind(key);
        if (it == heights_.constEnd()) it = heights_.insert(std::move(key), TextLayout::TextHeightMm(view));
        return *it;
    }

    // The same logo comes back on every page; it is decoded once to know.
    bool isImage(const QByteArray& bytes)
    {
        auto it = images_.constFind(bytes);
        if (it == images_.constEnd()) it = images_.insert(bytes, Painter::Drawable(Painter::DecodeImage(bytes)));
        return *it;
    }

    const TextTemplate& textTemplate(const QString& text)
    {
        auto it = texts_.find(text);
        if (it == texts_.end()) it = texts_.insert(text, TextTemplate::Parse(text));
        return *it;
    }

    void place(const BandInstance& inst)
    {
        PreparedPage& page = out_.Pages.back();
        for (const ViewState& v : inst.Views) {
            if (!v.Visible) continue;
            PreparedView o = v.Out;
            double height = v.Height;
            // What still does not fit (a view that cannot be split) is cut at
            // the bottom margin.
            height = std::min(height, bottom_ - (curY_ + v.Top));
            if (height <= 0) continue;
            o.Rect = QRectF(left_ + v.Left, curY_ + v.Top, v.Width, height);
            page.Views.push_back(std::move(o));
        }
        curY_ += inst.Height;
    }

    const ReportTemplate& tpl_;
    const ReportScript& script_;
    const QHash<QString, RowSource*>& sources_;
    const LayoutEngine::VariableFn& variables_;
    const LayoutEngine::ProgressFn& progress_;
    const LayoutEngine::PageFn& pageDone_;
    const TemplateBand *pageHeader_, *group_, *master_, *detail_, *footer_, *summary_;
    QHash<QString, TextTemplate> texts_;
    QHash<QByteArray, bool> images_;  // image bytes -> whether they decode
    QHash<TextLayout::Key, double> heights_;  // text heights in mm, without gaps
    PreparedReport out_;
    double top_ = 0, bottom_ = 0, left_ = 0, width_ = 0, curY_ = 0;
    bool pageFresh_ = true;  // nothing but headers on the page yet
    bool inGroup_ = false;
    int line_ = 0, done_ = 0, total_ = 0;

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

} // namespace

LayoutEngine::LayoutEngine(const ReportTemplate& tpl, const ReportScript& script) : tpl_(tpl), script_(script) {}

void LayoutEngine::AddSource(const QString& userName, RowSource* source) { sources_.insert(userName, source); }

PreparedReport LayoutEngine::Run()
{
    return LayoutRun(tpl_, script_, sources_, Variables, Progress, PageDone).Execute();
}

} // namespace zrep
