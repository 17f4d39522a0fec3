// zhost firmas on scans of the demo's sheets of 9 December 2026, printed
// with --codigo and made by the scan maker (support/ScanMaker.h): scans
// nobody tuned the reader to, read back through the user's road.
#include "report/PageCode.h"
#include "report/PreparedReport.h"
#include "scan/ScanFiles.h"
#include "scan/SheetReader.h"
#include "scan/SheetViews.h"
#include "support/FaultSupport.h"
#include "support/ScanMaker.h"
#include "support/TaggedPdf.h"

#include <QDir>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kDay = QStringLiteral("09/12/2026");
// One name of session 41 holds a comma and quotes, as CSV must carry them.
const QString kQuotedName =
    QStringLiteral("UPDATE BI_EMPLE SET NOM_EMPL = 'Fabio, \"Pipe\"' WHERE COD_EMPL = 1110406007");

// The demo's three sessions of the day: plan parameter, sequence, session.
struct Session {
    const char *p, *s, *session;
};
const Session kSessions[] = {{"1", "2", "21"}, {"1", "3", "32"}, {"2", "1", "41"}};

struct Sheet {
    QString pdf, plain;  // with codes, and the same sheet without them
    zrep::PreparedReport prepared;
    std::vector<QImage> at200, at300, plainAt200;
};

QStringList reportArgs(const QString& db, const char* p, const char* s, const char* session, const QString& pdf,
                       bool codes)
{
    QStringList a{QStringLiteral("report"),
                  QStringLiteral("--db"),
                  db,
                  QStringLiteral("--empresa"),
                  QStringLiteral("1"),
                  QStringLiteral("--fecha"),
                  kDay,
                  QStringLiteral("--parametro"),
                  QString::fromLatin1(p),
                  QStringLiteral("--secuencial"),
                  QString::fromLatin1(s),
                  QStringLiteral("--sesion"),
                  QString::fromLatin1(session),
                  QStringLiteral("--pdf"),
                  pdf};
    if (codes) a << QStringLiteral("--codigo");
    return a;
}

class SignedSheets : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        db_ = new QString(DemoCopy({kQuotedName}));
        sheets_ = new std::vector<Sheet>;
        for (const Session& s : kSessions) {
            Sheet sheet;
            sheet.pdf = dir_->filePath(QStringLiteral("hoja-%1.pdf").arg(QLatin1String(s.session)));
            sheet.plain = dir_->filePath(QStringLiteral("sin-%1.pdf").arg(QLatin1String(s.session)));
            const QString zrp = dir_->filePath(QStringLiteral("hoja-%1.zrp").arg(QLatin1String(s.session)));
            const ProcessOutcome r = Zhost(reportArgs(*db_, s.p, s.s, s.session, sheet.pdf, true),
                                           {QStringLiteral("ZHOST_SAVE_PREPARED=") + zrp});
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            ASSERT_EQ(Zhost(reportArgs(*db_, s.p, s.s, s.session, sheet.plain, false)).exitCode, 0);
            sheet.prepared = zrep::LoadPreparedReport(zrp);
            QString error;
            sheet.at200 = RasterisePdf(sheet.pdf, 200, &error);
            sheet.at300 = RasterisePdf(sheet.pdf, 300, &error);
            sheet.plainAt200 = RasterisePdf(sheet.plain, 200, &error);
            ASSERT_EQ(sheet.at200.size(), size_t(sheet.prepared.PageCount())) << error.toStdString();
            ASSERT_EQ(sheet.at300.size(), size_t(sheet.prepared.PageCount())) << error.toStdString();
            sheets_->push_back(std::move(sheet));
        }
    }
    static void TearDownTestSuite()
    {
        delete sheets_;
        delete db_;
        delete dir_;
    }

    static ProcessOutcome firmas(const QStringList& scans, const QString& company = QStringLiteral("1"),
                                 const QString& db = QString())
    {
        QStringList args{QStringLiteral("firmas"), QStringLiteral("--db"), db.isEmpty() ? *db_ : db,
                         QStringLiteral("--empresa"), company};
        return Zhost(args + scans);
    }

    // The code printed on page `page` of sheet `sheet`.
    static zrep::PageCode codeOf(size_t sheet, size_t page)
    {
        const zrep::PreparedPage& printed = sheets_->at(sheet).prepared.Pages.at(page);
        const Session& s = kSessions[sheet];
        return {1,
                QByteArray(s.p).toLongLong(),
                QByteArray(s.s).toLongLong(),
                QByteArray(s.session).toLongLong(),
                QDate(2026, 12, 9),
                int(page) + 1,
                zrep::PageCode::ChecksumOf(zrep::PageCode::NumbersOn(printed, zscan::kIdView))};
    }

    // Scan `n` of page `page` of sheet `sheet`.
    static MadeScan scan(size_t sheet, size_t page, double dpi, unsigned seed, double crossing = 0.1)
    {
        const Sheet& s = sheets_->at(sheet);
        ScannerSettings settings;
        settings.Dpi = dpi;
        settings.Seed = seed;
        settings.CrossingShare = crossing;
        return MakeScan((dpi == 200 ? s.at200 : s.at300).at(page), s.prepared.Pages.at(page), settings);
    }

    static QTemporaryDir* dir_;
    static QString* db_;
    static std::vector<Sheet>* sheets_;
};

