// The print system's component against the private CUPS server of the test
// run: its queues and their states, the paper of each, jobs made, sent,
// followed, refused and cancelled, and what the printer received.
#include "support/SheetFixture.h"
#include "support/TestCups.h"
#include "support/TestSupport.h"

#include "clib/Exceptions.h"
#include "report/CupsJob.h"
#include "report/CupsQueue.h"
#include "report/JobNotice.h"
#include "report/Painter.h"
#include "report/PrintDocument.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>
#include <numeric>

using namespace zrep;

namespace {

// A sheet whose observations carry `token`, as the PDF a printer gets.
QByteArray sheetPdf(const QString& token, int attendees = 3)
{
    SheetFixture f;
    f.AddSession({.Attendees = Attendees(attendees)});
    f.Variables[u"gStObsErva"_qs] = token;
    const PreparedReport& r = f.Prepare();
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    std::vector<int> all(size_t(r.PageCount()));
    std::iota(all.begin(), all.end(), 1);
    WritePrintDocument(PagesToPrint(r, all), PdfInfo{r.Title, {}, {}, {}, u"es-ES"_qs}, {}, out);
    return out.data();
}

QString token() { return u"prueba-"_qs + QUuid::createUuid().toString(QUuid::Id128).left(12); }

// Reads the job until `done` holds of its state, for at most `ms`.
TJobStatus waitFor(const TPrintJob& job, const std::function<bool(const TJobStatus&)>& done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    TJobStatus s = job.Status();
    while (!done(s) && clock.elapsed() < ms) {
        QTest::qWait(100);
        s = job.Status();
    }
    return s;
}

// A queue of the test's own, removed at the end.
struct OwnQueue {
    QString name;
    OwnQueue(const QString& n, const QString& ppd, const QString& like) : name(n)
    {
        QString error;
        ok = TestCups::AddQueue(name, ppd, like, &error);
        EXPECT_TRUE(ok) << error.toStdString();
    }
    ~OwnQueue() { TestCups::RemoveQueue(name); }
    bool ok = false;
};

}  // namespace

TEST(Cups, ListsTheQueuesWithTheirStatesAndReasons)
{
    ZAFREL_REQUIRE_CUPS();
    const QList<TPrintQueue> queues = CupsQueues();
    auto find = [&](const QString& name) -> const TPrintQueue* {
        for (const TPrintQueue& q : queues)
            if (q.Name == name) return &q;
        return nullptr;
    };
    for (const char* name : {"Oficina", "Carta", "SinA4", "Detenida", "Rechaza", "Atascada"})
        ASSERT_NE(find(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_TRUE(find(u"Oficina"_qs)->IsDefault);
    EXPECT_FALSE(find(u"Carta"_qs)->IsDefault);
    EXPECT_EQ(CupsQueue(QString()).Name, u"Oficina"_qs) << "no name is the default queue";

    const struct {
        const char* queue;
        QString refusal;  // empty: ready
    } cases[] = {
        {"Oficina", {}},
        {"Detenida", u"La impresora «Detenida» está detenida: En mantenimiento (detenida)."_qs},
        {"Rechaza", u"La impresora «Rechaza» no acepta trabajos: Sin papel en la bandeja."_qs},
    };
    for (const auto& c : cases) {
        const TPrintQueue q = CupsQueue(QString::fromLatin1(c.queue));
        try {
            CheckQueueReady(q);
            EXPECT_TRUE(c.refusal.isEmpty()) << c.queue << " was not refused";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.refusal) << c.queue;
        }
    }
    try {
        CupsQueue(u"NoExiste"_qs);
        ADD_FAILURE() << "an unknown queue was found";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(u"La impresora «NoExiste» no existe en CUPS: "_qs))
            << e.Message().toStdString();
    }
}

TEST(Cups, ThePaperIsA4WhereTheQueueHasItAndTheQueuesOwnElsewhere)
{
    ZAFREL_REQUIRE_CUPS();
    const struct {
        const char* queue;
        QByteArray media;
        QSizeF size;
    } cases[] = {
        {"Oficina", "iso_a4_210x297mm", {210, 297}},
        // Letter by default, but A4 is there: the job asks for it.
        {"Carta", "iso_a4_210x297mm", {210, 297}},
        // Its default paper; the printer prints to the edge ("_borderless").
        {"SinA4", "na_letter_8.5x11in", {215.9, 279.4}},
    };
    for (const auto& c : cases) {
        const TPaper paper = CupsPaperFor(QString::fromLatin1(c.queue));
        EXPECT_TRUE(paper.Media.startsWith(c.media)) << c.queue << ": " << paper.Media.constData();
        EXPECT_NEAR(paper.SizeMm.width(), c.size.width(), 0.1) << c.queue;
        EXPECT_NEAR(paper.SizeMm.height(), c.size.height(), 0.1) << c.queue;
    }
}

