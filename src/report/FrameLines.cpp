#include "report/FrameLines.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zrep {
namespace {

// Positions closer than this (mm) lie on one line: the layout adds widths
// up, so neighbours' edges may differ in the last bits.
constexpr double kSameLineMm = 1e-6;

enum class Side : unsigned char { Left, Right, Top, Bottom };

// One side of one view: a segment of the line at `pos` (x for a vertical
// side, y for a horizontal one), from `from` to `to` along it.
struct Segment {
    double pos, from, to;
    std::size_t view;
    Side side;
};

void clear(FrameSides& f, Side s)
{
    switch (s) {
    case Side::Left: f.Left = false; break;
    case Side::Right: f.Right = false; break;
    case Side::Top: f.Top = false; break;
    case Side::Bottom: f.Bottom = false; break;
    }
}

// A stretch of a line: start, end.
using Run = std::pair<double, double>;

// The first of `runs` (in order of their starts) that starts after `start`.
template<class Runs> auto firstAfter(Runs& runs, double start)
{
    return std::upper_bound(runs.begin(), runs.end(), start, [](double s, const Run& r) { return s < r.first; });
}

// The stretches of one line that later views stroke, joined where they meet
// or overlap, in order along the line. A line holds a few dozen sides at
// most (one a row of a page): a vector beats a tree here.
class Stretches {
public:
    void Clear() { runs_.clear(); }

    bool Cover(double from, double to) const
    {
        auto it = firstAfter(runs_, from + kSameLineMm);
        if (it == runs_.begin()) return false;
        return std::prev(it)->second >= to - kSameLineMm;
    }

    void Add(double from, double to)
    {
        auto it = firstAfter(runs_, from + kSameLineMm);
        if (it != runs_.begin() && std::prev(it)->second >= from - kSameLineMm) {
            --it;
            from = it->first;
        }
        auto last = it;
        while (last != runs_.end() && last->first <= to + kSameLineMm) {
            to = std::max(to, last->second);
            ++last;
        }
        if (it == last) runs_.insert(it, {from, to});
        else {
            *it = {from, to};
            runs_.erase(it + 1, last);
        }
    }

private:
    std::vector<Run> runs_;
};

// Clears in `sides` each segment of `segments` (one orientation) that later
// views cover.
void leaveToLater(std::vector<Segment>& segments, std::vector<FrameSides>& sides)
{
    Stretches later;
    std::sort(segments.begin(), segments.end(), [](const Segment& a, const Segment& b) { return a.pos < b.pos; });
    for (std::size_t first = 0; first < segments.size();) {
        std::size_t end = first + 1;
        while (end < segments.size() && segments[end].pos - segments[end - 1].pos <= kSameLineMm) ++end;
        // One line, from the last view drawn back to the first; a view's
        // own sides never cover each other (they are one stroke).
        std::sort(segments.begin() + std::ptrdiff_t(first), segments.begin() + std::ptrdiff_t(end),
                  [](const Segment& a, const Segment& b) { return a.view > b.view; });
        later.Clear();
        for (std::size_t i = first; i < end;) {
            std::size_t viewEnd = i;
            while (viewEnd < end && segments[viewEnd].view == segments[i].view) ++viewEnd;
            for (std::size_t k = i; k < viewEnd; ++k)
                if (later.Cover(segments[k].from, segments[k].to)) clear(sides[segments[k].view], segments[k].side);
            for (std::size_t k = i; k < viewEnd; ++k) later.Add(segments[k].from, segments[k].to);
            i = viewEnd;
        }
        first = end;
    }
}

}  // namespace

std::vector<FrameSides> FrameSidesToDraw(const std::vector<PreparedView>& views)
{
    std::vector<FrameSides> sides;
    sides.reserve(views.size());
    std::vector<Segment> vertical, horizontal;
    for (std::size_t i = 0; i < views.size(); ++i) {
        const FrameSides& f = views[i].Frame;
        sides.push_back(f);
        if (!f.Any()) continue;
        const QRectF r = views[i].Rect.normalized();
        if (f.Left) vertical.push_back({r.left(), r.top(), r.bottom(), i, Side::Left});
        if (f.Right) vertical.push_back({r.right(), r.top(), r.bottom(), i, Side::Right});
        if (f.Top) horizontal.push_back({r.top(), r.left(), r.right(), i, Side::Top});
        if (f.Bottom) horizontal.push_back({r.bottom(), r.left(), r.right(), i, Side::Bottom});
    }
    leaveToLater(vertical, sides);
    leaveToLater(horizontal, sides);
    return sides;
}

}  // namespace zrep
