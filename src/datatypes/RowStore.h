#pragma once
// The rows of a result or a dataset, held compactly: each row one record of
// fixed width with a null bit a column, then the column's slot:
//
//   Smallint, Integer  four bytes (a field's integers are ints);
//   Float              eight bytes;
//   DateTime           eight bytes: the day and the time of day;
//   String             four bytes: where the characters are kept, in Latin-1
//                      when they all are, else in UTF-16, without the blank
//                      fill of a fixed-width column (given back on reading);
//   Blob               four bytes: which of the kept byte arrays.
//
// A column of no type keeps the values it is given as they are (a result
// whose values are not yet of their columns' types).
//
// Rows are appended, then their values set. A typed column takes the values
// a field of its definition holds (what CoerceFieldValue gives) and reads
// them back equal. Records and characters are kept in blocks that never
// move once full, so a large store never holds its rows twice while it
// grows, and a small one takes only what its rows need.
#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

#include "clib/Export.h"
#include "datatypes/FieldDef.h"

class ZAFREL_OPR_EXPORT TRowStore {
public:
    struct TColumn {
        bool Typed = false;
        TFieldType Type = TFieldType::String;
        int Size = 0;        // characters of a String column
        bool Fixed = false;  // blank-filled to Size
        int Offset = 0;      // of its slot in a record
    };

    TRowStore() = default;
    // Typed columns, of the type, size and fill of each definition.
    explicit TRowStore(const std::vector<TFieldDef>& columns);
    // `count` columns of no type.
    static TRowStore Untyped(int count);

    int ColumnCount() const { return int(columns_.size()); }
    const TColumn& Column(int column) const { return columns_[size_t(column)]; }
    int RowCount() const { return rows_; }

    // Appends a row whose every value is null.
    void AppendRow();
    // Sets the value of `column` in the last row (once).
    void Set(int column, const QVariant& value);
    // The same for a text of `size` Latin-1 characters, as Set takes it as a
    // QString, without making one where the column is a String one.
    void SetLatin1(int column, const char* text, qsizetype size);
    // The same for an integer, without a QVariant where the column is an
    // integer one.
    void SetInteger(int column, int value);

    QVariant Value(int row, int column) const;
    bool IsNull(int row, int column) const;

    // Removes every row; the columns stay.
    void Clear();

private:
    char* record(int row);
    const char* record(int row) const;
    uint32_t keepText(QStringView value, bool fixed);
    uint32_t keepLatin1(const char* text, size_t size, bool fixed);
    // Room for a text of `bytes` characters' bytes after its prefix.
    char* textRoom(size_t prefixBytes, size_t bytes, uint32_t* ref);
    QString text(uint32_t ref, const TColumn& c) const;

    std::vector<TColumn> columns_;
    int nullBytes_ = 0;
    int recordSize_ = 0;
    int rows_ = 0;
    // Records, 1,024 to a block; the first block grows as a vector does.
    std::vector<std::vector<char>> records_;
    // Characters, in blocks of 64 KiB (a longer text has one of its own).
    std::vector<std::vector<char>> texts_;
    // Byte arrays, and the values of columns of no type.
    std::vector<QVariant> objects_;
};
