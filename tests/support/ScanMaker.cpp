#include "support/ScanMaker.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QTemporaryDir>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <map>
#include <random>

namespace {

const QString kRowBand = QStringLiteral("DetailData1");
const QString kSignatureView = QStringLiteral("Memo35");
const QString kRowNumberView = QStringLiteral("SysMemo1");
const QString kIdView = QStringLiteral("Memo33");
const QString kSigned = QStringLiteral("sí"), kBlank = QStringLiteral("no"), kDoubtful = QStringLiteral("dudoso");

// Strokes keep this far inside a cell's sides (their middle line; half the
// pen's weight is at most 0.3 mm), so a clean signature never touches one.
constexpr double kInsideMm = 1.3;
// The glass around the sheet, on every side.
constexpr double kGlassMm = 6;

using Rng = std::mt19937;
double uniform(Rng& rng, double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }

struct Cell {
    QRectF Rect;
    QString Row, Number;
    bool Signed = false, Crossed = false;
};

std::vector<Cell> cellsOf(const zrep::PreparedPage& page)
{
    std::vector<Cell> cells;
    for (const zrep::PreparedView& v : page.Views) {
        if (v.Band != kRowBand || v.Name != kSignatureView) continue;
        Cell c;
        c.Rect = v.Rect;
        for (const zrep::PreparedView& o : page.Views)
            if (o.Band == kRowBand && std::abs(o.Rect.top() - v.Rect.top()) < 0.01) {
                if (o.Name == kRowNumberView) c.Row = o.PlainText().trimmed();
                if (o.Name == kIdView) c.Number = o.PlainText().trimmed();
            }
        cells.push_back(c);
    }
    return cells;
}

// A signature: a few pen strokes, each a wavy run to the right with loops,
// within `box` (mm).
void sign(QPainter& p, const QRectF& box, Rng& rng)
{
    const int strokes = 1 + int(rng() % 3);
    for (int s = 0; s < strokes; ++s) {
        QPen pen(QColor::fromRgb(0, 0, 0, 255));
        const int ink = int(uniform(rng, 10, 90));
        pen.setColor(QColor(ink, ink, ink + 20));
        pen.setWidthF(uniform(rng, 0.15, 0.6));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        QPainterPath path;
        double x = uniform(rng, box.left(), box.left() + box.width() * 0.4);
        const double end = uniform(rng, std::min(box.right(), x + 12), box.right());
        const double amp = box.height() / 2, mid = box.center().y();
        const double freq = uniform(rng, 0.6, 2.0), phase = uniform(rng, 0, 6.3);
        path.moveTo(x, std::clamp(mid + amp * std::sin(phase), box.top(), box.bottom()));
        for (double t = 0; x < end; t += 0.25) {
            x += uniform(rng, -0.2, 0.6);
            x = std::clamp(x, box.left(), box.right());
            const double y = mid + amp * (0.8 * std::sin(freq * t * 3 + phase) + 0.2 * uniform(rng, -1, 1));
            path.lineTo(x, std::clamp(y, box.top(), box.bottom()));
            if (t > 200) break;
        }
        p.drawPath(path);
    }
}

// A short scribble around `at`, anywhere but near the cells.
void scribble(QPainter& p, QPointF at, Rng& rng)
{
    QPen pen(QColor(30, 30, 60));
    pen.setWidthF(uniform(rng, 0.2, 0.8));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    QPainterPath path(at);
    for (int i = 0; i < 8; ++i) path.lineTo(at + QPointF(uniform(rng, -3, 3), uniform(rng, -3, 3)));
    p.drawPath(path);
}

}  // namespace

