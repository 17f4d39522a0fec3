#pragma once
// The host's own texts: its messages, its usage text and the one statement it
// sends of its own. The module's texts are the module's; the host learns of
// them only as the messages the module shows.
#include <QString>
#include <QStringList>

// The sessions with a timetable on one day, by the conditions the form's
// timetable statement puts on one session, and how many of each session's
// date ranges hold the day by the conditions of the session header's
// statement: with none, the sheet would show no session at all. Sent through
// the general provider that runs a client's text.
inline const QString kProviderTemporal = QStringLiteral("DtsPTemporal");
inline const QString kSqlDaySessions = QStringLiteral(
    " SELECT H.RMT_PARA, H.RMT_PLCU, H.COD_SESI, (SELECT COUNT(*) FROM FD_DPLSE D WHERE (D.COD_EMPR = H.COD_EMPR) AND "
    "(D.RMT_PARA = H.RMT_PARA) AND (D.RMT_PLCU = H.RMT_PLCU) AND (D.COD_SESI = H.COD_SESI) AND (D.FEC_INIC <= "
    ":P_FEC_SESI) AND (D.FEC_FINA >= :P_FEC_SESI)) AS NUM_RANG  FROM FD_DHORA H  WHERE (H.COD_EMPR = :P_COD_EMPR) AND  "
    "(H.ANO_CALE = :P_ANO_CALE) AND  (H.MES_CALE = :P_MES_CALE) AND  (H.DIA_CALE = :P_DIA_CALE) ");

// The command line (its description, for --help and the manual page, is
// host/Usage.cpp).
inline const QString kMsgSeeHelp = QStringLiteral("Use «zhost --help» para ver las opciones.");
inline const QString kMsgMissingValue = QStringLiteral("Falta el valor de la opción %1.");
inline const QString kMsgNoValueTaken = QStringLiteral("La opción %1 no lleva valor.");
inline const QString kMsgUnknownOption = QStringLiteral("Opción desconocida: %1");
inline const QString kMsgDbOrPg = QStringLiteral("Indique --db o --pg, no ambas.");
inline const QString kMsgNoDatabase = QStringLiteral("Indique la base de datos con --db ARCHIVO o --pg CONEXION.");
inline const QString kMsgNoCompany = QStringLiteral("Falta la opción --empresa.");
inline const QString kMsgAllWithSession =
    QStringLiteral("Con --todas no se indican --parametro, --secuencial ni --sesion.");
inline const QString kMsgPdfOrFolder = QStringLiteral("Indique --pdf o --carpeta, no ambas.");
inline const QString kMsgNoOutput = QStringLiteral("Falta la opción --pdf, --carpeta o --imprimir.");
inline const QString kMsgFolderWithoutAll = QStringLiteral("La opción --carpeta se usa con --todas.");
inline const QString kMsgPrintOrFile = QStringLiteral("Con --imprimir no se indican --pdf ni --carpeta.");
inline const QString kMsgNeedsPrint = QStringLiteral("La opción %1 se usa con --imprimir.");
inline const QString kMsgJobPerSheetWithoutAll = QStringLiteral("La opción --un-trabajo-por-hoja se usa con --todas.");
inline const QString kMsgBadCopies =
    QStringLiteral("El número de copias «%1» no es válido: indique un número entero de 1 a %2.");
inline const QString kMsgMissingOption = QStringLiteral("Falta la opción %1.");
inline const QString kMsgNoScans = QStringLiteral("Indique los archivos escaneados que se leen.");
inline const QString kMsgDateNotTypeable =
    QStringLiteral("La fecha «%1» no es de la forma DD/MM/AAAA: el campo de fecha solo admite cifras y «/».");

// Qt's own message when it ends the process.
inline const QString kMsgQtFatal = QStringLiteral("Error interno de la biblioteca Qt: %1");

// Starting up.
inline const QString kMsgNoDisplay =
    QStringLiteral("No hay pantalla disponible. Use «zhost report» para escribir la hoja en PDF.");
