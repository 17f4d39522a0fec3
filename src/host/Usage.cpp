#include "host/Usage.h"

#include <QStringList>

namespace {

const char* const kSummary = "anfitrión del módulo «Reporte Firma de Asistencia por Sesiones»";

const TUsageCommand kCommandRows[] = {
    {"zhost", "[--db ARCHIVO | --pg CONEXION] [--empresa N]",
     "Abre la ventana del anfitrión con el módulo «Reporte Firma de Asistencia por Sesiones»."},
    {"zhost initdb", "initdb (--db ARCHIVO | --pg CONEXION) [--demo]",
     "Crea el esquema de la base de datos; con --demo, también los datos de demostración."},
    {"zhost report ... --pdf",
     "report (--db ARCHIVO | --pg CONEXION) --empresa N --fecha DD/MM/AAAA\n"
     "--parametro N --secuencial N --sesion N\n"
     "[--hora-inicial HH:MM] [--hora-final HH:MM] [--observaciones TEXTO]\n"
     "--pdf ARCHIVO [--codigo]",
     "Recorre el camino del usuario sin pantalla y escribe la hoja de asistencia en PDF."},
    {"zhost report ... --todas",
     "report (--db ARCHIVO | --pg CONEXION) --empresa N --fecha DD/MM/AAAA --todas\n"
     "[--hora-inicial HH:MM] [--hora-final HH:MM] [--observaciones TEXTO]\n"
     "(--pdf ARCHIVO | --carpeta CARPETA) [--codigo]",
     "Escribe la hoja de cada sesión de la empresa con horario en esa fecha: todas en un PDF, o con --carpeta un PDF "
     "por sesión. Cada sesión toma las horas que el formulario elige (las de su hoja sola), o las indicadas cuando "
     "están en su horario; una sesión cuyas fechas no incluyen el día se omite con un aviso."},
    {"zhost report ... --imprimir",
     "report ... --imprimir [--impresora NOMBRE] [--copias N] [--doble-cara]\n"
     "[--un-trabajo-por-hoja]",
     "En lugar de escribir el PDF, envía la hoja, o con --todas las hojas del día, a una impresora de CUPS: las "
     "páginas que escribe el PDF, en A4, en un trabajo «Hojas de asistencia DD/MM/AAAA» o en uno por hoja. Nada se "
     "envía hasta que todas las hojas están listas. Una impresora detenida, que no acepta trabajos o que no existe, "
     "la falta de CUPS, o un trabajo rechazado o cancelado terminan con su mensaje y el código 1, y los trabajos ya "
     "enviados se cancelan. El código 0 dice que CUPS aceptó cada trabajo, no que ya esté impreso."},
    {"zhost impresoras", "impresoras",
     "Lista las impresoras de CUPS a las que se puede imprimir, con su estado: marca la predeterminada y las que "
     "están detenidas o no aceptan trabajos, con el motivo."},
    {"zhost sesiones", "sesiones (--db ARCHIVO | --pg CONEXION) --empresa N --fecha DD/MM/AAAA",
     "Lista las sesiones de la empresa con horario en esa fecha, en el orden de la consulta de cursos y con sus "
     "franjas horarias como las ofrece el formulario (la primera es la que toma la hoja): las hojas que escribiría "
     "report --todas."},
    {"zhost firmas", "firmas (--db ARCHIVO | --pg CONEXION) --empresa N ESCANEO...",
     "Lee hojas firmadas y escaneadas (PDF, PNG, JPEG o TIFF) impresas con código y escribe en CSV quién firmó cada "
     "fila (sí, no, dudoso); el resumen va a la salida de errores. Sale con 0 solo si se leyeron todas las páginas."},
};

const TUsageOption kOptionRows[] = {
    {"--db ARCHIVO",
     "base de datos SQLite; sin --db ni --pg, la ventana abre ./demo.sqlite, la de demostración de la carpeta actual "
     "(zhost initdb --db demo.sqlite --demo la crea)"},
    {"--pg CONEXION",
     "cadena de conexión de PostgreSQL (palabra=valor o URI), sin contraseña; vacía (\"\"), la de las variables de "
     "libpq (PGHOST, PGDATABASE, PGUSER...). La contraseña se toma de PGPASSWORD o del archivo de contraseñas, y se "
     "pregunta solo si el servidor la pide"},
    {"--empresa N", "código de la empresa (en la ventana, por omisión 1)"},
    {"--demo", "con initdb, también los datos de demostración"},
    {"--fecha DD/MM/AAAA", "fecha de las sesiones"},
    {"--parametro N", "parámetro del plan de la sesión, como en la consulta de cursos"},
    {"--secuencial N", "secuencial del plan de la sesión"},
    {"--sesion N", "código de la sesión"},
    {"--hora-inicial HH:MM",
     "hora inicial, de las del horario de la sesión (por omisión, la que elige el formulario, también con --todas)"},
    {"--hora-final HH:MM", "hora final, de las del horario de la sesión (por omisión, como la inicial)"},
    {"--observaciones TEXTO", "observaciones de la hoja (con --todas, de cada hoja)"},
    {"--pdf ARCHIVO",
     "el PDF que se escribe: reemplaza solo un archivo regular (o crea uno); un enlace simbólico, una carpeta, un "
     "dispositivo o la base de datos abierta se rechazan"},
    {"--todas", "todas las sesiones de la fecha"},
    {"--carpeta CARPETA",
     "con --todas, un PDF por sesión en esa carpeta, que se crea si falta; un enlace simbólico se "
     "rechaza"},
    {"--imprimir",
     "con report, envía las hojas a la impresora en lugar de escribir un PDF (no se usa con --pdf ni --carpeta)"},
    {"--impresora NOMBRE",
     "con --imprimir, la cola de CUPS, como la lista zhost impresoras; por omisión, la impresora predeterminada"},
    {"--copias N", "con --imprimir, las copias de todo el trabajo, intercaladas (de 1 a 999; por omisión 1)"},
    {"--doble-cara",
     "con --imprimir, a doble cara: una página en blanco sigue a cada hoja de un número impar de páginas, para que "
     "ninguna hoja empiece al dorso de otra"},
    {"--un-trabajo-por-hoja", "con --imprimir y --todas, un trabajo de impresión por hoja en lugar de uno para el día"},
    {"--codigo", "con report, cada página lleva en su margen inferior un código QR de la hoja, que firmas lee"},
    {"-h, --help", "muestra esta ayuda"},
    {"--version", "muestra la versión"},
};

const char* const kValueForms = "Toda opción con valor se escribe también en la forma --opción=valor (--pdf=hoja.pdf).";

const TUsageVariable kVariableRows[] = {
    {"PGPASSWORD",
     "contraseña de PostgreSQL; zhost la lee una vez y la quita de su entorno. Sin ella, la del archivo de "
     "contraseñas (PGPASSFILE, ~/.pgpass), y solo si el servidor pide una, zhost la pregunta"},
    {"PGUSER", "usuario de PostgreSQL cuando la cadena de conexión no nombra ninguno"},
    {"ZAFREL_PG_TIMEOUT",
     "segundos que espera cada sentencia en PostgreSQL, por su trabajo o por un bloqueo (por omisión 30)"},
    {"ZAFREL_SQLITE_TIMEOUT",
     "segundos que espera cada sentencia en SQLite, por su trabajo o por un bloqueo de otra conexión (por omisión "
     "30)"},
    {"ZAFREL_FONT_DIR", "carpeta con las fuentes fijadas de la hoja, en lugar de /usr/share/fonts"},
    {"ZAFREL_PDF_AUTOR", "autor y creador escritos en cada PDF (por omisión, «Zafrel Formación y Desarrollo»)"},
    {"CUPS_SERVER", "el servidor CUPS al que se imprime y que lista impresoras (por omisión, el del equipo)"},
    {"LPDEST, PRINTER", "la impresora predeterminada de --imprimir (si no, la de lpoptions o la del servidor)"},
    {"XDG_RUNTIME_DIR", "carpeta de ejecución; sin ella, zhost usa zhost-runtime-UID, privada, en la carpeta temporal"},
    {"TMPDIR", "carpeta temporal (por omisión /tmp); guarda las hojas de --imprimir hasta que CUPS las tiene"},
    {"DISPLAY", "la pantalla de la ventana (o WAYLAND_DISPLAY, o QT_QPA_PLATFORM); sin ninguna, la ventana no se abre"},
    {"ZHOST_TRACE_STATEMENTS",
     "con report, escribe en ese archivo cada sentencia que envía el recorrido, una por línea"},
    {"ZHOST_SAVE_PREPARED",
     "con report de una hoja, guarda también en ese archivo el reporte preparado, en el formato propio del motor"},
};

const TUsageExit kExitRows[] = {
    {0, "correcto"},
    {1, "error: su mensaje va a la salida de errores (y, en la ventana, también a un cuadro)"},
    {2, "error de uso"},
};

const QString kProgram = QStringLiteral("zhost");
constexpr int kWidth = 80;
constexpr int kTextColumn = 24;

// `text` broken into lines of at most `width` columns at blanks, each line
// after the first starting with `indent`; a word longer than a line stays whole.
QString wrapped(const QString& text, int firstColumn, int indent, int width = kWidth)
{
    QString out;
    int column = firstColumn;
    bool lineStart = true;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (!lineStart && column + 1 + word.size() > width) {
            out += u'\n' + QString(indent, u' ');
            column = indent;
            lineStart = true;
        }
        if (!lineStart) out += u' ', ++column;
        out += word;
        column += int(word.size());
        lineStart = false;
    }
    return out;
}

