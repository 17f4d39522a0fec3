#pragma once
// The database schema (db/schema.sql, a resource of this library) read as a
// catalogue: the type of every column name, the tables, and the statements of
// the script. A column name means the same thing in every table, so the name
// alone types a result column.
#include "datatypes/FieldDef.h"

#include "clib/Export.h"
#include <QHash>
#include <QString>
#include <QStringList>

struct TSchemaColumn {
    TFieldType Type = TFieldType::String;
    int Size = 0;
    bool FixedChar = false;
};

class ZAFREL_OPR_EXPORT TSchemaCatalogue {
public:
    // The catalogue of the built-in schema, read once.
    static const TSchemaCatalogue& Instance();
    // Parses a schema script; `script` is kept for Statements().
    explicit TSchemaCatalogue(const QString& script);

    // The column of that name (case-insensitive), or nullptr.
    const TSchemaColumn* Find(const QString& column) const;
    // Table names in script order, upper case.
    const QStringList& Tables() const { return tables_; }
    // Column names of `table` in script order, upper case.
    QStringList Columns(const QString& table) const { return tableColumns_.value(table.toUpper()); }
    // The script's statements without comments, in order.
    QStringList Statements() const;

private:
    QString script_;
    QStringList tables_;
    QHash<QString, TSchemaColumn> columns_;
    QHash<QString, QStringList> tableColumns_;
};
