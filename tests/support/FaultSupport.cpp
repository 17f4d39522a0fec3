#include "support/FaultSupport.h"

#include "setup/DatabaseSetup.h"
#include "setup/DemoData.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
QString demoTemplate()
{
    static const QString kPath = [] {
        const QString p = TempPath(QStringLiteral("faults-demo-template.sqlite"));
        InitDatabase({QStringLiteral("SQLITE"), p, QString(), QString()}, true);
        return p;
    }();
    return kPath;
}
}  // namespace

QString DemoCopy(const QStringList& statements)
{
    const QString path = TempPath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".sqlite"));
    EXPECT_TRUE(QFile::copy(demoTemplate(), path));
    if (statements.isEmpty()) return path;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        for (const QString& sql : statements) {
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return path;
}

namespace {

// The environment of a child: this process's, without DISPLAY, with `env`'s
// lines ("NAME=value") added.
QProcessEnvironment childEnvironment(const QStringList& env)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove(QStringLiteral("DISPLAY"));
    // Under the sanitizers a leak's stack is taken in full, through the
    // libraries built without frame pointers (cairo), so that the
    // suppressions, which name the library's function the leak comes from,
    // can tell cairo's own loss from an object left undestroyed.
    if (e.contains(QStringLiteral("ASAN_OPTIONS")))
        e.insert(QStringLiteral("ASAN_OPTIONS"),
                 e.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":fast_unwind_on_malloc=0"));
    for (const QString& line : env) {
        const qsizetype eq = line.indexOf(u'=');
        e.insert(line.left(eq), line.mid(eq + 1));
    }
    return e;
}

// In the sanitizer build every child is built with them too: a report of
// theirs fails the test even when the child ends with the status the test
// expects (UndefinedBehaviorSanitizer's own exit status is 1, as zhost's
// for a shown message).
void expectNoSanitizerReport(const QString& what, const QString& err)
{
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
        EXPECT_FALSE(err.contains(QLatin1String(mark))) << what.toStdString() << "\n" << err.toStdString();
}

}  // namespace

ProcessOutcome RunProcess(const QString& program, const QStringList& args, const QStringList& env)
{
    QProcess p;
    p.setProcessEnvironment(childEnvironment(env));
    p.start(program, args);
    // A hang shows as a failure instead of stalling the suite.
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        return {-1, QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("(no terminó)")};
    }
    const ProcessOutcome r{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                           QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    expectNoSanitizerReport(QFileInfo(program).fileName() + u' ' + args.join(u' '), r.err);
    return r;
}

ProcessOutcome Zhost(const QStringList& args, const QStringList& env)
{
    return RunProcess(QStringLiteral(ZAFREL_BUILD_DIR "/zhost"), args, env);
}

QString CopyZhostInto(const QString& dir, QStringList& env)
{
    for (const char* name : {"zhost", "RAzOzoru.zmod", "libOZGnProceOP.so", "libOZafrelOPR.so"}) {
        const QString from = QStringLiteral(ZAFREL_BUILD_DIR "/") + QLatin1String(name);
        const QString to = QDir(dir).filePath(QLatin1String(name));
        EXPECT_TRUE(QFile::copy(from, to)) << from.toStdString() << " -> " << to.toStdString();
        QFile::setPermissions(to, QFile::permissions(from) | QFileDevice::ReadOther | QFileDevice::ExeOther);
    }
    QString lsan = qEnvironmentVariable("LSAN_OPTIONS");
    static const QRegularExpression kSuppressions(QStringLiteral("suppressions=([^:]*)"));
    if (const QRegularExpressionMatch m = kSuppressions.match(lsan); m.hasMatch()) {
        const QString copy = QDir(dir).filePath(QStringLiteral("lsan.supp"));
        EXPECT_TRUE(QFile::copy(m.captured(1), copy));
        QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ReadOther);
        env << QStringLiteral("LSAN_OPTIONS=") + lsan.replace(m.capturedStart(1), m.capturedLength(1), copy);
    }
    return QDir(dir).filePath(QStringLiteral("zhost"));
}

QStringList DemoRoad(const QString& db, const QString& pdf, bool pg)
{
    const TSessionRef s = DemoSession();
    return {QStringLiteral("report"),
            pg ? QStringLiteral("--pg") : QStringLiteral("--db"),
            db,
            QStringLiteral("--empresa"),
            QString::number(s.Empresa),
            QStringLiteral("--fecha"),
            s.Fecha.toString(QStringLiteral("dd/MM/yyyy")),
            QStringLiteral("--parametro"),
            QString::number(s.Parametro),
            QStringLiteral("--secuencial"),
            QString::number(s.Secuencial),
            QStringLiteral("--sesion"),
            QString::number(s.Sesion),
            QStringLiteral("--pdf"),
            pdf};
}

QString PdfText(const QString& path)
{
    return RunProcess(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).out;
}

