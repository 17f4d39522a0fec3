#include "data/ConnInfo.h"

#include "clib/Exceptions.h"

#include <QRegularExpression>

namespace {

// libpq quoting: single quotes, backslash escapes.
QString quoted(const QString& v)
{
    if (!v.isEmpty() && !v.contains(QRegularExpression(QStringLiteral(R"([\s'\\;])")))) return v;
    QString q = v;
    q.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + q + u'\'';
}

} // namespace

TConnInfo ParseConnInfo(const QString& conninfo)
{
    TConnInfo info;
    QStringList shown;
    const qsizetype n = conninfo.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && conninfo[i].isSpace()) ++i;
    };
    while (true) {
        skipBlanks();
        if (i >= n) break;
        const qsizetype keyStart = i;
        while (i < n && (conninfo[i].isLetterOrNumber() || conninfo[i] == u'_')) ++i;
        const QString key = conninfo.mid(keyStart, i - keyStart).toLower();
        skipBlanks();
        if (key.isEmpty() || i >= n || conninfo[i] != u'=')
            throw Exception(QStringLiteral("se esperaba palabra=valor en la posición %1").arg(keyStart + 1));
        ++i;
        skipBlanks();
        QString value;
        if (i < n && conninfo[i] == u'\'') {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = conninfo[i++];
                if (c == u'\\' && i < n) value += conninfo[i++];
                else if (c == u'\'') {
                    closed = true;
                    break;
                } else value += c;
            }
            if (!closed) throw Exception(QStringLiteral("comilla sin cerrar"));
        } else {
            while (i < n && !conninfo[i].isSpace()) value += conninfo[i++];
        }
        if (key == u"password") {
            info.Password = value;
            continue;
        }
        shown << key + u'=' + quoted(value);
        if (key == u"host" || key == u"hostaddr") info.Host = value;
        else if (key == u"port") {
            bool ok = false;
            info.Port = value.toInt(&ok);
            if (!ok) throw Exception(QStringLiteral("puerto no válido «%1»").arg(value));
        } else if (key == u"dbname") info.DbName = value;
        else if (key == u"user") info.User = value;
        else info.Options << key + u'=' + quoted(value);
    }
    // A server that does not answer must not hang the user's action.
    bool hasTimeout = false;
    for (const QString& o : info.Options) hasTimeout = hasTimeout || o.startsWith(QStringLiteral("connect_timeout="));
    if (!hasTimeout) info.Options << QStringLiteral("connect_timeout=10");
    info.Shown = shown.join(u' ');
    return info;
}

QString ScrubSecret(QString message, const QString& secret)
{
    if (!secret.isEmpty()) message.replace(secret, QStringLiteral("****"));
    static const QRegularExpression pair(QStringLiteral(R"(password\s*=\s*('(\\.|[^'])*'|\S+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    message.replace(pair, QStringLiteral("password=****"));
    return message;
}
