#pragma once
// The scan reader of zhost firmas (scan/ScanReader.h), opened from its
// library beside the module the first time it is asked for: no other road
// of zhost loads the libraries that read scans.
#include "scan/ScanReader.h"

// Raises Exception with the Spanish message when the library cannot be
// opened or lacks its export.
const zscan::TScanReader& ScanReader();
