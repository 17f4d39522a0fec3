#pragma once
// A typed field of a dataset: reads and writes the value of its column in
// the dataset's current row. A null reads as empty text, 0 or an invalid
// date-time.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include "clib/Export.h"
#include "datatypes/FieldDef.h"

// What a field reads and writes through: the current row of its dataset.
class ZAFREL_OPR_EXPORT TFieldOwner {
public:
    // The current row's value of the field at `fieldIndex`, and its write;
    // the write raises EDatabaseError when the row may not be written.
    virtual const QVariant& CurrentValue(int fieldIndex) const = 0;
    virtual void SetCurrentValue(int fieldIndex, const QVariant& v) = 0;

protected:
    ~TFieldOwner() = default;
};

class ZAFREL_OPR_EXPORT TField {
public:
    TField(TFieldOwner* owner, TFieldDef def, int index);

    const QString& FieldName() const { return def_.Name; }
    TFieldType DataType() const { return def_.DataType; }
    int Size() const { return def_.Size; }
    const TFieldDef& Def() const { return def_; }
    int Index() const { return index_; }
    bool Calculated() const { return def_.Calculated; }

    QString DisplayLabel() const { return label_.isEmpty() ? def_.Name : label_; }
    void SetDisplayLabel(const QString& label) { label_ = label; }

    // Reads of the current row.
    bool IsNull() const;
    QVariant Value() const;
    QString AsString() const;
    int AsInteger() const;
    double AsFloat() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;
    // The same reads of a value of this field kept elsewhere (another row,
    // read with TDataSet::RowValue).
    QString AsString(const QVariant& v) const;
    int AsInteger(const QVariant& v) const;
    double AsFloat(const QVariant& v) const;

    // Writes to the current row: calculated fields during OnCalcFields, any
    // field of an in-memory table while a row is being inserted. A text is cut
    // to the field's size; a text given to an integer field is converted with
    // StrToInt (empty text makes it null). Raises EDatabaseError elsewhere.
    void SetValue(const QVariant& v);
    void SetAsString(const QString& s);
    void SetAsInteger(int v);
    void SetAsFloat(double v);
    void SetAsDateTime(const QDateTime& v);
    void Clear();

private:
    TFieldOwner* owner_;
    TFieldDef def_;
    int index_;
    QString label_;
};
