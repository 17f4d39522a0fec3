#pragma once
// The private CUPS server ./test.sh starts (scripts/cups-server.sh, its
// folder in ZAFREL_TEST_CUPS_DIR, CUPS_SERVER its socket): what its printers
// received, what is left in its spool, and queues a test makes for itself.
// A case that needs the server starts with ZAFREL_REQUIRE_CUPS(): without it
// the case skips, or fails when ZAFREL_TEST_CUPS_REQUIRED is set (./test.sh
// sets it). Without the server no test reaches any CUPS at all: the test
// main points CUPS_SERVER at a socket that does not exist, never at the
// machine's own.
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace TestCups {

bool Available();
bool Required();
QString Dir();
// In the test main, before anything reads it: CUPS_SERVER stays the private
// server's, or becomes a socket that does not exist.
void KeepOffTheMachinesCups();

// The file a printer received whose text holds `token` (pdftotext), waited
// for up to `ms`; empty when none came.
QString ReceivedWith(const QString& token, int ms = 15000);
// Every received file whose text holds `token`, as they are now.
QStringList AllReceivedWith(const QString& token);
// The text of each page of `pdf` (pdftotext, page by page), and each page's
// size in points (pdfinfo).
QStringList PageTexts(const QString& pdf);
std::vector<QSizeF> PageSizes(const QString& pdf);
// pdfinfo's value of `key` for `pdf` ("Tagged", "Pages").
QString PdfInfo(const QString& pdf, const QString& key);

// Documents of jobs that are still in the spool (CUPS keeps none once a job
// is over).
QStringList SpoolDocuments();
// Jobs of `queue` that are not over (pending, held, printing or stopped).
int OpenJobs(const QString& queue);
// The title CUPS gave job `id` (job-name), and any attribute of it as IPP
// writes it ("two-sided-long-edge", "2").
QString JobTitle(int id);
QString JobAttribute(int id, const char* name);

// A queue of the test's own, named `name`, with `ppd` (a file of
// scripts/cups) and the device of the server's queue `like`: a test that
// stops its queue or leaves a job waiting disturbs no other. Removed by
// RemoveQueue. Returns false, with the tool's output in `error`.
bool AddQueue(const QString& name, const QString& ppd, const QString& like, QString* error);
void RemoveQueue(const QString& name);
// Runs a CUPS command-line tool (lpstat, cupsenable...) on the private
// server; its output.
QString Tool(const QString& program, const QStringList& args);

}  // namespace TestCups

#define ZAFREL_REQUIRE_CUPS()                                                                                          \
    do {                                                                                                               \
        if (!TestCups::Available()) {                                                                                  \
            if (TestCups::Required()) FAIL() << "ZAFREL_TEST_CUPS_DIR no está definida y el servidor es obligatorio";  \
            GTEST_SKIP() << "ZAFREL_TEST_CUPS_DIR no está definida";                                                   \
        }                                                                                                              \
    } while (0)
