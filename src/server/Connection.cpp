#include "server/Connection.h"

#include "clib/Exceptions.h"

#include <QSqlError>

namespace {

const QString kMsgEsperaNoValida =
    QStringLiteral("El valor «%1» de %2 no es válido: debe ser un número entero de segundos entre 1 y 86400");

}  // namespace

TConnection::~TConnection()
{
    db_.close();
    db_ = QSqlDatabase();
    if (QSqlDatabase::contains(name_)) QSqlDatabase::removeDatabase(name_);
}

// No text of a message ever held the password (it reaches the driver apart
// from the connection string), so none is searched for it.
void RaiseDatabaseError(const QString& what, const QString& detail)
{
    throw EDatabaseError(detail.isEmpty() ? what : what + QStringLiteral(": ") + detail);
}

QString DriverText(const QSqlError& e)
{
    QString t = e.databaseText().trimmed();
    const QString d = e.driverText().trimmed();
    if (t.isEmpty()) t = d;
    else if (!d.isEmpty() && !t.contains(d))
        t += QStringLiteral(" (") + d + u')';
    return t.isEmpty() ? QStringLiteral("error desconocido") : t;
}

int TimeoutSeconds(const char* variable)
{
    const QString text = qEnvironmentVariable(variable).trimmed();
    if (text.isEmpty()) return 30;
    bool ok = false;
    const int seconds = text.toInt(&ok);
    if (!ok || seconds < 1 || seconds > 86400)
        throw EDatabaseError(kMsgEsperaNoValida.arg(text, QString::fromLatin1(variable)));
    return seconds;
}
