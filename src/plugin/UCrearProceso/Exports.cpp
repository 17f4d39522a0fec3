// The module's twelve exports. Each converts its arguments, calls the bridge
// and stops every exception here: an error goes to the application-wide error
// display, and a failed load returns 0.
#include "boundary/ZBoundary.h"
#include "clib/Application.h"
#include "plugin/UCrearProceso/UCrearProceso.h"

#include <QString>
#include <cstdint>
#include <exception>

namespace {

QString fromW(const char16_t* s) { return s ? QString::fromUtf16(s, ZWStrLen(s)) : QString(); }

QString fromB(ZBStr s) { return s ? QString::fromUtf16(s, ZBStrLen(s)) : QString(); }

template<class F> auto guarded(F f, decltype(f()) failed) noexcept -> decltype(f())
{
    try {
        return f();
    } catch (const std::exception& e) {
        Application.HandleException(e);
    } catch (...) {
        Application.ShowError(QStringLiteral("Error inesperado en el módulo"));
    }
    return failed;
}

template<class F> void guardedVoid(F f) noexcept
{
    guarded(
        [&] {
            f();
            return 0;
        },
        0);
}

void storeCopy(ZBStr* target, const char16_t* text)
{
    if (!target) return;
    ZBStrFree(*target);
    *target = ZBStrAlloc(text, ZWStrLen(text));
}

}  // namespace

ZOP_EXPORT std::uintptr_t ZOP_STDCALL ZOpLoadDllW(std::int32_t, const char16_t* a2, const char16_t* a3,
                                                  const char16_t* a4, const char16_t* a5, const char16_t* a6,
                                                  const char16_t* a7, const char16_t* a8, const char16_t* a9)
{
    return guarded(
        [&] {
            return LoadModule({fromW(a2), fromW(a3), fromW(a4), fromW(a5), fromW(a6), fromW(a7), fromW(a8), fromW(a9)});
        },
        std::uintptr_t(0));
}

ZOP_EXPORT std::uintptr_t ZOP_REGISTER ZOpLoadDll(std::int32_t, ZBStr a2, ZBStr a3, ZBStr a4, ZBStr a5, ZBStr a6,
                                                  ZBStr a7, ZBStr a8, ZBStr a9)
{
    return guarded(
        [&] {
            return LoadModule({fromB(a2), fromB(a3), fromB(a4), fromB(a5), fromB(a6), fromB(a7), fromB(a8), fromB(a9)});
        },
        std::uintptr_t(0));
}

ZOP_EXPORT void ZOP_STDCALL ZOpUnLoadDll()
{
    guardedVoid([] { UnloadModule(); });
}

ZOP_EXPORT void ZOP_REGISTER CambiarAltura(std::int32_t height)
{
    guardedVoid([&] { ResizeModuleHeight(height); });
}

ZOP_EXPORT void ZOP_REGISTER CambiarTamano(std::int32_t width, std::int32_t height)
{
    guardedVoid([&] { ResizeModule(int(width), int(height)); });
}

ZOP_EXPORT void ZOP_STDCALL CambiarTamanoW(const char16_t* width, const char16_t* height)
{
    guardedVoid([&] { ResizeModule(fromW(width), fromW(height)); });
}

ZOP_EXPORT void ZOP_REGISTER getServerGuidNet(ZBStr* result) { storeCopy(result, kServerGUIDNet); }

ZOP_EXPORT void ZOP_REGISTER getServerNameNet(ZBStr* result) { storeCopy(result, kServerNameNet); }

ZOP_EXPORT void ZOP_REGISTER getServerPublicT(ZBStr* result) { storeCopy(result, kPublicKeyToken); }

ZOP_EXPORT void ZOP_STDCALL getServerGuidNetW(const char16_t** result)
{
    if (result) *result = kServerGUIDNet;
}

ZOP_EXPORT void ZOP_STDCALL getServerNameNetW(const char16_t** result)
{
    if (result) *result = kServerNameNet;
}

ZOP_EXPORT void ZOP_STDCALL getServerPublicTW(const char16_t** result)
{
    if (result) *result = kPublicKeyToken;
}
