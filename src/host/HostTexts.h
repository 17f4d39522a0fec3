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
inline const QString kMsgNoOutput = QStringLiteral("Falta la opción --pdf o --carpeta.");
inline const QString kMsgFolderWithoutAll = QStringLiteral("La opción --carpeta se usa con --todas.");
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
