#pragma once
// Qt wants a private runtime folder (XDG_RUNTIME_DIR); without one it warns
// on standard error, which the batch road keeps for the system's own
// messages. When the variable is unset, zhost uses the folder
// zhost-runtime-<uid> of the temporary folder if it is a real folder of its
// own user with mode 0700, or creates it so. Anything else standing there (a
// symbolic link, a folder of another user or with other permissions, a file)
// is left untouched: zhost then makes a fresh private folder of its own
// (mkdtemp) and removes it when it ends (by a signal too, when it is empty
// then). Nothing zhost did not create is ever changed.
#include "clib/TemporaryFiles.h"

#include <QByteArray>

class TRuntimeDir {
public:
    // Sets XDG_RUNTIME_DIR when it is unset.
    TRuntimeDir();
    ~TRuntimeDir();
    TRuntimeDir(const TRuntimeDir&) = delete;
    TRuntimeDir& operator=(const TRuntimeDir&) = delete;

private:
    QByteArray fresh_;       // the folder made for this run, removed at the end
    TTemporaryPath listed_;  // the same, for an end by a signal
};
