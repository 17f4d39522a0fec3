#pragma once
// The PDF a printer is sent: the sheet pages chosen, in the order given,
// drawn by the export's own writer with the export's document information,
// so the printer gets the pages "Exportar a PDF" writes (tagged, its text
// searchable, its fonts embedded), never a picture of them. On a paper other
// than the pages' own, each page is scaled evenly and centred on it.
#include "report/PageSink.h"
#include "report/Painter.h"
#include "report/PreparedReport.h"

#include "clib/Export.h"
#include <QSizeF>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;

namespace zrep {

// The sheet's pages `numbers` (from 1, in printing order) of `report`, as
// pointers into it: the report must stay as it is while they are used.
// Raises Exception for a page the report lacks.
ZAFREL_GNPROCE_EXPORT std::vector<const PreparedPage*> PagesToPrint(const PreparedReport& report,
                                                                    const std::vector<int>& numbers);

// Writes `pages` in their order; `paperMm` empty keeps each page's own size.
// `progress(done, total)` hears of every page written; its false stops the
// writing with EAbort. Raises Exception, in Spanish, when a page cannot be
// drawn or written.
ZAFREL_GNPROCE_EXPORT void WritePrintDocument(const std::vector<const PreparedPage*>& pages, const PdfInfo& info,
                                              const QSizeF& paperMm, QIODevice& out,
                                              const std::function<bool(int done, int total)>& progress = {});

// The same document written page by page, as a page sink of a report being
// prepared (zhost's print road): `paperMm` empty keeps each page's own size.
// Raises Exception, in Spanish, when a page cannot be drawn or written.
class ZAFREL_GNPROCE_EXPORT TPrintDocument : public TPageSink {
public:
    TPrintDocument(const PdfInfo& info, const QSizeF& paperMm, QIODevice& out);
    ~TPrintDocument() override;
    TPrintDocument(const TPrintDocument&) = delete;
    TPrintDocument& operator=(const TPrintDocument&) = delete;
    void AddPage(const PreparedPage& page) override;
    // An empty page of the last page's size: on both sides of the paper, what
    // follows starts on a sheet of paper of its own.
    void AddBlankPage();
    // Ends the document; nothing may be added after it.
    void Finish();
    int PageCount() const { return pages_; }

private:
    std::unique_ptr<PdfWriter> writer_;
    int pages_ = 0;
    double lastWidth_ = 210, lastHeight_ = 297;  // mm
};

}  // namespace zrep
