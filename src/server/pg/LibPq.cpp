#include "server/pg/LibPq.h"

#include <dlfcn.h>

const TLibPq& LibPq()
{
    static const TLibPq kApi = [] {
        TLibPq a;
        void* lib = dlopen("libpq.so.5", RTLD_LAZY);
        if (!lib) return a;
        bool all = true;
#define ZDATA_PQ_RESOLVE(name)                                                                                         \
    a.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name));                                                   \
    all = all && a.name;
        ZDATA_PQ_FUNCTIONS(ZDATA_PQ_RESOLVE)
#undef ZDATA_PQ_RESOLVE
        a.Loaded = all;
        return a;
    }();
    return kApi;
}

QString PgErrorText(const PGresult* res, const PGconn* conn)
{
    const char* m = res ? LibPq().PQresultErrorMessage(res) : nullptr;
    if (!m || !*m) m = LibPq().PQerrorMessage(conn);
    QString s = QString::fromUtf8(m ? m : "").trimmed();
    return s.isEmpty() ? QStringLiteral("error desconocido") : s;
}
