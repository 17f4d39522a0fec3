#pragma once
// What a data server connects with: the driver, the database and who
// connects. The dataset layer's connection component carries them.
#include <QString>

struct TConnectionParams {
    QString Protocol;  // "SQLITE" or "PG"
    QString Server;    // SQLite file path, or PostgreSQL connection string without password
    QString User;
    QString Password;
};
