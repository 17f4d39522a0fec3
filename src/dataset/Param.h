#pragma once
// A named parameter of a statement: its value and the type it was set as.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include "clib/Export.h"
#include "datatypes/FieldDef.h"

class ZAFREL_OPR_EXPORT TParam {
public:
    explicit TParam(QString name) : name_(std::move(name)) {}
    const QString& Name() const { return name_; }
    const QVariant& Value() const { return value_; }
    bool IsNull() const { return value_.isNull(); }
    TFieldType DataType() const { return type_; }

    void SetAsSmallInt(qint16 v);
    void SetAsInteger(qint32 v);
    void SetAsWord(quint16 v);
    void SetAsFloat(double v);
    void SetAsString(const QString& v);
    void SetAsDate(const QDate& v);
    void SetAsDateTime(const QDateTime& v);
    void Clear();

private:
    QString name_;
    QVariant value_;
    TFieldType type_ = TFieldType::String;
};
