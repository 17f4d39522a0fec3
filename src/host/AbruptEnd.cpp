#include "host/AbruptEnd.h"

#include "clib/Application.h"
#include "clib/TemporaryFiles.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <exception>
#include <glib.h>
#include <new>
#include <pthread.h>
#include <unistd.h>

namespace {

// Everything here runs inside signal handlers or on the way out: only
// async-signal-safe calls, texts made in advance.
const char kMsgSignalStart[] = "Interrumpido por la señal ";
const char kMsgSignalEnd[] = ": ningún archivo quedó a medias.\n";

struct EndingSignal {
    int sig;
    const char* name;  // with what it usually means
};
const EndingSignal kEndingSignals[] = {
    {SIGINT, "SIGINT (Ctrl+C)"},
    {SIGTERM, "SIGTERM (terminar)"},
    {SIGHUP, "SIGHUP (se cerró el terminal)"},
    {SIGQUIT, "SIGQUIT (Ctrl+\\)"},
    {SIGPIPE, "SIGPIPE (se cerró la salida)"},
    {SIGXFSZ, "SIGXFSZ (un archivo superó el tamaño máximo permitido)"},
};
const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};

pthread_t gMainThread;
std::atomic<bool> gEnding{false};
struct sigaction gPreviousCrash[NSIG];

void say(const char* text) { [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, text, std::strlen(text)); }

// Dies of `sig` with its default action.
[[noreturn]] void dieOf(int sig)
{
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

void onEndingSignal(int sig)
{
    // The main thread owns the list of temporary files and holds the
    // signals back while it puts files in place: the end happens there.
    if (!pthread_equal(pthread_self(), gMainThread)) {
        pthread_kill(gMainThread, sig);
        return;
    }
    if (gEnding.exchange(true)) dieOf(sig);
    RemoveTemporaryPaths();
    for (const EndingSignal& s : kEndingSignals)
        if (s.sig == sig) {
            // A closed standard error takes nothing; the write then fails
            // without harm (SIGPIPE is held while this runs).
            say(kMsgSignalStart);
            say(s.name);
            say(kMsgSignalEnd);
        }
    dieOf(sig);
}

void onCrash(int sig)
{
    if (!gEnding.exchange(true)) RemoveTemporaryPaths();
    sigaction(sig, &gPreviousCrash[sig], nullptr);
    // A fault comes back when the instruction runs again, now to the
    // previous handler (a sanitizer's report) or the default action; a
    // raised signal is raised again.
    if (sig == SIGABRT || sig == SIGTRAP) raise(sig);
}

// An exception no handler took: out of memory, said as such; anything else
// ends as it would have.
void onTerminate()
{
    if (const std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::bad_alloc&) {
            EndForWantOfMemory();
        } catch (...) {
        }
    }
    if (!gEnding.exchange(true)) RemoveTemporaryPaths();
    std::abort();
}

// GLib gives up with an error when an allocation fails or a thread cannot
// be made (under a memory limit its stack does not fit).
GLogWriterOutput glibWriter(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data)
{
    if (level & G_LOG_LEVEL_ERROR) {
        for (gsize i = 0; i < count; ++i) {
            if (std::strcmp(fields[i].key, "MESSAGE") != 0 || fields[i].length != -1) continue;
            const char* message = static_cast<const char*>(fields[i].value);
            if (std::strstr(message, "failed to allocate") || std::strstr(message, "Error creating thread"))
                EndForWantOfMemory();
        }
    }
    return g_log_writer_default(level, fields, count, data);
}

}  // namespace

void EndForWantOfMemory()
{
    if (!gEnding.exchange(true)) RemoveTemporaryPaths();
    say(kMsgNoMemory);
    say("\n");
    _exit(1);
}

void InstallAbruptEnds()
{
    gMainThread = pthread_self();
    struct sigaction ending {};
    ending.sa_handler = onEndingSignal;
    sigemptyset(&ending.sa_mask);
    for (const EndingSignal& s : kEndingSignals) sigaddset(&ending.sa_mask, s.sig);
    for (const EndingSignal& s : kEndingSignals) {
        struct sigaction previous {};
        sigaction(s.sig, nullptr, &previous);
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (previous.sa_handler == SIG_IGN) continue;
        sigaction(s.sig, &ending, nullptr);
    }
    struct sigaction crash {};
    crash.sa_handler = onCrash;
    crash.sa_flags = SA_NODEFER;
    sigemptyset(&crash.sa_mask);
    for (const int sig : kCrashSignals) sigaction(sig, &crash, &gPreviousCrash[sig]);
    std::set_terminate(onTerminate);
    g_log_set_writer_func(glibWriter, nullptr, nullptr);
}
