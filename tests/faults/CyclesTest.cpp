// A host loads and unloads the module all day: a thousand cycles in one
// process leave no widget, no database connection and no growing memory.
#include "faults/FaultSupport.h"
#include "support/TestSupport.h"
#include "boundary/ZBoundary.h"

#include <QApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QWidget>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Resident set size in bytes, from /proc/self/statm.
long residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * sysconf(_SC_PAGESIZE) : -1;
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
    long after100 = 0;
    for (int cycle = 1; cycle <= 1000; ++cycle) {
        const std::uintptr_t wid = load(0, w(QStringLiteral("SQLITE")), w(QStringLiteral("ZAFREL")), w(db), u"", u"",
                                        u"1", u"", u"1.0;16/12/2026");
        ASSERT_NE(QWidget::find(WId(wid)), nullptr) << "cycle " << cycle << ": " << rec.all.join(u'\n').toStdString();
        resize(u"800", u"600");
        unload();
        // What a host's event loop does between two of its own events.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (cycle == 100) after100 = residentBytes();
    }
    const long after1000 = residentBytes();
    EXPECT_TRUE(rec.all.isEmpty()) << rec.all.join(u'\n').toStdString();
    EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore);
    EXPECT_EQ(QSqlDatabase::connectionNames(), connectionsBefore);

    // A leak of a few kilobytes a cycle shows as megabytes over 900 cycles;
    // the bound leaves room for caches that settle. AddressSanitizer keeps
    // freed memory in quarantine, so there only the objects are counted.
    if (!kAddressSanitizer) {
        ASSERT_GT(after100, 0);
        EXPECT_LT(after1000 - after100, 16L * 1024 * 1024)
            << "after 100 cycles " << after100 / 1024 << " KiB, after 1000 " << after1000 / 1024 << " KiB";
    }
}

}  // namespace