std::vector<QImage> RasterisePdf(const QString& pdf, double dpi, QString* error)
{
    QTemporaryDir dir;
    QProcess gs;
    gs.start(QStringLiteral("gs"),
             {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"), QStringLiteral("-dSAFER"),
              QStringLiteral("-sDEVICE=pnggray"), QStringLiteral("-r%1").arg(dpi), QStringLiteral("-dTextAlphaBits=4"),
              QStringLiteral("-dGraphicsAlphaBits=4"), QStringLiteral("-sOutputFile=%1/p-%04d.png").arg(dir.path()),
              pdf});
    std::vector<QImage> pages;
    if (!gs.waitForFinished(120000) || gs.exitStatus() != QProcess::NormalExit || gs.exitCode() != 0) {
        if (error) *error = QStringLiteral("Ghostscript falló: ") + QString::fromLocal8Bit(gs.readAllStandardError());
        return pages;
    }
    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("p-*.png")}, QDir::Files, QDir::Name);
    for (const QString& f : files) pages.push_back(QImage(dir.filePath(f)).convertToFormat(QImage::Format_Grayscale8));
    return pages;
}

MadeScan MakeScan(const QImage& printed, const zrep::PreparedPage& page, const ScannerSettings& settings)
{
    Rng rng(settings.Seed);
    const double pxPerMm = settings.Dpi / 25.4;
    QImage paper = printed.convertToFormat(QImage::Format_RGB32);
    std::vector<Cell> cells = cellsOf(page);
    {
        QPainter p(&paper);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(pxPerMm, pxPerMm);
        for (size_t i = 0; i < cells.size(); ++i) {
            Cell& c = cells[i];
            if (uniform(rng, 0, 1) >= settings.SignedShare) continue;
            c.Signed = true;
            const QRectF inside = c.Rect.adjusted(kInsideMm, kInsideMm, -kInsideMm, -kInsideMm);
            if (inside.height() > 0.2 && inside.width() > 5) sign(p, inside, rng);
            if (uniform(rng, 0, 1) >= settings.CrossingShare) continue;
            // A stroke from inside across the top, bottom or right side.
            QPen pen(QColor(20, 20, 40));
            pen.setWidthF(uniform(rng, 0.3, 0.6));
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            const int side = int(rng() % 3);
            const double x = uniform(rng, c.Rect.left() + 5, c.Rect.right() - 5);
            QPointF from, to;
            if (side == 0)
                from = {x, c.Rect.top() + 1.5}, to = {x + uniform(rng, -2, 2), c.Rect.top() - uniform(rng, 1.5, 2.5)};
            else if (side == 1)
                from = {x, c.Rect.bottom() - 1.5},
                to = {x + uniform(rng, -2, 2), c.Rect.bottom() + uniform(rng, 1.5, 2.5)};
            else
                from = {c.Rect.right() - 3, c.Rect.center().y()},
                to = {c.Rect.right() + uniform(rng, 1.5, 3), c.Rect.center().y() + uniform(rng, -1, 1)};
            p.drawLine(from, to);
            c.Crossed = true;
            // The cell across that side is crossed too.
            for (Cell& o : cells) {
                if (side == 0 && std::abs(o.Rect.bottom() - c.Rect.top()) < 0.01) o.Crossed = true;
                if (side == 1 && std::abs(o.Rect.top() - c.Rect.bottom()) < 0.01) o.Crossed = true;
            }
        }
        // Stray marks in the margins and over the other columns, 3 mm or
        // more from the signature column and clear of the page's code.
        const int strays = 1 + int(rng() % 4);
        for (int k = 0; k < strays; ++k) {
            QPointF at;
            switch (rng() % 3) {
            case 0: at = {uniform(rng, 3, 7), uniform(rng, 20, 270)}; break;
            case 1: at = {uniform(rng, 205, 207), uniform(rng, 20, 270)}; break;
            default: at = {uniform(rng, 25, 150), uniform(rng, 30, 270)}; break;
            }
            scribble(p, at, rng);
        }
    }

    // On the scanner: turned about the middle, shifted.
    const double turn = uniform(rng, -settings.MaxTurnDegrees, settings.MaxTurnDegrees);
    const QPointF shift(uniform(rng, -settings.MaxShiftMm, settings.MaxShiftMm) * pxPerMm,
                        uniform(rng, -settings.MaxShiftMm, settings.MaxShiftMm) * pxPerMm);
    // The scanner's glass is larger than the sheet (a flatbed's 216 x 297 mm
    // and more), so a sheet shifted on it keeps its edges.
    const int pad = int(std::lround(kGlassMm * pxPerMm));
    QImage scanned(paper.size() + QSize(2 * pad, 2 * pad), QImage::Format_RGB32);
    scanned.fill(QColor(250, 250, 250));
    {
        QPainter p(&scanned);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF centre(paper.width() / 2.0, paper.height() / 2.0);
        p.translate(centre + shift + QPointF(pad, pad));
        p.rotate(turn);
        p.translate(-centre);
        p.drawImage(0, 0, paper);
    }
    // Uneven light (a slope and a darker edge), a paper tone, noise.
    QImage grey = scanned.convertToFormat(QImage::Format_Grayscale8);
    const double slopeX = uniform(rng, -0.2, 0.2), slopeY = uniform(rng, -0.2, 0.2), edge = uniform(rng, 0, 0.15);
    const double tone = uniform(rng, 0.88, 0.98), sigma = uniform(rng, 3, 9);
    std::normal_distribution<double> noise(0, sigma);
    const int w = grey.width(), h = grey.height();
    for (int y = 0; y < h; ++y) {
        uchar* row = grey.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const double fx = double(x) / w - 0.5, fy = double(y) / h - 0.5;
            const double light = tone * (1 - std::abs(slopeX) / 2 + slopeX * fx)
                * (1 - std::abs(slopeY) / 2 + slopeY * fy) * (1 - edge * 4 * (fx * fx + fy * fy));
            row[x] = uchar(std::clamp(row[x] * light + noise(rng), 0.0, 255.0));
        }
    }
    MadeScan made;
    made.Image = grey;
    for (const Cell& c : cells)
        made.Cells.push_back({c.Row, c.Number, c.Crossed ? kDoubtful : c.Signed ? kSigned : kBlank});
    return made;
}

