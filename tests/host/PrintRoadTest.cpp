// zhost report --imprimir and zhost impresoras on the private CUPS server of
// the test run, on the demo data: on 9 December 2026 company 1 has three
// sessions, of 3, 1 and 1 pages.
#include "support/FaultSupport.h"
#include "support/PrintedCodes.h"
#include "support/TaggedPdf.h"
#include "support/TestCups.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

const QString kDay = QStringLiteral("09/12/2026");
const QSizeF kA4Points(595, 842);

QString token() { return u"lote-"_qs + QUuid::createUuid().toString(QUuid::Id128).left(12); }

// The day's sheets with `observations` on each, and `more` options.
QStringList day(const QString& db, const QString& observations, const QStringList& more)
{
    return QStringList{
               u"report"_qs,          u"--db"_qs,  db, u"--empresa"_qs, u"1"_qs, u"--fecha"_qs, kDay, u"--todas"_qs,
               u"--observaciones"_qs, observations}
    + more;
}

// The jobs CUPS accepted, as the last line names them.
QList<int> acceptedJobs(const QString& err)
{
    static const QRegularExpression kLine(QStringLiteral("CUPS aceptó (?:el trabajo|los trabajos) ([0-9, ]+)\\.\\n?$"));
    const QRegularExpressionMatch m = kLine.match(err);
    QList<int> ids;
    if (m.hasMatch())
        for (const QString& id : m.captured(1).split(QStringLiteral(", "))) ids << id.toInt();
    return ids;
}

// Page by page, with the blank pages of both sides where they belong.
QStringList withBlanks(const QStringList& pages, const QList<int>& sheetPages)
{
    QStringList out;
    qsizetype at = 0;
    for (const int n : sheetPages) {
        out += pages.mid(at, n);
        at += n;
        if (n % 2 != 0) out << u"\f"_qs;
    }
    return out;
}

// The files received whose text holds `mark`, once there are `n` (or 15 s
// passed), in the order they came.
QStringList receivedWith(const QString& mark, qsizetype n)
{
    QElapsedTimer clock;
    clock.start();
    QStringList found = TestCups::AllReceivedWith(mark);
    while (found.size() < n && clock.elapsed() < 15000) {
        QThread::msleep(100);
        found = TestCups::AllReceivedWith(mark);
    }
    return found;
}

bool allA4(const std::vector<QSizeF>& sizes)
{
    for (const QSizeF& s : sizes)
        if (qAbs(s.width() - kA4Points.width()) > 1 || qAbs(s.height() - kA4Points.height()) > 1) return false;
    return !sizes.empty();
}

// A queue of the test's own that holds every job it accepts, so that a job
// submitted stays to be seen; `options` are more of lpadmin's -o. Removed,
// with what it holds, at the end.
struct HeldQueue {
    QString name = u"Retenida-"_qs + QUuid::createUuid().toString(QUuid::Id128).left(8);
    bool ok = false;
    explicit HeldQueue(const QStringList& options = {})
    {
        QString error;
        ok = TestCups::AddQueue(name, u"pdf-a4.ppd"_qs, u"Oficina"_qs, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        QStringList args{u"-p"_qs, name, u"-o"_qs, u"job-hold-until-default=indefinite"_qs};
        for (const QString& o : options) args << u"-o"_qs << o;
        TestCups::Tool(u"lpadmin"_qs, args);
    }
    ~HeldQueue()
    {
        TestCups::Tool(u"cancel"_qs, {u"-a"_qs, name});
        TestCups::RemoveQueue(name);
    }
};

}  // namespace

