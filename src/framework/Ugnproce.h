#pragma once
// Session globals of the host framework: the connection and user context that
// the host hands a plug-in at load, shared by the whole process.
#include "clib/Export.h"
#include <QString>
#include <QStringList>

extern ZAFREL_GNPROCE_EXPORT QString gStProtocolo;  // connection protocol: "SQLITE", "PG" (or "ORA" on an Oracle host)
extern ZAFREL_GNPROCE_EXPORT QString gStAliasCnx;   // connection alias
extern ZAFREL_GNPROCE_EXPORT QString gStParSrv;     // server: SQLite file path or PostgreSQL connection string
extern ZAFREL_GNPROCE_EXPORT QString gStParUsu;     // user name
extern ZAFREL_GNPROCE_EXPORT QString gStParPas;     // password (never logged nor shown)
extern ZAFREL_GNPROCE_EXPORT QString gStParEmp;     // company, as the host sent it
extern ZAFREL_GNPROCE_EXPORT QString gStParHpv;     // host parameter string
extern ZAFREL_GNPROCE_EXPORT QStringList* gSlParams;  // entries of the host parameter string; see AssignParams
extern ZAFREL_GNPROCE_EXPORT QString gStServerGUID;
extern ZAFREL_GNPROCE_EXPORT QString gStServerName;
extern ZAFREL_GNPROCE_EXPORT QString gStServerGUIDNet;
extern ZAFREL_GNPROCE_EXPORT QString gStServerNameNet;
extern ZAFREL_GNPROCE_EXPORT QString gStPublicKeyToken;
extern ZAFREL_GNPROCE_EXPORT QString gStVersionCliente;
extern ZAFREL_GNPROCE_EXPORT QString gStFechaCliente;
extern ZAFREL_GNPROCE_EXPORT QString gStNombProg;  // name under which the framework knows the running program
extern ZAFREL_GNPROCE_EXPORT QString gStDriver;    // database driver name, derived from the protocol

// Makes `list` the session's parameter list. The framework owns the list and
// frees the one it replaces, so reloading a plug-in does not leak.
ZAFREL_GNPROCE_EXPORT void AssignParams(QStringList* list);

// The driver name for a connection protocol: the protocol as the host named
// it ("SQLITE", "PG", "ORA"); compared case-sensitively by the forms.
QString DriverForProtocol(const QString& protocol);
