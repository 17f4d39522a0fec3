#pragma once
// A PostgreSQL connection string taken apart by libpq's own parser: every
// form libpq takes, "host=/tmp port=5432 dbname=x user=y" as well as
// "postgresql://user@host:5432/x?sslmode=disable".
#include "clib/Export.h"
#include <QList>
#include <QPair>
#include <QString>

struct ZAFREL_OPR_EXPORT TConnInfo {
    // Every keyword the string gives, but the password, in libpq's order.
    QList<QPair<QString, QString>> Options;
    // The password the string carries (it should not), apart from the rest.
    QString Password;
    // The value of `keyword` among Options, or an empty text.
    QString Value(const QString& keyword) const;
    // The options as keyword=value pairs, for messages: never a password.
    QString Shown() const;
};

// Raises Exception for a string libpq refuses. Its message never repeats a
// piece of the string, which may hold a password where the parser stopped.
ZAFREL_OPR_EXPORT TConnInfo ParseConnInfo(const QString& conninfo);

// `value` written as libpq reads a value of a keyword=value string: as it
// is, or single-quoted with backslash escapes when it holds blanks, quotes
// or backslashes, or is empty.
ZAFREL_OPR_EXPORT QString QuotedConnValue(const QString& value);

// Whether the server that `conninfo` names (as `user` when it names none)
// refuses a connection without a password that neither the string,
// PGPASSWORD nor a password file (~/.pgpass, PGPASSFILE, passfile=) gives,
// as libpq tells (PQconnectionNeedsPassword). False when it connects, or
// fails for another reason, which the connection itself then reports.
ZAFREL_OPR_EXPORT bool PgServerAsksForPassword(const QString& conninfo, const QString& user);
