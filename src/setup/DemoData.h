#pragma once
// The contents of the demonstration and synthetic installations, written
// through a TRowWriter into a database that already holds the schema.
#include "setup/RowWriter.h"
#include "setup/SessionRef.h"

void WriteDemoData(TRowWriter& w);
// `sessions` sessions of one course plan on one day, each with the same
// `attendees` attendees; the first is SyntheticSession(attendees).
void WriteSyntheticData(TRowWriter& w, int attendees, int sessions = 1);

// The demonstration session of about twenty attendees (scripts/demo-session.sh
// names the same one) and the large one that fills several pages.
TSessionRef DemoSession();
TSessionRef DemoLargeSession();
// The session WriteSyntheticData writes for `attendees` attendees.
TSessionRef SyntheticSession(int attendees);
