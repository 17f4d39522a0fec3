#include "host/ModuleLoader.h"
#include "host/HostTexts.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <climits>
#include <dlfcn.h>

TModuleLoader::~TModuleLoader() { Close(); }

QString TModuleLoader::DefaultPath()
{
    const QString module = QStringLiteral("RAzOzoru.zmod");
    // Where the dynamic linker found the host framework's library for this
    // process: build/ in the build tree, the package's own folder below lib/
    // once installed.
    if (void* framework = dlopen("libOZGnProceOP.so", RTLD_LAZY | RTLD_NOLOAD)) {
        char origin[PATH_MAX] = {};
        const bool found = dlinfo(framework, RTLD_DI_ORIGIN, origin) == 0;
        dlclose(framework);
        if (found) return QDir(QFile::decodeName(origin)).filePath(module);
    }
    return QDir(QCoreApplication::applicationDirPath()).filePath(module);
}

bool TModuleLoader::Open(const QString& path, QString& error)
{
    handle_ = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle_) {
        error = kMsgModuleNotLoaded.arg(path, QString::fromLocal8Bit(dlerror()));
        return false;
    }
    load_ = reinterpret_cast<ZOpLoadDllWFn>(dlsym(handle_, "ZOpLoadDllW"));
    unload_ = reinterpret_cast<ZOpUnLoadDllFn>(dlsym(handle_, "ZOpUnLoadDll"));
    resize_ = reinterpret_cast<CambiarTamanoFn>(dlsym(handle_, "CambiarTamano"));
    if (!load_ || !unload_ || !resize_) {
        error = kMsgModuleIncomplete.arg(path);
        Close();
        return false;
    }
    return true;
}

std::uintptr_t TModuleLoader::Load(const TConnectionArgs& a)
{
    const QString version = QStringLiteral("%1;%2").arg(QStringLiteral("1.0.0.0"),
                                                        QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    const QString alias = QStringLiteral("ZAFREL");
    auto w = [](const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); };
    const std::uintptr_t wid = load_(0, w(a.protocolo), w(alias), w(a.servidor), w(a.usuario), w(a.clave), w(a.empresa),
                                     w(a.parametros), w(version));
    loaded_ = wid != 0;
    return wid;
}

void TModuleLoader::Unload()
{
    if (loaded_) unload_();
    loaded_ = false;
}

void TModuleLoader::Resize(int width, int height)
{
    if (loaded_) resize_(width, height);
}

void TModuleLoader::Close()
{
    Unload();
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
}
