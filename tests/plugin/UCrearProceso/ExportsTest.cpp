// The module loaded with dlopen, as the suite's host loads it.
#include "boundary/ZBoundary.h"
#include "clib/Application.h"
#include "framework/Ugnproce.h"
#include "setup/DatabaseSetup.h"
#include "support/TestSupport.h"

#include <QEvent>
#include <QPointer>
#include <QProcess>
#include <QWidget>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

QString modulePath() { return QStringLiteral(ZAFREL_BUILD_DIR "/RAzOzoru.zmod"); }

struct Module {
    void* handle = nullptr;
    ZOpLoadDllWFn loadW = nullptr;
    ZOpLoadDllFn load = nullptr;
    ZOpUnLoadDllFn unload = nullptr;
    CambiarAlturaFn altura = nullptr;
    CambiarTamanoFn tamano = nullptr;
    CambiarTamanoWFn tamanoW = nullptr;
    GetServerTextFn guid = nullptr, name = nullptr, token = nullptr;
    GetServerTextWFn guidW = nullptr, nameW = nullptr, tokenW = nullptr;

    Module()
    {
        handle = dlopen(modulePath().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle) return;
        auto sym = [&](const char* n) { return dlsym(handle, n); };
        loadW = reinterpret_cast<ZOpLoadDllWFn>(sym("ZOpLoadDllW"));
        load = reinterpret_cast<ZOpLoadDllFn>(sym("ZOpLoadDll"));
        unload = reinterpret_cast<ZOpUnLoadDllFn>(sym("ZOpUnLoadDll"));
        altura = reinterpret_cast<CambiarAlturaFn>(sym("CambiarAltura"));
        tamano = reinterpret_cast<CambiarTamanoFn>(sym("CambiarTamano"));
        tamanoW = reinterpret_cast<CambiarTamanoWFn>(sym("CambiarTamanoW"));
        guid = reinterpret_cast<GetServerTextFn>(sym("getServerGuidNet"));
        name = reinterpret_cast<GetServerTextFn>(sym("getServerNameNet"));
        token = reinterpret_cast<GetServerTextFn>(sym("getServerPublicT"));
        guidW = reinterpret_cast<GetServerTextWFn>(sym("getServerGuidNetW"));
        nameW = reinterpret_cast<GetServerTextWFn>(sym("getServerNameNetW"));
        tokenW = reinterpret_cast<GetServerTextWFn>(sym("getServerPublicTW"));
    }
};

class ModuleExports : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db = new QString(TempPath(QStringLiteral("exports.sqlite")));
        InitDatabase({QStringLiteral("SQLITE"), *db, QString(), QString()}, true);
    }
    static void TearDownTestSuite() { delete db; }
    void SetUp() override { ASSERT_NE(m.handle, nullptr) << dlerror(); }
    void TearDown() override { m.unload(); }

    std::uintptr_t loadW(std::int32_t first = 0, const QString& hpv = QString(),
                         const QString& version = QStringLiteral("20.0.1.1;18/12/2026;x"), const QString& file = *db)
    {
        return m.loadW(first, w(QStringLiteral("SQLITE")), w(QStringLiteral("ZAFREL")), w(file),
                       w(QStringLiteral("usuario")), w(QStringLiteral("clave")), w(QStringLiteral("1")), w(hpv),
                       w(version));
    }
    static QWidget* form(std::uintptr_t wid) { return QWidget::find(WId(wid)); }

    static inline QString* db = nullptr;
    Module m;
};

QString fromW(const char16_t* s) { return QString::fromUtf16(s); }

}  // namespace

