#pragma once
// Session globals of the host framework: the connection and user context that
// the host hands a plug-in at load, shared by the whole process.
#include <QString>
#include <QStringList>

extern QString gStProtocolo;      // connection protocol: "SQLITE", "PG" (or "ORA" on an Oracle host)
extern QString gStAliasCnx;       // connection alias
extern QString gStParSrv;         // server: SQLite file path or PostgreSQL connection string
extern QString gStParUsu;         // user name
extern QString gStParPas;         // password (never logged nor shown)
extern QString gStParEmp;         // company, as the host sent it
extern QString gStParHpv;         // host parameter string
extern QStringList* gSlParams;    // entries of the host parameter string; see AssignParams
extern QString gStServerGUID;
extern QString gStServerName;
extern QString gStServerGUIDNet;
extern QString gStServerNameNet;
extern QString gStPublicKeyToken;
extern QString gStVersionCliente;
extern QString gStFechaCliente;
extern QString gStNombProg;       // name under which the framework knows the running program
extern QString gStDriver;         // database driver name, derived from the protocol

// Makes `list` the session's parameter list. The framework owns the list and
// frees the one it replaces, so reloading a plug-in does not leak.
void AssignParams(QStringList* list);

// The driver name for a connection protocol: the protocol as the host named
// it ("SQLITE", "PG", "ORA"); compared case-sensitively by the forms.
QString DriverForProtocol(const QString& protocol);
