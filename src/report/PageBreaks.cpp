#include "report/PageBreaks.h"

#include "report/Units.h"

#include <algorithm>

namespace zrep {

PageBreaks::PageBreaks(double top, double bottom) : top_(top), bottom_(bottom), y_(top) {}

void PageBreaks::Opened(double headersHeight)
{
    y_ = top_ + headersHeight;
    fresh_ = true;
}

void PageBreaks::open(PageSpace& space) { Opened(space.OpenPage()); }

void PageBreaks::BreakPage(PageSpace& space)
{
    if (!fresh_) open(space);
}

void PageBreaks::Print(const BandBox& band, PageSpace& space)
{
    const std::size_t n = band.Views.size();
    std::vector<int> first(n, 0), end(n, -1);
    BandPiece piece;
    // The band is copied only when it has to be split.
    BandBox rest;
    const BandBox* box = &band;
    for (;;) {
        if (y_ + box->Height <= bottom_ + kMmTolerance) break;
        if (!fresh_) {
            open(space);
            continue;
        }
        if (box == &band) {
            rest = band;
            box = &rest;
        }
        if (!split(rest, first, end, piece, space)) break;
        space.Put(piece);
        open(space);
    }
    fill(*box, first, end, piece);
    space.Put(piece);
    y_ += box->Height;
    if (band.Occupies) fresh_ = false;
}

void PageBreaks::fill(const BandBox& box, const std::vector<int>& first, const std::vector<int>& end,
                      BandPiece& piece) const
{
    piece.Y = y_;
    piece.Height = box.Height;
    piece.Views.resize(box.Views.size());
    for (std::size_t i = 0; i < box.Views.size(); ++i) {
        const BandBox::View& v = box.Views[i];
        BandPiece::View& p = piece.Views[i];
        p.Top = v.Top;
        // What crosses the bottom margin is cut there.
        p.Height = std::min(v.Height, bottom_ - (y_ + v.Top));
        p.Shown = v.Visible && p.Height > 0;
        p.FirstLine = first[i];
        p.EndLine = end[i];
    }
}

bool PageBreaks::split(BandBox& box, std::vector<int>& first, std::vector<int>& end, BandPiece& head, PageSpace& space)
{
    const double avail = bottom_ - y_;
    struct Cut {
        std::size_t view;
        int first, cut, end;
        double head, tail;
    };
    std::vector<Cut> cuts;
    for (std::size_t i = 0; i < box.Views.size(); ++i) {
        const BandBox::View& v = box.Views[i];
        if (!v.Visible || v.Top + v.Height <= avail + kMmTolerance) continue;
        if (!v.Flows || v.Top >= avail) return false;
        const std::vector<double>& bottoms = space.LineBottoms(i);
        const int from = first[i], to = end[i] < 0 ? int(bottoms.size()) : end[i];
        const double base = from > 0 ? bottoms[from - 1] : 0;
        // The first line stays even when it alone does not fit.
        int cut = from + 1;
        while (cut < to && bottoms[cut] - base + v.Gaps <= avail - v.Top + kMmTolerance) ++cut;
        // Taller than its lines (its own height is): nothing to carry on.
        if (cut >= to) return false;
        cuts.push_back({i, from, cut, to, bottoms[cut - 1] - base + v.Gaps,
                        std::max(v.MinHeight, bottoms[to - 1] - bottoms[cut - 1] + v.Gaps)});
    }
    if (cuts.empty()) return false;

    BandBox headBox = box;
    headBox.Height = avail;
    std::vector<int> headEnd = end;
    for (const Cut& c : cuts) {
        headBox.Views[c.view].Height = c.head;
        headEnd[c.view] = c.cut;
    }
    fill(headBox, first, headEnd, head);

    // The rest: the flowing parts alone, from the top of the next page's room.
    box.Height = 0;
    for (BandBox::View& v : box.Views) v.Visible = false;
    for (const Cut& c : cuts) {
        BandBox::View& v = box.Views[c.view];
        v.Visible = true;
        v.Top = 0;
        v.Height = c.tail;
        first[c.view] = c.cut;
        end[c.view] = c.end;
        box.Height = std::max(box.Height, c.tail);
    }
    return true;
}

}  // namespace zrep
