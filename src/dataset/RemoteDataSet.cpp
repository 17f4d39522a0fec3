#include "dataset/RemoteDataSet.h"

#include "clib/Application.h"
#include "clib/Exceptions.h"
#include "dataset/DCOMConnection.h"
#include "server/DataServer.h"

SClientDataSet::SClientDataSet(QObject* parent) : TDataSet(parent) {}

void SClientDataSet::SetCommandText(const QString& text)
{
    // The same text set again (a lookup for every row) leaves the
    // parameters as they are, as parsing it again would.
    if (!text.isEmpty() && text == commandText_) return;
    commandText_ = text;
    params_.ParseSQL(text);
}

SDCOMConnection* SClientDataSet::Connection()
{
    if (RemoteServer) return RemoteServer;
    // "Form.Component": the form is an object of the application, the
    // connection one of its children. Resolved at every open, because the
    // form may come and go while the dataset lives.
    const qsizetype dot = RemoteServerName.indexOf(u'.');
    if (dot > 0) {
        if (QObject* form = Application.FindComponent(RemoteServerName.left(dot)))
            if (auto* c = form->findChild<SDCOMConnection*>(RemoteServerName.mid(dot + 1))) return c;
    }
    throw EDatabaseError(
        QStringLiteral("%1: No hay conexión con el servidor de datos%2")
            .arg(objectName(),
                 RemoteServerName.isEmpty() ? QString() : QStringLiteral(" ('%1' no existe)").arg(RemoteServerName)));
}

TResultSet SClientDataSet::InternalOpen()
{
    SDCOMConnection* conn = Connection();
    return conn->Server().Execute(ProviderName, commandText_, Bindings(params_));
}

QVector<TDataServer::Binding> SClientDataSet::Bindings(const TParams& params)
{
    QVector<TDataServer::Binding> bindings;
    bindings.reserve(params.Count());
    for (int i = 0; i < params.Count(); ++i)
        bindings.append({params[i].Name(), params[i].Value(), params[i].DataType()});
    return bindings;
}
