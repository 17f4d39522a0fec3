#pragma once
// The command line of zhost, as `zhost --help` shows it (host/Usage.h holds
// its description, from which the help and the manual page are written):
//   zhost [--db FILE | --pg CONNINFO] [--empresa N]        the host window with the plug-in
//   zhost initdb (--db FILE | --pg CONNINFO) [--demo]      create the schema, optionally with demo data
//   zhost report ... --pdf FILE                            one sheet without a screen
//   zhost report ... --todas (--pdf FILE | --carpeta DIR)  every session of that day
//   zhost report ... --codigo                              the same, a code on every page
//   zhost report ... --imprimir [--impresora NOMBRE] [--copias N] [--doble-cara]
//                    [--un-trabajo-por-hoja]               to a printer instead of a file
//   zhost impresoras                                       the printers and their states
//   zhost sesiones (--db FILE | --pg CONNINFO) --empresa N --fecha DD/MM/YYYY
//                                                          the sessions of that day
//   zhost firmas (--db FILE | --pg CONNINFO) --empresa N SCAN...
//                                                          who signed the scanned sheets
// An option's value follows it as the next argument or after "="
// (--pdf=hoja.pdf). The password never comes from the command line:
// PGPASSWORD, a password file, or the host asks when the server wants one.
// Paths (--db, --pdf, --carpeta, the scans) keep their bytes (clib/FileNames.h); other
// values are texts.
#include <QString>
#include <QStringList>
#include <optional>

struct THostOptions {
    enum class Command {
        Window,
        InitDb,
        Report,
        Sessions,
        Signatures,
        Printers,
        Help,
        Version
    } command = Command::Window;
    QString db;          // SQLite file
    QString pg;          // PostgreSQL connection string
    bool usePg = false;  // --pg given (an empty string: libpq's environment)
    QString empresa = QStringLiteral("1");
    bool demo = false;
    QString fecha;
    QString parametro;
    QString secuencial;
    QString sesion;
    std::optional<QString> horaInicial;
    std::optional<QString> horaFinal;
    QString observaciones;
    QString pdf;
    bool todas = false;   // every session of the date
    QString carpeta;      // with todas: one PDF per session in this folder
    bool codigo = false;  // a code on every page (report/PageCode.h)
    // report --imprimir: the sheets to a CUPS queue instead of a file.
    bool imprimir = false;
    QString impresora;              // the queue; empty, the default printer
    int copias = 1;                 // the whole job, collated
    bool dobleCara = false;         // both sides, each sheet on a new paper
    bool unTrabajoPorHoja = false;  // with --todas, a job per sheet
    QStringList scans;              // firmas: the scanned files
};

// Parses the arguments after the program name, each decoded with
// FileNameFromBytes. Returns the options, or sets `error` to a Spanish usage
// message.
std::optional<THostOptions> ParseCommandLine(const QStringList& args, QString& error);
