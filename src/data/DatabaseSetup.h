#pragma once
// Creating an installation: the schema of db/schema.sql, optionally with the
// demonstration data, or a synthetic installation for measurements.
//
// Nothing here ever drops or changes existing data: a database that already
// holds any table of the schema is refused with EDatabaseError. For SQLite the
// file is created when missing (this is the only road that creates one) and
// removed again when the set-up fails; everything else runs in one
// transaction, so a failure leaves no partial schema behind.
#include "data/DCOMConnection.h"

#include <QDate>

// One session of an installation, as a user picks it on the form.
struct TSessionRef {
    int Empresa = 0;
    QDate Fecha;  // a day with a timetable
    int Parametro = 0;
    int Secuencial = 0;
    int Sesion = 0;
    int Attendees = 0;
};

// Creates the schema; with `withDemo` also the demonstration data.
void InitDatabase(const SDCOMConnection::Params& params, bool withDemo);

// The demonstration session of about twenty attendees (scripts/demo-session.sh
// names the same one) and the large one that fills several pages.
TSessionRef DemoSession();
TSessionRef DemoLargeSession();

// Creates the schema and one company with a four-level tree and one session
// of `attendees` attendees of mixed kinds, every one resolved in mode 2 with
// COD_NIV4 set (the most expensive unit resolution). Returns that session.
TSessionRef GenerateSynthetic(const SDCOMConnection::Params& params, int attendees);
