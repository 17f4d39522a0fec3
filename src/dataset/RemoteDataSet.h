#pragma once
// A client dataset bound to a named provider of the data server. Opening it
// sends the command text (or, when empty, the provider runs its own
// statement) with the parameter values; every open asks the server anew.
#include <QString>

#include "clib/Export.h"
#include "dataset/DataSet.h"
#include "dataset/Params.h"
#include "server/DataServer.h"

class SDCOMConnection;

class ZAFREL_OPR_EXPORT SClientDataSet : public TDataSet {
    Q_OBJECT
public:
    explicit SClientDataSet(QObject* parent = nullptr);

    QString ProviderName;
    // The connection: either set directly, or named as "Form.Component" and
    // resolved through the application object when the dataset opens.
    SDCOMConnection* RemoteServer = nullptr;
    QString RemoteServerName;
    int Company = 0;
    bool SAuditFields = false;
    bool StoreDefs = true;

    const QString& CommandText() const { return commandText_; }
    // Rebuilds Params from the colon-prefixed names of `text`.
    void SetCommandText(const QString& text);
    TParams& Params() { return params_; }
    TParam& ParamByName(const QString& name) { return params_.ParamByName(name); }

    SDCOMConnection* Connection();
    // What an open sends for `params`: each parameter's name, value and type,
    // in order.
    static QVector<TDataServer::Binding> Bindings(const TParams& params);

protected:
    TResultSet InternalOpen() override;

private:
    QString commandText_;
    TParams params_;
};
