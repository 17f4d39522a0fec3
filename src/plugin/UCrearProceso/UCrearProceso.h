#pragma once
// The host bridge behind the module's exports: load, unload, resize and the
// identity of the data server. The exports (Exports.cpp) only convert their
// arguments and catch errors; everything else happens here.
#include <QString>
#include <array>
#include <cstdint>

class TFrmRuZeduz;

// Identity of the data server that serves this report's providers.
inline constexpr char16_t kServerGUID[] = u"{556CDFE9-5236-43FB-92CB-56F3E70CE933}";
inline constexpr char16_t kServerName[] = u"ZRuZeduz.ZRuZeduzDmr";
inline constexpr char16_t kServerGUIDNet[] = u"{5F9C1ABE-0B76-4651-9E5A-2C79DD79CFE1}";
inline constexpr char16_t kServerNameNet[] = u"ZRuZeduzBD.ZRuZeduz";
inline constexpr char16_t kPublicKeyToken[] = u"7c41e05a93d2b6f8";

// Load arguments 2 to 9, as the host passes them.
struct TLoadArgs {
    QString Protocolo;  // 2
    QString Alias;      // 3
    QString Servidor;   // 4
    QString Usuario;    // 5
    QString Clave;      // 6
    QString Empresa;    // 7
    QString ParamHost;  // 8
    QString Version;    // 9: "version;date"
};

// Writes the session globals, parses the host parameter string, creates the
// data module, the parameter form and the lookup dialog, and returns the
// form's window id. A load while loaded first unloads what the earlier load
// created. Raises on failure, after destroying what it had created.
std::uintptr_t LoadModule(const TLoadArgs& args);

// Closes and destroys the form, then the lookup dialog, then the data module.
// Does nothing when nothing is loaded.
void UnloadModule();

// Resizing of the embedded form; nothing happens when it is not loaded.
void ResizeModule(int width, int height);
void ResizeModuleHeight(int height);
// Converts both texts (the first, then the second) before resizing, so a
// conversion error leaves the size unchanged.
void ResizeModule(const QString& width, const QString& height);

// The loaded parameter form, or nullptr.
TFrmRuZeduz* LoadedForm();
