#pragma once
// The connection component of the remote datasets: carries the identity of
// the data server and reaches an in-process TDataServer.
#include "clib/Export.h"
#include "server/ConnectionParams.h"
#include <QObject>
#include <QString>
#include <memory>

class TDataServer;

class ZAFREL_OPR_EXPORT SDCOMConnection : public QObject {
    Q_OBJECT
public:
    explicit SDCOMConnection(QObject* parent = nullptr);
    ~SDCOMConnection() override;
    QString ServerGUID;
    QString ServerName;

    using Params = TConnectionParams;
    void SetParams(const Params& p) { params_ = p; }
    const Params& ConnParams() const { return params_; }
    // Opens the database on first use. Raises EDatabaseError with a Spanish
    // message carrying the server's own text (never the password).
    void Open();
    void Close();
    bool Connected() const;
    TDataServer& Server();

private:
    Params params_;
    std::unique_ptr<TDataServer> server_;
};
