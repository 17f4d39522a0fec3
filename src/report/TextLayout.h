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
// Fonts: the families named by templates are mapped to metric-compatible free
// ones (Arial -> Liberation Sans) and looked up in a private fontconfig set
// holding only the Liberation fonts, so no other installed font can change a
// line break. The folder is found through the system's fontconfig, or given in
// the environment variable ZAFREL_FONT_DIR.
#include "PreparedReport.h"

#include <pango/pango.h>

#include <memory>

namespace zrep {

class TextLayout {
public:
    // Owned layout; the caller unrefs it (see LayoutPtr).
    struct Unref {
        void operator()(PangoLayout* l) const { g_object_unref(l); }
    };
    using LayoutPtr = std::unique_ptr<PangoLayout, Unref>;

    // The layout of `view`'s text, `width` points wide (the view's width less
    // its gaps), wrapped, aligned and justified as the view says.
    static LayoutPtr Create(const PreparedView& view);
    // Height of the laid-out text, in millimetres (without the gaps).
    static double TextHeightMm(const PreparedView& view);
    // The family actually used for `family`.
    static QString MapFamily(const QString& family);
    // The font file folder of the private fontconfig set, empty when the
    // system's default set is used for want of the Liberation fonts.
    static QString FontDirectory();
};

} // namespace zrep
