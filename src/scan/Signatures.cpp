#include "scan/Signatures.h"

#include "scan/SheetViews.h"

#include <algorithm>
#include <cmath>

namespace zscan {
namespace {

constexpr double kStepMm = 0.1;
constexpr int kMargin = 12;      // samples around the cell: 1.2 mm
constexpr int kSnap = 8;         // a side is looked for within 0.8 mm
constexpr int kInset = 5;        // the inside starts 0.5 mm clear of a side
constexpr int kCrossFrom = 3;    // a crossing mark: ink from 0.3 mm ...
constexpr int kCrossTo = 9;      // ... to 0.9 mm on both sides of a side,
constexpr int kCrossAlong = 10;  // each within 1 mm along it
constexpr int kSpeck = 10;       // samples: 0.1 mm²
constexpr double kGreyFraction = 0.8;

// The cell and its surroundings, sampled: 0 paper, 1 grey, 2 ink.
struct Grid {
    int w = 0, h = 0;
    std::vector<unsigned char> v;
    unsigned char at(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0 : v[size_t(y) * w + x]; }
    bool ink(int x, int y) const { return at(x, y) == 2; }
};

Grid sample(const TInk& ink, const TPlacement& place, const QRectF& cell)
{
    Grid g;
    g.w = int(std::lround(cell.width() / kStepMm)) + 2 * kMargin + 1;
    g.h = int(std::lround(cell.height() / kStepMm)) + 2 * kMargin + 1;
    g.v.assign(size_t(g.w) * g.h, 0);
    const QPointF centre = place.ToImage(cell.center());
    const double paper = ink.Paper(int(centre.x()), int(centre.y()));
    const double inkBelow = TInk::kInkFraction * paper, greyBelow = kGreyFraction * paper;
    const QPointF origin = place.ToImage({cell.left() - kMargin * kStepMm, cell.top() - kMargin * kStepMm});
    const QPointF dx = place.ToImage({cell.left() + (1 - kMargin) * kStepMm, cell.top() - kMargin * kStepMm}) - origin;
    const QPointF dy = place.ToImage({cell.left() - kMargin * kStepMm, cell.top() + (1 - kMargin) * kStepMm}) - origin;
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            const QPointF p = origin + x * dx + y * dy;
            const double grey = ink.Grey(p.x(), p.y());
            g.v[size_t(y) * g.w + x] = grey < inkBelow ? 2 : grey < greyBelow ? 1 : 0;
        }
    return g;
}

// The side nearest `at` along one axis: the line of samples, within kSnap,
// that holds the most ink between `from` and `to` on the other axis.
int snap(const Grid& g, int at, int from, int to, bool vertical)
{
    int best = at, most = -1;
    for (int d = -kSnap; d <= kSnap; ++d) {
        int n = 0;
        for (int t = from; t < to; ++t) n += vertical ? g.ink(at + d, t) : g.ink(t, at + d);
        // Nearer wins a tie.
        if (n > most || (n == most && std::abs(d) < std::abs(best - at))) most = n, best = at + d;
    }
    return best;
}

// A mark crosses the side at `at` (running from `from` to `to`) when, at
// some place along it, ink lies at every distance from kCrossFrom to
// kCrossTo on both sides within kCrossAlong.
bool crossed(const Grid& g, int at, int from, int to, bool vertical)
{
    auto ink = [&](int along, int off) { return vertical ? g.ink(at + off, along) : g.ink(along, at + off); };
    for (int t = from; t < to; ++t) {
        bool all = true;
        for (int side : {-1, 1})
            for (int o = kCrossFrom; all && o <= kCrossTo; ++o) {
                bool any = false;
                for (int a = std::max(from, t - kCrossAlong); !any && a <= std::min(to - 1, t + kCrossAlong); ++a)
                    any = ink(a, side * o);
                all = any;
            }
        if (all) return true;
    }
    return false;
}

struct Inside {
    double ink = 0, grey = 0;
};

// The shares of ink (in marks larger than a speck) and grey inside.
Inside measure(const Grid& g, int x0, int y0, int x1, int y1)
{
    Inside in;
    if (x1 <= x0 || y1 <= y0) return in;
    const int w = x1 - x0, h = y1 - y0;
    std::vector<int> seen(size_t(w) * h, 0);
    std::vector<std::pair<int, int>> stack;
    long inkCount = 0, greyCount = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (g.at(x, y) == 1) ++greyCount;
            if (!g.ink(x, y) || seen[size_t(y - y0) * w + (x - x0)]) continue;
            int size = 0;
            stack.assign(1, {x, y});
            seen[size_t(y - y0) * w + (x - x0)] = 1;
            while (!stack.empty()) {
                const auto [cx, cy] = stack.back();
                stack.pop_back();
                ++size;
                for (const auto& [nx, ny] : {std::pair{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}}) {
                    if (nx < x0 || ny < y0 || nx >= x1 || ny >= y1 || !g.ink(nx, ny)) continue;
                    int& s = seen[size_t(ny - y0) * w + (nx - x0)];
                    if (!s) s = 1, stack.push_back({nx, ny});
                }
            }
            if (size >= kSpeck) inkCount += size;
        }
    in.ink = double(inkCount) / (double(w) * h);
    in.grey = double(greyCount) / (double(w) * h);
    return in;
}

}  // namespace

