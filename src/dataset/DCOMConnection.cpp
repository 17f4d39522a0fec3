#include "dataset/DCOMConnection.h"

#include "server/DataServer.h"

SDCOMConnection::SDCOMConnection(QObject* parent) : QObject(parent) {}

SDCOMConnection::~SDCOMConnection() = default;

void SDCOMConnection::Open()
{
    if (!server_) server_ = std::make_unique<TDataServer>(params_);
}

void SDCOMConnection::Close() { server_.reset(); }

bool SDCOMConnection::Connected() const { return bool(server_); }

TDataServer& SDCOMConnection::Server()
{
    Open();
    return *server_;
}
