#pragma once
// The simple HTML of report texts: <b>, <i>, <u> and <br>, with the entities
// &amp; &lt; &gt; &quot;. Anything else that looks like a tag is shown as text.
#include <QString>

#include "clib/Export.h"
#include <vector>

namespace zrep {

// A simple HTML text as its reader sees it: the plain characters, and the
// runs of them that share one style.
struct StyledText {
    enum Style : unsigned char { Bold = 1, Italic = 2, Underline = 4 };
    struct Run {
        qsizetype Start = 0;  // index in Plain
        unsigned char Styles = 0;
    };
    QString Plain;
    std::vector<Run> Runs;  // by Start, the first at 0; none for an empty text
};

class ZAFREL_GNPROCE_EXPORT SimpleHtml {
public:
    // A value placed into an HTML text: its <, > and & must stay characters.
    static QString Escape(const QString& text);
    // The Pango markup for `html` (every character not part of a known tag or
    // entity escaped, so the markup always parses).
    static QString ToPangoMarkup(const QString& html);
    static QString ToPlainText(const QString& html);
    static StyledText Parse(const QString& html);
    // The simple HTML of Plain[from, to): each run's tags opened and closed
    // within it, so any piece prints as it did inside the whole.
    static QString ToHtml(const StyledText& text, qsizetype from, qsizetype to);
};

}  // namespace zrep
