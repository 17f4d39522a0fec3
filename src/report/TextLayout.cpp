#include "report/TextLayout.h"

#include "report/PinnedFonts.h"
#include "report/SimpleHtml.h"
#include "report/Units.h"

#include <QByteArray>
#include <QHash>
#include <pango/pangocairo.h>

namespace zrep {
namespace {

// Whether a line of `layout` starts where Pango inserts a hyphen.
bool breaksInsideWord(PangoLayout* layout)
{
    GSList* lines = pango_layout_get_lines_readonly(layout);
    if (!lines || !lines->next) return false;
    int count = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout, &count);
    const char* text = pango_layout_get_text(layout);
    const char* at = text;
    int offset = 0;  // characters before `at`
    for (GSList* l = lines->next; l; l = l->next) {
        const auto* line = static_cast<const PangoLayoutLine*>(l->data);
        if (line->is_paragraph_start) continue;
        const char* start = text + line->start_index;
        offset += int(g_utf8_pointer_to_offset(at, start));
        at = start;
        if (offset < count && attrs[offset].break_inserts_hyphen) return true;
    }
    return false;
}

PangoAlignment pangoAlign(HAlign a)
{
    switch (a) {
    case HAlign::Center: return PANGO_ALIGN_CENTER;
    case HAlign::Right: return PANGO_ALIGN_RIGHT;
    default: return PANGO_ALIGN_LEFT;
    }
}

}  // namespace

