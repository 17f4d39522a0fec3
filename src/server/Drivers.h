#pragma once
// The drivers the data server speaks, by the protocol a connection names:
// "SQLITE" (TSqliteConnection) and "PG" (TPgConnection).
#include <QString>
#include <memory>

#include "server/ConnectionParams.h"

class TConnection;

// Opens a connection of the driver `params.Protocol` names under the Qt
// connection name `name`. Raises EDatabaseError with a Spanish message and
// the driver's own text, never the password.
std::unique_ptr<TConnection> OpenConnection(const TConnectionParams& params, const QString& name);
