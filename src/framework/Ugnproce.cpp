#include "framework/Ugnproce.h"

#include <memory>

QString gStProtocolo;
QString gStAliasCnx;
QString gStParSrv;
QString gStParUsu;
QString gStParPas;
QString gStParEmp;
QString gStParHpv;
QStringList* gSlParams = nullptr;
QString gStServerGUID;
QString gStServerName;
QString gStServerGUIDNet;
QString gStServerNameNet;
QString gStPublicKeyToken;
QString gStVersionCliente;
QString gStFechaCliente;
QString gStNombProg;
QString gStDriver;

namespace {
// Frees the last list at process exit.
std::unique_ptr<QStringList> ownedParams;
}  // namespace

void AssignParams(QStringList* list)
{
    if (ownedParams.get() != list) ownedParams.reset(list);
    gSlParams = list;
}

QString DriverForProtocol(const QString& protocol) { return protocol; }
