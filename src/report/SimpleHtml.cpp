#include "report/SimpleHtml.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace zrep {
namespace {

struct Tag {
    const char16_t* html;
    const char16_t* markup;  // nullptr: a line break
};
constexpr std::array<Tag, 8> kTags{{{u"<b>", u"<b>"},
                                    {u"</b>", u"</b>"},
                                    {u"<i>", u"<i>"},
                                    {u"</i>", u"</i>"},
                                    {u"<u>", u"<u>"},
                                    {u"</u>", u"</u>"},
                                    {u"<br>", nullptr},
                                    {u"<br/>", nullptr}}};
constexpr std::array<std::pair<const char16_t*, char16_t>, 4> kEntities{
    {{u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}}};

// Walks `html`, calling onTag(markup or nullptr) for known tags and onChar for
// every character the reader sees; `at` is the index of the token in `html`.
template<class OnTag, class OnChar> void walk(const QString& html, OnTag onTag, OnChar onChar, qsizetype* at = nullptr)
{
    for (qsizetype i = 0; i < html.size();) {
        if (at) *at = i;
        bool matched = false;
        if (html[i] == u'<') {
            for (const Tag& t : kTags) {
                const QString s = QString::fromUtf16(t.html);
                if (html.mid(i, s.size()).compare(s, Qt::CaseInsensitive) == 0) {
                    onTag(t.markup);
                    i += s.size();
                    matched = true;
                    break;
                }
            }
        } else if (html[i] == u'&') {
            for (const auto& [name, ch] : kEntities) {
                const QString s = QString::fromUtf16(name);
                if (html.mid(i, s.size()) == s) {
                    onChar(QChar(ch));
                    i += s.size();
                    matched = true;
                    break;
                }
            }
        }
        if (!matched) onChar(html[i++]);
    }
}

}  // namespace

QString SimpleHtml::Escape(const QString& text) { return text.toHtmlEscaped(); }

QString SimpleHtml::ToPangoMarkup(const QString& html)
{
    QString out;
    QStringList open;
    walk(
        html,
        [&](const char16_t* markup) {
            if (!markup) {
                out += u'\n';
                return;
            }
            const QString m = QString::fromUtf16(markup);
            if (m.startsWith(u"</")) {
                // Close only what is open, so unbalanced tags cannot break the markup.
                const QString name = m.mid(2, m.size() - 3);
                const qsizetype at = open.lastIndexOf(name);
                if (at < 0) return;
                for (qsizetype k = open.size() - 1; k >= at; --k) out += QStringLiteral("</") + open[k] + u'>';
                for (qsizetype k = at + 1; k < open.size(); ++k) out += u'<' + open[k] + u'>';
                open.removeAt(at);
            } else {
                open.append(m.mid(1, m.size() - 2));
                out += m;
            }
        },
        [&](QChar c) {
            if (c == u'<') out += u"&lt;";
            else if (c == u'>')
                out += u"&gt;";
            else if (c == u'&')
                out += u"&amp;";
            else
                out += c;
        });
    for (qsizetype k = open.size() - 1; k >= 0; --k) out += QStringLiteral("</") + open[k] + u'>';
    return out;
}

StyledText SimpleHtml::Parse(const QString& html)
{
    StyledText out;
    out.Plain.reserve(html.size());
    // The styles open at this point, innermost last, as the markup nests them.
    QList<unsigned char> open;
    unsigned char styles = 0;
    auto styleOf = [](const QString& tag) -> unsigned char {
        if (tag == u"b") return StyledText::Bold;
        if (tag == u"i") return StyledText::Italic;
        return StyledText::Underline;
    };
    auto append = [&](QChar c) {
        if (out.Runs.empty() || out.Runs.back().Styles != styles) out.Runs.push_back({out.Plain.size(), styles});
        out.Plain += c;
    };
    walk(
        html,
        [&](const char16_t* markup) {
            if (!markup) {
                append(u'\n');
                return;
            }
            const QString m = QString::fromUtf16(markup);
            if (m.startsWith(u"</")) {
                const qsizetype at = open.lastIndexOf(styleOf(m.mid(2, m.size() - 3)));
                if (at >= 0) open.removeAt(at);
            } else {
                open.append(styleOf(m.mid(1, m.size() - 2)));
            }
            styles = 0;
            for (unsigned char s : std::as_const(open)) styles |= s;
        },
        append);
    return out;
}

QString SimpleHtml::ToHtml(const StyledText& text, qsizetype from, qsizetype to)
{
    QString out;
    to = std::min(to, text.Plain.size());
    if (from >= to) return out;
    // The run holding `from`: the last one starting at or before it.
    auto run = std::upper_bound(text.Runs.begin(), text.Runs.end(), from,
                                [](qsizetype at, const StyledText::Run& r) { return at < r.Start; });
    if (run != text.Runs.begin()) --run;
    for (qsizetype at = from; at < to && run != text.Runs.end(); ++run) {
        const qsizetype next = std::next(run) == text.Runs.end() ? to : std::min(to, std::next(run)->Start);
        const unsigned char s = run->Styles;
        if (s & StyledText::Bold) out += u"<b>";
        if (s & StyledText::Italic) out += u"<i>";
        if (s & StyledText::Underline) out += u"<u>";
        out += Escape(text.Plain.mid(at, next - at));
        if (s & StyledText::Underline) out += u"</u>";
        if (s & StyledText::Italic) out += u"</i>";
        if (s & StyledText::Bold) out += u"</b>";
        at = next;
    }
    return out;
}

QString SimpleHtml::ToPlainText(const QString& html)
{
    QString out;
    walk(
        html,
        [&](const char16_t* markup) {
            if (!markup) out += u'\n';
        },
        [&](QChar c) { out += c; });
    return out;
}

}  // namespace zrep
