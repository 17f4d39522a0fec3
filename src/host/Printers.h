#pragma once
// zhost impresoras: the CUPS queues the sheets can be printed to, as a table
// on standard output: each queue's name (the default marked), its state
// (ready, printing, stopped or refusing jobs, with CUPS's reason) and its
// description. Returns 0, or 1 with the message on standard error (no print
// system, or one without printers).
int RunPrinters();
