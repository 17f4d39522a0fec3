#include "clib/TemporaryFiles.h"

#include <QMutex>
#include <QSet>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What is kept of a target's name, the program's and the host's: the whole
// name stays well within the 255 bytes a name may have.
constexpr qsizetype kTargetKeep = 150;
constexpr qsizetype kProgramKeep = 15;  // as much as the system keeps of a process's name
constexpr qsizetype kHostKeep = 32;
constexpr qsizetype kRandom = 6;  // mkostemp's XXXXXX

// Letters, digits, "_" and "-" stay; anything else would make the name
// ambiguous to read back.
QByteArray namePart(const QByteArray& text, qsizetype keep)
{
    QByteArray out = text.left(keep);
    for (char& c : out)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) c = '_';
    return out.isEmpty() ? QByteArrayLiteral("_") : out;
}

QByteArray programName() { return namePart(QByteArray(program_invocation_short_name), kProgramKeep); }

QByteArray hostName()
{
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return QByteArrayLiteral("_");
    return namePart(QByteArray(host), kHostKeep);
}

// The name of a running process, as the system keeps it; empty when it
// cannot be read.
QByteArray processName(pid_t pid)
{
    QByteArray path = "/proc/" + QByteArray::number(pid) + "/comm";
    FILE* f = std::fopen(path.constData(), "re");
    if (!f) return {};
    char name[64] = {};
    const bool read = std::fgets(name, sizeof name, f) != nullptr;
    std::fclose(f);
    if (!read) return {};
    QByteArray n(name);
    while (n.endsWith('\n')) n.chop(1);
    return namePart(n, kProgramKeep);
}

// Whether the temporary file `name` was left by a process of this host that
// is gone: none runs under its number, or the one that does is another program.
bool leftByAnEndedProcess(const QByteArray& name, const QByteArray& host)
{
    const qsizetype randomDot = name.size() - kRandom - 1;
    if (randomDot <= 0 || name[randomDot] != '.') return false;
    const qsizetype at = name.lastIndexOf('@', randomDot);
    if (at < 0 || name.mid(at + 1, randomDot - at - 1) != host) return false;
    const qsizetype pidDot = name.lastIndexOf('.', at);
    if (pidDot < 0) return false;
    bool number = false;
    const qlonglong pid = name.mid(pidDot + 1, at - pidDot - 1).toLongLong(&number);
    if (!number || pid <= 0 || pid == getpid()) return false;
    const qsizetype programDot = name.lastIndexOf('.', pidDot - 1);
    if (programDot <= 0) return false;
    const QByteArray program = name.mid(programDot + 1, pidDot - programDot - 1);
    if (kill(pid_t(pid), 0) != 0) return errno == ESRCH;
    // A number in use again: the name tells whether it is the same program.
    const QByteArray running = processName(pid_t(pid));
    return !running.isEmpty() && running != program;
}

}  // namespace

// A slot of the list. Slots are never freed: a signal handler may walk the
// list at any moment, so a slot, once linked, stays; a forgotten one is
// taken again by the next path.
struct TTemporaryPath::Node {
    std::atomic<bool> used{false};
    std::atomic<int> kind{0};
    std::atomic<char*> path{nullptr};
    Node* next = nullptr;
};

namespace {

std::atomic<TTemporaryPath::Node*> gHead{nullptr};

}  // namespace

TTemporaryPath::TTemporaryPath(const QByteArray& path, Kind kind)
{
    char* copy = new char[size_t(path.size()) + 1];
    std::memcpy(copy, path.constData(), size_t(path.size()) + 1);
    for (Node* n = gHead.load(); n && !node_; n = n->next) {
        bool expected = false;
        if (n->used.compare_exchange_strong(expected, true)) node_ = n;
    }
    if (!node_) {
        node_ = new Node;
        node_->used = true;
        node_->next = gHead.load();
        while (!gHead.compare_exchange_weak(node_->next, node_)) {}
    }
    node_->kind = int(kind);
    node_->path.store(copy, std::memory_order_release);
}

TTemporaryPath::~TTemporaryPath() { Forget(); }

TTemporaryPath::TTemporaryPath(TTemporaryPath&& other) noexcept : node_(other.node_) { other.node_ = nullptr; }

TTemporaryPath& TTemporaryPath::operator=(TTemporaryPath&& other) noexcept
{
    if (this != &other) {
        Forget();
        node_ = other.node_;
        other.node_ = nullptr;
    }
    return *this;
}

void TTemporaryPath::Forget()
{
    if (!node_) return;
    delete[] node_->path.exchange(nullptr);
    node_->used = false;
    node_ = nullptr;
}

void RemoveTemporaryPaths() noexcept
{
    // Files first, so that a folder they were in is empty when its turn comes.
    for (const TTemporaryPath::Kind kind : {TTemporaryPath::Kind::File, TTemporaryPath::Kind::Folder})
        for (TTemporaryPath::Node* n = gHead.load(); n; n = n->next) {
            const char* path = n->path.load(std::memory_order_acquire);
            if (!path || n->kind.load() != int(kind)) continue;
            if (kind == TTemporaryPath::Kind::File) unlink(path);
            else
                rmdir(path);
        }
}

QByteArray TemporaryPattern(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash >= 0 ? target.left(slash + 1) : QByteArray();
    const QByteArray base = slash >= 0 ? target.mid(slash + 1) : target;
    return folder + base.left(kTargetKeep) + '.' + programName() + '.' + QByteArray::number(getpid()) + '@' + hostName()
        + '.' + QByteArray(kRandom, 'X');
}

void RemoveStaleTemporaries(const QByteArray& folder)
{
    static QMutex mutex;
    static QSet<QPair<dev_t, ino_t>> seen;
    const QByteArray dir = folder.isEmpty() ? QByteArrayLiteral(".") : folder;
    struct stat st {};
    if (stat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    {
        const QMutexLocker lock(&mutex);
        if (seen.contains({st.st_dev, st.st_ino})) return;
        seen.insert({st.st_dev, st.st_ino});
    }
    DIR* d = opendir(dir.constData());
    if (!d) return;
    const QByteArray host = hostName();
    const QByteArray marker = '@' + host + '.';
    while (const dirent* e = readdir(d)) {
        const QByteArray name(e->d_name);
        if (!name.contains(marker) || !leftByAnEndedProcess(name, host)) continue;
        struct stat file {};
        const QByteArray path = dir + '/' + name;
        // Only a regular file of this user: never a link, nor what another
        // user may have put there.
        if (lstat(path.constData(), &file) == 0 && S_ISREG(file.st_mode) && file.st_uid == geteuid())
            unlink(path.constData());
    }
    closedir(d);
}

TSignalsHeld::TSignalsHeld()
{
    sigset_t held;
    sigemptyset(&held);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, sig);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

TSignalsHeld::~TSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
