#pragma once
// The data server's catalogue of named providers. A provider either runs the
// statement text the client sends, or its own statement; in the second case
// a text sent by the client is ignored, so a client can never change what an
// own-statement provider reads.
#include <QString>

struct TProvider {
    const char* Name;
    const char* Statement;  // nullptr: runs the client's text
    // The statement on PostgreSQL when it differs (nullptr: the same).
    const char* PgStatement = nullptr;
};

// The provider of that name (case-insensitive), or nullptr.
const TProvider* FindProvider(const QString& name);

// The provider's own statement on PostgreSQL (`postgres`) or SQLite, as a
// text made once; nullptr for a provider that runs the client's text.
const QString* OwnStatement(const TProvider& provider, bool postgres);
