#include "dataset/Field.h"

#include "clib/Exceptions.h"
#include "clib/Strings.h"
#include "datatypes/FieldValue.h"

TField::TField(TFieldOwner* owner, TFieldDef def, int index) : owner_(owner), def_(std::move(def)), index_(index) {}

bool TField::IsNull() const { return Value().isNull(); }

QVariant TField::Value() const { return owner_->CurrentValue(index_); }

QString TField::AsString() const { return AsString(Value()); }

int TField::AsInteger() const { return AsInteger(Value()); }

double TField::AsFloat() const { return AsFloat(Value()); }

QString TField::AsString(const QVariant& v) const { return VariantToFieldText(v, def_.DataType); }

int TField::AsInteger(const QVariant& v) const
{
    if (v.isNull()) return 0;
    if (v.typeId() == QMetaType::QString) {
        if (Trim(v.toString()).isEmpty()) return 0;
        return StrToInt(v.toString());
    }
    if (IsNumberValue(v)) return NumberToInt(v);
    throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(AsString(v)));
}

double TField::AsFloat(const QVariant& v) const
{
    if (v.isNull()) return 0;
    if (v.typeId() == QMetaType::QString) {
        if (Trim(v.toString()).isEmpty()) return 0;
        return TextToFloat(v.toString());
    }
    if (IsNumberValue(v)) return v.toDouble();
    throw EConvertError(QStringLiteral("'%1' no es un valor numérico válido").arg(AsString(v)));
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    if (v.isNull()) return QDateTime();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    if (v.typeId() == QMetaType::QString)
        return Trim(v.toString()).isEmpty() ? QDateTime() : TextToDateTime(v.toString());
    throw EConvertError(QStringLiteral("'%1' no es una fecha y hora válida").arg(AsString()));
}

QByteArray TField::AsBytes() const
{
    const QVariant v = Value();
    if (v.isNull()) return QByteArray();
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return AsString().toUtf8();
}

void TField::SetValue(const QVariant& v) { owner_->SetCurrentValue(index_, CoerceFieldValue(v, def_)); }

void TField::SetAsString(const QString& s) { SetValue(QVariant(s)); }

void TField::SetAsInteger(int v) { SetValue(QVariant(v)); }

void TField::SetAsFloat(double v) { SetValue(QVariant(v)); }

void TField::SetAsDateTime(const QDateTime& v) { SetValue(v.isValid() ? QVariant(v) : QVariant()); }

void TField::Clear() { owner_->SetCurrentValue(index_, QVariant()); }
