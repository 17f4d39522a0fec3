#include "scan/Placement.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace zscan {
namespace {

constexpr double kDegree = M_PI / 180;
// The code's own angle is good to a degree or so; the search goes wider.
constexpr double kAngleSpan = 2.5 * kDegree, kAngleStep = 0.1 * kDegree, kFineStep = 0.01 * kDegree;
// The code's scale is good to a few per cent, its corner to a millimetre.
constexpr double kScaleSpan = 0.07, kScaleStep = 0.0005, kShiftMm = 2.5;
// A stroke is thin across an axis when the ink ends within this distance
// on both sides: frame lines are, filled boxes and thick marks are not.
constexpr double kThinMm = 0.6;

struct Points {
    std::vector<QPointF> across;  // thin across x: pieces of vertical lines
    std::vector<QPointF> down;    // thin across y: pieces of horizontal lines
};

Points thinPoints(const TInk& ink, double scale)
{
    Points p;
    const int k = std::max(2, int(std::lround(kThinMm * scale)));
    for (int y = 0; y < ink.Height(); ++y)
        for (int x = 0; x < ink.Width(); ++x) {
            if (!ink.Dark(x, y)) continue;
            if (!ink.Dark(x - k, y) && !ink.Dark(x + k, y)) p.across.emplace_back(x, y);
            if (!ink.Dark(x, y - k) && !ink.Dark(x, y + k)) p.down.emplace_back(x, y);
        }
    return p;
}

// A histogram of projections, one bin a pixel, from `low`.
struct Profile {
    double low = 0;
    std::vector<double> bins;

    // The ink within a pixel and a half of `at`.
    double Around(double at) const
    {
        const double f = at - low;
        const long i = std::lround(f);
        double sum = 0;
        for (long b = i - 1; b <= i + 1; ++b)
            if (b >= 0 && b < long(bins.size())) sum += bins[size_t(b)];
        return sum;
    }
};

Profile project(const std::vector<QPointF>& pts, double c, double s, bool alongU, double span, int stride = 1)
{
    Profile p;
    p.low = -span;
    p.bins.assign(size_t(3 * span) + 2, 0.0);
    for (size_t i = 0; i < pts.size(); i += size_t(stride)) {
        const QPointF& q = pts[i];
        const double t = (alongU ? q.x() * c + q.y() * s : -q.x() * s + q.y() * c) - p.low;
        // Rounded by hand: std::lround, a call a point, was a third of the page's time.
        if (t < 0) continue;
        const size_t b = size_t(t + 0.5);
        if (b < p.bins.size()) p.bins[b] += 1;
    }
    return p;
}

double sharpness(const Points& pts, double angle, double span, int stride)
{
    const double c = std::cos(angle), s = std::sin(angle);
    double score = 0;
    for (const Profile& p :
         {project(pts.across, c, s, true, span, stride), project(pts.down, c, s, false, span, stride)})
        for (double b : p.bins) score += b * b;
    return score;
}

// The model's lines of one direction, merged by position: their length.
std::vector<std::pair<double, double>> merged(const std::vector<TFrameLine>& lines)
{
    std::map<long, std::pair<double, double>> by;
    for (const TFrameLine& l : lines) {
        auto& e = by[std::lround(l.At * 100)];
        e.first = l.At;
        e.second += std::abs(l.To - l.From);
    }
    std::vector<std::pair<double, double>> out;
    for (const auto& [key, e] : by) out.push_back(e);
    return out;
}

double parabola(double left, double mid, double right)
{
    const double d = left - 2 * mid + right;
    return d < 0 ? std::clamp(0.5 * (left - right) / d, -0.5, 0.5) : 0.0;
}

}  // namespace

QPointF TPlacement::ToImage(QPointF mm) const
{
    const double u = Scale * mm.x() + U0, v = Scale * mm.y() + V0;
    const double c = std::cos(Angle), s = std::sin(Angle);
    return {u * c - v * s, u * s + v * c};
}

double ScaleOfCode(const TFoundCode& code)
{
    const auto& k = code.Corners;
    auto len = [](QPointF a) { return std::hypot(a.x(), a.y()); };
    return (len(k[3] - k[0]) + len(k[2] - k[1]) + len(k[1] - k[0]) + len(k[2] - k[3])) / 4;
}