inline const QString kMsgPasswordPrompt = QStringLiteral("Contraseña de PostgreSQL: ");
inline const QString kCaptionPassword = QStringLiteral("Conexión");
inline const QString kMsgCreatedWithDemo = QStringLiteral("Base de datos creada con los datos de demostración: %1");
inline const QString kMsgCreated = QStringLiteral("Base de datos creada: %1");
inline const QString kMsgModuleNotLoaded = QStringLiteral("No se pudo cargar el módulo %1: %2");
inline const QString kMsgModuleIncomplete = QStringLiteral("El módulo %1 no ofrece las funciones de carga esperadas.");
inline const QString kMsgNoSuchCompany = QStringLiteral("La empresa %1 no existe en la base de datos.");
// The database the window opens when none is named.
inline const QString kDefaultDatabase = QStringLiteral("demo.sqlite");
inline const QString kMsgNoDemo = QStringLiteral(
    "No existe la base de datos de demostración «%1». Créela con «zhost initdb --db %1 --demo», o indique otra "
    "con --db ARCHIVO o --pg CONEXION.");
// The window's title: the form's, and the program's name and version.
inline const QString kTitle = QStringLiteral("%1 — zhost %2");

// Walking the form.
inline const QString kMsgNoControl = QStringLiteral("El formulario del módulo no tiene el control %1.");
inline const QString kMsgNoForm = QStringLiteral("El módulo no devolvió su formulario.");
inline const QString kMsgNoTraceFile = QStringLiteral("No se pudo crear el archivo de sentencias %1.");
inline const QString kMsgAcceptDisabled = QStringLiteral("El botón Aceptar está deshabilitado.");
inline const QString kMsgNoSheet = QStringLiteral("El reporte no produjo ninguna hoja.");
inline const QString kMsgSessionNotListed = QStringLiteral(
    "No existe la sesión con parámetro %1, secuencial %2 y sesión %3 en la lista de cursos de la empresa.");
inline const QString kMsgLookupNotAccepted = QStringLiteral("La consulta de cursos no se aceptó.");
inline const QString kMsgHourNotInTimetable = QStringLiteral("La hora %1 %2 no está en el horario de la sesión.");

// A day's sheets.
inline const QString kMsgNoSessions = QStringLiteral("No existen sesiones para la fecha seleccionada");
inline const QString kMsgProgress = QStringLiteral("Sesión %1 de %2: %3 %4, plan %5-%6, sesión %7");
inline const QString kMsgGone = QStringLiteral("La sesión %1 del plan %2-%3 ya no está en la lista de cursos.");
inline const QString kMsgOutOfRange = QStringLiteral(
    "Se omite la sesión %1 del plan %2-%3: tiene horario el %4, pero esa fecha no está entre su fecha inicial y su "
    "fecha final.");
inline const QString kMsgOneFile = QStringLiteral("%1 hojas escritas en «%2».");
inline const QString kMsgOneFileOneSheet = QStringLiteral("1 hoja escrita en «%1».");
inline const QString kMsgFolder = QStringLiteral("%1 hojas escritas en la carpeta «%2».");
inline const QString kMsgFolderOneSheet = QStringLiteral("1 hoja escrita en la carpeta «%1».");
inline const QString kMsgNoFolder = QStringLiteral("No se pudo crear la carpeta «%1»: %2");
inline const QString kMsgNotFolder = QStringLiteral("«%1» no es una carpeta.");
inline const QString kMsgFolderLink = QStringLiteral(
    "No se puede escribir en la carpeta «%1»: es un enlace simbólico; no se sigue (indique la carpeta a la que "
    "apunta).");
inline const QString kMsgFolderChanged =
    QStringLiteral("No se puede escribir en la carpeta «%1»: otra carpeta o un enlace ocupó su lugar.");
inline const QString kMsgFileName = QStringLiteral("curso-%1_plan-%2-%3_sesion-%4.pdf");

// A day's sheets to the printer (zhost report --imprimir).
inline const QString kPrintTemporaryName = QStringLiteral("zhost-impresion-XXXXXX.pdf");
inline const QString kJobTitleDay = QStringLiteral("Hojas de asistencia %1");
inline const QString kJobTitleSheet = QStringLiteral("Hoja de asistencia %1, curso %2, plan %3-%4, sesión %5");
inline const QString kMsgPrintPaper =
    QStringLiteral("La impresora «%1» no tiene papel A4: cada página se imprime en su papel de %2 x %3 mm, al %4 %.");
