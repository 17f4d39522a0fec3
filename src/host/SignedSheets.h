#pragma once
// zhost firmas: scanned pages of printed sheets read back into who signed.
//
// Each page's code (printed with `zhost report --codigo` or the preview's
// «Código de hoja») names the company, plan, session, date and page; the
// sheet is made again by walking the user's road for that session and date
// (TFormWalk, once for each sheet however many of its pages come), and the
// page as prepared again tells where its lines and signature cells are
// (scan/SheetReader.h). A page is read only when its code's checksum of
// the attendee numbers matches the page made again: a list changed since
// printing is refused with that reason.
//
// Standard output: a CSV (UTF-8, comma-separated, fields quoted where they
// need it) with a line for every attendee row of every page read:
//   pagina,fila,numero,nombre,firma,tinta
// pagina counts the scanned pages from 1 over all files in the order given;
// firma is «sí», «no» or «dudoso»; tinta the cell's share of ink.
// Standard error: a line for every page (what sheet it is and what was read,
// or why it was not) and a closing count.
#include "host/CommandLine.h"
#include "host/ModuleLoader.h"

// 0 when every page was read, 1 otherwise.
int RunSignedSheets(const THostOptions& options, const TConnectionArgs& connection);
