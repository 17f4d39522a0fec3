// Preloaded into zhost (LD_PRELOAD) to measure the road's data time: the wall
// time spent inside the data server's Execute, from the call to the returned
// result (statement, driver, conversions, rows). Written to the file named by
// ZBENCH_DATA_TIME at exit by the process that ran statements.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>


namespace {
double totalMs = 0;
long calls = 0;

struct Report {
    ~Report()
    {
        // The preload reaches every process of the command (GNU time too);
        // only the one that ran statements reports.
        if (calls == 0) return;
        if (const char* path = std::getenv("ZBENCH_DATA_TIME"))
            if (FILE* f = std::fopen(path, "w")) {
                std::fprintf(f, "data_ms=%.3f calls=%ld\n", totalMs, calls);
                std::fclose(f);
            }
    }
} report;
} // namespace

// TDataServer::Result TDataServer::Execute(const QString&, const QString&, const QVector<Binding>&)
// The result is returned through a hidden pointer, so the raw signature is
// (result*, this, a, b, c).
extern "C" void* _ZN11TDataServer7ExecuteERK7QStringS2_RK5QListINS_7BindingEE(void* result, void* self, const void* a,
                                                                                const void* b, const void* c)
{
    using Fn = void* (*)(void*, void*, const void*, const void*, const void*);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "_ZN11TDataServer7ExecuteERK7QStringS2_RK5QListINS_7BindingEE"));
    const auto t0 = std::chrono::steady_clock::now();
    struct Stop {
        std::chrono::steady_clock::time_point t0;
        ~Stop()
        {
            totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            ++calls;
        }
    } stop{t0};
    return real(result, self, a, b, c);
}
