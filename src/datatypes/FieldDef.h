#pragma once
// What a field holds: its type and the shape of its values.
#include <QString>

enum class TFieldType { Smallint, Integer, Float, DateTime, String, Blob };

struct TFieldDef {
    QString Name;
    TFieldType DataType = TFieldType::String;
    int Size = 0;             // characters, for String
    bool Required = false;    // never null in a fetched row
    bool FixedChar = false;   // blank-filled to Size
    bool Key = false;         // in-update, in-where, in-key
    bool Origin = false;      // carries the origin of its column
    bool Calculated = false;  // filled by OnCalcFields, never fetched
};