TEST_F(ModuleExports, ExportsExactlyTheTwelveFunctions)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), modulePath()});
    ASSERT_TRUE(nm.waitForFinished());
    QStringList names;
    for (const QString& line : QString::fromLocal8Bit(nm.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        names << line.section(u' ', -1);
    names.sort();
    EXPECT_EQ(names,
              (QStringList{"CambiarAltura", "CambiarTamano", "CambiarTamanoW", "ZOpLoadDll", "ZOpLoadDllW",
                           "ZOpUnLoadDll", "getServerGuidNet", "getServerGuidNetW", "getServerNameNet",
                           "getServerNameNetW", "getServerPublicT", "getServerPublicTW"}));
}

TEST_F(ModuleExports, NameTheDataServerBeforeAndAfterLoading)
{
    const struct {
        GetServerTextFn fn;
        GetServerTextWFn fnW;
        const char* text;
    } cases[] = {
        {m.guid, m.guidW, "{5F9C1ABE-0B76-4651-9E5A-2C79DD79CFE1}"},
        {m.name, m.nameW, "ZRuZeduzBD.ZRuZeduz"},
        {m.token, m.tokenW, "7c41e05a93d2b6f8"},
    };
    for (const auto& c : cases) {
        // The variable's previous string is freed and replaced by a fresh copy the caller owns.
        ZBStr held = ZBStrAlloc(u"previo", 6);
        c.fn(&held);
        EXPECT_EQ(QString::fromUtf16(held, ZBStrLen(held)), QString::fromLatin1(c.text));
        ZBStrFree(held);
        const char16_t* first = nullptr;
        const char16_t* second = nullptr;
        c.fnW(&first);
        c.fnW(&second);
        EXPECT_EQ(first, second);
        EXPECT_EQ(fromW(first), QString::fromLatin1(c.text));
    }
}

TEST_F(ModuleExports, LoadWritesTheSessionAndReturnsTheFormWindow)
{
    for (std::int32_t first : {0, 12345}) {  // the first argument has no effect
        const std::uintptr_t wid = loadW(first, QStringLiteral("p1 \"AND COD_EMPR = 1\""));
        ASSERT_NE(wid, 0u);
        ASSERT_NE(form(wid), nullptr);
        EXPECT_EQ(form(wid)->objectName(), QStringLiteral("FrmRuZeduz"));
        EXPECT_EQ(gStProtocolo, QStringLiteral("SQLITE"));
        EXPECT_EQ(gStAliasCnx, QStringLiteral("ZAFREL"));
        EXPECT_EQ(gStParSrv, *db);
        EXPECT_EQ(gStParUsu, QStringLiteral("usuario"));
        EXPECT_EQ(gStParEmp, QStringLiteral("1"));
        EXPECT_EQ(gStParHpv, QStringLiteral("AND COD_EMPR = 1"));
        EXPECT_EQ(gStVersionCliente, QStringLiteral("20.0.1.1"));
        EXPECT_EQ(gStFechaCliente, QStringLiteral("18/12/2026"));
        EXPECT_EQ(gStServerGUID, QStringLiteral("{556CDFE9-5236-43FB-92CB-56F3E70CE933}"));
        EXPECT_EQ(gStServerName, QStringLiteral("ZRuZeduz.ZRuZeduzDmr"));
        EXPECT_EQ(gStNombProg, QStringLiteral("ZRuZeduz"));
        EXPECT_EQ(Application.Tag, 1);
        m.unload();
    }
}

TEST_F(ModuleExports, ABlankParameterStringIsLeftAsItCame)
{
    AssignParams(nullptr);
    ASSERT_NE(loadW(0, QStringLiteral("  \t ")), 0u);
    EXPECT_EQ(gStParHpv, QStringLiteral("  \t "));
    EXPECT_EQ(gSlParams, nullptr);
}

TEST_F(ModuleExports, VersionWithoutSeparatorIsAllVersion)
{
    ASSERT_NE(loadW(0, QString(), QStringLiteral("20.0.1.1")), 0u);
    EXPECT_EQ(gStVersionCliente, QStringLiteral("20.0.1.1"));
    EXPECT_EQ(gStFechaCliente, QString());
}

TEST_F(ModuleExports, TheStringVariantDoesTheSameWork)
{
    auto b = [](const char16_t* s) { return ZBStrAlloc(s, ZWStrLen(s)); };
    ZBStr args[8] = {b(u"SQLITE"), b(u"ZAFREL"),        ZBStrAlloc(w(*db), db->size()), b(u"u"), b(u"c"), b(u"1"),
                     b(u""),       b(u"1.0;01/01/2027")};
    const std::uintptr_t wid = m.load(0, args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7]);
    for (ZBStr a : args) ZBStrFree(a);
    ASSERT_NE(wid, 0u);
    EXPECT_EQ(form(wid)->objectName(), QStringLiteral("FrmRuZeduz"));
    EXPECT_EQ(gStFechaCliente, QStringLiteral("01/01/2027"));
}

