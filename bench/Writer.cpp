// A writer beside a report: commits one small update again and again, with
// the same 5 s busy timeout the road's connections use, until STOPFILE
// exists, and prints how long its commits waited.
//   zbench-writer DB STOPFILE
// It prints "ready" on standard output once its table exists (the reader is
// started after that, so the schema does not change under it), then, at the
// end, on standard error: writes, busy (commits that gave up), median_ms,
// p99_ms, max_ms.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zbench-writer DB STOPFILE\n");
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "open: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    sqlite3_busy_timeout(db, 5000);
    if (sqlite3_exec(db,
                     "CREATE TABLE IF NOT EXISTS ZB_ESCRITOR(N INTEGER); DELETE FROM ZB_ESCRITOR;"
                     "INSERT INTO ZB_ESCRITOR VALUES (0)",
                     nullptr, nullptr, nullptr)
        != SQLITE_OK) {
        std::fprintf(stderr, "setup: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::vector<double> waits;
    long busy = 0;
    while (access(argv[2], F_OK) != 0) {
        const auto t0 = std::chrono::steady_clock::now();
        const int rc =
            sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE ZB_ESCRITOR SET N = N + 1; COMMIT", nullptr, nullptr, nullptr);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (rc != SQLITE_OK) {
            ++busy;
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        waits.push_back(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    sqlite3_close(db);
    std::sort(waits.begin(), waits.end());
    const auto at = [&](double q) { return waits.empty() ? 0.0 : waits[size_t(q * double(waits.size() - 1))]; };
    std::fprintf(stderr, "writes=%zu busy=%ld median_ms=%.3f p99_ms=%.3f max_ms=%.3f\n", waits.size(), busy, at(0.5),
                 at(0.99), waits.empty() ? 0.0 : waits.back());
    return 0;
}
