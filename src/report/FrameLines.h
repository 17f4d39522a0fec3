#pragma once
// The frame sides a page's painter strokes: a side that a view drawn later on
// the page strokes again, on the same line and over its whole length (one
// view's side or several that meet end to end), is left to that later view.
// Two cells side by side share one vertical line, a row's cells the line
// under the row above: each such line is drawn once, by the last view that
// draws it, as it looks on top of everything drawn before.
//
// Every frame is stroked with one pen (the same width, opaque black, square
// ends), so the later stroke paints every pixel the left-out one would have;
// only the anti-aliased pixels along the line, painted once instead of
// twice, come out a little lighter.
#include "report/PreparedReport.h"

#include <vector>

namespace zrep {

// The pen of every frame: a thin solid line, centred on the view's edge, so
// half of it falls outside the view.
inline constexpr double kFrameLineWidthPt = 0.5;

// For each view of `views` (drawing order), the sides of its frame to stroke.
std::vector<FrameSides> FrameSidesToDraw(const std::vector<PreparedView>& views);

}  // namespace zrep