QTemporaryDir* SignedSheets::dir_ = nullptr;
QString* SignedSheets::db_ = nullptr;
std::vector<Sheet>* SignedSheets::sheets_ = nullptr;

// The code changes nothing else on the sheet: it stands clear of every
// view, the text and the tagged structure are the sheet's without it, and
// the sheet meets PDF/UA as it did.
TEST_F(SignedSheets, TheCodeLeavesTheSheetAsItWas)
{
    for (const Sheet& s : *sheets_) {
        for (const zrep::PreparedPage& page : s.prepared.Pages)
            for (const zrep::PreparedView& v : page.Views)
                EXPECT_LT(v.Rect.bottom(), page.Height - zrep::kPageCodeBottomMm - zrep::kPageCodeSideMm - 0.5)
                    << v.Name.toStdString();
        EXPECT_EQ(PdfText(s.pdf), PdfText(s.plain));
        TaggedPdf coded, plain;
        QString error;
        ASSERT_TRUE(coded.Read(s.pdf, &error)) << error.toStdString();
        ASSERT_TRUE(plain.Read(s.plain, &error)) << error.toStdString();
        EXPECT_EQ(coded.Root.AllText(), plain.Root.AllText());
        EXPECT_EQ(coded.Root.Kids.at(0).KidTypes(), plain.Root.Kids.at(0).KidTypes());
        // The code is an artifact, as the frames are: the sheet stays PDF/UA.
        EXPECT_TRUE(MeetsPdfUa(coded, s.pdf));
    }
}

// Twelve scans, every page of the three sheets at 200 and at 300 dpi, each
// turned, shifted, lit, noisy and saved as JPEG of quality 50: every cell is
// read right, «dudoso» only where a mark crosses a side, no page as another.
// (bench/scans.sh runs 200 such pages.)
TEST_F(SignedSheets, ScansNobodyTunedToAreReadRight)
{
    std::vector<std::vector<CellTruth>> truth;
    QStringList files;
    unsigned seed = 1;
    int crossed = 0, signedCells = 0;
    for (double dpi : {200.0, 300.0})
        for (size_t s = 0; s < sheets_->size(); ++s)
            for (size_t p = 0; p < sheets_->at(s).at200.size() && files.size() < (dpi == 200 ? 6 : 12); ++p) {
                const MadeScan made = scan(s, p, dpi, seed++, 0.3);
                const QString path = dir_->filePath(QStringLiteral("scan-%1.jpg").arg(files.size() + 1));
                ASSERT_TRUE(SaveScan(made, path, ScannerSettings{}));
                files << path;
                truth.push_back(made.Cells);
                for (const CellTruth& c : made.Cells) {
                    crossed += c.Expected == QStringLiteral("dudoso");
                    signedCells += c.Expected == QStringLiteral("sí");
                }
            }
    // The sample holds what must be told apart.
    ASSERT_GT(crossed, 0);
    ASSERT_GT(signedCells, 20);
    const ProcessOutcome r = firmas(files);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const ReadingScore score = ScoreReading(truth, r.out);
    EXPECT_EQ(score.Right, score.Cells) << score.Faults.join(u'\n').toStdString();
    EXPECT_EQ(score.PagesMisread + score.PagesMissing, 0) << score.Faults.join(u'\n').toStdString();
    EXPECT_GT(score.Cells, 60);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Se leyeron %1 de %1 páginas.").arg(files.size())))
        << r.err.toStdString();
}

