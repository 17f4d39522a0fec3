#pragma once
// The simple HTML of report texts: <b>, <i>, <u> and <br>, with the entities
// &amp; &lt; &gt; &quot;. Anything else that looks like a tag is shown as text.
#include <QString>

#include <utility>
#include "clib/Export.h"

namespace zrep {

class ZAFREL_GNPROCE_EXPORT SimpleHtml {
public:
    // A value placed into an HTML text: its <, > and & must stay characters.
    static QString Escape(const QString& text);
    // The Pango markup for `html` (every character not part of a known tag or
    // entity escaped, so the markup always parses).
    static QString ToPangoMarkup(const QString& html);
    static QString ToPlainText(const QString& html);
    // Cuts `html` where its plain text reaches `plainOffset` characters: the
    // head closes the tags open at the cut and the tail opens them again, so
    // both halves print as the whole did.
    static std::pair<QString, QString> SplitAt(const QString& html, qsizetype plainOffset);
};

} // namespace zrep