inline const QString kMsgPrintTemporary = QStringLiteral("No se pudo preparar la hoja para la impresora: %1");
inline const QString kMsgPrintSending = QStringLiteral("Enviando %1 a la impresora «%2»...");
inline const QString kOnePage = QStringLiteral("1 página");
inline const QString kPages = QStringLiteral("%1 páginas");
inline const QString kMsgPrintJobCancelled = QStringLiteral("El trabajo se canceló.");
inline const QString kMsgPrintCancelledOne = QStringLiteral("Se canceló el trabajo %1, ya enviado.");
inline const QString kMsgPrintCancelled = QStringLiteral("Se cancelaron los trabajos %1, ya enviados.");
inline const QString kMsgPrintNotCancelledOne =
    QStringLiteral("El trabajo %1 ya había terminado en CUPS y no se pudo cancelar.");
inline const QString kMsgPrintNotCancelled =
    QStringLiteral("Los trabajos %1 ya habían terminado en CUPS y no se pudieron cancelar.");
inline const QString kMsgPrintOneSheet = QStringLiteral("1 hoja enviada");
inline const QString kMsgPrintSheets = QStringLiteral("%1 hojas enviadas");
inline const QString kMsgPrintOneJob = QStringLiteral("el trabajo %1");
inline const QString kMsgPrintJobs = QStringLiteral("los trabajos %1");
inline const QString kMsgPrinted = QStringLiteral("%1 a la impresora «%2»: CUPS aceptó %3.");

// The printers (zhost impresoras).
inline const QString kColImpresora = QStringLiteral("IMPRESORA");
inline const QString kColEstado = QStringLiteral("ESTADO");
inline const QString kColDescripcion = QStringLiteral("DESCRIPCIÓN");
inline const QString kDefaultMark = QStringLiteral(" (por omisión)");
inline const QString kStateIdle = QStringLiteral("lista");
inline const QString kStateProcessing = QStringLiteral("imprimiendo");
inline const QString kStateStopped = QStringLiteral("detenida: %1");
inline const QString kStateRejecting = QStringLiteral("no acepta trabajos: %1");
inline const QString kMsgNoPrinters = QStringLiteral("CUPS no tiene ninguna impresora.");

// Scanned sheets read back (zhost firmas).
inline const QStringList kCsvHeader = {QStringLiteral("pagina"), QStringLiteral("fila"),  QStringLiteral("numero"),
                                       QStringLiteral("nombre"), QStringLiteral("firma"), QStringLiteral("tinta")};
inline const QString kMsgScanWhere = QStringLiteral("Página %1 (%2, página %3)");
inline const QString kMsgScanSheet = QStringLiteral("[sesión %1, plan %2-%3, %4, hoja %5]");
inline const QString kMsgScanFileUnread = QStringLiteral("Página %1: no se leyó: %2");
inline const QString kMsgScanUnread = QStringLiteral("%1: no se leyó: %2");
inline const QString kMsgScanRead = QStringLiteral("%1: %2 filas, %3 con firma, %4 sin firma, %5 dudosas");
inline const QString kMsgScanTotal = QStringLiteral("Se leyeron %1 de %2 páginas.");
inline const QString kMsgNoCode = QStringLiteral("no tiene un código de hoja legible");
inline const QString kMsgScanLibraryNotLoaded =
    QStringLiteral("No se pudo cargar la biblioteca que lee los escaneos %1: %2");
inline const QString kMsgScanLibraryIncomplete =
    QStringLiteral("La biblioteca %1 no ofrece la función que lee los escaneos.");
inline const QString kMsgOtherCompany = QStringLiteral("es una hoja de la empresa %1");
inline const QString kMsgListChanged =
    QStringLiteral("la lista de asistentes de la página cambió desde que se imprimió (su código no corresponde)");
inline const QString kMsgSheetNotMade = QStringLiteral("la hoja no se pudo rehacer: %1");
inline const QString kMsgOtherSheetMade = QStringLiteral("el formulario preparó otra hoja que la del código");

// The listing of a day's sessions (zhost sesiones).
inline const QString kColParametro = QStringLiteral("PARÁMETRO");
inline const QString kColSecuencial = QStringLiteral("SECUENCIAL");
inline const QString kColSesion = QStringLiteral("SESIÓN");
inline const QString kColHorario = QStringLiteral("HORARIO");
inline const QString kColCurso = QStringLiteral("CURSO");
inline const QString kMsgSlot = QStringLiteral("%1 a %2");
