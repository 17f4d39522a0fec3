#pragma once
// Fixture rows shared by the data module's tests (company 1 unless said).
#include <QStringList>

// Tree 1/'OR' of company 1: node 1 GERENCIA (level 2) above node 5 AREA
// FINANCIERA (level 3) above node 10 SECCION NOMINA (level 4). Company 2 has
// the same shape with DIRECCION, PLANTA and TALLER NORTE in tree 1/'B', whose
// identifier arrives blank-filled to its two characters.
QStringList TreeRows();
QString TreeId(int empr);

// People of every kind: employees, third parties, family members and the
// second employee table, some of them in company 2.
QStringList PeopleRows();

// Session 7 of plan 1/1 on December 2026, timetable on the 3rd, course
// "0042"; the attendees are added by each test.
QStringList SessionRows(int para, int sesi = 7);

// One attendee of session `sesi` of plan 1/1.
QString Attendee(int sesi, const char* kind, double ide, int emin, int node, int niv1, int niv2, int niv3, int niv4);
