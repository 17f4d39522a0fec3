#include "server/SchemaCatalogue.h"

#include "clib/Exceptions.h"

#include <QFile>
#include <utility>

namespace {

QString builtinScript()
{
    QFile f(QStringLiteral(":/zdata/schema.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("No se encontró el esquema de la base de datos"));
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

// The words of a line, upper case: runs of letters, digits and '_', and each
// other character that is not a blank on its own ("(", ")", ",").
QStringList words(const QString& line)
{
    QStringList out;
    QString word;
    for (const QChar c : line) {
        if (c.isLetterOrNumber() || c == u'_') {
            word += c.toUpper();
            continue;
        }
        if (!word.isEmpty()) out << std::exchange(word, QString());
        if (!c.isSpace()) out << QString(c);
    }
    if (!word.isEmpty()) out << word;
    return out;
}

// The type that words[at...] declare: SMALLINT, INTEGER, DOUBLE PRECISION,
// TIMESTAMP, BYTEA, CHAR(n) or VARCHAR(n). False for anything else.
bool columnType(const QStringList& w, qsizetype at, TSchemaColumn& c)
{
    const QString type = w.value(at);
    if (type == u"SMALLINT") c.Type = TFieldType::Smallint;
    else if (type == u"INTEGER")
        c.Type = TFieldType::Integer;
    else if (type == u"DOUBLE" && w.value(at + 1) == u"PRECISION")
        c.Type = TFieldType::Float;
    else if (type == u"TIMESTAMP")
        c.Type = TFieldType::DateTime;
    else if (type == u"BYTEA")
        c.Type = TFieldType::Blob;
    else if ((type == u"CHAR" || type == u"VARCHAR") && w.value(at + 1) == u"(" && w.value(at + 3) == u")") {
        bool ok = false;
        c.Size = w.value(at + 2).toInt(&ok);
        if (!ok) return false;
        c.Type = TFieldType::String;
        c.FixedChar = type == u"CHAR";
    } else {
        return false;
    }
    return true;
}

}  // namespace

const TSchemaCatalogue& TSchemaCatalogue::Instance()
{
    static const TSchemaCatalogue kCatalogue(builtinScript());
    return kCatalogue;
}

TSchemaCatalogue::TSchemaCatalogue(const QString& script) : script_(script)
{
    bool inTable = false;
    for (const QString& line : withoutComments(script).split(u'\n')) {
        const QStringList w = words(line);
        if (const qsizetype at = w.indexOf(QStringLiteral("CREATE"));
            at >= 0 && w.value(at + 1) == u"TABLE" && !w.value(at + 2).isEmpty()) {
            tables_ << w[at + 2];
            inTable = true;
            continue;
        }
        if (!inTable || w.isEmpty()) continue;
        if (w[0] == u")") {
            inTable = false;
            continue;
        }
        TSchemaColumn c;
        if (!columnType(w, 1, c)) continue;  // keys, constraints
        columns_.insert(w[0], c);
        tableColumns_[tables_.back()] << w[0];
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
