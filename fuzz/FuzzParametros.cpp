// The host parameter string: any text splits without losing a character and
// the condition picked up is one of the entries.
#include "clib/Strings.h"
#include "framework/Ugnproce.h"
#include "fuzz/FuzzInput.h"
#include "plugin/UCrearProceso/ParametrosHost.h"

#include <cstdlib>

namespace {
// What the splitting may drop: the separators and the quotes.
QString kept(const QString& s)
{
    QString out;
    for (QChar c : s)
        if (c.unicode() > 0x20 && c != u'"') out += c;
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = FuzzText(data, size);
    const QStringList entries = SplitParameterString(text);
    if (kept(entries.join(QString())) != kept(text)) std::abort();
    for (const QString& e : entries)
        if (e != Trim(e)) std::abort();

    QString hpv = text;
    ParseParameterString(hpv);
    if (!gSlParams || *gSlParams != entries) std::abort();
    if (!hpv.isEmpty() && (!entries.contains(hpv) || !UpperCaseAZ(hpv).startsWith(QLatin1String("AND")))) std::abort();
    return 0;
}
