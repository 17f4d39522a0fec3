#pragma once
// Texts of the parameter form: messages and the statements it sends.
#include <QString>

namespace URuZeduzTextos {

inline const QString kNombreProgramaHost = QStringLiteral("ZRuZeduz");
inline const QString kTituloNotas = QStringLiteral("Reporte Firma de Asistencia por Sesiones");
inline const QString kFormaNotas = QStringLiteral("FrmRuZeduz");

inline const QString kMsgFechaInvalida = QStringLiteral("El formato de fecha no es válido...");
inline const QString kMsgFechaSesionInvalida = QStringLiteral("El formato de fecha de sesión no es válido...");
inline const QString kMsgSeleccioneCurso = QStringLiteral("Debe seleccionar un Curso para validar...");
inline const QString kMsgSinSesiones = QStringLiteral("No existen sesiones para la fecha seleccionada");
inline const QString kMsgValoresIncompletos =
    QStringLiteral("La consulta de cursos no devolvió los cinco valores esperados; no se cambió la selección.");

// Said in the status band when a company change dropped the chosen session.
inline const QString kMsgEmpresaCambiada =
    QStringLiteral("Cambió la empresa: se quitaron el curso, la sesión y las horas elegidos.");
// The name a screen reader gives the course name, which has no label of its own.
inline const QString kNombreCurso = QStringLiteral("Nombre del curso");

// The preview's caption after "Vista previa": the sheet, course, session
// and date.
inline const QString kTituloVistaPrevia = QStringLiteral("%1 - %2 %3, sesión %4, %5");

// Keys of the two buttons that take no focus, named in their tooltips.
inline const QString kAyudaCalendario = QStringLiteral("Calendario (F4 en la fecha)");
inline const QString kAyudaCursos = QStringLiteral("Buscar el curso y la sesión (F2)");

// An exported sheet is offered under the sheet's name (TituloNotas) and the
// session's date, written so that it sorts well and holds no character a
// file name refuses.
inline const QString kFormatoFechaArchivo = QStringLiteral("yyyy-MM-dd");

// Course lookup: every session detail of every planned course of the company.
// The company code is the one value written into the text.
inline const QString kConsultaCursosInicio = QStringLiteral(
    " SELECT PL.RMT_PARA, PL.RMT_PLCU, DP.COD_SESI, PL.COD_CURS, CR.NOM_CURS  FROM FD_PLCUR PL, FD_CURSO CR, "
    "FD_DPLSE DP  WHERE (PL.COD_EMPR = CR.COD_EMPR) AND  (PL.COD_CURS = CR.COD_CURS) AND  (PL.COD_EMPR = ");
inline const QString kConsultaCursosFin = QStringLiteral(
    ") AND  (DP.COD_EMPR = PL.COD_EMPR) AND  (DP.RMT_PARA = PL.RMT_PARA) AND  (DP.RMT_PLCU = PL.RMT_PLCU) ");

// Timetable of one session on one day.
inline const QString kConsultaHorario = QStringLiteral(
    " SELECT HOR_INIC, HOR_FINA  FROM FD_DHORA  WHERE (COD_EMPR = :P_COD_EMPR) AND  (RMT_PARA = :P_RMT_PARA) AND  "
    "(RMT_PLCU = :P_RMT_PLCU) AND  (COD_SESI = :P_COD_SESI) AND  (ANO_CALE = :P_ANO_CALE) AND  (MES_CALE = "
    ":P_MES_CALE) AND  (DIA_CALE = :P_DIA_CALE) ");

}  // namespace URuZeduzTextos