// The day as one job on the default printer is the day's PDF, page by page:
// the export's tagged, searchable pages, titled for the day, on A4, one side.
TEST(PrintRoad, ADayIsOneJobOfTheDaysPdfPages)
{
    ZAFREL_REQUIRE_CUPS();
    const QString db = DemoCopy();
    const QString mark = token();
    const QString pdf = TempPath(u"dia.pdf"_qs);
    ASSERT_EQ(Zhost(day(db, mark, {u"--pdf"_qs, pdf})).exitCode, 0);
    const QStringList pages = TestCups::PageTexts(pdf);
    ASSERT_EQ(pages.size(), 5);

    const ProcessOutcome r = Zhost(day(db, mark, {u"--imprimir"_qs}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"3 hojas enviadas a la impresora «Oficina»: CUPS aceptó el trabajo "_qs))
        << r.err.toStdString();
    const QList<int> jobs = acceptedJobs(r.err);
    ASSERT_EQ(jobs.size(), 1) << r.err.toStdString();
    EXPECT_EQ(TestCups::JobTitle(jobs[0]), u"Hojas de asistencia 09/12/2026"_qs);
    EXPECT_EQ(TestCups::JobAttribute(jobs[0], "sides"), u"one-sided"_qs);

    const QString got = TestCups::ReceivedWith(mark);
    ASSERT_FALSE(got.isEmpty()) << "the printer received nothing";
    EXPECT_EQ(TestCups::PageTexts(got), pages);
    EXPECT_TRUE(allA4(TestCups::PageSizes(got)));
    EXPECT_EQ(TestCups::PdfInfo(got, u"Tagged"_qs), u"yes"_qs);
    EXPECT_EQ(TestCups::AllReceivedWith(mark).size(), 1) << "one job, one document";
}

