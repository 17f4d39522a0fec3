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
// The temporary file is listed (clib/TemporaryFiles.h), so a signal or a
// lack of memory that ends the process removes it, and it is named so that
// a later run removes it when a process killed outright left it. Creating
// one first removes such leftovers from its folder.
//
// The path keeps its bytes (clib/FileNames.h). Reasons and errors are Spanish
// texts in lower case, to follow "No se pudo ... : ".
#include <QString>
#include <memory>
#include <vector>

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
    // Writes out, syncs and closes the file: its content is on the disk, its
    // space taken, and no descriptor stays open. Nothing at the path changes
    // yet. Raises Exception; the temporary file is gone then. A second call
    // does nothing.
    void Finish();
    // Finishes, checks the target again and renames over it. Raises
    // Exception; the temporary file is gone either way.
    void Commit();
    // Removes the temporary file; the target stays as it was.
    void Cancel();

    // Puts every file of `files` in place, all or nothing. Each is finished
    // and its target checked before the first rename; each file it replaces
    // is kept under a temporary name until every rename is done, and a
    // failure after the first rename takes back the renames before it (the
    // old file back in place, a new one removed again). Signals that end
    // the process wait until the files are in place or back. Raises
    // Exception, with `failing` set to the index of the file it concerns;
    // every temporary file is gone then.
    static void CommitAll(const std::vector<TReplacedFile*>& files, std::size_t* failing);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace zrep
