#include "host/CommandLine.h"

#include "clib/FileNames.h"
#include "clib/FormatSettings.h"
#include "host/HostTexts.h"

#include <QRegularExpression>

namespace {

// Whether `arg` reads as an option (--todas, -h): one where a value is due is
// the value forgotten (--pdf --todas), not a file named "--todas". A text
// such as "-- sin novedad --" is no option.
bool isOption(const QString& arg)
{
    static const QRegularExpression kOption(QStringLiteral("^(-h|--[a-z][a-z0-9-]*(=.*)?)$"));
    return kOption.match(arg).hasMatch();
}

// Whether `date` holds only what the date field takes from the keyboard
// (digits and the date separator): the field drops any other key, so
// 16/12/-2026 would be typed as 16/12/2026.
bool typeable(const QString& date)
{
    for (const QChar c : date)
        if (!c.isDigit() && c != DefaultFormatSettings().DateSeparator) return false;
    return true;
}

// The copies of --copias: a whole number from 1 to what the print dialog
// offers.
constexpr int kMaxCopies = 999;

std::optional<int> copiesOf(const QString& text)
{
    static const QRegularExpression kNumber(QStringLiteral("^[0-9]{1,3}$"));
    if (!kNumber.match(text).hasMatch()) return std::nullopt;
    const int n = text.toInt();
    return n >= 1 && n <= kMaxCopies ? std::optional<int>(n) : std::nullopt;
}

}  // namespace

