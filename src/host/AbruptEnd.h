#pragma once
// How zhost ends when it does not end by its own choice. Whatever the end,
// the temporary files and folders listed at that moment are removed
// (clib/TemporaryFiles.h), so no half-written file stays behind.
//
// - SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE (standard error or output
//   closed) and SIGXFSZ (the file-size limit): a Spanish line on standard
//   error where it still leads somewhere, then the process ends by that
//   signal, so its parent sees the signal's exit status. A signal that
//   comes while files are being put in place waits until they are.
// - Out of memory where the program still has control (an allocation
//   failure that unwinds to no handler, or a library that gives up for want
//   of memory or of a thread): kMsgNoMemory and exit status 1.
// - A crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP): the
//   process still dies of it as before, through any handler that was there.
//
// SIGKILL cannot be caught: the names of the temporary files let a later run
// remove them.

// Installs the handlers; called once, first thing in main, before any thread
// is started.
void InstallAbruptEnds();

// Ends the process for want of memory: the listed temporary paths removed,
// kMsgNoMemory on standard error, exit status 1. For a library that gives up
// (Qt cannot start a thread it waits for) and says so in words.
[[noreturn]] void EndForWantOfMemory();
