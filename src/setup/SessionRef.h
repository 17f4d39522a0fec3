#pragma once
// One session of an installation, as a user picks it on the form.
#include <QDate>

struct TSessionRef {
    int Empresa = 0;
    QDate Fecha;  // a day with a timetable
    int Parametro = 0;
    int Secuencial = 0;
    int Sesion = 0;
    int Attendees = 0;
};
