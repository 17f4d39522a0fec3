#pragma once
// Glyphs of the suite's buttons, drawn at run time: a calendar sheet for the
// date button, a magnifier over a list for the lookup button. The disabled
// image comes from the icon itself.
#include <QIcon>

QIcon CalendarGlyph();
QIcon LookupGlyph();
