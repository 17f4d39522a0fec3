#pragma once
// Creating an installation: the schema of db/schema.sql, optionally with the
// demonstration data, or a synthetic installation for measurements.
//
// Nothing here ever drops or changes existing data: a database that already
// holds any table of the schema is refused with EDatabaseError. For SQLite the
// file is created when missing (this is the only road that creates one) and
// removed again when the set-up fails; everything else runs in one
// transaction, so a failure leaves no partial schema behind. A SQLite
// database is set to write-ahead logging, so that a report's read and a
// writer do not wait for each other.
#include "server/ConnectionParams.h"
#include "setup/SessionRef.h"

// Creates the schema; with `withDemo` also the demonstration data.
void InitDatabase(const TConnectionParams& params, bool withDemo);

// Creates the schema and one company with a four-level tree and one session
// of `attendees` attendees of mixed kinds, every one resolved in mode 2 with
// COD_NIV4 set (the most expensive unit resolution). Returns that session.
// With `sessions`, that many sessions of the same day and attendees (a day's
// batch); the first is the one returned.
TSessionRef GenerateSynthetic(const TConnectionParams& params, int attendees, int sessions = 1);
