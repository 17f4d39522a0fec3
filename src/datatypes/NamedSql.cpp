#include "datatypes/NamedSql.h"

#include "datatypes/RecentTexts.h"

#include <QHash>

namespace {
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

TNamedSql parse(const QString& text)
{
    TNamedSql out;
    out.Positional.reserve(text.size());
    out.Numbered.reserve(text.size());
    auto copy = [&out](QStringView piece) {
        out.Positional += piece;
        out.Numbered += piece;
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            // A doubled quote inside a literal closes and reopens it, which
            // copies the same characters: no special case needed.
            const qsizetype end = text.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end + 1;
            copy(QStringView(text).mid(i, stop - i));
            i = stop;
        } else if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            const qsizetype end = text.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? n : end;
            copy(QStringView(text).mid(i, stop - i));
            i = stop;
        } else if (c == u':' && i + 1 < n && text[i + 1] == u':') {
            copy(u"::");
            i += 2;
        } else if (c == u':' && i + 1 < n && isNameChar(text[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(text[j])) ++j;
            out.Names << text.mid(i + 1, j - i - 1);
            out.Positional += u'?';
            out.Numbered += u'$' + QString::number(out.Names.size());
            i = j;
        } else {
            // A semicolon ends the statement; anything but blanks after it
            // is a second one.
            if (c == u';' && !out.Compound && !QStringView(text).mid(i + 1).trimmed().isEmpty()) out.Compound = true;
            copy(QStringView(&c, 1));
            ++i;
        }
    }
    return out;
}

}  // namespace

TNamedSql ParseNamedSql(const QString& text)
{
    // A derivation sets the same few command texts again for every row it
    // looks up, so the parse of each text is kept; a program that builds
    // ever new texts only refills the table now and then. The texts parsed
    // lately are looked at first: comparing a text costs less than hashing
    // it.
    thread_local TRecentTexts<TNamedSql> recent;
    thread_local QHash<QString, TNamedSql> parsed;
    if (const TNamedSql* sql = recent.Find(text)) return *sql;
    auto it = parsed.constFind(text);
    if (it == parsed.constEnd()) {
        if (parsed.size() >= 256) parsed.clear();
        it = parsed.insert(text, parse(text));
    }
    recent.Keep(text, *it);
    return *it;
}
