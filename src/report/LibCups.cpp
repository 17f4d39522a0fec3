#include "report/LibCups.h"

#include <dlfcn.h>

const TLibCups& LibCups()
{
    static const TLibCups api = [] {
        TLibCups a;
        void* lib = dlopen("libcups.so.2", RTLD_LAZY);
        if (!lib) return a;
        bool all = true;
#define ZREPORT_CUPS_RESOLVE(name)                                                                                     \
    a.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name));                                                   \
    all = all && a.name;
        ZREPORT_CUPS_FUNCTIONS(ZREPORT_CUPS_RESOLVE)
#undef ZREPORT_CUPS_RESOLVE
        a.Loaded = all;
        return a;
    }();
    return api;
}
