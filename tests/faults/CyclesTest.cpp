// A host loads and unloads the module all day, and its users make sheets
// with it: cycles in one process leave no widget, no database connection, no
// open file and no growing memory.
#include "boundary/ZBoundary.h"
#include "framework/RptPreview.h"
#include "report/PdfExport.h"
#include "report/Report.h"
#include "setup/DemoData.h"
#include "support/FaultSupport.h"
#include "support/LookupAnswer.h"
#include "support/TestDb.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QThreadPool>
#include <QWidget>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>

namespace {

// Bytes the allocator has handed out and not had back: what a leak grows,
// to the byte, whatever pages the system happens to keep resident.
long heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return long(m.uordblks + m.hblkhd);
}

// Counted without the threads of Qt's global pool (its image conversions):
// an idle one goes after 30 s and the next conversion starts another, each
// with an event dispatcher and its eventfd, which over the sanitizer's slow
// cycles counted as a file more or less.
int openFiles()
{
    QThreadPool::globalInstance()->waitForDone();
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size());
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST(LoadUnloadCycles, AThousandCyclesLeaveNothingBehind)
{
    void* module = dlopen(ZAFREL_BUILD_DIR "/RAzOzoru.zmod", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto load = reinterpret_cast<ZOpLoadDllWFn>(dlsym(module, "ZOpLoadDllW"));
    auto unload = reinterpret_cast<ZOpUnLoadDllFn>(dlsym(module, "ZOpUnLoadDll"));
    auto resize = reinterpret_cast<CambiarTamanoWFn>(dlsym(module, "CambiarTamanoW"));
    ASSERT_TRUE(load && unload && resize);

    const QString db = DemoCopy();
    MessageRecorder rec;
    const qsizetype widgetsBefore = QApplication::allWidgets().size();
    const QStringList connectionsBefore = QSqlDatabase::connectionNames();
    long heap100 = 0;
    // Under AddressSanitizer, whose stacks of every allocation are slow to
    // take, fewer cycles: there only the objects are counted.
    const int cycles = kAddressSanitizer ? 200 : 1000;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        const std::uintptr_t wid = load(0, w(QStringLiteral("SQLITE")), w(QStringLiteral("ZAFREL")), w(db), u"", u"",
                                        u"1", u"", u"1.0;16/12/2026");
        ASSERT_NE(QWidget::find(WId(wid)), nullptr) << "cycle " << cycle << ": " << rec.all.join(u'\n').toStdString();
        resize(u"800", u"600");
        unload();
        // What a host's event loop does between two of its own events.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (cycle == 100) heap100 = heapInUse();
    }
    const long heap1000 = heapInUse();
    EXPECT_TRUE(rec.all.isEmpty()) << rec.all.join(u'\n').toStdString();
    EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore);
    EXPECT_EQ(QSqlDatabase::connectionNames(), connectionsBefore);

    // Measured after the first 100 cycles, when caches have settled, and at
    // the end: a leak of a few hundred bytes a cycle shows over the other
    // 900. AddressSanitizer keeps freed memory in quarantine, so there only
    // the objects are counted.
    if (!kAddressSanitizer) {
        ASSERT_GT(heap100, 0);
        RecordProperty("heap_bytes_per_cycle", std::to_string((heap1000 - heap100) / (cycles - 100)));
        EXPECT_LT(heap1000 - heap100, (cycles - 100) * 256L)
            << "heap in use " << heap100 << " -> " << heap1000 << " bytes";
    }
}

