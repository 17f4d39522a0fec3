#include "report/PaintMetrics.h"

#include "report/Painter.h"

namespace zrep {

double PaintMetrics::TextHeight(const PreparedView& view)
{
    TextLayout::Key key(view);
    auto it = heights_.constFind(key);
    if (it == heights_.constEnd()) it = heights_.insert(std::move(key), TextLayout::TextHeightMm(view));
    return *it;
}

std::vector<TextLine> PaintMetrics::TextLines(const PreparedView& view) { return TextLayout::Lines(view); }

bool PaintMetrics::CanDraw(const QByteArray& image)
{
    auto it = images_.constFind(image);
    if (it == images_.constEnd()) it = images_.insert(image, Painter::Drawable(Painter::DecodeImage(image)));
    return *it;
}

} // namespace zrep
