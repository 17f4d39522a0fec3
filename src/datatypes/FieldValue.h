#pragma once
// The conversions between a field's values and other values: what a field of
// a given type holds, how it reads as text, and the class library's readings
// of texts as numbers and date-times. Conversions that fail raise
// EConvertError with a Spanish message.
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include "clib/Export.h"
#include "datatypes/FieldDef.h"

// The field-as-text conversion: a date-time as DateTimeToStr; a float holding
// a whole number as all its digits (1023456789 reads "1023456789"); other
// floats with up to 15 significant digits; integers in decimal; null as "".
ZAFREL_OPR_EXPORT QString VariantToFieldText(const QVariant& v, TFieldType type);

// The field type that holds a value of `type`: Smallint for 16-bit integers,
// Integer for the other integers and booleans, Float, DateTime for dates and
// date-times, Blob for bytes, String for anything else.
ZAFREL_OPR_EXPORT TFieldType FieldTypeOfValue(QMetaType type);

// Converts `v` to what a field of `def` holds: int for the integers, double,
// QDateTime, QString (cut to Size, blank-filled when FixedChar) or QByteArray;
// a null stays null. A text for a number goes through the class library's
// conversion (empty text gives null) and raises EConvertError when invalid.
ZAFREL_OPR_EXPORT QVariant CoerceFieldValue(const QVariant& v, const TFieldDef& def);

// Whether `v` holds a number (an integer or a float).
bool IsNumberValue(const QVariant& v);
// A number rounded to an int; EConvertError when it does not fit.
int NumberToInt(const QVariant& v);
// A text read as a number, with a decimal point or the Spanish comma.
double TextToFloat(const QString& s);
// A text read as a date-time: the stored form 'YYYY-MM-DD HH:MM:SS' (or
// with 'T', milliseconds, or the date alone), else the short date with an
// optional time.
QDateTime TextToDateTime(const QString& s);
// A date-time in the database's stored forms ("yyyy-MM-dd", "yyyy-MM-dd
// HH:mm:ss", a "T" for the blank, a fraction of a second, a zone that is
// disregarded), as a calendar value (clib/FormatSettings.h); invalid when the
// text has none of those forms.
QDateTime StoredTextToDateTime(QStringView text);
