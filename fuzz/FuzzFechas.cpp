// Date texts, formats and integer texts as a user types them: every failure
// is the class library's conversion error, and what converts converts back.
#include "clib/Exceptions.h"
#include "clib/FormatSettings.h"
#include "clib/Strings.h"
#include "fuzz/FuzzInput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QStringList fields = FuzzFields(data, size);
    const QString text = fields.value(0);

    try {
        const int v = StrToInt(text);
        if (StrToInt(QString::number(v)) != v) std::abort();
    } catch (const EConvertError& e) {
        if (e.Message().isEmpty()) std::abort();
    }

    // Under the default settings and, when the input names one, under a
    // short date format of its own.
    FormatSettings fs = DefaultFormatSettings();
    if (fields.size() > 1) fs.ShortDateFormat = fields[1];
    QDate tried;
    const bool ok = TryStrToDate(text, tried, fs);
    try {
        const QDate d = StrToDate(text, fs);
        if (!ok || d != tried || !d.isValid()) std::abort();
    } catch (const EConvertError&) {
        if (ok) std::abort();
    }
    if (ok && fields.size() == 1 && tried.year() >= 1 && tried.year() <= 9999) {
        QDate back;
        if (!TryStrToDate(DateToStr(tried), back) || back != tried) std::abort();
    }

    // A format of any letters formats without failing.
    if (fields.size() > 2) {
        const QString formatted = FormatDateTime(fields[2], QDateTime(QDate(2026, 12, 16), QTime(10, 30)));
        (void)formatted;
    }
    return 0;
}