bool PdfIsWhole(const QString& path)
{
    const ProcessOutcome r = RunProcess(QStringLiteral("pdfinfo"), {path});
    return r.exitCode == 0 && r.err.trimmed().isEmpty() && r.out.contains(QStringLiteral("Pages:"));
}

void WriteFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(content);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

OwnPgCluster::OwnPgCluster()
{
    // Beside the test's own folder, which the postgres user may not enter.
    dir_ = QDir::temp().filePath(QStringLiteral("zafrel-pg-") + QUuid::createUuid().toString(QUuid::Id128).left(12));
    // The socket lives in the cluster's own folder, so any port number does.
    const ProcessOutcome r = RunProcess(QStringLiteral(ZAFREL_SOURCE_DIR "/scripts/pg-cluster.sh"),
                                        {QStringLiteral("start"), dir_}, {QStringLiteral("ZAFREL_PG_PORT=54399")});
    if (r.exitCode != 0) {
        ADD_FAILURE() << "pg-cluster.sh start: " << r.err.toStdString();
        return;
    }
    for (const QString& line : r.out.split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        const QString key = line.left(eq), value = line.mid(eq + 1);
        if (key == u"ZAFREL_TEST_PG") conninfo_ = value;
        else if (key == u"ZAFREL_TEST_PG_PASSWORD")
            password_ = value;
        else if (key == u"ZAFREL_TEST_PG_CTL")
            ctl_ = value;
    }
}

OwnPgCluster::~OwnPgCluster()
{
    RunProcess(QStringLiteral(ZAFREL_SOURCE_DIR "/scripts/pg-replicas.sh"),
               {QStringLiteral("stop-standby"), dir_, QStringLiteral("own-standby")});
    RunProcess(QStringLiteral(ZAFREL_SOURCE_DIR "/scripts/pg-cluster.sh"), {QStringLiteral("stop"), dir_});
}

void OwnPgCluster::pgCtl(const QString& data, const QStringList& args)
{
    const QString pgCtl = ctl_.split(u' ', Qt::SkipEmptyParts).value(0);
    QStringList cmd = QStringList{pgCtl, QStringLiteral("-D"), data} + args;
    // As root the cluster belongs to the postgres user, as the script set it up.
    if (geteuid() == 0) cmd = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} + cmd;
    const QString program = geteuid() == 0 ? QStringLiteral("runuser") : cmd.takeFirst();
    const ProcessOutcome r = RunProcess(program, cmd);
    EXPECT_EQ(r.exitCode, 0) << "pg_ctl " << args.join(u' ').toStdString() << ": " << r.err.toStdString();
}

void OwnPgCluster::StopNow()
{
    pgCtl(dir_ + QStringLiteral("/data"),
          {QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
}

void OwnPgCluster::Restart()
{
    pgCtl(dir_ + QStringLiteral("/data"),
          {QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("-l"),
           dir_ + QStringLiteral("/log"), QStringLiteral("restart")});
}

QString OwnPgCluster::StartStandby()
{
    const ProcessOutcome r = RunProcess(QStringLiteral(ZAFREL_SOURCE_DIR "/scripts/pg-replicas.sh"),
                                        {QStringLiteral("standby"), dir_, QStringLiteral("own-standby")});
    if (r.exitCode != 0) {
        ADD_FAILURE() << "pg-replicas.sh standby: " << r.err.toStdString();
        return {};
    }
    return r.out.trimmed();
}

void OwnPgCluster::StopStandbyNow()
{
    pgCtl(dir_ + QStringLiteral("/own-standby/data"),
          {QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
}

QString SyntheticDay(int sessions, int attendees)
{
    const QString path = TempPath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".sqlite"));
    GenerateSynthetic({QStringLiteral("SQLITE"), path, QString(), QString()}, attendees, sessions);
    return path;
}

QStringList Entries(const QString& dir)
{
    QStringList names;
    if (DIR* d = opendir(QFile::encodeName(dir).constData())) {
        while (const dirent* e = readdir(d)) {
            const QString n = QFile::decodeName(e->d_name);
            if (n != u"." && n != u"..") names << n;
        }
        closedir(d);
    }
    names.sort();
    return names;
}

SmallFileSystem::SmallFileSystem(int kib, int inodes)
    : dir_(QDir::temp().filePath(QStringLiteral("zafrel-fs-") + QUuid::createUuid().toString(QUuid::Id128)))
{
    QDir().mkpath(dir_);
    QString options = QStringLiteral("size=%1k").arg(kib);
    if (inodes > 0) options += QStringLiteral(",nr_inodes=%1").arg(inodes);
    mounted_ = RunProcess(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
                           QStringLiteral("tmpfs"), dir_})
                   .exitCode
        == 0;
}

SmallFileSystem::~SmallFileSystem()
{
    if (mounted_) RunProcess(QStringLiteral("umount"), {dir_});
    QDir().rmdir(dir_);
}

QString SmallFileSystem::Path(const QString& name) const { return QDir(dir_).filePath(name); }

void SmallFileSystem::Fill() const
{
    QFile f(Path(QStringLiteral("relleno")));
    f.open(QIODevice::WriteOnly);
    const QByteArray block(4096, '\0');
    while (f.write(block) == block.size() && f.flush()) {}
}

bool SmallFileSystem::MakeReadOnly() const
{
    // The mount, not the file system: a user namespace may make its own
    // mount read-only, not the file system under it. Writers meet EROFS
    // either way.
    return RunProcess(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), dir_}).exitCode
        == 0;
}

