#include "host/RuntimeDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The temporary folder as the system names it ($TMPDIR, else /tmp).
QByteArray tempFolder()
{
    QByteArray dir = qgetenv("TMPDIR");
    if (dir.isEmpty()) dir = QByteArrayLiteral("/tmp");
    while (dir.size() > 1 && dir.endsWith('/')) dir.chop(1);
    return dir;
}

// Whether `dir` is a real folder of this user that only this user reaches.
// Opened without following a link, so the answer is about the folder itself.
bool isPrivateFolder(const QByteArray& dir)
{
    const int fd = open(dir.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool ok =
        fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 07777) == 0700;
    close(fd);
    return ok;
}

// A folder this call creates, made private through its own descriptor (the
// umask may have taken bits mkdir was given). False when something already
// stands at `dir`, or when what is there once created is not this user's.
bool createPrivateFolder(const QByteArray& dir)
{
    if (mkdir(dir.constData(), 0700) != 0) return false;
    const int fd = open(dir.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool ok = fstat(fd, &st) == 0 && st.st_uid == geteuid() && fchmod(fd, 0700) == 0;
    close(fd);
    return ok;
}

// Removes the files this run's folder holds, then the folder; it is this
// process's own and private, so nobody else put anything there.
void removeFolder(const QByteArray& dir)
{
    if (DIR* d = opendir(dir.constData())) {
        while (const dirent* e = readdir(d)) {
            const QByteArray name(e->d_name);
            if (name == "." || name == "..") continue;
            unlink((dir + '/' + name).constData());
        }
        closedir(d);
    }
    rmdir(dir.constData());
}

}  // namespace

TRuntimeDir::TRuntimeDir()
{
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) return;
    const QByteArray usual = tempFolder() + "/zhost-runtime-" + QByteArray::number(geteuid());
    if (createPrivateFolder(usual) || isPrivateFolder(usual)) {
        qputenv("XDG_RUNTIME_DIR", usual);
        return;
    }
    QByteArray fresh = tempFolder() + "/zhost-runtime-" + QByteArray::number(geteuid()) + "-XXXXXX";
    if (!mkdtemp(fresh.data())) return;  // Qt then only warns
    fresh_ = fresh;
    listed_ = TTemporaryPath(fresh_, TTemporaryPath::Kind::Folder);
    qputenv("XDG_RUNTIME_DIR", fresh_);
}

TRuntimeDir::~TRuntimeDir()
{
    if (!fresh_.isEmpty()) removeFolder(fresh_);
}
