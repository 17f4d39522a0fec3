#pragma once
// Where a printed page lies on its scan. The page's code gives a first
// guess (its corners fix the turn to a quarter and the scale to a few
// per cent, but a small angle error taken from a symbol 7.5 mm wide grows to
// millimetres at the top of the page); the page's own frame lines then fix
// the angle, the scale and the offsets:
//
//   1. the angle that makes the thin vertical strokes pile up on the fewest
//      columns and the thin horizontal ones on the fewest rows;
//   2. along each axis, the scale and offset at which the model's lines
//      (TSheetModel) fall on the most ink, each line counted up to its own
//      length, so text between them weighs little.
//
// The result maps page millimetres to image pixels.
#include "scan/CodeFinder.h"
#include "scan/Ink.h"
#include "scan/SheetModel.h"

#include <QPointF>
#include <QRectF>
#include <optional>

namespace zscan {

struct TPlacement {
    double Angle = 0;       // radians, the page's turn on the scan
    double Scale = 1;       // pixels per mm
    double U0 = 0, V0 = 0;  // offsets along the turned axes, pixels
    double LinesFound = 0;  // share of the model's line length found on the scan

    QPointF ToImage(QPointF mm) const;
};

// The scale the code's corners give (pixels per mm), for the ink's blocks.
double ScaleOfCode(const TFoundCode& code);

// `codeTopLeft`: the printed symbol's top-left corner, in mm. None when the
// code's corners are no square.
std::optional<TPlacement> PlacePage(const TInk& ink, const TSheetModel& model, const TFoundCode& code,
                                    QPointF codeTopLeft, double codeSide);

}  // namespace zscan