// A name and its text in two columns; a name too wide for its column puts
// the text on the next line.
QString entry(const QString& name, const QString& text)
{
    QString line = QStringLiteral("  ") + name;
    if (line.size() + 2 > kTextColumn) line += u'\n' + QString(kTextColumn, u' ');
    else
        line += QString(kTextColumn - line.size(), u' ');
    return line + wrapped(text, kTextColumn, kTextColumn) + u'\n';
}

// man(7) text: a backslash and a minus sign escaped, a line that would
// start with a control character protected.
QString roff(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (c == u'\\') out += QStringLiteral("\\e");
        else if (c == u'-')
            out += QStringLiteral("\\-");
        else
            out += c;
    }
    if (out.startsWith(u'.') || out.startsWith(u'\'')) out.prepend(QStringLiteral("\\&"));
    return out;
}

QString bold(const QString& text) { return QStringLiteral("\\fB") + roff(text) + QStringLiteral("\\fR"); }

}  // namespace

const std::span<const TUsageCommand> kCommands(kCommandRows);
const std::span<const TUsageOption> kOptions(kOptionRows);
const std::span<const TUsageVariable> kVariables(kVariableRows);
const std::span<const TUsageExit> kExitCodes(kExitRows);

QString ZhostVersion() { return QStringLiteral(ZHOST_VERSION); }

