#include "report/SimpleHtml.h"

#include <QStringList>

#include <array>

namespace zrep {
namespace {

struct Tag {
    const char16_t* html;
    const char16_t* markup;  // nullptr: a line break
};
constexpr std::array<Tag, 8> kTags{{{u"<b>", u"<b>"}, {u"</b>", u"</b>"}, {u"<i>", u"<i>"}, {u"</i>", u"</i>"},
                                    {u"<u>", u"<u>"}, {u"</u>", u"</u>"}, {u"<br>", nullptr}, {u"<br/>", nullptr}}};
constexpr std::array<std::pair<const char16_t*, char16_t>, 4> kEntities{
    {{u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}}};

// Walks `html`, calling onTag(markup or nullptr) for known tags and onChar for
// every character the reader sees; `at` is the index of the token in `html`.
template <class OnTag, class OnChar>
void walk(const QString& html, OnTag onTag, OnChar onChar, qsizetype* at = nullptr)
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

} // namespace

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
            else if (c == u'>') out += u"&gt;";
            else if (c == u'&') out += u"&amp;";
            else out += c;
        });
    for (qsizetype k = open.size() - 1; k >= 0; --k) out += QStringLiteral("</") + open[k] + u'>';
    return out;
}

std::pair<QString, QString> SimpleHtml::SplitAt(const QString& html, qsizetype plainOffset)
{
    qsizetype at = 0, seen = 0, cut = -1;
    QStringList open, openAtCut;
    walk(
        html,
        [&](const char16_t* markup) {
            if (!markup) {
                if (seen++ == plainOffset && cut < 0) cut = at, openAtCut = open;
                return;
            }
            const QString m = QString::fromUtf16(markup);
            if (m.startsWith(u"</")) {
                const qsizetype i = open.lastIndexOf(m.mid(2, m.size() - 3));
                if (i >= 0) open.removeAt(i);
            } else {
                open.append(m.mid(1, m.size() - 2));
            }
        },
        [&](QChar) {
            if (seen++ == plainOffset && cut < 0) cut = at, openAtCut = open;
        },
        &at);
    if (cut < 0) return {html, QString()};
    QString head = html.left(cut), tail;
    for (qsizetype k = openAtCut.size() - 1; k >= 0; --k) head += QStringLiteral("</") + openAtCut[k] + u'>';
    for (const QString& t : openAtCut) tail += u'<' + t + u'>';
    return {head, tail + html.mid(cut)};
}

QString SimpleHtml::ToPlainText(const QString& html)
{
    QString out;
    walk(
        html, [&](const char16_t* markup) { if (!markup) out += u'\n'; }, [&](QChar c) { out += c; });
    return out;
}

} // namespace zrep
