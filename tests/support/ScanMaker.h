#pragma once
// Scans of printed sheets made as a scanner would return them, for the
// tests and the benchmark of `zhost firmas`. The sheet comes from the real
// PDF, rasterised by Ghostscript as a print system does (not by the
// report's painter, nor by the reader). On that paper the maker signs a
// random share of the «33. Firmas» cells with pen strokes of varying
// weight, makes stray marks away from them, and sometimes lets a stroke
// run across a cell's side; then the sheet lies on the scanner's glass
// (6 mm larger than the sheet on every side) turned and shifted, under
// uneven light, with noise, and is saved as a JPEG of
// quality 50.
//
// Where the cells are it takes from the prepared page (the engine's file of
// the same sheet, ZHOST_SAVE_PREPARED), and it records what each cell must
// read as: «sí» signed, «no» blank, «dudoso» where a mark crosses a side.
#include "report/PreparedReport.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

struct ScannerSettings {
    double Dpi = 200;
    unsigned Seed = 1;
    double MaxTurnDegrees = 3, MaxShiftMm = 5;
    double SignedShare = 0.5;    // of the cells
    double CrossingShare = 0.1;  // of the signed cells, a stroke across a side
    int JpegQuality = 50;
};

struct CellTruth {
    QString Row, Number, Expected;  // Expected: «sí», «no» or «dudoso»
};

struct MadeScan {
    QImage Image;  // what the scanner saved, grey
    std::vector<CellTruth> Cells;
};

// Every page of `pdf` rasterised by Ghostscript at `dpi`, grey. Empty, with
// `error` set, when Ghostscript fails.
std::vector<QImage> RasterisePdf(const QString& pdf, double dpi, QString* error);

// One scan of `printed` (a page of the sheet rasterised at settings.Dpi) whose
// prepared page is `page`.
MadeScan MakeScan(const QImage& printed, const zrep::PreparedPage& page, const ScannerSettings& settings);

// Saves `scan` as the scanner would (JPEG at settings.JpegQuality).
bool SaveScan(const MadeScan& scan, const QString& path, const ScannerSettings& settings);

// How `zhost firmas`' CSV compares with what the scans hold.
struct ReadingScore {
    int Cells = 0, Right = 0;
    int SignedWrong = 0, BlankWrong = 0;  // signed or blank cells read otherwise
    int DoubtfulWhereNoneCrosses = 0;     // «dudoso» on a cell no mark crosses
    int CrossedNotDoubtful = 0;           // a crossed cell read as «sí» or «no»
    int PagesMisread = 0;                 // rows of a page not the page's own
    int PagesMissing = 0;                 // pages without a line in the CSV
    QStringList Faults;                   // each wrong cell, for the message
};

// `truth[i]`: the cells of scanned page i + 1 (the CSV's pagina).
ReadingScore ScoreReading(const std::vector<std::vector<CellTruth>>& truth, const QString& csv);
