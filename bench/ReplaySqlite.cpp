// The data floor on SQLite: the road's statements with their values, replayed
// through the bare C API. Each distinct text is prepared once; every row and
// column of every result is read, as the road reads them.
#include "bench/Trace.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <unordered_map>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zbench-replay-sqlite DB TRACE\n");
        return 2;
    }
    const std::vector<zbench::Statement> trace = zbench::ReadTrace(argv[2]);
    const auto t0 = std::chrono::steady_clock::now();

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "open: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    // The road connects before its first statement; only the statements are
    // compared with its time in the data server.
    const auto t1 = std::chrono::steady_clock::now();
    std::unordered_map<std::string, sqlite3_stmt*> prepared;
    long rows = 0, bytes = 0;
    for (const zbench::Statement& st : trace) {
        sqlite3_stmt*& stmt = prepared[st.Sql];
        if (!stmt && sqlite3_prepare_v3(db, st.Sql.c_str(), int(st.Sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                                        nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "prepare: %s\n", sqlite3_errmsg(db));
            return 1;
        }
        for (size_t i = 0; i < st.Values.size(); ++i) {
            const zbench::Value& v = st.Values[i];
            const int n = int(i + 1);
            switch (v.Kind) {
            case 'I': sqlite3_bind_int64(stmt, n, std::strtoll(v.Text.c_str(), nullptr, 10)); break;
            case 'F': sqlite3_bind_double(stmt, n, std::strtod(v.Text.c_str(), nullptr)); break;
            case 'T': sqlite3_bind_text(stmt, n, v.Text.data(), int(v.Text.size()), SQLITE_STATIC); break;
            default: sqlite3_bind_null(stmt, n);
            }
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            ++rows;
            const int cols = sqlite3_column_count(stmt);
            for (int c = 0; c < cols; ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_TEXT) {
                    sqlite3_column_text(stmt, c);
                    bytes += sqlite3_column_bytes(stmt, c);
                } else {
                    sqlite3_column_double(stmt, c);
                }
            }
        }
        if (rc != SQLITE_DONE) {
            std::fprintf(stderr, "step: %s\n", sqlite3_errmsg(db));
            return 1;
        }
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    const auto t2 = std::chrono::steady_clock::now();
    for (auto& [sql, stmt] : prepared) sqlite3_finalize(stmt);
    sqlite3_close(db);
    const double connectMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    const double ms = std::chrono::duration<double, std::milli>(t2 - t1).count();
    std::fprintf(stderr, "statements=%zu distinct=%zu rows=%ld bytes=%ld connect_ms=%.3f work_ms=%.3f\n", trace.size(),
                 prepared.size(), rows, bytes, connectMs, ms);
    return 0;
}
