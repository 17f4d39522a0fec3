#pragma once
// The fonts every sheet is drawn with, and the Pango context every text
// layout of the engine is made in (TextLayout).
//
// The families named by templates are mapped to metric-compatible free
// ones (Arial -> Liberation Sans), followed by a fixed chain of fallbacks for
// the scripts Liberation lacks (Noto Sans CJK, Arabic, Hebrew, Devanagari,
// Thai). They are looked up in a private fontconfig set holding only those
// pinned files, so no other installed font can change a line break or a
// glyph; a character none of them covers prints as a box. The files are
// found at their Debian paths below /usr/share/fonts, or below (or directly
// in) the folder given in the environment variable ZAFREL_FONT_DIR. When a
// pinned file is missing, is no regular file or cannot be read, the first
// layout raises Exception with a Spanish message, so no sheet is drawn with
// other fonts.
//
// The context lays out in PDF points: its resolution is 72 dots per inch,
// hinting and metric rounding are off and glyph positions are not rounded.
#include "clib/Export.h"
#include <QString>
#include <pango/pango.h>

namespace zrep {

class ZAFREL_GNPROCE_EXPORT PinnedFonts {
public:
    // The context of the pinned fonts, made once per process. Raises
    // Exception, with a Spanish message, when the pinned fonts cannot be
    // used.
    static PangoContext* Context();
    // The folder of the main font's files (Liberation). Raises Exception
    // when the pinned fonts cannot be used.
    static QString Directory();
    // The family actually used for `family`.
    static QString MapFamily(const QString& family);
};

}  // namespace zrep
