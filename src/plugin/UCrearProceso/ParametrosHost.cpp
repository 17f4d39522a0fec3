#include "ParametrosHost.h"

#include "Strings.h"
#include "Ugnproce.h"

QStringList SplitParameterString(const QString& text)
{
    QStringList entries;
    QString t = Trim(text);
    while (!t.isEmpty()) {
        if (t.front() == u'"') {
            const qsizetype close = t.indexOf(u'"', 1);
            if (close < 0) {
                entries.append(Trim(t.mid(1)));
                break;
            }
            entries.append(Trim(t.mid(1, close - 1)));
            t = Trim(t.mid(close + 1));
            continue;
        }
        qsizetype end = 0;
        while (end < t.size() && t[end] != u' ' && t[end] != u'"') ++end;
        entries.append(Trim(t.left(end)));
        // A quote that ends a word stays at the front and opens the next entry.
        t = Trim(t.mid(end));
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