TextLayout::LayoutPtr TextLayout::Create(const PreparedView& view)
{
    LayoutPtr layout(pango_layout_new(PinnedFonts::Context()));
    PangoFontDescription* desc = pango_font_description_new();
    const QByteArray family = PinnedFonts::MapFamily(view.Font.Family).toUtf8();
    pango_font_description_set_family(desc, family.constData());
    pango_font_description_set_size(desc, int(view.Font.SizePt * PANGO_SCALE + 0.5));
    pango_font_description_set_weight(desc, view.Font.Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, view.Font.Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(layout.get(), desc);
    pango_font_description_free(desc);

    const double widthPt = MmToPt(view.Rect.width() - 2 * view.GapX);
    if (view.WordWrap && widthPt > 0) {
        pango_layout_set_width(layout.get(), int(widthPt * PANGO_SCALE));
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    }
    pango_layout_set_alignment(layout.get(), pangoAlign(view.Align));
    pango_layout_set_justify(layout.get(), view.Align == HAlign::Justify);

    // Pango ends a text at its first NUL: one that a stored text holds shows
    // as the replacement character, and the rest of the text prints.
    QString shown = view.Text;
    if (shown.contains(QChar(0))) shown.replace(QChar(0), QChar::ReplacementCharacter);
    if (view.Html) {
        const QByteArray markup = SimpleHtml::ToPangoMarkup(shown).toUtf8();
        pango_layout_set_markup(layout.get(), markup.constData(), int(markup.size()));
    } else {
        const QByteArray text = shown.toUtf8();
        pango_layout_set_text(layout.get(), text.constData(), int(text.size()));
    }
    // A word broken across lines is printed as stored: Pango would add a
    // hyphen where it breaks a word between letters. The attribute that
    // stops it costs a good part of a layout, so only a text that breaks a
    // word that way gets it and is laid out again.
    if (view.WordWrap && breaksInsideWord(layout.get())) {
        PangoAttrList* attrs = pango_layout_get_attributes(layout.get());
        attrs = attrs ? pango_attr_list_copy(attrs) : pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
        pango_layout_set_attributes(layout.get(), attrs);
        pango_attr_list_unref(attrs);
    }
    return layout;
}

namespace {

// Characters laid out at a time when measuring a long text: a few lines of
// the sheet's widest box. Pango shapes what is left of a paragraph again
// for every line it breaks, so a paragraph costs the square of its length;
// pieces this short keep that square small.
constexpr qsizetype kPiece = 1024;

// Where the piece of `plain` that starts at `from` ends: the end of the
// text when little is left, else after a line break or a blank near the end
// of the window, else anywhere but inside a surrogate pair.
qsizetype pieceEnd(const QString& plain, qsizetype from, qsizetype window)
{
    const qsizetype n = plain.size();
    if (n - from <= window) return n;
    const qsizetype end = from + window, half = from + window / 2;
    for (qsizetype i = end; i > half; --i)
        if (plain[i - 1] == u'\n') return i;
    for (qsizetype i = end; i > half; --i)
        if (plain[i - 1] == u' ') return i;
    return plain[end].isLowSurrogate() ? end - 1 : end;
}

}  // namespace

std::vector<TextLine> TextLayout::Lines(const PreparedView& view)
{
    std::vector<TextLine> lines;
    if (view.Text.isEmpty()) return lines;
    const StyledText styled = view.Html ? SimpleHtml::Parse(view.Text) : StyledText{view.Text, {}};
    const QString& plain = styled.Plain;
    PreparedView piece = view;
    qsizetype from = 0, window = kPiece;
    double top = 0;                           // mm, where the piece's first line starts
    std::vector<std::pair<int, double>> got;  // byte index of a line's start, its bottom in points
    for (;;) {
        const qsizetype to = pieceEnd(plain, from, window);
        piece.Text = view.Html ? SimpleHtml::ToHtml(styled, from, to) : plain.mid(from, to - from);
        const LayoutPtr layout = Create(piece);
        got.clear();
        PangoLayoutIter* it = pango_layout_get_iter(layout.get());
        do {
            PangoRectangle extents;
            pango_layout_iter_get_line_extents(it, nullptr, &extents);
            got.emplace_back(pango_layout_iter_get_index(it), double(extents.y + extents.height) / PANGO_SCALE);
        } while (pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
        // The last line of a piece that is not the text's end may change
        // with what follows: it is laid out again at the head of the next.
        const bool last = to >= plain.size();
        const std::size_t keep = last ? got.size() : got.size() - 1;
        if (keep == 0) {
            window *= 2;  // one line longer than the window
            continue;
        }
        // Pango counts bytes of UTF-8; the lines' starts are wanted in
        // UTF-16 units of the plain text.
        const char* utf8 = pango_layout_get_text(layout.get());
        qsizetype units = 0;
        int byte = 0;
        auto unitsAt = [&](int target) {
            for (; byte < target; ++byte) {
                const unsigned char c = static_cast<unsigned char>(utf8[byte]);
                if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
            }
            return units;
        };
        for (std::size_t k = 0; k < keep; ++k)
            lines.push_back({from + unitsAt(got[k].first), top + PtToMm(got[k].second)});
        if (last) break;
        top += PtToMm(got[keep - 1].second);
        from += unitsAt(got[keep].first);
        window = kPiece;
    }
    return lines;
}

namespace {

// The shaped layouts of the texts laid out lately, by what their layout
// depends on. Unit names, column titles and the header block come back row
// after row and page after page, and the layout measures a text right before
// the painter draws it; shaping it again would give the same glyphs. Two
// generations keep what was used recently and bound what a long list holds.
class ShapedCache {
public:
    ShapedCache() = default;
    ShapedCache(const ShapedCache&) = delete;
    ShapedCache& operator=(const ShapedCache&) = delete;
    ~ShapedCache()
    {
        release(recent_);
        release(older_);
    }

    const TextLayout::Shaped& Get(const PreparedView& v)
    {
        TextLayout::Key key(v);
        if (auto it = recent_.constFind(key); it != recent_.constEnd()) return *it;
        TextLayout::Shaped s;
        if (auto old = older_.find(key); old != older_.end()) {
            s = *old;
            older_.erase(old);
        } else {
            s.Layout = TextLayout::Create(v).release();
            pango_layout_get_extents(s.Layout, nullptr, &s.Logical);
        }
        if (recent_.size() >= kGeneration) {
            release(older_);
            older_ = std::move(recent_);
            recent_ = {};
        }
        return *recent_.insert(std::move(key), s);
    }

private:
    // A page of the sheet has about a hundred distinct texts; two pages'
    // worth keep nearly every reuse at a fraction of the memory.
    static constexpr qsizetype kGeneration = 256;

    static void release(QHash<TextLayout::Key, TextLayout::Shaped>& h)
    {
        for (const TextLayout::Shaped& s : std::as_const(h)) g_object_unref(s.Layout);
        h.clear();
    }

    QHash<TextLayout::Key, TextLayout::Shaped> recent_, older_;
};

}  // namespace

const TextLayout::Shaped& TextLayout::Shape(const PreparedView& view)
{
    thread_local ShapedCache cache;
    return cache.Get(view);
}

double TextLayout::TextHeightMm(const PreparedView& view)
{
    if (view.Text.isEmpty()) return 0;
    // A long text is never laid out whole.
    if (view.Text.size() > kPiece) return Lines(view).back().Bottom;
    return PtToMm(double(Shape(view).Logical.height) / PANGO_SCALE);
}

}  // namespace zrep
