#include "controls/TZQbeConsulta.h"

#include "clib/Exceptions.h"
#include "clib/FormatSettings.h"
#include "clib/Strings.h"

#include <QRegularExpression>

namespace {
const QString kNumeroInvalido = QStringLiteral("'%1' no es un valor numérico válido");

// LIKE treats % and _ as wildcards; a typed one must match itself.
QString likePrefix(const QString& typed)
{
    QString out;
    for (QChar c : typed) {
        if (c == u'!' || c == u'%' || c == u'_') out += u'!';
        out += c;
    }
    return out + u'%';
}

double toNumber(const QString& text)
{
    QString t = Trim(text);
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok) throw EConvertError(kNumeroInvalido.arg(text));
    return v;
}
}  // namespace

QString TZQbeConsulta::Identificador(const QString& campo)
{
    static const QRegularExpression kPlain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (kPlain.match(campo).hasMatch()) return campo;
    QString quoted = campo;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

TZQbeConsulta TZQbeConsulta::Construir(const QString& base, const QList<TZQbeCondicion>& condiciones, bool upperCase,
                                       const QString& formatoFecha)
{
    TZQbeConsulta out;
    QStringList terms;
    auto param = [&out](TFieldType type, const QVariant& v) {
        const QString name = QStringLiteral("QBE_%1").arg(out.Valores.size() + 1);
        out.Valores.append({name, type, v});
        return u':' + name;
    };
    for (const TZQbeCondicion& c : condiciones) {
        if (Trim(c.Texto).isEmpty()) continue;
        const QString col = Identificador(c.Campo);
        switch (c.Tipo) {
        case TFieldType::Smallint:
        case TFieldType::Integer:
            terms << QStringLiteral("(%1 = %2)").arg(col, param(c.Tipo, StrToInt(c.Texto)));
            break;
        case TFieldType::Float: terms << QStringLiteral("(%1 = %2)").arg(col, param(c.Tipo, toNumber(c.Texto))); break;
        case TFieldType::DateTime: {
            FormatSettings fs = DefaultFormatSettings();
            fs.ShortDateFormat = formatoFecha;
            const QDate day = StrToDate(Trim(c.Texto), fs);
            // A date-time column holds times too: the whole day matches.
            const QString from = param(c.Tipo, CalendarDateTime(day));
            const QString to = param(c.Tipo, CalendarDateTime(day.addDays(1)));
            terms << QStringLiteral("(%1 >= %2 AND %1 < %3)").arg(col, from, to);
            break;
        }
        case TFieldType::String:
            if (upperCase)
                terms << QStringLiteral("(UPPER(%1) LIKE UPPER(%2) ESCAPE '!')")
                             .arg(col, param(c.Tipo, likePrefix(c.Texto)));
            else
                terms << QStringLiteral("(%1 LIKE %2 ESCAPE '!')").arg(col, param(c.Tipo, likePrefix(c.Texto)));
            break;
        case TFieldType::Blob: break;  // a picture or a long text has no example to match
        }
    }
    if (terms.isEmpty()) {
        out.Texto = base;
        return out;
    }
    out.Texto =
        QStringLiteral("SELECT * FROM (") + base + QStringLiteral(") Q WHERE ") + terms.join(QStringLiteral(" AND "));
    return out;
}