// At 200 dpi a module is 2.8 pixels, and the light gap between two dark
// ones, once the toner has spread and the scan has blurred it, a pixel of
// grey: judged against a margin that is mostly paper, the modules run
// together. These scans (the benchmark's pages 1, 13, 43, 59, 68 and 98) lost
// their codes that way; each must give its own page's code.
TEST_F(SignedSheets, EveryCodeIsFoundAt200Dpi)
{
    const struct {
        size_t sheet, page;
        unsigned seed;
    } scans[] = {{0, 0, 200}, {0, 2, 212}, {0, 2, 242}, {1, 0, 258}, {0, 2, 267}, {0, 2, 297}};
    for (const auto& s : scans) {
        SCOPED_TRACE(testing::Message() << "seed " << s.seed);
        const QString path = dir_->filePath(QStringLiteral("codigo-%1.jpg").arg(s.seed));
        ASSERT_TRUE(SaveScan(scan(s.sheet, s.page, 200, s.seed), path, ScannerSettings{}));
        const std::vector<zscan::TScanPage> pages = zscan::LoadScans(path);
        ASSERT_EQ(pages.size(), 1u);
        const std::optional<zscan::TCodeOnPage> found = zscan::FindPageCode(pages[0].Gray);
        if (!found) {
            ADD_FAILURE() << "no code found";
            continue;
        }
        EXPECT_EQ(found->Code, codeOf(s.sheet, s.page));
    }
}

// Scans come as PNG, a TIFF of several pages, or a PDF of images; the CSV
// quotes a name with a comma and quotes.
TEST_F(SignedSheets, ReadsEveryKindOfScanFile)
{
    const MadeScan a = scan(2, 0, 200, 101), b = scan(1, 0, 200, 102);
    const QString png = dir_->filePath(QStringLiteral("a.png")), jpg = dir_->filePath(QStringLiteral("b.jpg"));
    ASSERT_TRUE(a.Image.save(png));
    ASSERT_TRUE(SaveScan(b, jpg, ScannerSettings{}));
    const QString tiff = dir_->filePath(QStringLiteral("ab.tif")), pdf = dir_->filePath(QStringLiteral("b.pdf"));
    ASSERT_EQ(
        RunProcess(QStringLiteral("convert"), {png, jpg, QStringLiteral("-compress"), QStringLiteral("lzw"), tiff})
            .exitCode,
        0);
    {
        // A scanner's PDF: the page as an image filling the paper.
        QPdfWriter writer(pdf);
        writer.setPageSize(
            QPageSize(QSizeF(b.Image.width() * 25.4 / 200, b.Image.height() * 25.4 / 200), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF());
        writer.setResolution(200);
        QPainter painter(&writer);
        painter.drawImage(QPointF(0, 0), b.Image);
    }
    const ProcessOutcome r = firmas({png, tiff, pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(ScoreReading({a.Cells, a.Cells, b.Cells, b.Cells}, r.out).Right,
              int(2 * (a.Cells.size() + b.Cells.size())))
        << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("pagina,fila,numero,nombre,firma,tinta\n")));
    EXPECT_TRUE(r.out.contains(QStringLiteral(",\"Acuña Acuña Fabio, \"\"Pipe\"\"\",")));
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("Página 2 (%1, página 1) [sesión 41, plan 2-1, 09/12/2026, hoja 1]").arg(tiff)))
        << r.err.toStdString();
}

