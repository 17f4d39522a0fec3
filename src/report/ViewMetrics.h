#pragma once
// What the layout asks of the drawing side about a view's content. The
// layout measures through this interface only: it never lays text out with
// Pango, decodes an image or draws. PaintMetrics (PaintMetrics.h) answers
// with the painter's own text layout and image checks.
#include "report/PreparedReport.h"

#include <QByteArray>
#include <vector>

namespace zrep {

// One line of a view's text as laid out in the view's width.
struct TextLine {
    qsizetype Start = 0;  // index in the view's plain text where the line begins
    double Bottom = 0;    // mm from the top of the text to the line's bottom
};

class ViewMetrics {
public:
    virtual ~ViewMetrics() = default;
    // Height in mm of `view`'s text laid out in its width (Rect), without its
    // gaps; 0 for an empty text.
    virtual double TextHeight(const PreparedView& view) = 0;
    // Its lines in order, empty for an empty text; the last one's Bottom is
    // TextHeight.
    virtual std::vector<TextLine> TextLines(const PreparedView& view) = 0;
    // Whether a picture holding `image` (the file's bytes) can be drawn;
    // one that cannot leaves its box empty.
    virtual bool CanDraw(const QByteArray& image) = 0;
};

}  // namespace zrep
