#pragma once
// Whether each attendee row's signature cell holds a signature.
//
// The cell is sampled every 0.1 mm in page coordinates (through the page's
// placement), its four sides found again within 0.8 mm of where the
// placement puts them (the darkest line there), and its inside, 0.5 mm
// clear of them, measured: the share of ink in marks larger than a speck
// (0.1 mm²), and the share of grey.
//
//   «dudoso»  a mark crosses a side (ink on both sides of it, running on
//             within 1 mm along it, up to 0.9 mm away), or the ink lies
//             between the two limits, or a grey smudge covers the cell;
//   «sí»      otherwise, at least kSignedShare ink;
//   «no»      at most kBlankShare ink and no smudge.
#include "report/PreparedReport.h"
#include "scan/Ink.h"
#include "scan/Placement.h"

#include <QString>
#include <vector>

namespace zscan {

enum class TVerdict { Signed, Blank, Doubtful };

// «sí», «no», «dudoso».
QString VerdictWord(TVerdict verdict);

struct TRowReading {
    QString Row;     // the running number printed on the row
    QString Number;  // the attendee's identification number
    QString Name;
    TVerdict Verdict = TVerdict::Blank;
    double Ink = 0;  // share of the cell's inside
    bool Crossed = false;
};

inline constexpr double kSignedShare = 0.008;
inline constexpr double kBlankShare = 0.003;
inline constexpr double kSmudgeShare = 0.03;

// The attendee rows of `page` in printed order, each with its verdict.
std::vector<TRowReading> ReadRows(const TInk& ink, const TPlacement& place, const zrep::PreparedPage& page);

}  // namespace zscan
