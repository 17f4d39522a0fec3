#include "scan/Ink.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zscan {
namespace {

constexpr double kBlockMm = 12;
// A block's paper is its brightest tenth: ink and lines are far fewer.
constexpr double kPaperShare = 0.10;

}  // namespace

TInk::TInk(const QImage& gray, double pxPerMm)
    : gray_(gray), w_(gray.width()), h_(gray.height()), block_(std::max(8, int(kBlockMm * pxPerMm)))
{
    bw_ = (w_ + block_ - 1) / block_;
    bh_ = (h_ + block_ - 1) / block_;
    std::vector<float> own(size_t(bw_) * bh_, 255.f);
    for (int by = 0; by < bh_; ++by)
        for (int bx = 0; bx < bw_; ++bx) {
            std::array<int, 256> hist{};
            const int x0 = bx * block_, y0 = by * block_;
            const int x1 = std::min(w_, x0 + block_), y1 = std::min(h_, y0 + block_);
            int n = 0;
            for (int y = y0; y < y1; y += 2) {
                const uchar* row = gray.constScanLine(y);
                for (int x = x0; x < x1; x += 2, ++n) ++hist[row[x]];
            }
            int want = std::max(1, int(n * kPaperShare)), v = 255;
            for (; v > 0 && (want -= hist[v]) > 0; --v) {}
            own[size_t(by) * bw_ + bx] = float(v);
        }
    paper_.assign(own.size(), 0.f);
    for (int by = 0; by < bh_; ++by)
        for (int bx = 0; bx < bw_; ++bx) {
            float best = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = bx + dx, ny = by + dy;
                    if (nx >= 0 && ny >= 0 && nx < bw_ && ny < bh_) best = std::max(best, own[size_t(ny) * bw_ + nx]);
                }
            paper_[size_t(by) * bw_ + bx] = best;
        }
    // Paper(x, y) for every pixel, a row at a time: the blocks' values
    // between the row's two block rows first, then along the row.
    std::vector<int> left(static_cast<size_t>(w_)), right(static_cast<size_t>(w_));
    std::vector<double> along(static_cast<size_t>(w_));
    for (int x = 0; x < w_; ++x) {
        const double fx = std::clamp((x + 0.5) / block_ - 0.5, 0.0, double(bw_ - 1));
        left[size_t(x)] = int(fx);
        right[size_t(x)] = std::min(int(fx) + 1, bw_ - 1);
        along[size_t(x)] = fx - int(fx);
    }
    std::vector<double> between(static_cast<size_t>(bw_));
    dark_.assign(size_t(w_) * h_, 0);
    for (int y = 0; y < h_; ++y) {
        const double fy = std::clamp((y + 0.5) / block_ - 0.5, 0.0, double(bh_ - 1));
        const int y0 = int(fy), y1 = std::min(y0 + 1, bh_ - 1);
        const double ay = fy - y0;
        for (int bx = 0; bx < bw_; ++bx)
            between[size_t(bx)] = (1 - ay) * paper_[size_t(y0) * bw_ + bx] + ay * paper_[size_t(y1) * bw_ + bx];
        const uchar* row = gray.constScanLine(y);
        unsigned char* out = dark_.data() + size_t(y) * w_;
        for (int x = 0; x < w_; ++x) {
            const double ax = along[size_t(x)];
            const double paper = (1 - ax) * between[size_t(left[size_t(x)])] + ax * between[size_t(right[size_t(x)])];
            out[x] = row[x] < kInkFraction * paper;
        }
    }
}

double TInk::Paper(int x, int y) const
{
    // Bilinear between block centres.
    const double fx = std::clamp((x + 0.5) / block_ - 0.5, 0.0, double(bw_ - 1));
    const double fy = std::clamp((y + 0.5) / block_ - 0.5, 0.0, double(bh_ - 1));
    const int x0 = int(fx), y0 = int(fy);
    const int x1 = std::min(x0 + 1, bw_ - 1), y1 = std::min(y0 + 1, bh_ - 1);
    const double ax = fx - x0, ay = fy - y0;
    auto at = [this](int bx, int by) { return double(paper_[size_t(by) * bw_ + bx]); };
    return (1 - ay) * ((1 - ax) * at(x0, y0) + ax * at(x1, y0)) + ay * ((1 - ax) * at(x0, y1) + ax * at(x1, y1));
}

double TInk::Grey(double x, double y) const
{
    if (x < 0 || y < 0 || x > w_ - 1 || y > h_ - 1) return 255;
    const int x0 = int(x), y0 = int(y);
    const int x1 = std::min(x0 + 1, w_ - 1), y1 = std::min(y0 + 1, h_ - 1);
    const double ax = x - x0, ay = y - y0;
    const uchar* r0 = gray_.constScanLine(y0);
    const uchar* r1 = gray_.constScanLine(y1);
    return (1 - ay) * ((1 - ax) * r0[x0] + ax * r0[x1]) + ay * ((1 - ax) * r1[x0] + ax * r1[x1]);
}

}  // namespace zscan