TMountRoom RoomToMount(QString* why)
{
    if (geteuid() == 0) return TMountRoom::Here;
    const ProcessOutcome probe = RunProcess(QStringLiteral("unshare"),
                                            {QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                                             QStringLiteral("--mount"), QStringLiteral("true")});
    if (probe.exitCode != 0) {
        *why = QStringLiteral("montar un sistema de archivos propio pide ser root o un espacio de nombres de usuario "
                              "propio, y unshare no lo obtuvo: ")
            + probe.err.trimmed();
        return TMountRoom::None;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QString::fromLatin1(test->test_suite_name()) + u'.' + QString::fromLatin1(test->name());
    const ProcessOutcome r = RunProcess(
        QStringLiteral("unshare"),
        {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
         QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(), QStringLiteral("--gtest_filter=") + filter});
    EXPECT_EQ(r.exitCode, 0) << "the test as root of its own namespace:\n"
                             << r.out.toStdString() << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("[  SKIPPED ]"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << r.out.toStdString();
    return TMountRoom::RanInside;
}

ZhostChild::ZhostChild(const QStringList& args, const QStringList& env, const std::vector<Limit>& limits,
                       bool errorPipe)
{
    // Everything the child needs is made before the fork: after it only
    // calls that are safe in a copy of a threaded process run.
    const QByteArray program = QByteArrayLiteral(ZAFREL_BUILD_DIR "/zhost");
    std::vector<QByteArray> argBytes{program};
    for (const QString& a : args) argBytes.push_back(QFile::encodeName(a));
    std::vector<QByteArray> envBytes;
    for (const QString& e : childEnvironment(env).toStringList()) envBytes.push_back(e.toLocal8Bit());
    std::vector<char*> argv, envp;
    for (QByteArray& a : argBytes) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (QByteArray& e : envBytes) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out = -1;
    int fds[2] = {-1, -1};
    if (errorPipe) {
        if (pipe2(fds, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe2";
        out = fds[1];
        pipe_ = fds[0];
    } else {
        errPath_ = TempPath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".err"));
        out = open(QFile::encodeName(errPath_).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    pid_ = fork();
    if (pid_ == 0) {
        for (const Limit& l : limits) {
            const rlimit r{l.value, l.value};
            setrlimit(l.resource, &r);
        }
        // As a terminal starts a program: every signal at its default,
        // none held back.
        for (int sig = 1; sig < NSIG; ++sig)
            if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, STDIN_FILENO);
        execve(program.constData(), argv.data(), envp.data());
        _exit(127);
    }
    close(out);
    EXPECT_GT(pid_, 0) << "fork";
}

ZhostChild::~ZhostChild()
{
    if (!ended_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (pipe_ >= 0) close(pipe_);
}

bool ZhostChild::WaitForError(const QString& text)
{
    for (int i = 0; i < 6000; ++i) {
        if (Error().contains(text)) return true;
        if (waitpid(pid_, &status_, WNOHANG) == pid_) {
            ended_ = true;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool ZhostChild::ReadErrorUntil(const QString& text)
{
    for (;;) {
        const qsizetype line = piped_.lastIndexOf('\n');
        if (line >= 0 && QString::fromUtf8(piped_.left(line)).contains(text)) return true;
        pollfd p{pipe_, POLLIN, 0};
        if (poll(&p, 1, 60000) <= 0) return false;
        char buffer[4096];
        const ssize_t n = read(pipe_, buffer, sizeof buffer);
        if (n <= 0) return false;
        piped_.append(buffer, n);
    }
}

void ZhostChild::CloseErrorPipe()
{
    close(pipe_);
    pipe_ = -1;
}

void ZhostChild::Signal(int sig) { kill(pid_, sig); }

ZhostChild::End ZhostChild::Wait()
{
    End end;
    int status = status_;
    pid_t got = ended_ ? pid_ : 0;
    for (int i = 0; i < 18000 && !ended_ && (got = waitpid(pid_, &status, WNOHANG)) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (got == 0) {
        ADD_FAILURE() << "zhost did not end";
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    ended_ = true;
    if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    expectNoSanitizerReport(QStringLiteral("zhost"), Error());
    return end;
}

QString ZhostChild::Error() const
{
    return errPath_.isEmpty() ? QString::fromUtf8(piped_) : QString::fromUtf8(ReadFile(errPath_));
}
