// Preloaded into zhost (LD_PRELOAD) to measure the road's data time: the wall
// time spent inside the data server's Execute, from the call to the returned
// result (statement, driver, conversions, rows), and in its SendAhead (the
// lookups sent together on PostgreSQL), and the CPU time the calling
// thread spent there (the rest of the wall time it waited: for the server, the
// socket, a lock). Written to the file named by ZBENCH_DATA_TIME at exit by
// the process that ran statements.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>

namespace {
double totalMs = 0, cpuMs = 0;
long calls = 0;

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Report {
    ~Report()
    {
        // The preload reaches every process of the command (GNU time too);
        // only the one that ran statements reports.
        if (calls == 0) return;
        if (const char* path = std::getenv("ZBENCH_DATA_TIME"))
            if (FILE* f = std::fopen(path, "w")) {
                std::fprintf(f, "data_ms=%.3f cpu_ms=%.3f calls=%ld\n", totalMs, cpuMs, calls);
                std::fclose(f);
            }
    }
} report;
}  // namespace

namespace {
struct Stop {
    std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
    double cpu0 = threadCpuMs();
    ~Stop()
    {
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        cpuMs += threadCpuMs() - cpu0;
        ++calls;
    }
};
}  // namespace

// TDataServer::Result TDataServer::Execute(const QString&, const QString&, const QVector<Binding>&)
// The result is returned through a hidden pointer, so the raw signature is
// (result*, this, a, b, c).
// Exported whatever the build's default visibility, or it interposes nothing.
extern "C" __attribute__((visibility("default"))) void*
_ZN11TDataServer7ExecuteERK7QStringS2_RK5QListINS_7BindingEE(void* result, void* self, const void* a, const void* b,
                                                             const void* c)
{
    using Fn = void* (*)(void*, void*, const void*, const void*, const void*);
    static Fn real =
        reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "_ZN11TDataServer7ExecuteERK7QStringS2_RK5QListINS_7BindingEE"));
    Stop stop;
    return real(result, self, a, b, c);
}

// std::vector<TResultSet> TDataServer::SendAhead(const std::vector<Request>&): (result*, this, a).
extern "C" __attribute__((visibility("default"))) void*
_ZN11TDataServer9SendAheadERKSt6vectorINS_7RequestESaIS1_EE(void* result, void* self, const void* a)
{
    using Fn = void* (*)(void*, void*, const void*);
    static Fn real =
        reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "_ZN11TDataServer9SendAheadERKSt6vectorINS_7RequestESaIS1_EE"));
    Stop stop;
    return real(result, self, a);
}
