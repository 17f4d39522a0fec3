#pragma once
// The user's road without a screen for one sheet: load the plug-in, choose
// the company, type the date, run the course lookup and accept the given
// session, choose the hours, type the observations and press Accept
// (TFormWalk). The host's preview arrangement writes the prepared report to
// the PDF file instead of showing it.
#include "host/CommandLine.h"
#include "host/ModuleLoader.h"

// Returns the process exit code: 0 when the PDF was written, 1 with the
// system's own message on standard error otherwise.
int RunBatchRoad(const THostOptions& options, const TConnectionArgs& connection);