std::optional<TPlacement> PlacePage(const TInk& ink, const TSheetModel& model, const TFoundCode& code,
                                    QPointF codeTopLeft, double codeSide)
{
    const auto& k = code.Corners;
    const QPointF top = ((k[3] - k[0]) + (k[2] - k[1])) / 2, left = ((k[1] - k[0]) + (k[2] - k[3])) / 2;
    const double lt = std::hypot(top.x(), top.y()), ll = std::hypot(left.x(), left.y());
    if (lt < 8 || ll < 8 || lt / ll > 1.25 || ll / lt > 1.25
        || std::abs(top.x() * left.x() + top.y() * left.y()) / (lt * ll) > 0.2)
        return std::nullopt;
    const double codeScale = (lt + ll) / 2 / codeSide;
    const double span = std::hypot(ink.Width(), ink.Height());
    const Points pts = thinPoints(ink, codeScale);

    // 1. The angle, coarse then fine.
    const double guess = std::atan2(top.y(), top.x());
    auto best = [&](double from, double to, double step, int stride) {
        double at = from, high = -1;
        std::vector<double> scores;
        for (double a = from; a <= to + 1e-12; a += step) {
            scores.push_back(sharpness(pts, a, span, stride));
            if (scores.back() > high) high = scores.back(), at = a;
        }
        const size_t i = size_t(std::lround((at - from) / step));
        if (i > 0 && i + 1 < scores.size()) at += step * parabola(scores[i - 1], scores[i], scores[i + 1]);
        return at;
    };
    double angle = best(guess - kAngleSpan, guess + kAngleSpan, kAngleStep, 3);
    angle = best(angle - 1.5 * kAngleStep, angle + 1.5 * kAngleStep, kFineStep, 1);

    // 2. Scale and offsets: the code's top-left corner, turned, is the anchor.
    const double c = std::cos(angle), s = std::sin(angle);
    const Profile pu = project(pts.across, c, s, true, span), pv = project(pts.down, c, s, false, span);
    const double uq = k[0].x() * c + k[0].y() * s, vq = -k[0].x() * s + k[0].y() * c;
    const auto vertical = merged(model.Vertical), horizontal = merged(model.Horizontal);
    struct Fit {
        double score = -1, shift = 0;
    };
    auto fit = [&](const Profile& p, const std::vector<std::pair<double, double>>& lines, double anchorMm,
                   double anchorPx, double scale) {
        Fit f;
        const int reach = int(std::ceil(kShiftMm * codeScale));
        std::vector<double> scores;
        for (int d = -reach; d <= reach; ++d) {
            double score = 0;
            for (const auto& [at, length] : lines)
                score += std::min(p.Around(scale * (at - anchorMm) + anchorPx + d), 2.5 * length * scale);
            scores.push_back(score);
            if (score > f.score) f.score = score, f.shift = d;
        }
        const size_t i = size_t(f.shift + reach);
        if (i > 0 && i + 1 < scores.size()) f.shift += parabola(scores[i - 1], scores[i], scores[i + 1]);
        return f;
    };
    double bestScore = -1, scale = codeScale;
    Fit bestU, bestV;
    for (double r = 1 - kScaleSpan; r <= 1 + kScaleSpan + 1e-12; r += kScaleStep) {
        const double sc = codeScale * r;
        const Fit fu = fit(pu, vertical, codeTopLeft.x(), uq, sc), fv = fit(pv, horizontal, codeTopLeft.y(), vq, sc);
        if (fu.score + fv.score > bestScore) bestScore = fu.score + fv.score, scale = sc, bestU = fu, bestV = fv;
    }
    TPlacement place;
    place.Angle = angle;
    place.Scale = scale;
    place.U0 = uq + bestU.shift - scale * codeTopLeft.x();
    place.V0 = vq + bestV.shift - scale * codeTopLeft.y();

    // How much of the model's line length is ink where it was placed.
    const int r = std::max(1, int(std::lround(0.2 * scale)));
    double total = 0, found = 0;
    auto check = [&](QPointF mm) {
        const QPointF p = place.ToImage(mm);
        const int x = int(std::lround(p.x())), y = int(std::lround(p.y()));
        total += 1;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (ink.Dark(x + dx, y + dy)) {
                    found += 1;
                    return;
                }
    };
    for (const TFrameLine& l : model.Horizontal)
        for (double t = std::min(l.From, l.To); t <= std::max(l.From, l.To); t += 1) check({t, l.At});
    for (const TFrameLine& l : model.Vertical)
        for (double t = std::min(l.From, l.To); t <= std::max(l.From, l.To); t += 1) check({l.At, t});
    place.LinesFound = total > 0 ? found / total : 0;
    return place;
}

}  // namespace zscan
