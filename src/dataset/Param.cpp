#include "dataset/Param.h"

#include "clib/FormatSettings.h"

void TParam::SetAsSmallInt(qint16 v)
{
    value_ = int(v);
    type_ = TFieldType::Smallint;
}

void TParam::SetAsInteger(qint32 v)
{
    value_ = int(v);
    type_ = TFieldType::Integer;
}

void TParam::SetAsWord(quint16 v)
{
    value_ = int(v);
    type_ = TFieldType::Integer;
}

void TParam::SetAsFloat(double v)
{
    value_ = v;
    type_ = TFieldType::Float;
}

void TParam::SetAsString(const QString& v)
{
    value_ = v;
    type_ = TFieldType::String;
}

void TParam::SetAsDate(const QDate& v)
{
    value_ = v.isValid() ? QVariant(CalendarDateTime(v)) : QVariant();
    type_ = TFieldType::DateTime;
}

void TParam::SetAsDateTime(const QDateTime& v)
{
    value_ = v.isValid() ? QVariant(CalendarDateTime(v.date(), v.time())) : QVariant();
    type_ = TFieldType::DateTime;
}

void TParam::Clear() { value_ = QVariant(); }
