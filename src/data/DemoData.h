#pragma once
// The contents of the demonstration and synthetic installations, written
// through a TRowWriter into a database that already holds the schema.
#include "data/DatabaseSetup.h"
#include "data/RowWriter.h"

void WriteDemoData(TRowWriter& w);
void WriteSyntheticData(TRowWriter& w, int attendees);

TSessionRef SyntheticSession(int attendees);
