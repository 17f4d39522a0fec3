#pragma once
// The contents of the demonstration and synthetic installations, written
// through a TRowWriter into a database that already holds the schema.
#include "setup/RowWriter.h"
#include "setup/SessionRef.h"

void WriteDemoData(TRowWriter& w);
void WriteSyntheticData(TRowWriter& w, int attendees);

// The demonstration session of about twenty attendees (scripts/demo-session.sh
// names the same one) and the large one that fills several pages.
TSessionRef DemoSession();
TSessionRef DemoLargeSession();
// The session WriteSyntheticData writes for `attendees` attendees.
TSessionRef SyntheticSession(int attendees);
