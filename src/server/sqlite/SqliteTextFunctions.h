#pragma once
// What the data server adds to each SQLite connection it opens, so that a
// statement compares text the way it does on PostgreSQL: upper(x) and
// lower(x) map the case of every letter of Unicode, one code point to one,
// as PostgreSQL's own functions do on a UTF-8 database (SQLite's built-in
// ones map ASCII only, so "prá" never met "PRÁ"). A null stays null; any
// other value is taken as its text.
struct sqlite3;

// Registers the functions on `db`. False when SQLite refuses one of them.
bool RegisterSqliteTextFunctions(sqlite3* db);
