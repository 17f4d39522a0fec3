#include "support/TestCups.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {
QTemporaryDir* tempDir = nullptr;
}

QString TempPath(const QString& name) { return QDir(tempDir->path()).filePath(name); }

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    TestCups::KeepOffTheMachinesCups();
    ::testing::InitGoogleTest(&argc, argv);
    // CTest lists the cases while the project builds: no case runs then, so
    // no application is made (it would only warn about the environment).
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    QTranslator qt;
    if (qt.load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qt);
    QTemporaryDir dir;
    tempDir = &dir;
    const int rc = RUN_ALL_TESTS();
    tempDir = nullptr;
    return rc;
}
