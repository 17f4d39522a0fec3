#include "report/ImageRows.h"

#include <vector>
#include <zlib.h>

namespace zrep {
namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";

quint32 be32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
}

// Whether the zlib stream `deflated` holds `height` rows of `rowBytes`
// bytes after a filter type each, and nothing more.
bool holdsRows(const QByteArray& deflated, qint64 rowBytes, qint64 height)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.constData()));
    z.avail_in = uInt(deflated.size());
    const qint64 total = (rowBytes + 1) * height;
    qint64 at = 0;      // bytes of rows inflated so far
    qint64 filter = 0;  // where the next row's filter type is
    unsigned char buffer[65536];
    int status = Z_OK;
    bool sound = true;
    while (status == Z_OK && sound) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        const qint64 got = qint64(sizeof buffer - z.avail_out);
        if (at + got > total) sound = false;
        // Each row's first byte: its filter type, 0 to 4.
        for (; sound && filter < at + got; filter += rowBytes + 1)
            if (buffer[filter - at] > 4) sound = false;
        at += got;
        if (status == Z_BUF_ERROR) break;
    }
    inflateEnd(&z);
    return sound && status == Z_STREAM_END && at == total && z.avail_in == 0;
}

}  // namespace

std::optional<ImageRows> PassableRows(const QByteArray& png)
{
    if (!png.startsWith(QByteArray::fromRawData(kSignature, 8))) return std::nullopt;
    ImageRows rows;
    bool header = false, end = false;
    for (qsizetype at = 8; !end;) {
        if (png.size() - at < 12) return std::nullopt;
        const quint32 length = be32(png.constData() + at);
        const QByteArray type = png.mid(at + 4, 4);
        if (length > quint32(png.size() - at - 12)) return std::nullopt;
        const char* data = png.constData() + at + 8;
        if (!header) {
            // IHDR first: width, height, bit depth, colour type,
            // compression, filter method, interlace.
            if (type != "IHDR" || length != 13) return std::nullopt;
            rows.Width = int(be32(data));
            rows.Height = int(be32(data + 4));
            const auto u = [&](int i) { return static_cast<unsigned char>(data[i]); };
            if (u(8) != 8 || (u(9) != 0 && u(9) != 2) || u(10) != 0 || u(11) != 0 || u(12) != 0) return std::nullopt;
            if (rows.Width <= 0 || rows.Height <= 0) return std::nullopt;
            rows.Colors = u(9) == 2 ? 3 : 1;
            header = true;
        } else if (type == "IDAT") {
            rows.Deflated.append(data, length);
        } else if (type == "tRNS") {
            return std::nullopt;  // a colour that lets the page through
        } else if (type == "IEND") {
            end = true;
        }
        at += 12 + qsizetype(length);
    }
    if (rows.Deflated.isEmpty() || !holdsRows(rows.Deflated, qint64(rows.Width) * rows.Colors, rows.Height))
        return std::nullopt;
    return rows;
}

std::optional<ImageRows> DeflatedRows(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) return std::nullopt;
    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) return std::nullopt;
    ImageRows rows{rgb.width(), rgb.height(), 3, {}};
    const qsizetype rowBytes = qsizetype(rgb.width()) * 3;
    std::vector<unsigned char> row(std::size_t(rowBytes) + 1, 0);  // filter type 0: the row as it is
    unsigned char out[65536];
    // Takes what zlib has for `flush`: all of it, to the stream's end at Z_FINISH.
    auto pump = [&](int flush) {
        int status = Z_OK;
        do {
            z.next_out = out;
            z.avail_out = sizeof out;
            status = deflate(&z, flush);
            if (status == Z_STREAM_ERROR) return status;
            rows.Deflated.append(reinterpret_cast<const char*>(out), qsizetype(sizeof out - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
        return status;
    };
    int status = Z_OK;
    for (int y = 0; y < rgb.height() && status != Z_STREAM_ERROR; ++y) {
        std::copy_n(rgb.constScanLine(y), rowBytes, row.begin() + 1);
        z.next_in = row.data();
        z.avail_in = uInt(row.size());
        status = pump(Z_NO_FLUSH);
    }
    if (status != Z_STREAM_ERROR) status = pump(Z_FINISH);
    deflateEnd(&z);
    if (status != Z_STREAM_END) return std::nullopt;
    return rows;
}

}  // namespace zrep
