#include "report/PaintMetrics.h"

#include "report/Painter.h"

namespace zrep {

double PaintMetrics::TextHeight(const PreparedView& view)
{
    TextLayout::Key key(view);
    if (auto it = recent_.constFind(key); it != recent_.constEnd()) return *it;
    double height;
    if (auto old = older_.find(key); old != older_.end()) {
        height = *old;
        older_.erase(old);
    } else {
        height = TextLayout::TextHeightMm(view);
    }
    // Each attendee's name is a text of its own: the heights of two
    // generations are kept, the ones asked for lately, so a long list holds
    // no more of them than a short one.
    if (recent_.size() >= kGeneration) {
        older_ = std::move(recent_);
        recent_ = {};
    }
    recent_.insert(std::move(key), height);
    return height;
}

std::vector<TextLine> PaintMetrics::TextLines(const PreparedView& view) { return TextLayout::Lines(view); }

bool PaintMetrics::CanDraw(const QByteArray& image)
{
    auto it = images_.constFind(image);
    if (it == images_.constEnd()) it = images_.insert(image, Painter::Drawable(Painter::DecodeImage(image)));
    return *it;
}

}  // namespace zrep
