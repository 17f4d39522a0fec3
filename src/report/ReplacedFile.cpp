#include "report/ReplacedFile.h"

#include "clib/Exceptions.h"
#include "clib/FileNames.h"
#include "clib/SystemErrors.h"
#include "clib/TemporaryFiles.h"
#include "server/OpenDatabaseFiles.h"

#include <QIODevice>
#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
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
    TTemporaryPath listed;  // the temporary file, while it exists
    int fd = -1;
    bool finished = false;
    std::unique_ptr<FileDevice> device;

    void discard()
    {
        device.reset();
        if (fd >= 0) ::close(fd);
        fd = -1;
        if (!temporary.isEmpty()) unlink(temporary.constData());
        temporary.clear();
        listed.Forget();
    }
    [[noreturn]] void fail(const QString& reason)
    {
        discard();
        throw Exception(reason);
    }
    // The temporary file has become the target.
    void renamed()
    {
        temporary.clear();
        listed.Forget();
    }
};

TReplacedFile::TReplacedFile(const QString& path) : d(std::make_unique<Impl>())
{
    d->target = FileNameBytes(path);
    if (const QString reason = refusal(d->target); !reason.isEmpty()) throw Exception(reason);

    // Beside the target, so the rename stays on one file system.
    RemoveStaleTemporaries(split(d->target).Folder);
    d->temporary = TemporaryPattern(d->target);
    {
        // No signal comes between its creation and its listing.
        const TSignalsHeld held;
        d->fd = mkostemp(d->temporary.data(), O_CLOEXEC);
        if (d->fd >= 0) d->listed = TTemporaryPath(d->temporary);
    }
    if (d->fd < 0) {
        const int err = errno;
        d->temporary.clear();
        d->listed.Forget();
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

void TReplacedFile::Finish()
{
    if (d->finished) return;
    if (d->fd < 0) throw Exception(SystemErrorText(EBADF));
    if (!d->device->WriteOut()) d->fail(d->device->errorString());
    // A file system that allocates late says only here that the space is
    // not there.
    if (fsync(d->fd) != 0) d->fail(SystemErrorText(errno));
    d->device.reset();
    const int fd = d->fd;
    d->fd = -1;
    if (::close(fd) != 0) d->fail(SystemErrorText(errno));
    d->finished = true;
}

void TReplacedFile::Commit()
{
    Finish();
    // What stands at the path may have changed while the file was written.
    if (const QString reason = refusal(d->target); !reason.isEmpty()) d->fail(reason);
    if (rename(d->temporary.constData(), d->target.constData()) != 0) d->fail(SystemErrorText(errno));
    d->renamed();
}

void TReplacedFile::Cancel() { d->discard(); }

namespace {

// A name beside `target` that nothing holds, under which the file at
// `target` is kept (a second link to it, so the target never goes
// missing): empty when there is no file, or on a file system without
// links, where the old file is moved there instead.
struct Kept {
    QByteArray name;
    bool moved = false;  // the target was moved, not linked
};

Kept keep(const QByteArray& target)
{
    struct stat st {};
    if (lstat(target.constData(), &st) != 0) return {};
    const QByteArray pattern = TemporaryPattern(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = pattern;
        static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        unsigned char random[6] = {};
        if (getrandom(random, sizeof random, 0) != sizeof random) break;
        for (int i = 0; i < 6; ++i) name[name.size() - 6 + i] = kChars[random[i] % (sizeof kChars - 1)];
        if (link(target.constData(), name.constData()) == 0) return {name, false};
        if (errno == EEXIST) continue;
        if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK) {
            if (rename(target.constData(), name.constData()) == 0) return {name, true};
        }
        break;
    }
    throw Exception(SystemErrorText(errno));
}

}  // namespace

void TReplacedFile::CommitAll(const std::vector<TReplacedFile*>& files, std::size_t* failing)
{
    std::size_t at = 0;
    auto failAt = [&](std::size_t index, const QString& reason) {
        *failing = index;
        for (TReplacedFile* f : files) f->d->discard();
        throw Exception(reason);
    };
    for (at = 0; at < files.size(); ++at) {
        try {
            files[at]->Finish();
        } catch (const Exception& e) {
            failAt(at, e.Message());
        }
    }
    for (at = 0; at < files.size(); ++at)
        if (const QString reason = refusal(files[at]->d->target); !reason.isEmpty()) failAt(at, reason);

    const TSignalsHeld held;
    std::vector<Kept> kept;
    kept.reserve(files.size());
    QString reason;
    for (at = 0; at < files.size(); ++at) {
        Impl& f = *files[at]->d;
        try {
            kept.push_back(keep(f.target));
        } catch (const Exception& e) {
            reason = e.Message();
            break;
        }
        if (rename(f.temporary.constData(), f.target.constData()) != 0) {
            reason = SystemErrorText(errno);
            const Kept& k = kept.back();
            if (k.moved) rename(k.name.constData(), f.target.constData());
            else if (!k.name.isEmpty())
                unlink(k.name.constData());
            kept.pop_back();
            break;
        }
        f.renamed();
    }
    if (at == files.size()) {
        for (const Kept& k : kept)
            if (!k.name.isEmpty()) unlink(k.name.constData());
        return;
    }
    // Back as it was: each file renamed so far gives way to the one it
    // replaced, or goes when it replaced nothing.
    for (std::size_t j = kept.size(); j-- > 0;) {
        const QByteArray& target = files[j]->d->target;
        if (kept[j].name.isEmpty()) unlink(target.constData());
        else
            rename(kept[j].name.constData(), target.constData());
    }
    failAt(at, reason);
}

}  // namespace zrep
