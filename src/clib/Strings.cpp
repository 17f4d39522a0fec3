#include "clib/Strings.h"

#include "clib/Exceptions.h"

namespace {
bool isBlank(QChar c) { return c.unicode() <= 0x20; }
}  // namespace

QString Trim(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return (b == 0 && e == s.size()) ? s : s.mid(b, e - b);
}

QString TrimLeft(const QString& s)
{
    qsizetype b = 0;
    while (b < s.size() && isBlank(s[b])) ++b;
    return s.mid(b);
}

QString TrimRight(const QString& s)
{
    qsizetype e = s.size();
    while (e > 0 && isBlank(s[e - 1])) --e;
    return s.left(e);
}

QString UpperCaseAZ(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - (u'a' - u'A'));
    return r;
}

int StrToInt(const QString& s)
{
    const QString t = Trim(s);
    bool ok = false;
    int v = 0;
    // Decimal only: "0x10" or "1e3" are not integers here.
    if (!t.isEmpty() && (t[0].isDigit() || ((t[0] == u'-' || t[0] == u'+') && t.size() > 1 && t[1].isDigit())))
        v = t.toInt(&ok, 10);
    if (!ok) throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(s));
    return v;
}