// What cannot be read is listed with its reason, the rest is read, and the
// exit status says that not every page was.
TEST_F(SignedSheets, PagesThatCannotBeReadAreListedWithTheirReason)
{
    const QString good = dir_->filePath(QStringLiteral("bueno.png"));
    ASSERT_TRUE(scan(2, 0, 200, 201).Image.save(good));
    const QString noCode = dir_->filePath(QStringLiteral("sin-codigo.png"));
    ASSERT_TRUE(sheets_->at(2).plainAt200.at(0).save(noCode));
    const QString text = dir_->filePath(QStringLiteral("notas.txt"));
    WriteFile(text, "no es un escaneo\n");
    // Session 41 after printing: one attendee fewer.
    const QString changed =
        DemoCopy({kQuotedName, QStringLiteral("DELETE FROM FD_DPLIN WHERE COD_SESI = 41 AND IDE_NTIF = 1015026992")});

    const struct {
        const char* what;
        QStringList scans;
        QString company, db, reason;
    } cases[] = {
        {"no code",
         {noCode, good},
         QStringLiteral("1"),
         {},
         QStringLiteral("Página 1 (%1, página 1): no se leyó: no tiene un código de hoja legible").arg(noCode)},
        {"not a scan",
         {text, good},
         QStringLiteral("1"),
         {},
         QStringLiteral("Página 1: no se leyó: %1: no es un escaneo").arg(text)},
        {"another company", {good}, QStringLiteral("2"), {}, QStringLiteral("no se leyó: es una hoja de la empresa 1")},
        {"list changed",
         {good},
         QStringLiteral("1"),
         changed,
         QStringLiteral(
             "[sesión 41, plan 2-1, 09/12/2026, hoja 1]: no se leyó: la lista de asistentes de la página cambió")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProcessOutcome r = firmas(c.scans, c.company, c.db);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.reason)) << r.err.toStdString();
        const int pages = int(c.scans.size());
        EXPECT_TRUE(r.err.contains(QStringLiteral("Se leyeron %1 de %2 páginas.").arg(pages - 1).arg(pages)))
            << r.err.toStdString();
        // The good page beside it is read all the same.
        EXPECT_EQ(r.out.count(u'\n') - 1, pages == 2 ? 8 : 0) << r.out.toStdString();
    }
}

// What reads scans is no part of zhost's start: it is opened from its own
// library for firmas alone, and firmas says so when that library is gone.
TEST_F(SignedSheets, ScansAreReadThroughALibraryOpenedForFirmasAlone)
{
    const ProcessOutcome linked = RunProcess(QStringLiteral("ldd"), {QStringLiteral(ZAFREL_BUILD_DIR "/zhost")});
    ASSERT_EQ(linked.exitCode, 0) << linked.err.toStdString();
    for (const char* reader : {"libpoppler", "libzbar", "libtiff", "libzescaneos"})
        EXPECT_FALSE(linked.out.contains(QLatin1String(reader))) << reader << "\n" << linked.out.toStdString();

    const QString good = dir_->filePath(QStringLiteral("sin-biblioteca.png"));
    ASSERT_TRUE(scan(0, 0, 200, 301).Image.save(good));
    QTemporaryDir without;
    QStringList env;
    const QString zhost = CopyZhostInto(without.path(), env);
    const ProcessOutcome r = RunProcess(zhost,
                                        {QStringLiteral("firmas"), QStringLiteral("--db"), *db_,
                                         QStringLiteral("--empresa"), QStringLiteral("1"), good},
                                        env);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("No se pudo cargar la biblioteca que lee los escaneos %1: ")
                                     .arg(QDir(without.path()).filePath(QStringLiteral("libzescaneos.so")))))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
}

}  // namespace
