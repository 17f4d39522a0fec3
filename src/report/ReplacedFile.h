#pragma once
// A file written beside its target and put in its place only when it is
// complete: a temporary file in the target's folder, then a rename over the
// target. Until Commit nothing at the path changes; without it the temporary
// file is removed.
//
// What may be replaced: nothing at the path, or a regular file that is not
// one of the databases the process has open (nor a journal file SQLite keeps
// beside one). A symbolic link at the path is refused, not followed: whoever
// may write in its folder could point it at any file the process may write.
// A folder, a FIFO, a device or a socket is refused too. The rule is checked
// when the file is created and again just before the rename.
//
// The path keeps its bytes (clib/FileNames.h). Reasons and errors are Spanish
// texts in lower case, to follow "No se pudo ... : ".
#include <QString>
#include <memory>

class QIODevice;

namespace zrep {

// Raises Exception, with the reason, when `path` may not be replaced.
void CheckReplaceable(const QString& path);

class TReplacedFile {
public:
    // Checks `path` and creates the temporary file. Raises Exception.
    explicit TReplacedFile(const QString& path);
    ~TReplacedFile();
    TReplacedFile(const TReplacedFile&) = delete;
    TReplacedFile& operator=(const TReplacedFile&) = delete;

    // Where the content goes; its errorString() is Spanish.
    QIODevice& Device();
    // Writes out, syncs, checks the target again and renames over it. Raises
    // Exception; the temporary file is gone either way.
    void Commit();
    // Removes the temporary file; the target stays as it was.
    void Cancel();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace zrep
