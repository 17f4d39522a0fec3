#pragma once
// Locale settings and the date conversions that read them.
//
// Format strings use the class library's letters, read in either case:
// d dd ddd dddd (day, names), m mm mmm mmmm (month, names; minutes right after
// an hour), yy yyyy, h hh, n nn, s ss, z zzz, am/pm, '/' and ':' for the
// separators, and quoted literals. So the short date "dd/MM/yyyy" and the long
// time "HH:mm" read as expected.
#include "clib/Export.h"
#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>

struct ZAFREL_OPR_EXPORT FormatSettings {
    QString ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    QString LongTimeFormat = QStringLiteral("HH:mm");
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    std::array<QString, 12> LongMonthNames;
    std::array<QString, 12> ShortMonthNames;
    std::array<QString, 7> LongDayNames;  // Monday first
    std::array<QString, 7> ShortDayNames;

    // Spanish day-month-year defaults with month and day names from QLocale.
    static FormatSettings Spanish();
};

// The application-wide settings, shared by the whole process (host included).
ZAFREL_OPR_EXPORT FormatSettings& DefaultFormatSettings();

// Text to date under `fs`: day, month and year in the order of the short date
// format, separated by the date separator; a two-part text takes the current
// year. Raises EConvertError "'<text>' no es una fecha válida".
ZAFREL_OPR_EXPORT QDate StrToDate(const QString& text, const FormatSettings& fs = DefaultFormatSettings());
// The same, without raising: false when `text` is no valid date.
ZAFREL_OPR_EXPORT bool TryStrToDate(const QString& text, QDate& out,
                                    const FormatSettings& fs = DefaultFormatSettings());

// Dates and times of day are calendar values, not instants. Every date-time
// of the system is made here, in UTC, which knows no daylight-saving gap or
// repeat: it keeps the date and time of day it was given whatever the
// machine's time zone (made in local time, the midnight of a day whose
// clocks jump at midnight would not exist, and neither would 02:30 of a day
// whose clocks jump at 02:00). Nothing converts one to or from local time.
ZAFREL_OPR_EXPORT QDateTime CalendarDateTime(const QDate& date, const QTime& time = QTime(0, 0));

ZAFREL_OPR_EXPORT QString DateToStr(const QDate& d, const FormatSettings& fs = DefaultFormatSettings());
// Short date, then a blank and the long time unless the time is midnight.
ZAFREL_OPR_EXPORT QString DateTimeToStr(const QDateTime& dt, const FormatSettings& fs = DefaultFormatSettings());
ZAFREL_OPR_EXPORT QString FormatDateTime(const QString& format, const QDateTime& dt,
                                         const FormatSettings& fs = DefaultFormatSettings());
