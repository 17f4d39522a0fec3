#pragma once
// The one place where a text view becomes a Pango layout. The layout engine
// measures with it and the painter draws with it, so a row is exactly as tall
// as the lines that are drawn in it.
//
// Lengths: a layout is built in PDF points. Its Pango context has a resolution
// of 72 dots per inch, so a font of S points measures S user units, and Pango
// units are points times PANGO_SCALE. Hinting and metric rounding are off, so
// widths do not depend on the surface or the zoom a page is drawn at.
//
// Fonts: the pinned set of PinnedFonts.h, and nothing else.
//
// Breaks: a word broken across lines gets no hyphen.
#include "report/PreparedReport.h"
#include "report/ViewMetrics.h"

#include <QHash>
#include <pango/pango.h>

#include <memory>
#include <vector>

namespace zrep {

class ZAFREL_GNPROCE_EXPORT TextLayout {
public:
    // Owned layout; the caller unrefs it (see LayoutPtr).
    struct Unref {
        void operator()(PangoLayout* l) const { g_object_unref(l); }
    };
    using LayoutPtr = std::unique_ptr<PangoLayout, Unref>;

    // All that Create reads of a view: views with equal keys get equal
    // layouts, so one measure or one shaped layout serves them all.
    struct Key {
        QString Text, Family;
        double SizePt = 0, WidthMm = 0, GapX = 0;
        bool Bold = false, Italic = false, Html = false, WordWrap = false;
        HAlign Align = HAlign::Left;
        bool operator==(const Key&) const = default;

        explicit Key(const PreparedView& v)
            : Text(v.Text), Family(v.Font.Family), SizePt(v.Font.SizePt), WidthMm(v.Rect.width()), GapX(v.GapX),
              Bold(v.Font.Bold), Italic(v.Font.Italic), Html(v.Html), WordWrap(v.WordWrap), Align(v.Align)
        {
        }
    };

    // The layout of `view`'s text, `width` points wide (the view's width less
    // its gaps), wrapped, aligned and justified as the view says. Raises
    // Exception when the pinned fonts cannot be used.
    static LayoutPtr Create(const PreparedView& view);
    // A text shaped for `view`: its layout (owned by the cache below) and
    // its logical extents, in Pango units.
    struct Shaped {
        PangoLayout* Layout = nullptr;
        PangoRectangle Logical{};
    };
    // The shaped layout of `view`'s text, from the texts shaped lately on
    // this thread: the layout's measure of a text and the painter's drawing
    // of it take one shaping. Valid until the next call on the thread.
    static const Shaped& Shape(const PreparedView& view);
    // Height of the laid-out text, in millimetres (without the gaps).
    static double TextHeightMm(const PreparedView& view);
    // The lines of the text, in time linear in its length: a long text is
    // laid out a piece of a few lines at a time, each piece starting where a
    // line of the whole starts, so the lines are those of the whole text.
    static std::vector<TextLine> Lines(const PreparedView& view);
};

inline size_t qHash(const TextLayout::Key& k, size_t seed = 0)
{
    return qHashMulti(seed, k.Text, k.Family, k.SizePt, k.WidthMm, k.GapX, k.Bold, k.Italic, k.Html, k.WordWrap,
                      int(k.Align));
}

}  // namespace zrep
