#include "server/sqlite/SqliteTextFunctions.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringView>

#include <sqlite3.h>

#include <algorithm>
#include <string>

namespace {

// The simple (one to one) case mapping, as PostgreSQL's upper and lower
// apply it on a libc locale: "ß" stays "ß" instead of becoming "SS", so a
// value keeps its length and the two drivers agree.
template<bool Upper> void mapCase(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const auto* text = sqlite3_value_text(argv[0]);
    if (!text) {
        sqlite3_result_null(ctx);
        return;
    }
    const int bytes = sqlite3_value_bytes(argv[0]);
    const bool ascii = std::all_of(text, text + bytes, [](unsigned char c) { return c < 0x80; });
    if (ascii) {
        // Nearly every value is ASCII: mapped in place of a copy, no decoding.
        std::string out(reinterpret_cast<const char*>(text), size_t(bytes));
        for (char& c : out) {
            if (Upper && c >= 'a' && c <= 'z') c = char(c - 0x20);
            if (!Upper && c >= 'A' && c <= 'Z') c = char(c + 0x20);
        }
        sqlite3_result_text64(ctx, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        return;
    }
    // Decoded with its length: a NUL inside the value is part of it.
    const QString in = QString::fromUtf8(reinterpret_cast<const char*>(text), bytes);
    QString out;
    out.reserve(in.size());
    for (const char32_t cp : QStringView(in).toUcs4()) {
        const char32_t mapped = Upper ? QChar::toUpper(cp) : QChar::toLower(cp);
        if (QChar::requiresSurrogates(mapped)) {
            out += QChar(QChar::highSurrogate(mapped));
            out += QChar(QChar::lowSurrogate(mapped));
        } else {
            out += QChar(char16_t(mapped));
        }
    }
    const QByteArray utf8 = out.toUtf8();
    sqlite3_result_text64(ctx, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

bool RegisterSqliteTextFunctions(sqlite3* db)
{
    constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    return sqlite3_create_function_v2(db, "upper", 1, kFlags, nullptr, mapCase<true>, nullptr, nullptr, nullptr)
        == SQLITE_OK
        && sqlite3_create_function_v2(db, "lower", 1, kFlags, nullptr, mapCase<false>, nullptr, nullptr, nullptr)
        == SQLITE_OK;
}
