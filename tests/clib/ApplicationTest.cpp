#include "clib/Application.h"
#include "clib/Dispatch.h"
#include "clib/Exceptions.h"
#include "support/TestSupport.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace {
struct Probe : QObject {
    explicit Probe(QWidget* = nullptr) {}
    void DoCreate() { throw Exception(QStringLiteral("fallo al crear")); }
};
}  // namespace

TEST(ApplicationObject, DispatchHandsErrorsToTheDisplayAndSwallowsAbort)
{
    MessageRecorder rec;
    Dispatch([] { throw EConvertError(QStringLiteral("'x' no es un valor entero válido")); });
    Dispatch([] { Abort(); });
    Dispatch([] { throw std::runtime_error("plain"); });
    EXPECT_EQ(rec.errors, (QStringList{QStringLiteral("'x' no es un valor entero válido"), QStringLiteral("plain")}));
}

TEST(ApplicationObject, DestroysOwnedObjectsInReverseOrderAndFindsThemByName)
{
    QStringList order;
    auto* a = new QObject;
    a->setObjectName(QStringLiteral("A"));
    auto* b = new QObject;
    b->setObjectName(QStringLiteral("B"));
    QObject::connect(a, &QObject::destroyed, [&] { order << QStringLiteral("A"); });
    QObject::connect(b, &QObject::destroyed, [&] { order << QStringLiteral("B"); });
    Application.Own(a);
    Application.Own(b);
    EXPECT_EQ(Application.FindComponent(QStringLiteral("B")), b);
    Application.DestroyAll();
    EXPECT_EQ(order, (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_EQ(Application.FindComponent(QStringLiteral("A")), nullptr);
}

TEST(ApplicationObject, AFailingCreationEventDestroysTheObject)
{
    EXPECT_THROW(Application.CreateForm<Probe>(QStringLiteral("Probe")), Exception);
    EXPECT_EQ(Application.FindComponent(QStringLiteral("Probe")), nullptr);
}
