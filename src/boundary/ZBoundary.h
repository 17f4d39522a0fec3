#pragma once
// The boundary between a host and a plug-in module: calling conventions and
// the length-prefixed UTF-16 string that crosses it. Host and plug-in both
// include this header; a port to another platform changes this file only.
//
// The string is laid out as the system wide string of the original platform:
// a 32-bit byte length, the UTF-16 characters, a NUL. The pointer points at
// the characters. Both sides allocate and free with the C library, so either
// side may free what the other allocated.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#define ZOP_STDCALL  /* stdcall on 32-bit Windows; the C convention here */
#define ZOP_REGISTER /* the host language's register convention on 32-bit Windows */
#define ZOP_EXPORT extern "C" __attribute__((visibility("default")))

using ZBStr = char16_t*;

inline ZBStr ZBStrAlloc(const char16_t* chars, std::uint32_t length)
{
    auto* block = static_cast<unsigned char*>(std::malloc(sizeof(std::uint32_t) + (length + 1) * sizeof(char16_t)));
    if (!block) return nullptr;
    const std::uint32_t bytes = length * sizeof(char16_t);
    std::memcpy(block, &bytes, sizeof bytes);
    auto* text = reinterpret_cast<char16_t*>(block + sizeof(std::uint32_t));
    if (length) std::memcpy(text, chars, bytes);
    text[length] = u'\0';
    return text;
}

inline void ZBStrFree(ZBStr s)
{
    if (s) std::free(reinterpret_cast<unsigned char*>(s) - sizeof(std::uint32_t));
}

// Number of UTF-16 characters; 0 for a null string.
inline std::uint32_t ZBStrLen(const char16_t* s)
{
    if (!s) return 0;
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(s) - sizeof(std::uint32_t), sizeof bytes);
    return bytes / sizeof(char16_t);
}

// Length of NUL-terminated UTF-16 text.
inline std::uint32_t ZWStrLen(const char16_t* s)
{
    std::uint32_t n = 0;
    if (s)
        while (s[n]) ++n;
    return n;
}

// The twelve exports of a plug-in module, as a host declares them.
using ZOpLoadDllWFn = std::uintptr_t (*)(std::int32_t, const char16_t*, const char16_t*, const char16_t*,
                                         const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                         const char16_t*);
using ZOpLoadDllFn = std::uintptr_t (*)(std::int32_t, ZBStr, ZBStr, ZBStr, ZBStr, ZBStr, ZBStr, ZBStr, ZBStr);
using ZOpUnLoadDllFn = void (*)();
using CambiarAlturaFn = void (*)(std::int32_t);
using CambiarTamanoFn = void (*)(std::int32_t, std::int32_t);
using CambiarTamanoWFn = void (*)(const char16_t*, const char16_t*);
using GetServerTextFn = void (*)(ZBStr*);
using GetServerTextWFn = void (*)(const char16_t**);
