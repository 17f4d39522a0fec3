#pragma once
// libpq's functions, looked up at run time: the library is not linked, so a
// process that only ever opens SQLite never loads libpq and what it pulls in
// (TLS, Kerberos, LDAP). The first PostgreSQL connection loads it.
#include <QString>
#include <libpq-fe.h>

// clang-format off
#define ZDATA_PQ_FUNCTIONS(F) \
    F(PQprepare) F(PQsendQueryPrepared) F(PQconsumeInput) F(PQisBusy) F(PQgetResult) F(PQexec) \
    F(PQresultStatus) F(PQresultErrorMessage) F(PQresultErrorField) F(PQerrorMessage) F(PQclear) \
    F(PQstatus) F(PQtransactionStatus) F(PQntuples) F(PQnfields) F(PQfname) F(PQftype) \
    F(PQgetisnull) F(PQgetvalue) F(PQgetlength) F(PQunescapeBytea) F(PQfreemem) F(PQconninfoParse) \
    F(PQconninfoFree) F(PQconnectdbParams) F(PQfinish) F(PQreset) F(PQconnectionNeedsPassword) \
    F(PQsetNoticeProcessor) F(PQsendQueryParams) F(PQenterPipelineMode) F(PQexitPipelineMode) F(PQpipelineSync)
// clang-format on

struct TLibPq {
#define ZDATA_PQ_MEMBER(name) decltype(&::name) name = nullptr;
    ZDATA_PQ_FUNCTIONS(ZDATA_PQ_MEMBER)
#undef ZDATA_PQ_MEMBER
    // Whether the library and every function were found.
    bool Loaded = false;
};

// Loads the library on first use.
const TLibPq& LibPq();

// The error of `res` (nullptr: none came), or the connection's own when the
// result tells none; trimmed, "error desconocido" when both are empty.
QString PgErrorText(const PGresult* res, const PGconn* conn);
