#pragma once
// Reads the statement trace zhost writes under ZHOST_TRACE_STATEMENTS: one
// statement a line, its positional text and then its bound values, separated
// by tabs. A value is N (null), I<integer>, F<double> or T<text>; the escapes
// \t \n \r \\ stand for themselves.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace zbench {

struct Value {
    char Kind = 'N';   // N, I, F, T
    std::string Text;  // the value as written (integer and double digits too)
};

struct Statement {
    std::string Sql;
    std::vector<Value> Values;
};

inline std::string unescape(const std::string& s, size_t from, size_t to)
{
    std::string out;
    out.reserve(to - from);
    for (size_t i = from; i < to; ++i) {
        if (s[i] == '\\' && i + 1 < to) {
            const char c = s[++i];
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

inline std::vector<Statement> ReadTrace(const char* path)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(2);
    }
    std::vector<Statement> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        Statement st;
        size_t start = 0;
        bool first = true;
        while (true) {
            const size_t tab = line.find('\t', start);
            const size_t end = tab == std::string::npos ? line.size() : tab;
            if (first) {
                st.Sql = unescape(line, start, end);
                first = false;
            } else {
                Value v;
                v.Kind = end > start ? line[start] : 'N';
                if (end > start + 1) v.Text = unescape(line, start + 1, end);
                st.Values.push_back(std::move(v));
            }
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        out.push_back(std::move(st));
    }
    return out;
}

}  // namespace zbench
