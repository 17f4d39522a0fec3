#include "support/TestCups.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <cups/cups.h>

namespace TestCups {
namespace {

// Where no CUPS server is: what the tests reach without the private one.
constexpr char kNoServer[] = "/nonexistent/zafrel-pruebas-sin-cups.sock";

QString run(const QString& program, const QStringList& args, QString* err = nullptr)
{
    // lpadmin and cupsenable live in /usr/sbin, which an ordinary user's
    // PATH may lack.
    QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    QProcess p;
    p.start(path.isEmpty() ? program : path, args);
    p.waitForFinished(60000);
    if (err) *err = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString received() { return QDir(Dir()).filePath(QStringLiteral("recibido")); }

}  // namespace

bool Available()
{
    const QString dir = Dir();
    return !dir.isEmpty() && qEnvironmentVariable("CUPS_SERVER").startsWith(dir + u'/');
}

bool Required() { return !qEnvironmentVariableIsEmpty("ZAFREL_TEST_CUPS_REQUIRED"); }

QString Dir() { return qEnvironmentVariable("ZAFREL_TEST_CUPS_DIR"); }

void KeepOffTheMachinesCups()
{
    if (!Available()) qputenv("CUPS_SERVER", kNoServer);
}

QStringList AllReceivedWith(const QString& token)
{
    // A received file never changes once it has its name: its text is read
    // once per test program.
    static QHash<QString, QString> texts;
    QStringList found;
    const QDir dir(received());
    for (const QString& name : dir.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(name);
        auto it = texts.find(path);
        if (it == texts.end()) it = texts.insert(path, run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}));
        if (it->contains(token)) found << path;
    }
    return found;
}

QString ReceivedWith(const QString& token, int ms)
{
    QElapsedTimer clock;
    clock.start();
    do {
        const QStringList found = AllReceivedWith(token);
        if (!found.isEmpty()) return found.first();
        QThread::msleep(100);
    } while (clock.elapsed() < ms);
    return {};
}

QStringList PageTexts(const QString& pdf)
{
    QStringList pages;
    const int count = PdfInfo(pdf, QStringLiteral("Pages")).toInt();
    for (int p = 1; p <= count; ++p)
        pages << run(QStringLiteral("pdftotext"),
                     {QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"), QString::number(p), pdf,
                      QStringLiteral("-")});
    return pages;
}

std::vector<QSizeF> PageSizes(const QString& pdf)
{
    std::vector<QSizeF> sizes;
    static const QRegularExpression line(QStringLiteral("^Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                                         QRegularExpression::MultilineOption);
    const QString out =
        run(QStringLiteral("pdfinfo"),
            {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("100000"), pdf});
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        sizes.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return sizes;
}

QString PdfInfo(const QString& pdf, const QString& key)
{
    for (const QString& l : run(QStringLiteral("pdfinfo"), {pdf}).split(u'\n'))
        if (l.startsWith(key + u':')) return l.mid(key.size() + 1).trimmed();
    return {};
}

QStringList SpoolDocuments()
{
    // As root the spool belongs to root and lp; the tests run as either.
    return QDir(QDir(Dir()).filePath(QStringLiteral("spool"))).entryList({QStringLiteral("d*")}, QDir::Files);
}

int OpenJobs(const QString& queue)
{
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(n, jobs);
    return n;
}

QString JobAttribute(int id, const char* name)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ipp_t* answer = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    QString value;
    if (ipp_attribute_t* a = answer ? ippFindAttribute(answer, name, IPP_TAG_ZERO) : nullptr) {
        char text[1024];
        ippAttributeString(a, text, sizeof text);
        value = QString::fromUtf8(text);
    }
    ippDelete(answer);
    return value;
}

QString JobTitle(int id)
{
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    QString title;
    for (int i = 0; i < n; ++i)
        if (jobs[i].id == id) title = QString::fromUtf8(jobs[i].title);
    cupsFreeJobs(n, jobs);
    return title;
}

QString Tool(const QString& program, const QStringList& args) { return run(program, args); }

bool AddQueue(const QString& name, const QString& ppd, const QString& like, QString* error)
{
    const QString devices = Tool(QStringLiteral("lpstat"), {QStringLiteral("-v"), like});
    static const QRegularExpression device(QStringLiteral("device for \\S+: (\\S+)"));
    const QRegularExpressionMatch m = device.match(devices);
    if (!m.hasMatch()) {
        *error = devices;
        return false;
    }
    QString err;
    run(QStringLiteral("lpadmin"),
        {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"), m.captured(1), QStringLiteral("-P"),
         QStringLiteral(ZAFREL_SOURCE_DIR "/scripts/cups/") + ppd},
        &err);
    if (!Tool(QStringLiteral("lpstat"), {QStringLiteral("-v"), name}).contains(name)) {
        *error = err;
        return false;
    }
    return true;
}

void RemoveQueue(const QString& name) { run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name}); }

}  // namespace TestCups
