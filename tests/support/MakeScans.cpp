// The scan maker as a command, for the benchmark of zhost firmas (bench/scans.sh):
//
//   make-scans --dpi D --pages N --seed S --out DIR SHEET.pdf SHEET.zrp [...]
//       N scans (DIR/scan-001.jpg ...) of the sheets' pages in turn, each
//       sheet a PDF printed with --codigo and its prepared report; their
//       truth in DIR/truth.tsv (page, row, number, expected verdict).
//   make-scans --score DIR/truth.tsv FIRMAS.csv
//       how zhost firmas' CSV compares: one line of tab-separated counts.
#include "support/ScanMaker.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

namespace {

int usage()
{
    std::fputs("uso: make-scans --dpi D --pages N --seed S --out DIR HOJA.pdf HOJA.zrp ...\n"
               "     make-scans --score truth.tsv firmas.csv\n",
               stderr);
    return 2;
}

QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

int score(const QString& truthPath, const QString& csvPath)
{
    std::vector<std::vector<CellTruth>> truth;
    for (const QString& line : readText(truthPath).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        if (f.size() < 4) continue;
        const size_t page = size_t(f[0].toInt());
        if (truth.size() < page) truth.resize(page);
        truth[page - 1].push_back({f[1], f[2], f[3]});
    }
    const ReadingScore s = ScoreReading(truth, readText(csvPath));
    int signedCells = 0, blank = 0, crossed = 0;
    for (const auto& page : truth)
        for (const CellTruth& c : page) {
            signedCells += c.Expected == QStringLiteral("sí");
            blank += c.Expected == QStringLiteral("no");
            crossed += c.Expected == QStringLiteral("dudoso");
        }
    // pages cells right signed blank crossed signed-wrong blank-wrong
    // doubtful-where-none-crosses crossed-not-doubtful misread missing
    std::printf("%zu\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", truth.size(), s.Cells, s.Right, signedCells, blank,
                crossed, s.SignedWrong, s.BlankWrong, s.DoubtfulWhereNoneCrosses, s.CrossedNotDoubtful, s.PagesMisread,
                s.PagesMissing);
    for (const QString& f : s.Faults) std::fprintf(stderr, "%s\n", f.toUtf8().constData());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("--score")) return score(args[1], args[2]);
    ScannerSettings settings;
    int pages = 0;
    QString out;
    QStringList sheets;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool value = i + 1 < args.size();
        if (a == QLatin1String("--dpi") && value) settings.Dpi = args[++i].toDouble();
        else if (a == QLatin1String("--pages") && value)
            pages = args[++i].toInt();
        else if (a == QLatin1String("--seed") && value)
            settings.Seed = args[++i].toUInt();
        else if (a == QLatin1String("--out") && value)
            out = args[++i];
        else
            sheets << a;
    }
    if (pages <= 0 || out.isEmpty() || sheets.isEmpty() || sheets.size() % 2) return usage();
    struct Page {
        QImage printed;
        zrep::PreparedPage prepared;
    };
    std::vector<Page> all;
    for (qsizetype i = 0; i < sheets.size(); i += 2) {
        QString error;
        const std::vector<QImage> printed = RasterisePdf(sheets[i], settings.Dpi, &error);
        const zrep::PreparedReport prepared = zrep::LoadPreparedReport(sheets[i + 1]);
        if (printed.size() != size_t(prepared.PageCount())) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(sheets[i]), qPrintable(error));
            return 1;
        }
        for (size_t p = 0; p < printed.size(); ++p) all.push_back({printed[p], prepared.Pages[p]});
    }
    QFile truth(out + QStringLiteral("/truth.tsv"));
    if (!truth.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
    QTextStream t(&truth);
    const unsigned first = settings.Seed;
    for (int n = 0; n < pages; ++n) {
        settings.Seed = first + unsigned(n);
        const Page& page = all[size_t(n) % all.size()];
        const MadeScan made = MakeScan(page.printed, page.prepared, settings);
        if (!SaveScan(made, QStringLiteral("%1/scan-%2.jpg").arg(out).arg(n + 1, 3, 10, QLatin1Char('0')), settings))
            return 1;
        for (const CellTruth& c : made.Cells)
            t << n + 1 << '\t' << c.Row << '\t' << c.Number << '\t' << c.Expected << '\n';
    }
    return 0;
}
