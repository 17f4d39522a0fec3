#include "host/ScanLibrary.h"

#include "clib/Exceptions.h"
#include "host/HostTexts.h"
#include "host/ModuleLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

const zscan::TScanReader& ScanReader()
{
    static const zscan::TScanReader* reader = nullptr;
    if (reader) return *reader;
    // In the module's folder: build/ in the build tree, the package's own
    // folder below lib/ once installed.
    const QString path =
        QFileInfo(TModuleLoader::DefaultPath()).dir().filePath(QString::fromLatin1(zscan::kScanLibraryFile));
    void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) throw Exception(kMsgScanLibraryNotLoaded.arg(path, QString::fromLocal8Bit(dlerror())));
    const auto entry = reinterpret_cast<zscan::TScanReaderEntry>(dlsym(library, zscan::kScanReaderEntry));
    if (!entry || !(reader = entry())) throw Exception(kMsgScanLibraryIncomplete.arg(path));
    return *reader;
}
