#pragma once
// An opaque image's rows as a PDF's FlateDecode with the PNG predictors
// (/Predictor 15) reads them: one zlib stream of the rows, each after its
// PNG filter type. The PDF writer hands them to the finishing stage
// (PdfFinish.h, PdfPassedImage) instead of letting Cairo compress the
// pixels at its default level, which was most of a one-page sheet's work.
//   - A PNG of eight bits a sample, grey or RGB, without transparency and
//     not interlaced has them already: its IDAT chunks are that stream, and
//     the PDF gets the PNG's own image data, nothing decoded or compressed.
//   - Any other opaque image's pixels are compressed here, at zlib's
//     fastest level.
// Either way the PDF shows the same pixels; only the bytes that hold them
// differ.
#include <QByteArray>
#include <QImage>
#include <optional>

namespace zrep {

struct ImageRows {
    int Width = 0, Height = 0;
    int Colors = 0;       // 1 grey, 3 RGB
    QByteArray Deflated;  // the zlib stream
};

// None unless `png` is such a PNG and its image data inflates to exactly
// its rows, each with one of PNG's filter types.
std::optional<ImageRows> PassableRows(const QByteArray& png);

// The RGB rows of `image` (its alpha is not looked at), each with filter
// type 0; none when zlib fails.
std::optional<ImageRows> DeflatedRows(const QImage& image);

}  // namespace zrep
