#pragma once
// What the clerk chose in the print dialog, and what follows from it without
// a dialog or a printer: the sheet pages printed, in their order, and the
// job's options. The pages are chosen here, once, on the sheet's own page
// numbers; CUPS is never given a page range or page set besides, so no range
// is applied twice.
#include "report/CupsJob.h"

#include "clib/Export.h"
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zrep {

enum class TPageRange { All, FromTo, List, Current };
enum class TPageSet { All, Odd, Even };

struct ZAFREL_GNPROCE_EXPORT TPageChoice {
    TPageRange Range = TPageRange::All;
    int From = 1, To = 1;  // FromTo: sheet page numbers, both printed
    QString List{};        // List: as typed, "2,5" or "1-3,7"
    int Current = 1;       // Current: the page the preview shows
    // Odd or even sheet page numbers among those of the range (never with
    // Current, for which the dialog offers no page set).
    TPageSet Set = TPageSet::All;
    bool Reverse = false;  // last page first
};

// The sheet page numbers (from 1) that print, in printing order, each once.
// A list may name pages in any order and more than once; they print in the
// sheet's order. Raises Exception, in Spanish, for a list that is no list of
// pages, for a page the sheet does not have and for a choice that leaves no
// page.
ZAFREL_GNPROCE_EXPORT std::vector<int> ChosenPages(const TPageChoice& choice, int pageCount);

enum class TSides { OneSided, LongEdge, ShortEdge };

struct ZAFREL_GNPROCE_EXPORT TPrintChoices {
    // The queue, or, when ToFile, the PDF file the pages are written to.
    QString Queue;
    bool ToFile = false;
    QString File;
    TPageChoice Pages;
    int Copies = 1;
    bool Collate = true;
    TSides Sides = TSides::OneSided;
    // Colour or monochrome, when the printer offers both.
    std::optional<bool> Color;
    // The dialog's other CUPS choices (pages per sheet, banners, job hold,
    // billing, priority, the printer's own options), passed as they are.
    TJobOptions Other;
};

// The dialog's CUPS options as Qt keeps them (name, value, name, value...),
// less the page range and page set (ChosenPages decides the pages) and the
// options left empty.
ZAFREL_GNPROCE_EXPORT TJobOptions DialogCupsOptions(const QStringList& qtOptions);

// The job's options: the dialog's other choices, then copies, collation,
// sides, colour and the paper (`media`), which win over a like-named other.
ZAFREL_GNPROCE_EXPORT TJobOptions JobOptions(const TPrintChoices& choices, const QByteArray& media);

}  // namespace zrep
