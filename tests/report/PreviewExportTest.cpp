// The preview's PDF export replaces what the batch road may replace, and
// refuses the rest with the same reason.
#include "support/FaultSupport.h"
#include "support/SheetFixture.h"
#include "support/TestSupport.h"

#include "report/PreviewForm.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace zrep;

TEST(PreviewExport, RefusesWhatIsNoRegularFileAndReplacesWhatIs)
{
    SheetFixture f;
    f.AddSession({.Attendees = Attendees(3)});
    f.Prepare();

    const QString dir = TempPath(u"exportar"_qs);
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString fifo = QDir(dir).filePath(u"tuberia.pdf"_qs);
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString target = QDir(dir).filePath(u"ajeno.txt"_qs);
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("contenido ajeno");
    t.close();
    const QString link = QDir(dir).filePath(u"enlace.pdf"_qs);
    ASSERT_TRUE(QFile::link(target, link));
    const QString regular = QDir(dir).filePath(u"hoja.pdf"_qs);
    QFile r(regular);
    ASSERT_TRUE(r.open(QIODevice::WriteOnly));
    r.write("hoja de ayer");
    r.close();

    const struct {
        const char* why;
        QString path;
        QString reason;
    } cases[] = {
        {"a FIFO", fifo, u"es una tubería con nombre (FIFO)"_qs},
        {"a symbolic link", link, u"es un enlace simbólico"_qs},
        {"a regular file", regular, QString()},
    };
    TfrxPreviewForm form(f.Report);
    for (const auto& c : cases) {
        MessageRecorder messages;
        ModalAnswer answer([&](QDialog* dlg) -> int {
            auto* fd = qobject_cast<QFileDialog*>(dlg);
            if (!fd) return QDialog::Rejected;
            fd->selectFile(c.path);
            return QDialog::Accepted;
        });
        QTest::mouseClick(form.findChild<QToolButton*>(u"PdfB"_qs), Qt::LeftButton);
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(messages.errors.isEmpty()) << c.why << ": " << messages.errors.join(u'\n').toStdString();
        } else {
            ASSERT_EQ(messages.errors.size(), 1) << c.why;
            EXPECT_TRUE(messages.errors.first().contains(c.reason))
                << c.why << ": " << messages.errors.first().toStdString();
        }
    }
    struct stat st {};
    ASSERT_EQ(lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("contenido ajeno"));
    QFile replaced(regular);
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    EXPECT_TRUE(replaced.readAll().startsWith("%PDF-"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 4) << "no temporary file left";
}

// «Guardar» onto a full disk (a small file system of the test's own): the
// Spanish cause, and the earlier saved report whole (it was left as 32 KB of
// broken JSON, without a word).
TEST(PreviewExport, SavingOntoAFullDiskSaysSoAndKeepsTheEarlierReport)
{
    ZAFREL_REQUIRE_ROOM_TO_MOUNT();
    SmallFileSystem fs(256);
    ASSERT_TRUE(fs.Mounted());
    const QString saved = fs.Path(u"hoja.zrp"_qs);
    const QByteArray earlier("{\"format\":\"zreport-prepared\",\"version\":1,\"pages\":[]}");
    WriteFile(saved, earlier);
    fs.Fill();

    SheetFixture f;
    f.AddSession({.Attendees = Attendees(200)});
    f.Prepare();
    TfrxPreviewForm form(f.Report);
    MessageRecorder messages;
    ModalAnswer answer([&](QDialog* dlg) -> int {
        auto* fd = qobject_cast<QFileDialog*>(dlg);
        if (!fd) return QDialog::Rejected;
        fd->selectFile(saved);
        return QDialog::Accepted;
    });
    QTest::mouseClick(form.findChild<QToolButton*>(u"SaveB"_qs), Qt::LeftButton);
    EXPECT_EQ(messages.errors,
              QStringList{u"No se pudo guardar el reporte en '%1': no queda espacio en el disco"_qs.arg(saved)});
    EXPECT_EQ(ReadFile(saved), earlier);
    EXPECT_EQ(QDir(QFileInfo(saved).path()).entryList(QDir::Files | QDir::System | QDir::Hidden),
              (QStringList{u"hoja.zrp"_qs, u"relleno"_qs}));
}
