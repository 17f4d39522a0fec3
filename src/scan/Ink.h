#pragma once
// What is ink on a scanned page: a pixel darker than a fraction of the paper
// around it. The paper's brightness is taken in blocks of about 12 mm (the
// brightest tenth of each block, then the brightest of its neighbours), so
// uneven lighting and a grey scan move the threshold with them, and a filled
// box smaller than a block does not pass for paper.
#include <QImage>
#include <vector>

namespace zscan {

class TInk {
public:
    // `pxPerMm`: the scan's scale, near enough to size the blocks.
    TInk(const QImage& gray, double pxPerMm);

    int Width() const { return w_; }
    int Height() const { return h_; }
    // The paper's brightness (0..255) at a pixel.
    double Paper(int x, int y) const;
    // Ink: darker than kInkFraction of the paper there.
    bool Dark(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_ && dark_[size_t(y) * w_ + x]; }
    // The grey value at a point (bilinear), white outside the image.
    double Grey(double x, double y) const;

    static constexpr double kInkFraction = 0.6;

private:
    const QImage& gray_;
    int w_, h_, block_, bw_, bh_;
    std::vector<float> paper_;  // per block
    std::vector<unsigned char> dark_;
};

}  // namespace zscan
