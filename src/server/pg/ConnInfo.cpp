#include "server/pg/ConnInfo.h"

#include "clib/Exceptions.h"
#include "server/pg/LibPq.h"

#include <QRegularExpression>

QString QuotedConnValue(const QString& v)
{
    static const QRegularExpression kSpecial(QStringLiteral(R"([\s'\\])"));
    if (!v.isEmpty() && !v.contains(kSpecial)) return v;
    QString q = v;
    q.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + q + u'\'';
}

QString TConnInfo::Value(const QString& keyword) const
{
    for (const auto& [k, v] : Options)
        if (k == keyword) return v;
    return QString();
}

QString TConnInfo::Shown() const
{
    QStringList pairs;
    for (const auto& [k, v] : Options) pairs << k + u'=' + QuotedConnValue(v);
    return pairs.join(u' ');
}

TConnInfo ParseConnInfo(const QString& conninfo)
{
    const TLibPq& pq = LibPq();
    if (!pq.Loaded) throw Exception(QStringLiteral("no se encontró la biblioteca libpq de PostgreSQL"));
    char* error = nullptr;
    PQconninfoOption* options = pq.PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        QString why = QString::fromUtf8(error ? error : "").trimmed();
        if (error) pq.PQfreemem(error);
        // libpq quotes the piece of the string where it stopped, which may be
        // (part of) a password: quoted pieces are left out, but for the one
        // character it looked for ("=", "]").
        static const QRegularExpression kQuoted(QStringLiteral(R"re("([^"]*)")re"));
        QString shown;
        qsizetype at = 0;
        for (const QRegularExpressionMatch& m : kQuoted.globalMatch(why)) {
            shown += why.mid(at, m.capturedStart() - at);
            shown += m.capturedLength(1) <= 1 ? m.captured(0) : QStringLiteral("«…»");
            at = m.capturedEnd();
        }
        why = shown + why.mid(at);
        throw Exception(why.isEmpty() ? QStringLiteral("libpq no la acepta") : why);
    }
    TConnInfo info;
    for (const PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val) continue;
        const QString key = QString::fromUtf8(o->keyword);
        const QString value = QString::fromUtf8(o->val);
        if (key == u"password") info.Password = value;
        else
            info.Options.append({key, value});
    }
    pq.PQconninfoFree(options);
    return info;
}
