#include "SchemaCatalogue.h"

#include "Exceptions.h"

#include <QFile>
#include <QRegularExpression>

namespace {

QString builtinScript()
{
    QFile f(QStringLiteral(":/zdata/schema.sql"));
    if (!f.open(QIODevice::ReadOnly)) throw EDatabaseError(QStringLiteral("No se encontró el esquema de la base de datos"));
    return QString::fromUtf8(f.readAll());
}

QString withoutComments(const QString& script)
{
    QString out;
    for (const QString& line : script.split(u'\n')) {
        const qsizetype c = line.indexOf(QStringLiteral("--"));
        out += (c < 0 ? line : line.left(c)) + u'\n';
    }
    return out;
}

} // namespace

const TSchemaCatalogue& TSchemaCatalogue::Instance()
{
    static const TSchemaCatalogue catalogue(builtinScript());
    return catalogue;
}

TSchemaCatalogue::TSchemaCatalogue(const QString& script) : script_(script)
{
    static const QRegularExpression table(QStringLiteral(R"(CREATE\s+TABLE\s+(\w+))"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression column(
        QStringLiteral(R"(^\s*(\w+)\s+(SMALLINT|INTEGER|DOUBLE\s+PRECISION|TIMESTAMP|BYTEA|(VAR)?CHAR\s*\(\s*(\d+)\s*\)))"),
        QRegularExpression::CaseInsensitiveOption);
    bool inTable = false;
    for (const QString& line : withoutComments(script).split(u'\n')) {
        if (const auto m = table.match(line); m.hasMatch()) {
            tables_ << m.captured(1).toUpper();
            inTable = true;
            continue;
        }
        if (!inTable) continue;
        if (line.trimmed().startsWith(u')')) {
            inTable = false;
            continue;
        }
        const auto m = column.match(line);
        if (!m.hasMatch()) continue;
        const QString type = m.captured(2).toUpper();
        TSchemaColumn c;
        if (type == u"SMALLINT") c.Type = TFieldType::Smallint;
        else if (type == u"INTEGER") c.Type = TFieldType::Integer;
        else if (type.startsWith(u"DOUBLE")) c.Type = TFieldType::Float;
        else if (type == u"TIMESTAMP") c.Type = TFieldType::DateTime;
        else if (type == u"BYTEA") c.Type = TFieldType::Blob;
        else {
            c.Type = TFieldType::String;
            c.Size = m.captured(4).toInt();
            c.FixedChar = m.captured(3).isEmpty();
        }
        columns_.insert(m.captured(1).toUpper(), c);
        tableColumns_[tables_.back()] << m.captured(1).toUpper();
    }
}

const TSchemaColumn* TSchemaCatalogue::Find(const QString& column) const
{
    auto it = columns_.constFind(column.toUpper());
    return it == columns_.constEnd() ? nullptr : &it.value();
}

QStringList TSchemaCatalogue::Statements() const
{
    QStringList out;
    for (const QString& s : withoutComments(script_).split(u';')) {
        const QString t = s.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}