TEST_F(ModuleExports, UnloadClosesTheFormThenDestroysFormDialogAndDataModule)
{
    const std::uintptr_t wid = loadW();
    ASSERT_NE(wid, 0u);
    QStringList events;
    struct CloseSpy : QObject {
        QStringList* events;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Close) *events << QStringLiteral("close FrmRuZeduz");
            return false;
        }
    } spy;
    spy.events = &events;
    form(wid)->installEventFilter(&spy);
    for (const char* n : {"FrmRuZeduz", "Captura", "DtmRuZeduz"}) {
        QObject* o = Application.FindComponent(QString::fromLatin1(n));
        ASSERT_NE(o, nullptr) << n;
        QObject::connect(o, &QObject::destroyed, [&events, n] { events << QStringLiteral("destroy %1").arg(n); });
    }
    m.unload();
    EXPECT_EQ(events, (QStringList{"close FrmRuZeduz", "destroy FrmRuZeduz", "destroy Captura", "destroy DtmRuZeduz"}));
}

TEST_F(ModuleExports, ResizeActsOnTheLoadedFormOnly)
{
    MessageRecorder rec;
    m.tamano(800, 600);  // before load: nothing to resize, no crash
    m.altura(100);
    const std::uintptr_t wid = loadW();
    ASSERT_NE(wid, 0u);
    QWidget* f = form(wid);
    m.tamanoW(u"800", u"600");
    EXPECT_EQ(f->size(), QSize(800, 600));
    m.tamano(640, 480);
    EXPECT_EQ(f->size(), QSize(640, 480));
    m.altura(300);
    EXPECT_EQ(f->size(), QSize(640, 300));
    // A text that is no integer shows the conversion error and changes nothing.
    m.tamanoW(u"900", u"abc");
    EXPECT_EQ(f->size(), QSize(640, 300));
    EXPECT_EQ(rec.errors, QStringList{QStringLiteral("'abc' no es un valor entero válido")});
    m.unload();
    m.unload();  // a second unload finds nothing
    m.tamano(10, 10);
    EXPECT_EQ(rec.errors.size(), 1);
}

TEST_F(ModuleExports, ASecondLoadReplacesTheEarlierObjects)
{
    ASSERT_NE(loadW(), 0u);
    QPointer<QObject> firstForm = Application.FindComponent(QStringLiteral("FrmRuZeduz"));
    QPointer<QObject> firstModule = Application.FindComponent(QStringLiteral("DtmRuZeduz"));
    ASSERT_NE(loadW(), 0u);
    EXPECT_TRUE(firstForm.isNull());
    EXPECT_TRUE(firstModule.isNull());
    EXPECT_NE(Application.FindComponent(QStringLiteral("FrmRuZeduz")), nullptr);
}

TEST_F(ModuleExports, AFailedLoadShowsTheErrorAndReturnsZero)
{
    MessageRecorder rec;
    EXPECT_EQ(loadW(0, QString(), QStringLiteral("1;2"), TempPath(QStringLiteral("no-existe.sqlite"))), 0u);
    ASSERT_EQ(rec.errors.size(), 1);
    EXPECT_EQ(Application.FindComponent(QStringLiteral("FrmRuZeduz")), nullptr);
    EXPECT_EQ(Application.FindComponent(QStringLiteral("DtmRuZeduz")), nullptr);
    EXPECT_EQ(Application.FindComponent(QStringLiteral("Captura")), nullptr);
}