std::optional<THostOptions> ParseCommandLine(const QStringList& args, QString& error)
{
    THostOptions o;
    int i = 0;
    if (!args.isEmpty()) {
        if (args[0] == QLatin1String("initdb")) o.command = THostOptions::Command::InitDb, i = 1;
        else if (args[0] == QLatin1String("report"))
            o.command = THostOptions::Command::Report, i = 1;
        else if (args[0] == QLatin1String("firmas"))
            o.command = THostOptions::Command::Signatures, i = 1;
        else if (args[0] == QLatin1String("sesiones"))
            o.command = THostOptions::Command::Sessions, i = 1;
        else if (args[0] == QLatin1String("impresoras"))
            o.command = THostOptions::Command::Printers, i = 1;
    }
    bool empresaGiven = false;
    QStringList printOnly;  // the options that only --imprimir takes
    std::optional<int> copies;
    for (; i < args.size(); ++i) {
        // "--name=value" is "--name value"; the name ends at the first "=",
        // so a value keeps any "=" of its own (--pg=dbname=rrhh).
        const qsizetype equals = args[i].startsWith(QLatin1String("--")) ? args[i].indexOf(u'=') : -1;
        const QString a = equals > 0 ? args[i].left(equals) : args[i];
        const std::optional<QString> attached =
            equals > 0 ? std::optional<QString>(args[i].mid(equals + 1)) : std::nullopt;
        auto flag = [&] {
            if (!attached) return true;
            error = kMsgNoValueTaken.arg(FileNameAsText(a));
            return false;
        };
        if (a == QLatin1String("-h") || a == QLatin1String("--help") || a == QLatin1String("--version")) {
            if (!flag()) return std::nullopt;
            o.command = a == QLatin1String("--version") ? THostOptions::Command::Version : THostOptions::Command::Help;
            return o;
        }
        // The printers are the print system's: no database, no company.
        if (o.command == THostOptions::Command::Printers) {
            error = kMsgUnknownOption.arg(FileNameAsText(a));
            return std::nullopt;
        }
        if (a == QLatin1String("--demo") && o.command == THostOptions::Command::InitDb) {
            if (!flag()) return std::nullopt;
            o.demo = true;
            continue;
        }
        // A path keeps every byte; any other value is a text.
        auto value = [&](QString& target, bool path = false) {
            if (!attached && (i + 1 >= args.size() || isOption(args[i + 1]))) {
                error = kMsgMissingValue.arg(a);
                return false;
            }
            const QString& given = attached ? *attached : args[++i];
            target = path ? given : FileNameAsText(given);
            return true;
        };
        QString v;
        bool ok = true;
        const bool report = o.command == THostOptions::Command::Report;
        const bool dated = report || o.command == THostOptions::Command::Sessions;
        if (a == QLatin1String("--db")) ok = value(o.db, true);
        else if (a == QLatin1String("--pg"))
            ok = value(o.pg), o.usePg = true;
        else if (a == QLatin1String("--empresa") && o.command != THostOptions::Command::InitDb)
            ok = value(o.empresa), empresaGiven = true;
        else if (dated && a == QLatin1String("--fecha"))
            ok = value(o.fecha);
        else if (report && a == QLatin1String("--parametro"))
            ok = value(o.parametro);
        else if (report && a == QLatin1String("--secuencial"))
            ok = value(o.secuencial);
        else if (report && a == QLatin1String("--sesion"))
            ok = value(o.sesion);
        else if (report && a == QLatin1String("--hora-inicial"))
            ok = value(v), o.horaInicial = v;
        else if (report && a == QLatin1String("--hora-final"))
            ok = value(v), o.horaFinal = v;
        else if (report && a == QLatin1String("--observaciones"))
            ok = value(o.observaciones);
        else if (report && a == QLatin1String("--pdf"))
            ok = value(o.pdf, true);
        else if (report && a == QLatin1String("--todas"))
            ok = flag(), o.todas = true;
        else if (report && a == QLatin1String("--carpeta"))
            ok = value(o.carpeta, true);
        else if (report && a == QLatin1String("--codigo"))
            ok = flag(), o.codigo = true;
        else if (report && a == QLatin1String("--imprimir"))
            ok = flag(), o.imprimir = true;
        else if (report && a == QLatin1String("--impresora"))
            ok = value(o.impresora), printOnly << a;
        else if (report && a == QLatin1String("--copias")) {
            ok = value(v);
            if (ok && !(copies = copiesOf(v.trimmed()))) {
                error = kMsgBadCopies.arg(v, QString::number(kMaxCopies));
                return std::nullopt;
            }
            printOnly << a;
        } else if (report && a == QLatin1String("--doble-cara"))
            ok = flag(), o.dobleCara = true, printOnly << a;
        else if (report && a == QLatin1String("--un-trabajo-por-hoja"))
            ok = flag(), o.unTrabajoPorHoja = true, printOnly << a;
        else if (o.command == THostOptions::Command::Signatures && !a.startsWith(u'-'))
            o.scans << a;
        else {
            error = kMsgUnknownOption.arg(FileNameAsText(a));
            return std::nullopt;
        }
        if (!ok) return std::nullopt;
    }
    if (!o.db.isEmpty() && o.usePg) {
        error = kMsgDbOrPg;
        return std::nullopt;
    }
    if (o.command != THostOptions::Command::Window && o.command != THostOptions::Command::Printers && o.db.isEmpty()
        && !o.usePg) {
        error = kMsgNoDatabase;
        return std::nullopt;
    }
    if (o.command == THostOptions::Command::Signatures) {
        if (!empresaGiven) {
            error = kMsgNoCompany;
            return std::nullopt;
        }
        if (o.scans.isEmpty()) {
            error = kMsgNoScans;
            return std::nullopt;
        }
    }
    if (o.command == THostOptions::Command::Report || o.command == THostOptions::Command::Sessions) {
        if (!empresaGiven) {
            error = kMsgNoCompany;
            return std::nullopt;
        }
        if (o.fecha.isEmpty()) {
            error = kMsgMissingOption.arg(QStringLiteral("--fecha"));
            return std::nullopt;
        }
    }
    if (o.command == THostOptions::Command::Report) {
        if (copies) o.copias = *copies;
        if (!o.imprimir && !printOnly.isEmpty()) {
            error = kMsgNeedsPrint.arg(printOnly.first());
            return std::nullopt;
        }
        if (o.imprimir && (!o.pdf.isEmpty() || !o.carpeta.isEmpty())) {
            error = kMsgPrintOrFile;
            return std::nullopt;
        }
        if (o.unTrabajoPorHoja && !o.todas) {
            error = kMsgJobPerSheetWithoutAll;
            return std::nullopt;
        }
        if (o.todas) {
            if (!o.parametro.isEmpty() || !o.secuencial.isEmpty() || !o.sesion.isEmpty()) {
                error = kMsgAllWithSession;
                return std::nullopt;
            }
            if (!o.pdf.isEmpty() && !o.carpeta.isEmpty()) {
                error = kMsgPdfOrFolder;
                return std::nullopt;
            }
            if (o.pdf.isEmpty() && o.carpeta.isEmpty() && !o.imprimir) {
                error = kMsgNoOutput;
                return std::nullopt;
            }
        } else if (!o.carpeta.isEmpty()) {
            error = kMsgFolderWithoutAll;
            return std::nullopt;
        }
        const struct {
            const char* name;
            const QString& value;
            bool needed;
        } required[] = {{"--parametro", o.parametro, !o.todas},
                        {"--secuencial", o.secuencial, !o.todas},
                        {"--sesion", o.sesion, !o.todas},
                        {"--pdf", o.pdf, !o.todas && !o.imprimir}};
        for (const auto& r : required)
            if (r.needed && r.value.isEmpty()) {
                error = kMsgMissingOption.arg(QLatin1String(r.name));
                return std::nullopt;
            }
        if (!typeable(o.fecha)) {
            error = kMsgDateNotTypeable.arg(o.fecha);
            return std::nullopt;
        }
    }
    return o;
}