QString VersionText()
{
    return kProgram + u' ' + ZhostVersion()
        + QStringLiteral("\nReporte Firma de Asistencia por Sesiones (RAzOzoru.zmod), «Formación y Desarrollo».\n");
}

QString HelpText()
{
    QString out = QStringLiteral("Uso:\n");
    for (const TUsageCommand& c : kCommands) {
        const QStringList lines = QString::fromUtf8(c.synopsis).split(u'\n');
        // Continuation lines stand under the command's first option.
        const qsizetype firstSpace = lines[0].startsWith(u'[') ? 0 : lines[0].indexOf(u' ') + 1;
        const QString under(2 + kProgram.size() + 1 + firstSpace, u' ');
        out += QStringLiteral("  ") + kProgram + u' ' + lines[0] + u'\n';
        for (qsizetype i = 1; i < lines.size(); ++i) out += under + lines[i] + u'\n';
        out += QStringLiteral("      ") + wrapped(QString::fromUtf8(c.text), 6, 6) + u'\n';
    }
    out += QStringLiteral("\nOpciones:\n");
    for (const TUsageOption& o : kOptions) out += entry(QString::fromUtf8(o.names), QString::fromUtf8(o.text));
    out += u'\n' + wrapped(QString::fromUtf8(kValueForms), 0, 0) + u'\n';
    out += QStringLiteral("\nVariables de entorno:\n");
    for (const TUsageVariable& v : kVariables) out += entry(QString::fromUtf8(v.name), QString::fromUtf8(v.text));
    out += QStringLiteral("\nCódigos de salida:\n");
    for (const TUsageExit& e : kExitCodes) out += entry(QString::number(e.code), QString::fromUtf8(e.text));
    return out;
}

