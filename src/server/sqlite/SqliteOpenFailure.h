#pragma once
// The message for a SQLite database that cannot serve when it is opened,
// by its cause: another connection holds it locked; it is no database; its
// folder or the file system is read-only while SQLite must write beside it
// (the write-ahead log's files, a journal left to roll back); the disk is
// full; the system refuses it (no permission, a name too long). Every cause
// is said in Spanish; SQLite's own (English) text is added only to a cause
// this list does not know.
#include <QString>

// `extendedCode` is SQLite's extended result code of the failure,
// `systemErrno` the system's error number behind it (0 when none), `text`
// SQLite's message; `folderErrno` why the file's folder may not be written
// (0 when it may). `path` is the file as the user named it.
QString SqliteOpenFailureMessage(const QString& path, int extendedCode, int systemErrno, const QString& text,
                                 int folderErrno);

// The message for the file `path` when the system refuses to reach it
// (errno `systemErrno` of stat or open).
QString SqliteUnreachableMessage(const QString& path, int systemErrno);

// The message for another connection holding the database locked.
QString SqliteLockedMessage(const QString& path);

// The message for a database whose file is damaged.
QString SqliteDamagedMessage(const QString& path);
