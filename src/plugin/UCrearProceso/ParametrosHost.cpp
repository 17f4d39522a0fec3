#include "plugin/UCrearProceso/ParametrosHost.h"

#include "clib/Strings.h"
#include "framework/Ugnproce.h"

QStringList SplitParameterString(const QString& text)
{
    // One pass with a position, so a long text costs linear time.
    QStringList entries;
    auto blank = [&](qsizetype k) { return text[k].unicode() <= 0x20; };
    qsizetype n = text.size();
    while (n > 0 && blank(n - 1)) --n;
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && blank(i)) ++i;
    };
    skipBlanks();
    while (i < n) {
        if (text[i] == u'"') {
            const qsizetype close = text.indexOf(u'"', i + 1);
            if (close < 0) {
                entries.append(Trim(text.mid(i + 1, n - i - 1)));
                break;
            }
            entries.append(Trim(text.mid(i + 1, close - i - 1)));
            i = close + 1;
        } else {
            qsizetype end = i;
            while (end < n && text[end] != u' ' && text[end] != u'"') ++end;
            // A quote that ends a word stays in place and opens the next entry.
            entries.append(Trim(text.mid(i, end - i)));
            i = end;
        }
        skipBlanks();
    }
    return entries;
}

QString LastAndCondition(const QStringList& entries)
{
    QString last;
    for (const QString& e : entries)
        if (UpperCaseAZ(e).startsWith(QLatin1String("AND"))) last = e;
    return last;
}

void ParseParameterString(QString& hpv)
{
    auto* list = new QStringList(SplitParameterString(hpv));
    AssignParams(list);
    hpv = LastAndCondition(*list);
}
