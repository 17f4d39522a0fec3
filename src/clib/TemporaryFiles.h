#pragma once
// Files and folders that live only while the process works on them: a file
// written beside its target until it is renamed over it, a folder a batch
// made for its files. Each is listed while it lives, so that an end the
// program does not choose (a signal, memory running out) removes what is
// listed instead of leaving it behind.
//
// A temporary file is named after its target, the program, the process and
// the host:
//   <target's name>.<program>.<process id>@<host>.XXXXXX
// so a later run that creates a file in the same folder recognises files
// of its own user left by a process of the same host that is gone (killed
// with SIGKILL, or by a power cut) and removes them. Paths are bytes
// (clib/FileNames.h).
#include "clib/Export.h"
#include <QByteArray>
#include <csignal>

class ZAFREL_OPR_EXPORT TTemporaryPath {
public:
    enum class Kind { File, Folder };

    TTemporaryPath() = default;
    // Lists `path`; it is removed at an unchosen end until Forget.
    explicit TTemporaryPath(const QByteArray& path, Kind kind = Kind::File);
    // Forgets the path; removing it is the owner's business.
    ~TTemporaryPath();
    TTemporaryPath(TTemporaryPath&& other) noexcept;
    TTemporaryPath& operator=(TTemporaryPath&& other) noexcept;
    TTemporaryPath(const TTemporaryPath&) = delete;
    TTemporaryPath& operator=(const TTemporaryPath&) = delete;

    void Forget();

    struct Node;  // a slot of the list (TemporaryFiles.cpp)

private:
    Node* node_ = nullptr;
};

// Removes every listed file, then every listed folder that is empty by then.
// Safe to call from a signal handler; the lists stay as they are.
ZAFREL_OPR_EXPORT void RemoveTemporaryPaths() noexcept;

// The mkostemp pattern of a temporary file beside `target` (its folder, its
// name cut so that the whole stays within the system's limit of a name).
ZAFREL_OPR_EXPORT QByteArray TemporaryPattern(const QByteArray& target);

// Removes from `folder` the temporary files that this user's processes of
// this host left and that no running process of theirs owns any more. Each
// folder is looked at once per process.
ZAFREL_OPR_EXPORT void RemoveStaleTemporaries(const QByteArray& folder);

// Holds back, while it lives, the signals that end the process on request
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT) in the calling thread: a step that must
// not stop halfway (files put in place together) runs to its end, and a
// signal that came meanwhile is taken after it.
class ZAFREL_OPR_EXPORT TSignalsHeld {
public:
    TSignalsHeld();
    ~TSignalsHeld();
    TSignalsHeld(const TSignalsHeld&) = delete;
    TSignalsHeld& operator=(const TSignalsHeld&) = delete;

private:
    sigset_t previous_;
};
