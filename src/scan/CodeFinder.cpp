#include "scan/CodeFinder.h"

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

}  // namespace

std::vector<TFoundCode> FindCodes(const QImage& gray)
{
    if (gray.isNull() || gray.format() != QImage::Format_Grayscale8) return {};
    // zbar misses a small symbol among a page's many lines that it finds on
    // its own: the margins are looked at first (the bottom one, and the top
    // one of a sheet scanned upside down), each as it is, twice and three times as large,
    // then the whole page.
    const int band = std::max(1, gray.height() / 6);
    const QRect bands[] = {QRect(0, gray.height() - band, gray.width(), band), QRect(0, 0, gray.width(), band)};
    for (const QRect& r : bands) {
        const QImage part = gray.copy(r);
        for (double zoom : {1.0, 2.0, 3.0}) {
            const QImage seen =
                zoom == 1.0 ? part : part.scaled(part.size() * zoom, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            std::vector<TFoundCode> found = scan(seen, r.topLeft(), zoom);
            if (!found.empty()) return found;
        }
    }
    return scan(gray, {}, 1.0);
}

}  // namespace zscan
