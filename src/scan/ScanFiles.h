#pragma once
// The pages of a scanned file, as grey images: a PDF from a scanner (each
// page drawn at 300 dpi), a TIFF (every image it holds), a PNG or a JPEG.
// The kind is told by the file's first bytes, not by its name.
#include <QImage>
#include <QString>
#include <vector>

namespace zscan {

// A PDF's pages are drawn at this resolution.
inline constexpr double kPdfDpi = 300;

struct TScanPage {
    QString File;   // as given (its bytes kept, clib/FileNames.h)
    int Index = 0;  // 1-based, within the file
    QImage Gray;    // Format_Grayscale8
};

// Raises Exception with a Spanish message when the file cannot be read or
// holds no page.
std::vector<TScanPage> LoadScans(const QString& file);

}  // namespace zscan
