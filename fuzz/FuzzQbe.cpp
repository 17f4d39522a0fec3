// Query-by-example conditions as typed: the statement never depends on what
// was typed (only on the columns, their kinds and which conditions are not
// blank); the typed values travel as parameters; the only failure is a
// conversion error.
#include "clib/Exceptions.h"
#include "clib/Strings.h"
#include "controls/TZQbeConsulta.h"
#include "fuzz/FuzzInput.h"

#include <cstdlib>

namespace {
const QString kBase = QStringLiteral("SELECT COD_EMPR, COD_SESI, NOM_SESI, FEC_INIC, NIT_EMPR FROM FD_SESIO");

// The result columns of the base query, one of each kind, and one whose name
// needs quoting.
const TZQbeCondicion kColumns[] = {
    {QStringLiteral("COD_EMPR"), TFieldType::Smallint, {}}, {QStringLiteral("COD_SESI"), TFieldType::Integer, {}},
    {QStringLiteral("NOM_SESI"), TFieldType::String, {}},   {QStringLiteral("FEC_INIC"), TFieldType::DateTime, {}},
    {QStringLiteral("NIT_EMPR"), TFieldType::Float, {}},    {QStringLiteral("Nombre \"raro\""), TFieldType::String, {}},
    {QStringLiteral("BMP_REPO"), TFieldType::Blob, {}},
};

// A text of the same kind that converts, standing for whatever was typed.
QString neutral(TFieldType t)
{
    switch (t) {
    case TFieldType::Smallint:
    case TFieldType::Integer:
    case TFieldType::Float: return QStringLiteral("1");
    case TFieldType::DateTime: return QStringLiteral("01/01/2000");
    default: return QStringLiteral("x");
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QStringList typed = FuzzFields(data, size);
    const bool upper = size > 0 && (data[0] & 2);
    QList<TZQbeCondicion> conditions, neutrals;
    for (qsizetype i = 0; i < typed.size() && i < qsizetype(std::size(kColumns)); ++i) {
        TZQbeCondicion c = kColumns[i];
        c.Texto = typed[i];
        conditions << c;
        c.Texto = Trim(typed[i]).isEmpty() ? typed[i] : neutral(c.Tipo);
        neutrals << c;
    }
    TZQbeConsulta q;
    try {
        q = TZQbeConsulta::Construir(kBase, conditions, upper, QStringLiteral("dd/MM/yyyy"));
    } catch (const EConvertError& e) {
        if (e.Message().isEmpty()) std::abort();
        return 0;
    }
    const TZQbeConsulta reference = TZQbeConsulta::Construir(kBase, neutrals, upper, QStringLiteral("dd/MM/yyyy"));
    if (q.Texto != reference.Texto || q.Valores.size() != reference.Valores.size()) std::abort();
    for (const TZQbeConsulta::Valor& v : q.Valores)
        if (!q.Texto.contains(u':' + v.Nombre)) std::abort();
    return 0;
}
