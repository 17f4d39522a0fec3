#pragma once
// A libpq connection string ("host=/tmp port=5432 dbname=x user=y") taken
// apart for the QPSQL driver, and the scrubbing of a secret from messages.
#include <QString>
#include <QStringList>

struct TConnInfo {
    QString Host;
    int Port = 0;
    QString DbName;
    QString User;
    QString Password;     // when the string carries one (it should not)
    QStringList Options;  // every other keyword, as "key=value" for QPSQL
    QString Shown;        // the string without any password, for messages
};

// Raises Exception for a string that is not keyword=value pairs.
TConnInfo ParseConnInfo(const QString& conninfo);

// `message` with every occurrence of `secret`, and any "password=..." pair,
// replaced by asterisks.
QString ScrubSecret(QString message, const QString& secret);
