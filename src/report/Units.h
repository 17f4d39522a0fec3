#pragma once
// Units of the report engine.
//
// Templates and prepared pages are in millimetres. The painter works in PDF
// points (1 pt = 1/72 inch = 25.4/72 mm), which is what a Cairo PDF surface
// takes as its user unit. Pango measures in Pango units (PANGO_SCALE per user
// unit); its context's resolution is set to 72 dots per inch, so that a font of
// S points is S user units tall and one Pango "pixel" is one point.
// The report component family stores lengths in 1/96-inch screen pixels
// (3.77953 per millimetre); inner text gaps are given in those pixels.
namespace zrep {

inline constexpr double kPointsPerInch = 72.0;
inline constexpr double kMmPerInch = 25.4;
inline constexpr double kPixelsPerMm = 96.0 / kMmPerInch;  // 3.77953

inline constexpr double MmToPt(double mm) { return mm * kPointsPerInch / kMmPerInch; }
inline constexpr double PtToMm(double pt) { return pt * kMmPerInch / kPointsPerInch; }
inline constexpr double PxToMm(double px) { return px / kPixelsPerMm; }

// Lengths closer than this are taken as equal when deciding page breaks, so
// that a row ending exactly at the bottom margin still fits.
inline constexpr double kMmTolerance = 1e-3;

}  // namespace zrep
