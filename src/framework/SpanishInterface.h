#pragma once
// Spanish for everything the user sees, Qt's own dialogs included.
//
// InstallSpanishInterface, once per process (later calls do nothing; it needs
// the QApplication to exist):
//   - makes Spanish (Spain) the default locale, which names months and days
//     in the calendar and writes numbers in Qt's widgets;
//   - installs Qt's Spanish catalogue (qtbase_es from Qt's translations
//     folder) and, for the texts it lacks (the print dialog's "Pages" and
//     double-sided choices, the file dialog's "Folder"), the suite's own
//     catalogue zafrel_es.ts, a resource of this library;
//   - has every file dialog write the modification dates and sizes of its
//     files in Spanish (Qt writes them in the system's locale, which may be
//     English or C);
//   - maps the forms' font family "MS Sans Serif", which Linux lacks, to
//     Liberation Sans, whose widths are those of the family the forms were
//     laid out with.
// The host calls it at start-up; the framework's forms call it too, so a
// module that a host loads without it still speaks Spanish.
#include "clib/Export.h"

ZAFREL_GNPROCE_EXPORT void InstallSpanishInterface();