// Copies repeat the whole day, collated; a queue whose own paper is Letter
// still gets A4 (pdftopdf makes the copies and would put the pages on Letter).
TEST(PrintRoad, CopiesRepeatTheWholeDayOnA4WhateverThePrintersPaper)
{
    ZAFREL_REQUIRE_CUPS();
    const QString db = DemoCopy();
    const QString mark = token();
    const QString pdf = TempPath(u"dia.pdf"_qs);
    ASSERT_EQ(Zhost(day(db, mark, {u"--pdf"_qs, pdf})).exitCode, 0);
    const QStringList pages = TestCups::PageTexts(pdf);

    const ProcessOutcome r =
        Zhost(day(db, mark, {u"--imprimir"_qs, u"--impresora"_qs, u"Carta"_qs, u"--copias"_qs, u"2"_qs}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString got = TestCups::ReceivedWith(mark, 30000);
    ASSERT_FALSE(got.isEmpty()) << "the printer received nothing";
    const QStringList received = TestCups::PageTexts(got);
    ASSERT_EQ(received.size(), 2 * pages.size());
    // pdftopdf's text may break lines otherwise: the pages' own words decide.
    for (qsizetype i = 0; i < received.size(); ++i)
        EXPECT_EQ(received[i].simplified(), pages[i % pages.size()].simplified()) << "page " << i + 1;
    EXPECT_TRUE(allA4(TestCups::PageSizes(got)));
}

// On both sides of the paper each sheet starts on a sheet of paper of its
// own: a blank page after each sheet of an odd number of pages, in one job
// for the day as in a job per sheet (each titled for its sheet).
TEST(PrintRoad, BothSidesStartEverySheetOnItsOwnPaper)
{
    ZAFREL_REQUIRE_CUPS();
    const QString db = DemoCopy();
    const QString plain = token();
    const QString pdf = TempPath(u"dia.pdf"_qs);
    ASSERT_EQ(Zhost(day(db, plain, {u"--pdf"_qs, pdf})).exitCode, 0);
    const QStringList pages = TestCups::PageTexts(pdf);
    ASSERT_EQ(pages.size(), 5);
    const QList<int> sheetPages{3, 1, 1};

    const QString oneJob = token();
    const ProcessOutcome r = Zhost(day(db, oneJob, {u"--imprimir"_qs, u"--doble-cara"_qs}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<int> jobs = acceptedJobs(r.err);
    ASSERT_EQ(jobs.size(), 1) << r.err.toStdString();
    EXPECT_EQ(TestCups::JobAttribute(jobs[0], "sides"), u"two-sided-long-edge"_qs);
    const QString got = TestCups::ReceivedWith(oneJob);
    ASSERT_FALSE(got.isEmpty());
    QStringList expected = withBlanks(pages, sheetPages);
    expected.replaceInStrings(plain, oneJob);
    EXPECT_EQ(TestCups::PageTexts(got), expected);
    EXPECT_TRUE(MeetsPdfUa(got)) << "the day with its blank pages, finished as the export is";

    const QString perSheet = token();
    const ProcessOutcome each =
        Zhost(day(db, perSheet, {u"--imprimir"_qs, u"--doble-cara"_qs, u"--un-trabajo-por-hoja"_qs}));
    ASSERT_EQ(each.exitCode, 0) << each.err.toStdString();
    const QList<int> sheetJobs = acceptedJobs(each.err);
    ASSERT_EQ(sheetJobs.size(), 3) << each.err.toStdString();
    EXPECT_EQ(TestCups::JobTitle(sheetJobs[1]), u"Hoja de asistencia 09/12/2026, curso 103, plan 1-3, sesión 32"_qs);
    const QStringList files = receivedWith(perSheet, 3);
    ASSERT_EQ(files.size(), 3);
    QStringList received;
    for (const QString& f : files) received += TestCups::PageTexts(f);
    expected.replaceInStrings(oneJob, perSheet);
    EXPECT_EQ(received, expected);
}

// With --codigo every printed page carries the code of its own sheet page
// (each sheet counted from 1), as the day's PDF with --codigo has it, and
// the blank backs of --doble-cara carry none.
TEST(PrintRoad, WithCodesEveryPrintedPageCarriesItsSheetPagesCode)
{
    ZAFREL_REQUIRE_CUPS();
    const QString db = DemoCopy();
    const QString mark = token();
    const QString pdf = TempPath(u"dia-codigos.pdf"_qs);
    ASSERT_EQ(Zhost(day(db, mark, {u"--pdf"_qs, pdf, u"--codigo"_qs})).exitCode, 0);
    const std::vector<std::optional<zrep::PageCode>> written = PrintedCodes(pdf);
    const std::pair<qint64, int> sessionPage[] = {{21, 1}, {21, 2}, {21, 3}, {32, 1}, {41, 1}};
    ASSERT_EQ(written.size(), std::size(sessionPage));
    for (size_t i = 0; i < written.size(); ++i) {
        ASSERT_TRUE(written[i]) << "page " << i + 1;
        EXPECT_EQ(written[i]->Session, sessionPage[i].first) << "page " << i + 1;
        EXPECT_EQ(written[i]->Page, sessionPage[i].second) << "page " << i + 1;
    }

    const ProcessOutcome r = Zhost(day(db, mark, {u"--imprimir"_qs, u"--doble-cara"_qs, u"--codigo"_qs}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString got = TestCups::ReceivedWith(mark);
    ASSERT_FALSE(got.isEmpty()) << "the printer received nothing";
    const std::vector<std::optional<zrep::PageCode>> expected{written[0], written[1],   written[2], std::nullopt,
                                                              written[3], std::nullopt, written[4], std::nullopt};
    EXPECT_EQ(PrintedCodes(got), expected);
}

// Refused before any sheet is made, with the printer and CUPS's reason: a
// queue that rejects jobs, a stopped one (CUPS would keep its job waiting),
// a printer CUPS does not have, and no print system at all.
TEST(PrintRoad, APrinterThatCannotPrintIsSaidBeforeAnySheet)
{
    ZAFREL_REQUIRE_CUPS();
    const QString db = DemoCopy();
    const QString mark = token();
    const struct {
        QStringList more, env;
        QString message;
    } cases[] = {
        {{u"--impresora"_qs, u"Rechaza"_qs},
         {},
         u"La impresora «Rechaza» no acepta trabajos: Sin papel en la bandeja."_qs},
        {{u"--impresora"_qs, u"Detenida"_qs}, {}, u"La impresora «Detenida» está detenida: En mantenimiento"_qs},
        {{u"--impresora"_qs, u"NoExiste"_qs}, {}, u"La impresora «NoExiste» no existe en CUPS: "_qs},
        {{},
         {u"CUPS_SERVER=/nonexistent/zafrel-sin-cups.sock"_qs},
         u"No se pudo conectar con el servicio de impresión CUPS"_qs},
    };
    for (const auto& c : cases) {
        const ProcessOutcome r = Zhost(day(db, mark, QStringList{u"--imprimir"_qs} + c.more), c.env);
        EXPECT_EQ(r.exitCode, 1) << c.message.toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(u"Sesión 1 de"_qs)) << r.err.toStdString();
    }
    for (const char* queue : {"Rechaza", "Detenida"})
        EXPECT_EQ(TestCups::OpenJobs(QString::fromLatin1(queue)), 0) << queue;
    EXPECT_TRUE(TestCups::AllReceivedWith(mark).isEmpty());
}

// All or nothing: a session that fails stops the day before anything is
// submitted, in one job as in a job per sheet (the queue holds whatever it
// would accept).
TEST(PrintRoad, AFailingSessionSubmitsNothing)
{
    ZAFREL_REQUIRE_CUPS();
    const HeldQueue queue;
    ASSERT_TRUE(queue.ok);
    const QString db = DemoCopy({u"UPDATE FD_DPLIN SET RMT_NIVE = 'abc' WHERE COD_SESI = 32"_qs});
    for (const QStringList& more : {QStringList{}, QStringList{u"--un-trabajo-por-hoja"_qs}}) {
        const ProcessOutcome r =
            Zhost(day(db, token(), QStringList{u"--imprimir"_qs, u"--impresora"_qs, queue.name} + more));
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(u"'abc' no es un valor entero válido"_qs)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(u"Sesión 2 de 3"_qs)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(u"Enviando"_qs)) << r.err.toStdString();
        EXPECT_EQ(TestCups::OpenJobs(queue.name), 0) << more.join(u' ').toStdString();
    }
}

// With a job per sheet, a job refused after others were accepted takes them
// back: the queue's quota (one kilobyte a day) refuses the second sheet, the
// first one, held in the queue, is cancelled and its document leaves the
// spool.
TEST(PrintRoad, ALaterRefusalCancelsTheJobsAlreadySent)
{
    ZAFREL_REQUIRE_CUPS();
    const HeldQueue queue({u"job-quota-period=86400"_qs, u"job-k-limit=1"_qs});
    ASSERT_TRUE(queue.ok);
    const ProcessOutcome r =
        Zhost(day(DemoCopy(), token(), {u"--imprimir"_qs, u"--impresora"_qs, queue.name, u"--un-trabajo-por-hoja"_qs}));
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"La impresora «%1» rechazó el trabajo: "_qs.arg(queue.name))) << r.err.toStdString();
    static const QRegularExpression kCancelled(QStringLiteral("Se canceló el trabajo (\\d+), ya enviado\\."));
    const QRegularExpressionMatch m = kCancelled.match(r.err);
    ASSERT_TRUE(m.hasMatch()) << r.err.toStdString();
    const int first = m.captured(1).toInt();
    EXPECT_EQ(TestCups::JobAttribute(first, "job-state"), u"canceled"_qs);
    EXPECT_EQ(TestCups::OpenJobs(queue.name), 0);
    const QString document = QStringLiteral("d%1-001").arg(first, 5, 10, QLatin1Char('0'));
    EXPECT_FALSE(TestCups::SpoolDocuments().contains(document)) << document.toStdString();
    EXPECT_FALSE(r.err.contains(u"CUPS aceptó"_qs));
}

// zhost impresoras: every queue with its state, the default marked, the
// reasons of a stopped and a rejecting queue; without a print system, its
// message and exit 1.
TEST(Printers, ListsTheQueuesTheirStatesAndTheDefault)
{
    ZAFREL_REQUIRE_CUPS();
    const ProcessOutcome r = Zhost({u"impresoras"_qs});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QHash<QString, QString> state;
    for (const QString& line : r.out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList columns = line.split(QRegularExpression(QStringLiteral("\\s{2,}")));
        if (columns.size() >= 2) state[columns[0]] = columns[1];
    }
    EXPECT_EQ(state.value(u"IMPRESORA"_qs), u"ESTADO"_qs) << r.out.toStdString();
    // The run's other print tests send jobs to these two queues meanwhile.
    const QStringList idleOrBusy = {u"lista"_qs, u"imprimiendo"_qs};
    EXPECT_TRUE(idleOrBusy.contains(state.value(u"Oficina (por omisión)"_qs))) << r.out.toStdString();
    EXPECT_TRUE(idleOrBusy.contains(state.value(u"Carta"_qs))) << r.out.toStdString();
    EXPECT_TRUE(state.value(u"Detenida"_qs).startsWith(u"detenida: En mantenimiento"_qs)) << r.out.toStdString();
    EXPECT_EQ(state.value(u"Rechaza"_qs), u"no acepta trabajos: Sin papel en la bandeja"_qs) << r.out.toStdString();

    const ProcessOutcome none = Zhost({u"impresoras"_qs}, {u"CUPS_SERVER=/nonexistent/zafrel-sin-cups.sock"_qs});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains(u"No se pudo conectar con el servicio de impresión CUPS"_qs))
        << none.err.toStdString();
    EXPECT_TRUE(none.out.isEmpty());
}
