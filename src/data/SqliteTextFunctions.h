#pragma once
// What the data server adds to each SQLite connection it opens, so that a
// statement compares text the way it does on PostgreSQL:
//
//   upper(x), lower(x)  map the case of every letter of Unicode, one code
//                       point to one, as PostgreSQL's own functions do on a
//                       UTF-8 database (SQLite's built-in ones map ASCII
//                       only, so "prá" never met "PRÁ");
//   COLLATE "C"         orders text by its bytes, as PostgreSQL's "C"
//                       collation does whatever the database's own locale.
//
// A null stays null; any other value is taken as its text.
struct sqlite3;

// Registers the functions and the collation on `db`. False when SQLite
// refuses one of them.
bool RegisterSqliteTextFunctions(sqlite3* db);
