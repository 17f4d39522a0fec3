#include "scan/CodeFinder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <zbar.h>

using namespace zbar;

namespace zscan {

namespace {

// zbar over one image; the corners moved by `offset` and divided by `zoom`.
std::vector<TFoundCode> scan(const QImage& gray, QPointF offset, double zoom)
{
    std::vector<TFoundCode> found;
    std::unique_ptr<zbar_image_scanner_t, decltype(&zbar_image_scanner_destroy)> scanner(zbar_image_scanner_create(),
                                                                                         zbar_image_scanner_destroy);
    // Only QR codes: the other symbologies would read a frame's lines as bars.
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    // zbar wants the rows without padding.
    const int w = gray.width(), h = gray.height();
    QByteArray packed(qsizetype(w) * h, Qt::Uninitialized);
    for (int y = 0; y < h; ++y) std::memcpy(packed.data() + qsizetype(y) * w, gray.constScanLine(y), size_t(w));
    std::unique_ptr<zbar_image_t, decltype(&zbar_image_destroy)> image(zbar_image_create(), zbar_image_destroy);
    zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image.get(), unsigned(w), unsigned(h));
    zbar_image_set_data(image.get(), packed.constData(), size_t(packed.size()), nullptr);
    if (zbar_scan_image(scanner.get(), image.get()) <= 0) return found;
    for (const zbar_symbol_t* s = zbar_image_first_symbol(image.get()); s; s = zbar_symbol_next(s)) {
        if (zbar_symbol_get_type(s) != ZBAR_QRCODE || zbar_symbol_get_loc_size(s) != 4) continue;
        TFoundCode code;
        code.Payload = QByteArray(zbar_symbol_get_data(s), int(zbar_symbol_get_data_length(s)));
        for (unsigned i = 0; i < 4; ++i)
            code.Corners[i] =
                offset + QPointF(zbar_symbol_get_loc_x(s, i) + 0.5, zbar_symbol_get_loc_y(s, i) + 0.5) / zoom;
        found.push_back(code);
    }
    return found;
}

// zbar makes its own black and white by the mean of a window that grows
// with the image, to 256 pixels. Over a margin that mean is nearly the
// paper's, and at 200 dpi the light gaps between two dark modules (a pixel
// or so once the toner has spread and the scan has blurred them, grey rather
// than white) fall below it: the modules run together and the symbol is
// lost. So a margin is also handed over already black and white, every
// pixel set against a level between the paper and the ink around it, and
// enlarged before that (smoothly: where a gap's edges fall between two
// pixels is kept).
constexpr int kLevelBlock = 32;  // pixels of the scan: 4 mm at 200 dpi
// Ink and paper are a block's darkest and brightest tenth, each spread over
// the blocks around it (the symbol has no larger plain area).
constexpr double kLevelShare = 0.10;
// The level lies this far from the ink towards the paper: below the middle,
// as spread toner makes dark modules wider than light ones.
constexpr double kLevelFromInk = 0.4;
// Where ink and paper differ by less than this share of the paper, there is
// nothing but paper (and its noise) to see.
constexpr double kLevelContrast = 0.4;
// A margin is enlarged up to this many pixels: a 200 dpi margin three times
// over is 6.4 million; a scan fine enough to pass it has modules large
// enough as they are (and a page of absurd size costs no more).
constexpr qint64 kMaxEnlargedPixels = 16'000'000;

// The level a pixel is ink below, by blocks of the margin at its own scale.
struct Levels {
    int bw = 0, bh = 0;
    std::vector<uchar> below;