// The module as a host holds it: opened once and kept, its exports called
// each cycle.
struct Module {
    Module()
    {
        handle = dlopen(ZAFREL_BUILD_DIR "/RAzOzoru.zmod", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return;
        load = reinterpret_cast<ZOpLoadDllWFn>(dlsym(handle, "ZOpLoadDllW"));
        unload = reinterpret_cast<ZOpUnLoadDllFn>(dlsym(handle, "ZOpUnLoadDll"));
    }
    void* handle = nullptr;
    ZOpLoadDllWFn load = nullptr;
    ZOpUnLoadDllFn unload = nullptr;
};

class RoadCycles : public DriverTest {
protected:
    TestDb::Content Content() const override { return TestDb::Content::Demo; }
};

// Each cycle is the user's whole road: load, the date typed, the session
// picked in the lookup, Aceptar, the sheet written to a PDF, unload. Memory is
// the allocator's bytes in use, compared between a tenth of the cycles, when
// caches have settled, and the end; a leak of a few hundred bytes a cycle
// shows over the rest.
TEST_P(RoadCycles, TwoThousandWholeRoadsKeepMemoryFilesAndWidgetsFlat)
{
    Module m;
    ASSERT_TRUE(m.load && m.unload) << dlerror();
    const SDCOMConnection::Params& p = db().Params();
    const TSessionRef s = DemoSession();
    const QString date = s.Fecha.toString(QStringLiteral("dd/MM/yyyy"));
    const QString pdf = TempPath(QStringLiteral("ciclos-%1.pdf").arg(protocol()));
    MessageRecorder rec;
    int sheets = 0;
    SetRptPreviewArrangement([&](zrep::TfrxReport& report) {
        zrep::TfrxPDFExport().Export(report, pdf);
        ++sheets;
    });
    // AddressSanitizer keeps freed memory in quarantine and runs slowly:
    // there fewer cycles, and only the objects are counted.
    const int cycles = kAddressSanitizer ? 40 : 2000, settled = cycles / 10;
    long heap0 = 0;
    int files0 = 0;
    qsizetype widgets0 = 0;
    QStringList connections0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        const std::uintptr_t wid = m.load(0, w(p.Protocol), w(QStringLiteral("ZAFREL")), w(p.Server), u"",
                                          w(p.Password), w(QString::number(s.Empresa)), u"", u"1.0;16/12/2026");
        QWidget* form = QWidget::find(WId(wid));
        ASSERT_NE(form, nullptr) << "cycle " << cycle << ": " << rec.all.join(u'\n').toStdString();
        form->findChild<QLineEdit*>(QStringLiteral("EdtFecSesi"))->setText(date);
        {
            ModalAnswer pick(
                [&](QDialog* d) { return AcceptLookupRow(d, SessionRow(s.Parametro, s.Secuencial, s.Sesion)); });
            form->findChild<QAbstractButton*>(QStringLiteral("ZPFieldCodCurs"))->click();
        }
        form->findChild<QAbstractButton*>(QStringLiteral("BitBtnAcepta"))->click();
        ASSERT_EQ(sheets, cycle) << "cycle " << cycle << ": " << rec.all.join(u'\n').toStdString();
        m.unload();
        // What a host's event loop does between two of its own events: the
        // window system's events (the dialog's expose and activation) are
        // handled, the widgets let go of are deleted.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (cycle == settled) {
            heap0 = heapInUse();
            files0 = openFiles();
            widgets0 = QApplication::allWidgets().size();
            connections0 = QSqlDatabase::connectionNames();
        }
    }
    SetRptPreviewArrangement({});
    EXPECT_TRUE(rec.all.isEmpty()) << rec.all.join(u'\n').toStdString();
    // Counted before the test runs pdftotext: the child process and its
    // pipes are the test's own, not the road's.
    EXPECT_EQ(openFiles(), files0);
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("ORDÓÑEZ CASTAÑO LUZ MARINA")));
    EXPECT_EQ(QApplication::allWidgets().size(), widgets0);
    EXPECT_EQ(QSqlDatabase::connectionNames(), connections0);
    if (!kAddressSanitizer) {
        const long heap = heapInUse(), span = cycles - settled;
        ASSERT_GT(heap0, 0);
        RecordProperty("heap_bytes_per_cycle", std::to_string((heap - heap0) / span));
        // Well under a kilobyte a cycle: at most 256 bytes.
        EXPECT_LT(heap - heap0, span * 256) << "heap in use " << heap0 << " -> " << heap << " bytes";
    }
}

ZAFREL_INSTANTIATE_DRIVERS(RoadCycles);

}  // namespace
