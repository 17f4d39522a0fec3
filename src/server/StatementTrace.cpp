#include "server/StatementTrace.h"

#include "datatypes/NamedSql.h"

#include <QFile>
#include <memory>

namespace {

std::unique_ptr<QFile>& file()
{
    static std::unique_ptr<QFile> f;
    return f;
}

QByteArray escapeField(const QString& s)
{
    QByteArray out;
    const QByteArray utf8 = s.toUtf8();
    out.reserve(utf8.size());
    for (char ch : utf8) {
        switch (ch) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += ch;
        }
    }
    return out;
}

QByteArray traceLine(const QString& sql, const QVector<QVariant>& values)
{
    QByteArray line = escapeField(ParseNamedSql(sql).Positional);
    for (const QVariant& v : values) {
        line += '\t';
        if (v.isNull()) line += 'N';
        else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            line += 'F' + QByteArray::number(v.toDouble(), 'g', 17);
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::UInt
                 || v.typeId() == QMetaType::Short || v.typeId() == QMetaType::Bool)
            line += 'I' + QByteArray::number(v.toLongLong());
        else
            line += 'T' + escapeField(v.toString());
    }
    return line + '\n';
}

}  // namespace

namespace StatementTrace {

bool Start(const QString& path)
{
    auto f = std::make_unique<QFile>(path);
    if (!f->open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    file() = std::move(f);
    return true;
}

void Stop() { file().reset(); }

bool Active() { return file() != nullptr; }

void Write(const QString& sql, const QVector<QVariant>& values)
{
    if (file()) file()->write(traceLine(sql, values));
}

}  // namespace StatementTrace