QString ManPage(const QString& date)
{
    QStringList m;
    m << QStringLiteral(".TH ZHOST 1 \"%1\" \"zhost %2\" \"Órdenes de usuario\"").arg(date, ZhostVersion());
    // Spanish words broken by English hyphenation patterns read badly.
    m << QStringLiteral(".nh");
    m << QStringLiteral(".SH NOMBRE") << kProgram + QStringLiteral(" \\- ") + roff(QString::fromUtf8(kSummary));
    m << QStringLiteral(".SH SINOPSIS") << QStringLiteral(".nf");
    for (const TUsageCommand& c : kCommands) {
        const QStringList lines = QString::fromUtf8(c.synopsis).split(u'\n');
        m << bold(kProgram) + u' ' + roff(lines[0]);
        for (qsizetype i = 1; i < lines.size(); ++i) m << QStringLiteral("      ") + roff(lines[i]);
    }
    m << QStringLiteral(".fi");
    m << QStringLiteral(".SH DESCRIPCIÓN")
      << roff(QStringLiteral(
             "zhost carga el módulo RAzOzoru.zmod por sus funciones exportadas, como lo hace el anfitrión de la "
             "suite, e incrusta su formulario: se escribe la fecha, se elige la sesión en la consulta de cursos (F2), "
             "las horas y las observaciones, y Aceptar muestra la hoja de asistencia en la vista previa, desde la que "
             "se imprime o se exporta a PDF. Sin pantalla, report recorre el mismo camino y escribe el PDF o, con "
             "--imprimir, envía las hojas a una impresora de CUPS."));
    m << QStringLiteral(".SH ÓRDENES");
    for (const TUsageCommand& c : kCommands)
        m << QStringLiteral(".TP") << bold(QString::fromUtf8(c.name)) << roff(QString::fromUtf8(c.text));
    m << QStringLiteral(".SH OPCIONES");
    for (const TUsageOption& o : kOptions) {
        const QString names = QString::fromUtf8(o.names);
        const qsizetype space = names.lastIndexOf(u' ');
        const bool valued = space > 0 && !names.endsWith(QStringLiteral("help"));
        m << QStringLiteral(".TP")
          << (valued ? bold(names.left(space)) + QStringLiteral(" \\fI") + roff(names.mid(space + 1))
                      + QStringLiteral("\\fR")
                     : bold(names))
          << roff(QString::fromUtf8(o.text));
    }
    m << QStringLiteral(".PP") << roff(QString::fromUtf8(kValueForms));
    m << QStringLiteral(".SH ENTORNO");
    for (const TUsageVariable& v : kVariables)
        m << QStringLiteral(".TP") << bold(QString::fromUtf8(v.name)) << roff(QString::fromUtf8(v.text));
    m << QStringLiteral(".SH \"ESTADO DE SALIDA\"");
    for (const TUsageExit& e : kExitCodes)
        m << QStringLiteral(".TP") << bold(QString::number(e.code)) << roff(QString::fromUtf8(e.text));
    m << QStringLiteral(".SH EJEMPLOS") << QStringLiteral(".nf")
      << roff(QStringLiteral("zhost initdb --db demo.sqlite --demo"))
      << roff(QStringLiteral("zhost --db demo.sqlite --empresa 1"))
      << roff(QStringLiteral("zhost sesiones --db demo.sqlite --empresa 1 --fecha 09/12/2026"))
      << roff(QStringLiteral("zhost report --db demo.sqlite --empresa 1 --fecha 16/12/2026 \\"))
      << roff(QStringLiteral("    --parametro 1 --secuencial 1 --sesion 11 --pdf hoja.pdf"))
      << roff(QStringLiteral("zhost report --db demo.sqlite --empresa 1 --fecha 09/12/2026 --todas --carpeta hojas"))
      << roff(QStringLiteral("zhost impresoras"))
      << roff(QStringLiteral("zhost report --db demo.sqlite --empresa 1 --fecha 09/12/2026 --todas --imprimir"))
      << QStringLiteral(".fi");
    return m.join(u'\n') + u'\n';
}
