// The data floor on PostgreSQL: the road's statements with their values,
// replayed through libpq. Each distinct text is prepared once on the server
// (its "?" markers numbered $1, $2, ...) and then only executed, with the
// values sent as text; every value of every result is read.
#include "bench/Trace.h"

#include <libpq-fe.h>

#include <chrono>
#include <unordered_map>

namespace {

// "?" outside quoted literals becomes $n, as the Qt driver numbers them.
std::string numbered(const std::string& sql)
{
    std::string out;
    int n = 0;
    char quote = 0;
    for (char c : sql) {
        if (quote) {
            if (c == quote) quote = 0;
            out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?') {
            out += '$' + std::to_string(++n);
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zbench-replay-pg CONNINFO TRACE   (password in PGPASSWORD)\n");
        return 2;
    }
    const std::vector<zbench::Statement> trace = zbench::ReadTrace(argv[2]);
    const auto t0 = std::chrono::steady_clock::now();

    PGconn* conn = PQconnectdb(argv[1]);
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "connect: %s\n", PQerrorMessage(conn));
        return 1;
    }
    // The road connects before its first statement; only the statements are
    // compared with its time in the data server.
    const auto t1 = std::chrono::steady_clock::now();
    std::unordered_map<std::string, std::string> prepared;  // text -> statement name
    long rows = 0, bytes = 0;
    std::vector<const char*> values;
    for (const zbench::Statement& st : trace) {
        auto it = prepared.find(st.Sql);
        if (it == prepared.end()) {
            const std::string name = "zb" + std::to_string(prepared.size() + 1);
            PGresult* r = PQprepare(conn, name.c_str(), numbered(st.Sql).c_str(), 0, nullptr);
            if (PQresultStatus(r) != PGRES_COMMAND_OK) {
                std::fprintf(stderr, "prepare: %s\n", PQerrorMessage(conn));
                return 1;
            }
            PQclear(r);
            it = prepared.emplace(st.Sql, name).first;
        }
        values.clear();
        for (const zbench::Value& v : st.Values) values.push_back(v.Kind == 'N' ? nullptr : v.Text.c_str());
        PGresult* r = PQexecPrepared(conn, it->second.c_str(), int(values.size()), values.data(), nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK) {
            std::fprintf(stderr, "execute: %s\n", PQerrorMessage(conn));
            return 1;
        }
        const int n = PQntuples(r), cols = PQnfields(r);
        rows += n;
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < cols; ++c) {
                PQgetvalue(r, i, c);
                bytes += PQgetlength(r, i, c);
            }
        PQclear(r);
    }
    const auto t2 = std::chrono::steady_clock::now();
    PQfinish(conn);
    const double connectMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    const double ms = std::chrono::duration<double, std::milli>(t2 - t1).count();
    std::fprintf(stderr, "statements=%zu distinct=%zu rows=%ld bytes=%ld connect_ms=%.3f work_ms=%.3f\n", trace.size(),
                 prepared.size(), rows, bytes, connectMs, ms);
    return 0;
}