QString VerdictWord(TVerdict verdict)
{
    switch (verdict) {
    case TVerdict::Signed: return QStringLiteral("sí");
    case TVerdict::Blank: return QStringLiteral("no");
    case TVerdict::Doubtful: break;
    }
    return QStringLiteral("dudoso");
}

std::vector<TRowReading> ReadRows(const TInk& ink, const TPlacement& place, const zrep::PreparedPage& page)
{
    std::vector<TRowReading> rows;
    auto sameRow = [](const zrep::PreparedView& a, const zrep::PreparedView& b) {
        return a.Band == b.Band && std::abs(a.Rect.top() - b.Rect.top()) < 0.01;
    };
    for (const zrep::PreparedView& cell : page.Views) {
        if (cell.Band != kRowBand || cell.Name != kSignatureView) continue;
        TRowReading r;
        for (const zrep::PreparedView& v : page.Views) {
            if (!sameRow(v, cell)) continue;
            if (v.Name == kRowNumberView) r.Row = v.PlainText().trimmed();
            else if (v.Name == kIdView)
                r.Number = v.PlainText().trimmed();
            else if (v.Name == kNameView)
                r.Name = v.PlainText().simplified();
        }
        const Grid g = sample(ink, place, cell.Rect);
        const int x0 = kMargin, y0 = kMargin, x1 = g.w - 1 - kMargin, y1 = g.h - 1 - kMargin;
        const int left = snap(g, x0, y0 + kInset, y1 - kInset, true);
        const int right = snap(g, x1, y0 + kInset, y1 - kInset, true);
        const int top = snap(g, y0, x0 + kInset, x1 - kInset, false);
        const int bottom = snap(g, y1, x0 + kInset, x1 - kInset, false);
        r.Crossed = crossed(g, left, top + kInset, bottom - kInset + 1, true)
            || crossed(g, right, top + kInset, bottom - kInset + 1, true)
            || crossed(g, top, left + kInset, right - kInset + 1, false)
            || crossed(g, bottom, left + kInset, right - kInset + 1, false);
        const Inside in = measure(g, left + kInset + 1, top + kInset + 1, right - kInset, bottom - kInset);
        r.Ink = in.ink;
        if (r.Crossed) r.Verdict = TVerdict::Doubtful;
        else if (in.ink >= kSignedShare)
            r.Verdict = TVerdict::Signed;
        else if (in.ink <= kBlankShare && in.grey < kSmudgeShare)
            r.Verdict = TVerdict::Blank;
        else
            r.Verdict = TVerdict::Doubtful;
        rows.push_back(r);
    }
    return rows;
}

}  // namespace zscan
