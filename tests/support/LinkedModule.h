#pragma once
// The module's exports for tests linked with the plug-in's units, called as a
// host calls them, and the UTF-16 text they take.
#include <QString>
#include <cstdint>

extern "C" std::uintptr_t ZOpLoadDllW(std::int32_t, const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                      const char16_t*, const char16_t*, const char16_t*, const char16_t*);
extern "C" void ZOpUnLoadDll();