    static Levels Of(const QImage& gray)
    {
        Levels l;
        const int w = gray.width(), h = gray.height();
        l.bw = (w + kLevelBlock - 1) / kLevelBlock;
        l.bh = (h + kLevelBlock - 1) / kLevelBlock;
        std::vector<uchar> ink(size_t(l.bw) * l.bh), paper(ink.size());
        for (int by = 0; by < l.bh; ++by)
            for (int bx = 0; bx < l.bw; ++bx) {
                std::array<int, 256> hist{};
                const int x0 = bx * kLevelBlock, y0 = by * kLevelBlock;
                const int x1 = std::min(w, x0 + kLevelBlock), y1 = std::min(h, y0 + kLevelBlock);
                for (int y = y0; y < y1; ++y) {
                    const uchar* row = gray.constScanLine(y);
                    for (int x = x0; x < x1; ++x) ++hist[row[x]];
                }
                const int share = std::max(1, int((x1 - x0) * (y1 - y0) * kLevelShare));
                int v = 0;
                for (int want = share; v < 255 && (want -= hist[v]) > 0;) ++v;
                ink[size_t(by) * l.bw + bx] = uchar(v);
                v = 255;
                for (int want = share; v > 0 && (want -= hist[v]) > 0;) --v;
                paper[size_t(by) * l.bw + bx] = uchar(v);
            }
        l.below.assign(ink.size(), 0);
        for (int by = 0; by < l.bh; ++by)
            for (int bx = 0; bx < l.bw; ++bx) {
                int dark = 255, light = 0;
                for (int ny = std::max(0, by - 1); ny <= std::min(l.bh - 1, by + 1); ++ny)
                    for (int nx = std::max(0, bx - 1); nx <= std::min(l.bw - 1, bx + 1); ++nx) {
                        dark = std::min(dark, int(ink[size_t(ny) * l.bw + nx]));
                        light = std::max(light, int(paper[size_t(ny) * l.bw + nx]));
                    }
                if (light - dark >= kLevelContrast * light)
                    l.below[size_t(by) * l.bw + bx] = uchar(dark + kLevelFromInk * (light - dark) + 0.5);
            }
        return l;
    }
};

// `gray` enlarged `zoom` times, black where darker than its level.
QImage blackAndWhite(const QImage& gray, const Levels& levels, int zoom)
{
    const QImage seen =
        zoom == 1 ? gray : gray.scaled(gray.size() * zoom, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage out(seen.size(), QImage::Format_Grayscale8);
    const int block = kLevelBlock * zoom;
    for (int y = 0; y < seen.height(); ++y) {
        const uchar* in = seen.constScanLine(y);
        const uchar* level = levels.below.data() + size_t(std::min(y / block, levels.bh - 1)) * levels.bw;
        uchar* row = out.scanLine(y);
        for (int x = 0; x < seen.width(); ++x) row[x] = in[x] < level[std::min(x / block, levels.bw - 1)] ? 0 : 255;
    }
    return out;
}

// The codes in `part` (at `at` in the page): as it is, then black and white
// at one, two and three times its size.
std::vector<TFoundCode> scanPart(const QImage& part, QPointF at)
{
    std::vector<TFoundCode> found = scan(part, at, 1.0);
    if (!found.empty()) return found;
    const Levels levels = Levels::Of(part);
    for (int zoom : {1, 2, 3}) {
        if (zoom > 1 && qint64(part.width()) * part.height() * zoom * zoom > kMaxEnlargedPixels) break;
        found = scan(blackAndWhite(part, levels, zoom), at, zoom);
        if (!found.empty()) return found;
    }
    return found;
}

}  // namespace

std::vector<TFoundCode> FindCodes(const QImage& gray)
{
    if (gray.isNull() || gray.format() != QImage::Format_Grayscale8) return {};
    // zbar misses a small symbol among a page's many lines that it finds on
    // its own: the margins are looked at first (the bottom one, and the top
    // one of a sheet scanned upside down), then the whole page.
    const int band = std::max(1, gray.height() / 6);
    const QRect bands[] = {QRect(0, gray.height() - band, gray.width(), band), QRect(0, 0, gray.width(), band)};
    for (const QRect& r : bands) {
        std::vector<TFoundCode> found = scanPart(gray.copy(r), r.topLeft());
        if (!found.empty()) return found;
    }
    std::vector<TFoundCode> found = scan(gray, {}, 1.0);
    if (found.empty()) found = scan(blackAndWhite(gray, Levels::Of(gray), 1), {}, 1.0);
    return found;
}

}  // namespace zscan
