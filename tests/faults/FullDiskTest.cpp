// A disk that fills up under a batch or a saved report, on a real file
// system of the test's own (a small tmpfs): all or nothing holds, an
// earlier file stays whole, a folder made for the batch goes again, and the
// message says the cause in Spanish.
#include "support/FaultSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

const QByteArray kEarlier = QByteArrayLiteral("%PDF-1.4 la hoja de ayer, que debe seguir entera");
const QString kFirst = QStringLiteral("curso-1_plan-1-1_sesion-1.pdf");
const QString kSecond = QStringLiteral("curso-1_plan-1-1_sesion-2.pdf");

QStringList dayBatch(const QString& db, const QString& folder)
{
    return {QStringLiteral("report"),
            QStringLiteral("--db"),
            db,
            QStringLiteral("--empresa"),
            QStringLiteral("1"),
            QStringLiteral("--fecha"),
            QStringLiteral("15/12/2026"),
            QStringLiteral("--todas"),
            QStringLiteral("--carpeta"),
            folder};
}

// Five sheets of about 150 KB each on a disk with room for two: the third
// fails to be written, before any file is renamed.
TEST(FullDisk, AFolderBatchThatDoesNotFitChangesNothing)
{
    ZAFREL_REQUIRE_ROOM_TO_MOUNT();
    const QString db = SyntheticDay(5, 100);
    const struct {
        const char* why;
        bool existing;  // the folder holds an earlier sheet and another file
    } cases[] = {
        {"into a folder with an earlier sheet", true},
        {"into a folder the batch makes", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        SmallFileSystem fs(400);
        ASSERT_TRUE(fs.Mounted());
        const QString folder = fs.Path(QStringLiteral("hojas"));
        if (c.existing) {
            ASSERT_TRUE(QDir().mkpath(folder));
            WriteFile(QDir(folder).filePath(kFirst), kEarlier);
            WriteFile(QDir(folder).filePath(QStringLiteral("notas.txt")), kEarlier);
        }
        const ProcessOutcome r = Zhost(dayBatch(db, folder));
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("no queda espacio en el disco"))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Sesión 3 de 5"))) << "two sheets fit: " << r.err.toStdString();
        if (c.existing) {
            EXPECT_EQ(Entries(folder), (QStringList{kFirst, QStringLiteral("notas.txt")}));
            EXPECT_EQ(ReadFile(QDir(folder).filePath(kFirst)), kEarlier);
        } else {
            EXPECT_FALSE(QFileInfo::exists(folder));
        }
    }
}

// Both sheets fit, but keeping the earlier second sheet aside until the end
// takes one file more than the file system holds (a tmpfs counts a second
// link to a file as a file): the second rename fails after the first was
// made, and the first sheet, new in the folder, goes again.
TEST(FullDisk, AFailureAfterTheFirstRenameTakesItBack)
{
    ZAFREL_REQUIRE_ROOM_TO_MOUNT();
    const QString db = SyntheticDay(2, 10);
    // The root, the folder, the earlier second sheet and the two new ones.
    SmallFileSystem fs(4096, 5);
    ASSERT_TRUE(fs.Mounted());
    const QString folder = fs.Path(QStringLiteral("hojas"));
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteFile(QDir(folder).filePath(kSecond), kEarlier);
    const ProcessOutcome r = Zhost(dayBatch(db, folder));
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("No se pudo exportar el reporte a '%1': no queda espacio en el disco")
                                   .arg(QDir(folder).filePath(kSecond))))
        << r.err.toStdString();
    EXPECT_EQ(Entries(folder), QStringList{kSecond});
    EXPECT_EQ(ReadFile(QDir(folder).filePath(kSecond)), kEarlier);
}

// ZHOST_SAVE_PREPARED onto a full disk: the earlier saved report stays whole
// (it was left as 32 KB of broken JSON, with exit 0).
TEST(FullDisk, ASavedReportThatDoesNotFitKeepsTheEarlierOne)
{
    ZAFREL_REQUIRE_ROOM_TO_MOUNT();
    SmallFileSystem fs(256);
    ASSERT_TRUE(fs.Mounted());
    const QString saved = fs.Path(QStringLiteral("hoja.zrp"));
    const QByteArray earlier = QByteArrayLiteral("{\"format\":\"zreport-prepared\",\"version\":1,\"pages\":[]}");
    WriteFile(saved, earlier);
    fs.Fill();
    const QString pdf = TempPath(QStringLiteral("guardada.pdf"));
    const ProcessOutcome r = Zhost(DemoRoad(DemoCopy(), pdf), {QStringLiteral("ZHOST_SAVE_PREPARED=") + saved});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(r.err.trimmed(),
              QStringLiteral("No se pudo guardar el reporte en '%1': no queda espacio en el disco").arg(saved));
    EXPECT_EQ(ReadFile(saved), earlier);
    EXPECT_EQ(Entries(QFileInfo(saved).path()), (QStringList{QStringLiteral("hoja.zrp"), QStringLiteral("relleno")}));
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

// A temporary folder that fills up while Cairo's drawing goes into its
// scratch file: what the file took is read back and the sheet is finished
// from memory, the same sheet as with room (the export ended with «el PDF
// dibujado no se pudo guardar aparte», exit 1 and no file). The drawing
// goes to the file a megabyte at a time: the folder fills up within the
// first piece, or after it, within the last.
TEST(FullDisk, ATemporaryFolderThatFillsUpWhileDrawingStillGivesTheSheet)
{
    ZAFREL_REQUIRE_ROOM_TO_MOUNT();
    const QString db = SyntheticDay(1, 1500);
    auto sheet = [&](const QString& pdf) {
        return QStringList{QStringLiteral("report"),
                           QStringLiteral("--db"),
                           db,
                           QStringLiteral("--empresa"),
                           QStringLiteral("1"),
                           QStringLiteral("--fecha"),
                           QStringLiteral("15/12/2026"),
                           QStringLiteral("--todas"),
                           QStringLiteral("--pdf"),
                           pdf};
    };
    // The same file but for the moment it was made.
    auto undated = [](const QByteArray& bytes) {
        QString s = QString::fromLatin1(bytes);
        s.replace(QRegularExpression(QStringLiteral("D:\\d{14}|\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d")),
                  QStringLiteral("#"));
        return s.toLatin1();
    };
    const QString roomy = TempPath(QStringLiteral("con-espacio.pdf"));
    const ProcessOutcome alone = Zhost(sheet(roomy));
    ASSERT_EQ(alone.exitCode, 0) << alone.err.toStdString();
    const QByteArray expected = undated(ReadFile(roomy));
    ASSERT_GT(expected.size(), 1400 * 1024) << "the drawing must outgrow the first megabyte";
    const struct {
        const char* why;
        int kib;
    } cases[] = {
        {"full within the first megabyte", 256},
        {"full after it", 1280},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        SmallFileSystem fs(c.kib);
        ASSERT_TRUE(fs.Mounted());
        const QString pdf = TempPath(QStringLiteral("lleno-%1.pdf").arg(c.kib));
        const ProcessOutcome r = Zhost(sheet(pdf), {QStringLiteral("TMPDIR=") + fs.Path(QString())});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(undated(ReadFile(pdf)) == expected);
    }
}

}  // namespace
