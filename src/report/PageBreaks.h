#pragma once
// Where bands go on pages, decided from measured heights alone: no text, no
// fonts, no drawing. The layout builds and measures a band, describes it as
// a BandBox and hands it over; the page breaks answer with the pieces to put
// on the current page and open new pages through PageSpace.
//
// Rules (millimetres; lengths within kMmTolerance count as equal):
// - A band goes at the current position when it ends above the bottom
//   margin; otherwise a new page opens (its headers are the layout's, their
//   height comes back from PageSpace::OpenPage) and the band goes there.
// - A band that does not fit even on a page holding nothing but its headers
//   is split: each flowing view crossing the margin keeps the lines that fit
//   (at least one) and carries the rest on to the next page, where the rest
//   starts at the top of the band's room and is at least as tall as the
//   view's own height. The band's other views stay on the first page. When a
//   view that cannot flow crosses the margin, or a flowing one starts below
//   it, the band is not split: it is put as it is and what crosses the
//   margin is cut there.
// - A band with neither height nor views leaves the page as it found it, so
//   a page that holds only headers still counts as fresh.
#include "clib/Export.h"

#include <cstddef>
#include <vector>

namespace zrep {

// A built band as the page breaks see it.
struct BandBox {
    struct View {
        bool Visible = true;
        double Top = 0, Height = 0;  // mm in the band
        // A stretching text that may go on over the next pages, line by line.
        bool Flows = false;
        double MinHeight = 0;  // the view's own height: what a continued part keeps at least
        double Gaps = 0;       // room above and below its text, part of its height
    };
    double Height = 0;
    bool Occupies = true;  // it has height or views
    std::vector<View> Views;
};

// A band, or the part of it that goes on the current page.
struct BandPiece {
    struct View {
        bool Shown = false;
        double Top = 0, Height = 0;  // mm in the piece; cut at the bottom margin
        // Lines of a flowing view shown here, [FirstLine, EndLine); EndLine
        // -1 when the view is shown whole.
        int FirstLine = 0, EndLine = -1;
    };
    double Y = 0;             // mm from the paper's top
    double Height = 0;        // room the piece takes
    std::vector<View> Views;  // one for each view of the BandBox, in its order
};

// What the page breaks ask of the layout.
class PageSpace {
public:
    virtual ~PageSpace() = default;
    // Ends the current page and opens the next one with its headers; returns
    // the room those headers take, in mm.
    virtual double OpenPage() = 0;
    // Puts `piece` of the band being printed on the current page.
    virtual void Put(const BandPiece& piece) = 0;
    // Bottoms of the lines of the band's flowing view `view`, in mm from the
    // top of its text, in order; asked only when the band must be split.
    virtual const std::vector<double>& LineBottoms(std::size_t view) = 0;
};

class ZAFREL_GNPROCE_EXPORT PageBreaks {
public:
    // The room of a page runs from `top` to `bottom`, mm from the paper's top.
    PageBreaks(double top, double bottom);

    // A page has been opened whose headers take `headersHeight`.
    void Opened(double headersHeight);
    // Opens a new page unless the current one holds nothing but headers.
    void BreakPage(PageSpace& space);
    // Puts `band` where it goes, opening pages as needed.
    void Print(const BandBox& band, PageSpace& space);

    double Y() const { return y_; }
    bool Fresh() const { return fresh_; }

private:
    void open(PageSpace& space);
    // Splits `box` (whose flowing views show lines from `first` to `end`)
    // at the bottom margin into `head` and the rest, left in `box`, `first`
    // and `end`. False when it cannot be split.
    bool split(BandBox& box, std::vector<int>& first, std::vector<int>& end, BandPiece& head, PageSpace& space);
    void fill(const BandBox& box, const std::vector<int>& first, const std::vector<int>& end, BandPiece& piece) const;

    double top_, bottom_;
    double y_;
    bool fresh_ = true;
};

}  // namespace zrep