bool SaveScan(const MadeScan& scan, const QString& path, const ScannerSettings& settings)
{
    return scan.Image.save(path, "JPG", settings.JpegQuality);
}

namespace {

// The CSV's fields; quoted fields may hold commas and doubled quotes.
QStringList csvFields(const QString& line)
{
    QStringList fields;
    QString f;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') f += u'"', ++i;
            else if (c == u'"')
                quoted = false;
            else
                f += c;
        } else if (c == u'"')
            quoted = true;
        else if (c == u',')
            fields << f, f.clear();
        else
            f += c;
    }
    fields << f;
    return fields;
}

}  // namespace

ReadingScore ScoreReading(const std::vector<std::vector<CellTruth>>& truth, const QString& csv)
{
    ReadingScore score;
    std::map<int, std::vector<QStringList>> byPage;
    const QStringList lines = csv.split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList f = csvFields(lines[i]);
        if (f.size() == 6) byPage[f[0].toInt()].push_back(f);
    }
    for (size_t p = 0; p < truth.size(); ++p) {
        const auto it = byPage.find(int(p) + 1);
        if (it == byPage.end()) {
            ++score.PagesMissing;
            score.Faults << QStringLiteral("página %1 sin leer").arg(p + 1);
            continue;
        }
        const std::vector<QStringList>& rows = it->second;
        const std::vector<CellTruth>& cells = truth[p];
        bool same = rows.size() == cells.size();
        for (size_t i = 0; same && i < cells.size(); ++i)
            same = rows[i][1] == cells[i].Row && rows[i][2] == cells[i].Number;
        if (!same) {
            ++score.PagesMisread;
            score.Faults << QStringLiteral("página %1 leída como otra").arg(p + 1);
            continue;
        }
        for (size_t i = 0; i < cells.size(); ++i) {
            ++score.Cells;
            const QString& want = cells[i].Expected;
            const QString& got = rows[i][4];
            if (got == want) {
                ++score.Right;
                continue;
            }
            score.Faults << QStringLiteral("página %1 fila %2: %3 leída como %4 (tinta %5)")
                                .arg(p + 1)
                                .arg(cells[i].Row, want, got, rows[i][5]);
            if (want == kSigned) ++score.SignedWrong;
            else if (want == kBlank)
                ++score.BlankWrong;
            else
                ++score.CrossedNotDoubtful;
            if (got == kDoubtful && want != kDoubtful) ++score.DoubtfulWhereNoneCrosses;
        }
    }
    return score;
}
