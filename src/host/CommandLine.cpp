#include "host/CommandLine.h"

#include "clib/FileNames.h"

const char* const kHelpText =
    "Uso:\n"
    "  zhost [--db ARCHIVO | --pg CONEXION] [--empresa N]\n"
    "      Abre la ventana del anfitrión con el módulo «Reporte Firma de Asistencia por Sesiones».\n"
    "  zhost initdb (--db ARCHIVO | --pg CONEXION) [--demo]\n"
    "      Crea el esquema de la base de datos; con --demo, también los datos de demostración.\n"
    "  zhost report (--db ARCHIVO | --pg CONEXION) --empresa N --fecha DD/MM/AAAA\n"
    "               --parametro N --secuencial N --sesion N\n"
    "               [--hora-inicial HH:MM] [--hora-final HH:MM] [--observaciones TEXTO]\n"
    "               --pdf ARCHIVO\n"
    "      Recorre el camino del usuario sin pantalla y escribe la hoja de asistencia en PDF.\n"
    "  zhost report (--db ARCHIVO | --pg CONEXION) --empresa N --fecha DD/MM/AAAA --todas\n"
    "               [--hora-inicial HH:MM] [--hora-final HH:MM] [--observaciones TEXTO]\n"
    "               (--pdf ARCHIVO | --carpeta CARPETA)\n"
    "      Escribe la hoja de cada sesión de la empresa con horario en esa fecha: todas en un\n"
    "      PDF, o con --carpeta un PDF por sesión. Cada sesión toma su primera franja horaria,\n"
    "      o las horas indicadas cuando están en su horario.\n"
    "\n"
    "Opciones:\n"
    "  --db ARCHIVO       base de datos SQLite (por omisión, la de demostración)\n"
    "  --pg CONEXION      cadena de conexión de PostgreSQL, sin contraseña\n"
    "                     (la contraseña se toma de PGPASSWORD o se pregunta)\n"
    "  --empresa N        código de la empresa (por omisión 1)\n"
    "  --pdf ARCHIVO      reemplaza solo un archivo regular (o crea uno); un enlace simbólico,\n"
    "                     una carpeta, un dispositivo o la base de datos abierta se rechazan\n"
    "  -h, --help         muestra esta ayuda\n"
    "\n"
    "Códigos de salida: 0 correcto, 1 error con su mensaje, 2 error de uso.\n";

std::optional<THostOptions> ParseCommandLine(const QStringList& args, QString& error)
{
    THostOptions o;
    int i = 0;
    if (!args.isEmpty()) {
        if (args[0] == QLatin1String("initdb")) o.command = THostOptions::Command::InitDb, i = 1;
        else if (args[0] == QLatin1String("report"))
            o.command = THostOptions::Command::Report, i = 1;
    }
    bool empresaGiven = false;
    for (; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            o.command = THostOptions::Command::Help;
            return o;
        }
        if (a == QLatin1String("--demo") && o.command == THostOptions::Command::InitDb) {
            o.demo = true;
            continue;
        }
        // A path keeps every byte; any other value is a text.
        auto value = [&](QString& target, bool path = false) {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("Falta el valor de la opción %1.").arg(a);
                return false;
            }
            target = path ? args[++i] : FileNameAsText(args[++i]);
            return true;
        };
        QString v;
        bool ok = true;
        const bool report = o.command == THostOptions::Command::Report;
        if (a == QLatin1String("--db")) ok = value(o.db, true);
        else if (a == QLatin1String("--pg"))
            ok = value(o.pg);
        else if (a == QLatin1String("--empresa") && o.command != THostOptions::Command::InitDb)
            ok = value(o.empresa), empresaGiven = true;
        else if (report && a == QLatin1String("--fecha"))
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
            o.todas = true;
        else if (report && a == QLatin1String("--carpeta"))
            ok = value(o.carpeta, true);
        else {
            error = QStringLiteral("Opción desconocida: %1").arg(FileNameAsText(a));
            return std::nullopt;
        }
        if (!ok) return std::nullopt;
    }
    if (!o.db.isEmpty() && !o.pg.isEmpty()) {
        error = QStringLiteral("Indique --db o --pg, no ambas.");
        return std::nullopt;
    }
    if (o.command != THostOptions::Command::Window && o.db.isEmpty() && o.pg.isEmpty()) {
        error = QStringLiteral("Indique la base de datos con --db ARCHIVO o --pg CONEXION.");
        return std::nullopt;
    }
    if (o.command == THostOptions::Command::Report) {
        if (!empresaGiven) {
            error = QStringLiteral("Falta la opción --empresa.");
            return std::nullopt;
        }
        if (o.todas) {
            if (!o.parametro.isEmpty() || !o.secuencial.isEmpty() || !o.sesion.isEmpty()) {
                error = QStringLiteral("Con --todas no se indican --parametro, --secuencial ni --sesion.");
                return std::nullopt;
            }
            if (!o.pdf.isEmpty() && !o.carpeta.isEmpty()) {
                error = QStringLiteral("Indique --pdf o --carpeta, no ambas.");
                return std::nullopt;
            }
            if (o.pdf.isEmpty() && o.carpeta.isEmpty()) {
                error = QStringLiteral("Falta la opción --pdf o --carpeta.");
                return std::nullopt;
            }
        } else if (!o.carpeta.isEmpty()) {
            error = QStringLiteral("La opción --carpeta se usa con --todas.");
            return std::nullopt;
        }
        const struct {
            const char* name;
            const QString& value;
            bool needed;
        } required[] = {{"--fecha", o.fecha, true},
                        {"--parametro", o.parametro, !o.todas},
                        {"--secuencial", o.secuencial, !o.todas},
                        {"--sesion", o.sesion, !o.todas},
                        {"--pdf", o.pdf, !o.todas}};
        for (const auto& r : required)
            if (r.needed && r.value.isEmpty()) {
                error = QStringLiteral("Falta la opción %1.").arg(QLatin1String(r.name));
                return std::nullopt;
            }
    }
    return o;
}
