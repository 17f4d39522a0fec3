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
#include <gtest/gtest.h>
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

ProcessOutcome RunProcess(const QString& program, const QStringList& args, const QStringList& env)
{
    QProcess p;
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
    p.setProcessEnvironment(e);
    p.start(program, args);
    // A hang shows as a failure instead of stalling the suite.
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        return {-1, QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("(no terminó)")};
    }
    const ProcessOutcome r{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                           QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    // In the sanitizer build every child is built with them too: a report of
    // theirs fails the test even when the child ends with the status the test
    // expects (UndefinedBehaviorSanitizer's own exit status is 1, as zhost's
    // for a shown message).
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
        EXPECT_FALSE(r.err.contains(QLatin1String(mark)))
            << QFileInfo(program).fileName().toStdString() << " " << args.join(u' ').toStdString() << "\n"
            << r.err.toStdString();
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
