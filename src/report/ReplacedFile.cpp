#include "report/ReplacedFile.h"

#include "clib/Exceptions.h"
#include "clib/FileNames.h"
#include "clib/SystemErrors.h"
#include "server/OpenDatabaseFiles.h"

#include <QIODevice>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zrep {
namespace {

const QString kSymlink =
    QStringLiteral("es un enlace simbólico; no se sigue ni se reemplaza (indique el archivo al que apunta)");
const QString kFolder = SystemErrorText(EISDIR);
const QString kFifo = QStringLiteral("es una tubería con nombre (FIFO)");
const QString kDevice = QStringLiteral("es un dispositivo");
const QString kSocket = QStringLiteral("es un socket");
const QString kNotRegular = QStringLiteral("no es un archivo regular");
const QString kDatabase = QStringLiteral("es la base de datos abierta");
const QString kDatabaseJournal = QStringLiteral("es un archivo de la base de datos abierta");

// SQLite's files beside a database.
const char* const kJournalSuffixes[] = {"-wal", "-shm", "-journal"};

// Write-out in blocks: the PDF arrives in many small pieces.
constexpr qsizetype kBlock = 64 * 1024;

bool sameFile(const struct stat& a, const QByteArray& other)
{
    struct stat b {};
    return stat(other.constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

struct Split {
    QByteArray Folder;  // "." for a bare name
    QByteArray Base;
};

Split split(const QByteArray& file)
{
    const qsizetype slash = file.lastIndexOf('/');
    if (slash < 0) return {QByteArrayLiteral("."), file};
    return {slash == 0 ? QByteArrayLiteral("/") : file.left(slash), file.mid(slash + 1)};
}

// The reason `file` may not be replaced, empty when it may.
QString refusal(const QByteArray& file)
{
    struct stat st {};
    const bool exists = lstat(file.constData(), &st) == 0;
    if (!exists && errno != ENOENT) return SystemErrorText(errno);
    if (exists) {
        if (S_ISLNK(st.st_mode)) return kSymlink;
        if (S_ISDIR(st.st_mode)) return kFolder;
        if (S_ISFIFO(st.st_mode)) return kFifo;
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return kDevice;
        if (S_ISSOCK(st.st_mode)) return kSocket;
        if (!S_ISREG(st.st_mode)) return kNotRegular;
    }
    // A database's file is known by its folder and name (a journal may not
    // exist yet, and the folder may be spelt in any way) or, when it exists,
    // by its identity (a hard link).
    const Split target = split(file);
    struct stat folder {};
    const bool folderKnown = stat(target.Folder.constData(), &folder) == 0;
    auto is = [&](const QByteArray& dbFile) {
        const Split other = split(dbFile);
        return (folderKnown && target.Base == other.Base && sameFile(folder, other.Folder))
            || (exists && sameFile(st, dbFile));
    };
    for (const QByteArray& db : OpenDatabaseFiles()) {
        if (is(db)) return kDatabase;
        for (const char* suffix : kJournalSuffixes)
            if (is(db + suffix)) return kDatabaseJournal;
    }
    return {};
}

// The temporary file, written in blocks straight to its descriptor, with
// Spanish error texts.
class FileDevice : public QIODevice {
public:
    explicit FileDevice(int fd) : fd_(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

    // Writes what is buffered; false with the error text set.
    bool WriteOut()
    {
        const char* p = buffer_.constData();
        qsizetype left = buffer_.size();
        while (left > 0) {
            const ssize_t n = ::write(fd_, p, size_t(left));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                setErrorString(SystemErrorText(errno));
                return false;
            }
            p += n;
            left -= n;
        }
        buffer_.clear();
        return true;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        buffer_.append(data, qsizetype(length));
        if (buffer_.size() >= kBlock && !WriteOut()) return -1;
        return length;
    }

private:
    int fd_;
    QByteArray buffer_;
};

}  // namespace

void CheckReplaceable(const QString& path)
{
    const QString reason = refusal(FileNameBytes(path));
    if (!reason.isEmpty()) throw Exception(reason);
}

struct TReplacedFile::Impl {
    QByteArray target;
    QByteArray temporary;
    int fd = -1;
    std::unique_ptr<FileDevice> device;

    void discard()
    {
        device.reset();
        if (fd >= 0) ::close(fd);
        fd = -1;
        if (!temporary.isEmpty()) unlink(temporary.constData());
        temporary.clear();
    }
    [[noreturn]] void fail(const QString& reason)
    {
        discard();
        throw Exception(reason);
    }
};

TReplacedFile::TReplacedFile(const QString& path) : d(std::make_unique<Impl>())
{
    d->target = FileNameBytes(path);
    if (const QString reason = refusal(d->target); !reason.isEmpty()) throw Exception(reason);

    // Beside the target, so the rename stays on one file system, and named
    // after it, cut so that a name near the limit still leaves room.
    const qsizetype slash = d->target.lastIndexOf('/');
    const QByteArray folder = slash >= 0 ? d->target.left(slash + 1) : QByteArray();
    const QByteArray base = slash >= 0 ? d->target.mid(slash + 1) : d->target;
    d->temporary = folder + base.left(200) + ".XXXXXX";
    d->fd = mkostemp(d->temporary.data(), O_CLOEXEC);
    if (d->fd < 0) {
        const int err = errno;
        d->temporary.clear();
        throw Exception(SystemErrorText(err));
    }
    // The new file gets the old one's permissions, or those a new file
    // would get; mkostemp's are private.
    struct stat st {};
    mode_t mode = 0;
    if (stat(d->target.constData(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(d->fd, mode) != 0) d->fail(SystemErrorText(errno));
    d->device = std::make_unique<FileDevice>(d->fd);
}

TReplacedFile::~TReplacedFile() { d->discard(); }

QIODevice& TReplacedFile::Device() { return *d->device; }

void TReplacedFile::Commit()
{
    if (d->fd < 0) throw Exception(SystemErrorText(EBADF));
    if (!d->device->WriteOut()) d->fail(d->device->errorString());
    if (fsync(d->fd) != 0) d->fail(SystemErrorText(errno));
    d->device.reset();
    const int fd = d->fd;
    d->fd = -1;
    if (::close(fd) != 0) d->fail(SystemErrorText(errno));
    // What stands at the path may have changed while the file was written.
    if (const QString reason = refusal(d->target); !reason.isEmpty()) d->fail(reason);
    if (rename(d->temporary.constData(), d->target.constData()) != 0) d->fail(SystemErrorText(errno));
    d->temporary.clear();
}

void TReplacedFile::Cancel() { d->discard(); }

}  // namespace zrep
