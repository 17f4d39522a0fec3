#include "clib/FormatSettings.h"

#include "clib/Exceptions.h"
#include "clib/Strings.h"

#include <QLocale>
#include <QStringList>

FormatSettings FormatSettings::Spanish()
{
    FormatSettings fs;
    const QLocale es(QLocale::Spanish, QLocale::Spain);
    for (int m = 1; m <= 12; ++m) {
        fs.LongMonthNames[m - 1] = es.monthName(m, QLocale::LongFormat);
        fs.ShortMonthNames[m - 1] = es.monthName(m, QLocale::ShortFormat);
    }
    for (int d = 1; d <= 7; ++d) {
        fs.LongDayNames[d - 1] = es.dayName(d, QLocale::LongFormat);
        fs.ShortDayNames[d - 1] = es.dayName(d, QLocale::ShortFormat);
    }
    return fs;
}

FormatSettings& DefaultFormatSettings()
{
    static FormatSettings settings = FormatSettings::Spanish();
    return settings;
}

namespace {

// Order of day, month and year as the short date format gives them.
QString dateOrder(const QString& format)
{
    QString order;
    for (QChar c : format) {
        const QChar l = c.toLower();
        if ((l == u'd' || l == u'm' || l == u'y') && !order.contains(l)) order += l;
    }
    return order.size() == 3 ? order : QStringLiteral("dmy");
}

bool parseNumber(const QString& s, int& out, int maxDigits)
{
    if (s.isEmpty() || s.size() > maxDigits) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    out = s.toInt();
    return true;
}

}  // namespace

bool TryStrToDate(const QString& text, QDate& out, const FormatSettings& fs)
{
    const QString t = Trim(text);
    if (t.isEmpty()) return false;
    const QStringList parts = t.split(fs.DateSeparator);
    if (parts.size() < 2 || parts.size() > 3) return false;
    QString order = dateOrder(fs.ShortDateFormat);
    if (parts.size() == 2) order.remove(u'y');
    int d = 0, m = 0, y = QDate::currentDate().year();
    for (int i = 0; i < parts.size(); ++i) {
        int v = 0;
        const QChar what = order[i];
        if (!parseNumber(Trim(parts[i]), v, what == u'y' ? 4 : 2)) return false;
        if (what == u'd') d = v;
        else if (what == u'm')
            m = v;
        else {
            y = v;
            if (Trim(parts[i]).size() <= 2) {
                // Two-digit years fall within fifty years of the current one.
                const int now = QDate::currentDate().year();
                y += now - now % 100;
                if (y > now + 50) y -= 100;
            }
        }
    }
    const QDate date(y, m, d);
    if (!date.isValid() || y < 1) return false;
    out = date;
    return true;
}

QDate StrToDate(const QString& text, const FormatSettings& fs)
{
    QDate d;
    if (!TryStrToDate(text, d, fs)) throw EConvertError(QStringLiteral("'%1' no es una fecha válida").arg(text));
    return d;
}

QString FormatDateTime(const QString& format, const QDateTime& dt, const FormatSettings& fs)
{
    const QDate date = dt.date();
    const QTime time = dt.time();
    auto pad = [](int v, int width) { return QString::number(v).rightJustified(width, u'0'); };
    QString out;
    bool lastWasHour = false;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = format[i];
        const QChar l = c.toLower();
        qsizetype run = 1;
        while (i + run < n && format[i + run].toLower() == l) ++run;
        if (c == u'"' || c == u'\'') {
            const qsizetype end = format.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (l == u'y') {
            out += run <= 2 ? pad(date.year() % 100, 2) : pad(date.year(), 4);
            lastWasHour = false;
        } else if (l == u'm' && lastWasHour && run <= 2) {
            out += run == 1 ? QString::number(time.minute()) : pad(time.minute(), 2);
            lastWasHour = false;
        } else if (l == u'm') {
            if (run == 1) out += QString::number(date.month());
            else if (run == 2)
                out += pad(date.month(), 2);
            else if (run == 3)
                out += fs.ShortMonthNames[date.month() - 1];
            else
                out += fs.LongMonthNames[date.month() - 1];
            lastWasHour = false;
        } else if (l == u'd') {
            if (run == 1) out += QString::number(date.day());
            else if (run == 2)
                out += pad(date.day(), 2);
            else if (run == 3)
                out += fs.ShortDayNames[date.dayOfWeek() - 1];
            else if (run == 4)
                out += fs.LongDayNames[date.dayOfWeek() - 1];
            else
                out += FormatDateTime(fs.ShortDateFormat, dt, fs);
            lastWasHour = false;
        } else if (l == u'h') {
            out += run == 1 ? QString::number(time.hour()) : pad(time.hour(), 2);
            lastWasHour = true;
        } else if (l == u'n') {
            out += run == 1 ? QString::number(time.minute()) : pad(time.minute(), 2);
            lastWasHour = false;
        } else if (l == u's') {
            out += run == 1 ? QString::number(time.second()) : pad(time.second(), 2);
            lastWasHour = false;
        } else if (l == u'z') {
            out += run < 3 ? QString::number(time.msec()) : pad(time.msec(), 3);
            lastWasHour = false;
        } else if (c == u'/') {
            out += QString(run, fs.DateSeparator);
        } else if (c == u':') {
            out += QString(run, fs.TimeSeparator);
        } else {
            out += format.mid(i, run);
        }
        i += run;
    }
    return out;
}

QDateTime CalendarDateTime(const QDate& date, const QTime& time) { return QDateTime(date, time, Qt::UTC); }

QString DateToStr(const QDate& d, const FormatSettings& fs)
{
    return FormatDateTime(fs.ShortDateFormat, CalendarDateTime(d), fs);
}

QString DateTimeToStr(const QDateTime& dt, const FormatSettings& fs)
{
    QString s = DateToStr(dt.date(), fs);
    if (dt.time() != QTime(0, 0)) s += u' ' + FormatDateTime(fs.LongTimeFormat, dt, fs);
    return s;
}
