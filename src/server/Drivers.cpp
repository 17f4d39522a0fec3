#include "server/Drivers.h"

#include "server/pg/PgConnection.h"
#include "server/sqlite/SqliteConnection.h"

std::unique_ptr<TConnection> OpenConnection(const TConnectionParams& params, const QString& name)
{
    const QString protocol = params.Protocol.trimmed().toUpper();
    if (protocol == u"SQLITE") return std::make_unique<TSqliteConnection>(params, name);
    if (protocol == u"PG") return std::make_unique<TPgConnection>(params, name);
    RaiseDatabaseError(QStringLiteral("Protocolo de base de datos no admitido: «%1»").arg(params.Protocol));
}
