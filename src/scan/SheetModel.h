#pragma once
// The frame lines of a prepared page (each view's drawn sides), in mm: what
// a scan of the printed page is placed by, and what a cell's sides are.
#include "report/PreparedReport.h"

#include <vector>

namespace zscan {

struct TFrameLine {
    double At;        // y of a horizontal line, x of a vertical one
    double From, To;  // where it runs along the other axis
};

struct TSheetModel {
    std::vector<TFrameLine> Horizontal, Vertical;

    static TSheetModel Of(const zrep::PreparedPage& page);
};

}  // namespace zscan
