#pragma once
// Every session of a day: the sheet of each session of the company that has
// a timetable on the date, in the order of the course lookup, each walked as
// a user walks one sheet (TFormWalk), in one process and one connection.
//
// One statement on the form's connection finds the sessions with a
// timetable that day (the lookup offers sessions of every date, so trying
// each through the form would open it once per session ever planned) and
// whether their date range holds the day; the first lookup gives their
// order, each session once (plan parameter, sequence, session). A session
// whose range does not hold the day is left out with a line on standard
// error: its sheet would show the page header alone. Each of the others is
// walked to its sheet, sending what a single walk sends, with the hours the
// form chooses, as the single sheet without hours prints them;
// --hora-inicial and --hora-final replace them for each session whose lists
// hold them.
//
// The sheets go into one PDF (each starting on a new page with its own page
// header, blocks and footer), or with --carpeta into one PDF per session,
// named curso-<course>_plan-<parameter>-<sequence>_sesion-<session>.pdf.
// Progress goes to standard error ("Sesión 3 de 12: ..."). All or nothing:
// nothing is written until every sheet is ready, and a session that fails
// stops the batch with its message and leaves no file.
#include "host/CommandLine.h"
#include "host/ModuleLoader.h"

// Returns the process exit code: 0 when every sheet was written, 1 with the
// message on standard error otherwise (a date without sessions included).
int RunDayBatch(const THostOptions& options, const TConnectionArgs& connection);

// zhost sesiones: the sessions --todas would write, in the same order (the
// same ones left out with the same line), each with its time slots of the
// day as the form lists them, as a table on standard output (the values
// of --parametro, --secuencial and --sesion, the slots, the course). Returns
// 0, or 1 with the message on standard error (a date without sessions
// included).
int RunDaySessions(const THostOptions& options, const TConnectionArgs& connection);