TEST(Cups, AJobCarriesItsTitleAndThePrinterReceivesTheDocumentAsSent)
{
    ZAFREL_REQUIRE_CUPS();
    const QString t = token();
    const QByteArray pdf = sheetPdf(t);
    QBuffer document;
    document.setData(pdf);
    document.open(QIODevice::ReadOnly);
    qint64 sent = 0;
    const TPrintJob job =
        TPrintJob::Submit(QString(), u"Reporte Firma de Asistencia por Sesiones 2026-12-09"_qs,
                          {{"media", "iso_a4_210x297mm"}}, document, [&](qint64 n) { return sent = n, true; });
    EXPECT_EQ(job.Queue(), u"Oficina"_qs) << "the default queue";
    EXPECT_GT(job.Id(), 0);
    EXPECT_EQ(sent, pdf.size());
    EXPECT_EQ(TestCups::JobTitle(job.Id()), u"Reporte Firma de Asistencia por Sesiones 2026-12-09"_qs);

    const TJobStatus done = waitFor(job, [](const TJobStatus& s) { return s.Final(); });
    EXPECT_EQ(done.State, TJobStatus::TState::Completed);
    const QString received = TestCups::ReceivedWith(t);
    ASSERT_FALSE(received.isEmpty()) << "nothing with the token reached the printer";
    QFile f(received);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), pdf) << "the queue takes PDF as it is: the bytes are the ones sent";
    EXPECT_EQ(TestCups::PdfInfo(received, u"Tagged"_qs), u"yes"_qs);
}

TEST(Cups, ARefusedOrStoppedSubmissionLeavesNothingInTheQueue)
{
    ZAFREL_REQUIRE_CUPS();
    // The default queue's twin of the test's own: other tests print to
    // Oficina meanwhile.
    const OwnQueue own(u"Oficina_Cortada"_qs, u"pdf-a4.ppd"_qs, u"Oficina"_qs);
    ASSERT_TRUE(own.ok);
    const QByteArray pdf = sheetPdf(token());
    const struct {
        const char* why;
        QString queue;
        std::function<bool(qint64)> sent;
        QString message;  // the start of it; empty: cancelled silently (EAbort)
    } cases[] = {
        {"a queue rejecting jobs",
         u"Rechaza"_qs,
         {},
         u"La impresora «Rechaza» rechazó el trabajo: Destination \"Rechaza\" is not accepting jobs (Sin papel en la "
         "bandeja)."_qs},
        {"a queue that does not exist", u"NoExiste"_qs, {}, u"La impresora «NoExiste» no existe en CUPS: "_qs},
        {"the sending stopped halfway", own.name, [](qint64) { return false; }, {}},
    };
    for (const auto& c : cases) {
        QBuffer document;
        document.setData(pdf);
        document.open(QIODevice::ReadOnly);
        const int before = c.queue == u"NoExiste"_qs ? 0 : TestCups::OpenJobs(c.queue);
        try {
            TPrintJob::Submit(c.queue, u"Hoja"_qs, {}, document, c.sent);
            ADD_FAILURE() << c.why << ": the job was made";
        } catch (const EAbort&) {
            EXPECT_TRUE(c.message.isEmpty()) << c.why;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(c.message)) << c.why << ": " << e.Message().toStdString();
        }
        if (c.queue != u"NoExiste"_qs) { EXPECT_EQ(TestCups::OpenJobs(c.queue), before) << c.why; }
    }
}

TEST(Cups, AQueueThatStopsWithTheJobWaitingIsSeenAndTheJobCancelled)
{
    ZAFREL_REQUIRE_CUPS();
    // Its own queue, a copy of Atascada (a device that never answers): it
    // stops with this test's job only.
    const OwnQueue queue(u"Atascada_Componente"_qs, u"pdf-a4.ppd"_qs, u"Atascada"_qs);
    ASSERT_TRUE(queue.ok);
    QBuffer document;
    document.setData(sheetPdf(token()));
    document.open(QIODevice::ReadOnly);
    const TPrintJob job = TPrintJob::Submit(queue.name, u"Hoja"_qs, {}, document);

    const TJobStatus stopped =
        waitFor(job, [](const TJobStatus& s) { return ConditionOf(s) == TJobCondition::QueueStopped || s.Final(); });
    ASSERT_EQ(ConditionOf(stopped), TJobCondition::QueueStopped);
    EXPECT_EQ(stopped.Queue.State, TPrintQueue::TState::Stopped);
    EXPECT_EQ(stopped.Queue.Message, u"The printer is not responding."_qs) << "CUPS's reason";
    const TJobNotice notice = NoticeFor(job, stopped, false);
    EXPECT_EQ(notice.Kind, TJobNotice::TKind::AskCancel);
    EXPECT_TRUE(notice.Message.startsWith(u"La impresora «Atascada_Componente» se detuvo y el trabajo "_qs))
        << notice.Message.toStdString();

    job.Cancel();
    EXPECT_EQ(waitFor(job, [](const TJobStatus& s) { return s.Final(); }).State, TJobStatus::TState::Canceled);
    EXPECT_EQ(TestCups::OpenJobs(queue.name), 0);
    job.Cancel();  // a job already over stays as it is
}
