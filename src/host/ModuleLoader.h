#pragma once
// Loads a plug-in module with dlopen and calls it through its exports, as the
// suite's host does.
#include "boundary/ZBoundary.h"

#include <QString>
#include <cstdint>

struct TConnectionArgs {
    QString protocolo;  // "SQLITE" or "PG"
    QString servidor;   // file path or connection string
    QString usuario;
    QString clave;
    QString empresa;
    QString parametros;  // host parameter string
};

class TModuleLoader {
public:
    TModuleLoader() = default;
    ~TModuleLoader();
    TModuleLoader(const TModuleLoader&) = delete;
    TModuleLoader& operator=(const TModuleLoader&) = delete;

    // Opens the module and resolves its exports; false with `error` set.
    bool Open(const QString& path, QString& error);
    // Calls ZOpLoadDllW; returns the form's window id, 0 on failure.
    std::uintptr_t Load(const TConnectionArgs& args);
    void Unload();
    void Resize(int width, int height);
    bool Loaded() const { return loaded_; }
    void Close();

    // The module beside the libraries this program runs with (in the build
    // tree, zhost's own folder; installed, the package's folder below lib/).
    static QString DefaultPath();

private:
    void* handle_ = nullptr;
    bool loaded_ = false;
    ZOpLoadDllWFn load_ = nullptr;
    ZOpUnLoadDllFn unload_ = nullptr;
    CambiarTamanoFn resize_ = nullptr;
};
