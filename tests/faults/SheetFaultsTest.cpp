// zhost report where the sheet itself meets what it cannot use: a company
// logo Cairo cannot take, and a font folder that lacks the pinned fonts or
// holds a pipe. The sheet is whole, or the road ends with a Spanish message,
// exit 1 and the earlier PDF as it was; it never hangs.
#include "support/FaultSupport.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const QByteArray kPrevious = QByteArrayLiteral("%PDF-1.4 hoja anterior, que debe seguir entera");

QString freshPdf() { return TempPath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".pdf")); }

QByteArray png(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(20, 60, 160));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// Page 1 of `pdf` at 100 dots per inch, as poppler draws it.
QImage firstPage(const QString& pdf)
{
    const QString base = TempPath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    const ProcessOutcome r = RunProcess(QStringLiteral("pdftoppm"),
                                        {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                         QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, base});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QImage(base + QStringLiteral(".png"));
}

int px(double mm) { return int(mm / 25.4 * 100 + 0.5); }

// Pixels inside the company logo's box (10..45 x 10..25 mm on the paper),
// clear of its frame, that are not white.
int inkInLogoBox(const QImage& page)
{
    int ink = 0;
    for (int y = px(11); y < px(24); ++y)
        for (int x = px(11); x < px(44); ++x)
            if (qGray(page.pixel(x, y)) < 240) ++ink;
    return ink;
}

TEST(SheetFaults, ALogoCairoCannotTakeLeavesItsBoxEmptyAndFramed)
{
    const struct {
        const char* why;
        QByteArray logo;
        bool drawn;
    } cases[] = {
        {"the demo's own logo", QByteArray(), true},
        {"as wide as Cairo takes", png(32767, 8), true},
        {"wider than Cairo takes", png(40000, 8), false},
        {"taller than Cairo takes", png(8, 40000), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        QStringList sql;
        if (!c.logo.isEmpty())
            sql << QStringLiteral("UPDATE GN_EMPRE SET BMP_REPO = X'%1' WHERE COD_EMPR = 1")
                       .arg(QString::fromLatin1(c.logo.toHex()));
        const QString pdf = freshPdf();
        WriteFile(pdf, kPrevious);
        const ProcessOutcome r = Zhost(DemoRoad(DemoCopy(sql), pdf));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString text = PdfText(pdf);
        for (const char* piece : {"Datos del Docente", "Participantes", "Firma del coordinador", "Observaciones:"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(piece))) << piece << " missing: the sheet is not whole";
        const QImage page = firstPage(pdf);
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(inkInLogoBox(page) > 0, c.drawn);
        // The frame's left side runs down the box's edge either way.
        int frame = 0;
        for (int y = px(12); y < px(23); ++y) frame += qGray(page.pixel(px(10), y)) < 128;
        EXPECT_GT(frame, px(9)) << "the box stays framed";
    }
}

// A folder with every font file of Debian's font packages that the sheet
// may use, each as a link to the installed file.
QString fontFolder()
{
    const QString dir = TempPath(QStringLiteral("fuentes-") + QUuid::createUuid().toString(QUuid::Id128).left(8));
    EXPECT_TRUE(QDir().mkpath(dir));
    for (const char* from :
         {"/usr/share/fonts/truetype/liberation", "/usr/share/fonts/truetype/noto", "/usr/share/fonts/opentype/noto"}) {
        for (QDirIterator it(QString::fromLatin1(from), QDir::Files); it.hasNext();) {
            const QString file = it.next();
            EXPECT_TRUE(QFile::link(file, QDir(dir).filePath(QFileInfo(file).fileName()))) << file.toStdString();
        }
    }
    return dir;
}

void mkfifoAt(const QString& path)
{
    QFile::remove(path);
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0644), 0) << path.toStdString();
}

TEST(SheetFaults, AFontFolderWithoutThePinnedFontsEndsWithItsMessage)
{
    const QString empty = TempPath(QStringLiteral("sin-fuentes"));
    ASSERT_TRUE(QDir().mkpath(empty));
    const QString pipe = fontFolder();
    mkfifoAt(QDir(pipe).filePath(QStringLiteral("LiberationSans-Bold.ttf")));
    const QString blank = fontFolder();
    QFile::remove(QDir(blank).filePath(QStringLiteral("NotoSansThai-Regular.ttf")));
    WriteFile(QDir(blank).filePath(QStringLiteral("NotoSansThai-Regular.ttf")), QByteArray());

    const struct {
        const char* why;
        QString dir, message;
    } cases[] = {
        {"a folder without fonts", empty,
         QStringLiteral("No se encontraron las fuentes del reporte en '%1': falta LiberationSans-Regular.ttf")
             .arg(empty)},
        {"a pipe named as a pinned font", pipe,
         QStringLiteral("La fuente del reporte '%1/LiberationSans-Bold.ttf' no es un archivo de fuentes").arg(pipe)},
        {"an empty file named as a pinned font", blank,
         QStringLiteral("La fuente del reporte '%1/NotoSansThai-Regular.ttf' no se pudo leer").arg(blank)},
    };
    const QString db = DemoCopy();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const QString pdf = freshPdf();
        WriteFile(pdf, kPrevious);
        const ProcessOutcome r = Zhost(DemoRoad(db, pdf), {QStringLiteral("ZAFREL_FONT_DIR=") + c.dir});
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_EQ(ReadFile(pdf), kPrevious);
        EXPECT_EQ(QDir(QFileInfo(pdf).path()).entryList({QFileInfo(pdf).fileName() + QStringLiteral("*")}).size(), 1)
            << "no temporary file is left beside the PDF";
    }
}

// The window road says it at start, before the form opens: the message on
// standard error and in a box, which stays up on the offscreen platform until
// the process is ended.
TEST(SheetFaults, AFontFolderWithoutThePinnedFontsIsSaidBeforeTheFormOpens)
{
    const QString empty = TempPath(QStringLiteral("ventana-sin-fuentes"));
    ASSERT_TRUE(QDir().mkpath(empty));
    QProcess zhost;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ZAFREL_FONT_DIR"), empty);
    zhost.setProcessEnvironment(env);
    zhost.setReadChannel(QProcess::StandardError);
    zhost.start(QStringLiteral(ZAFREL_BUILD_DIR "/zhost"),
                {QStringLiteral("--db"), DemoCopy(), QStringLiteral("--empresa"), QStringLiteral("1")});
    const QString message =
        QStringLiteral("No se encontraron las fuentes del reporte en '%1': falta LiberationSans-Regular.ttf")
            .arg(empty);
    QString said;
    while (!said.contains(message) && zhost.waitForReadyRead(30000))
        said += QString::fromUtf8(zhost.readAllStandardError());
    EXPECT_TRUE(said.split(u'\n').contains(message)) << said.toStdString();
    zhost.kill();
    zhost.waitForFinished(10000);
}

TEST(SheetFaults, APipeBesideThePinnedFontsIsNeverOpened)
{
    const QString dir = fontFolder();
    mkfifoAt(QDir(dir).filePath(QStringLiteral("otra-fuente.ttf")));
    const QString pdf = freshPdf();
    const ProcessOutcome r = Zhost(DemoRoad(DemoCopy(), pdf), {QStringLiteral("ZAFREL_FONT_DIR=") + dir});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("Firma del coordinador")));
    const ProcessOutcome fonts = RunProcess(QStringLiteral("pdffonts"), {pdf});
    EXPECT_TRUE(fonts.out.contains(QStringLiteral("LiberationSans"))) << fonts.out.toStdString();
}

}  // namespace
