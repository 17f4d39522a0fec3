#pragma once
// The QR codes on a scanned page (zbar), with where their corners are.
#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <array>
#include <vector>

namespace zscan {

struct TFoundCode {
    QByteArray Payload;
    // The symbol's corners in the image, in the symbol's own order: top
    // left, bottom left, bottom right, top right (as printed).
    std::array<QPointF, 4> Corners;
};

// Every QR code zbar finds on `gray` (Format_Grayscale8).
std::vector<TFoundCode> FindCodes(const QImage& gray);

}  // namespace zscan
