#pragma once
// The structure of a tagged PDF, opened and closed around the views while a
// PDF's pages are drawn, from the roles the views carry (PreparedView):
//
//   Document
//     H1, H2, P, Figure            an element per view, in drawing order
//     Table                        a run of cells, closed by the next
//       TR                         element that is no cell
//         TH / TD                  a cell
//
// Each band printed on a page (a view marked BandStart) starts a new row. A
// view that joins the one before it in its band is drawn into that view's
// element (two columns in one cell, a label and its value); where a frame
// or a fill comes between their contents, each view is a part ("Span") of
// the element, so that each holds one run of content. A view without a
// role, a text without characters and a picture
// without an image are drawn outside every element, as the frames and
// rules of a form are; a cell keeps its place in its row even when empty.
//
// What repeats an earlier page (a view marked Repeated: the page header
// after the first page, a group header printed again) is drawn into one
// element per run of such views, of type kPaginationTag: the finishing
// stage (PdfFinish.h) makes it an artifact and takes it out of the
// structure. Its table cells are the exception: every page's table keeps
// its header row. On the document's first page such views are read as any
// other: a print that starts on a later page of the sheet has not shown
// them before. Each element views are drawn into is noted in order (its
// tag, a figure's description), for the finishing stage.
//
// The structure order is therefore the drawing order: a template lists its
// views as they are read.
#include "clib/Export.h"
#include "report/PdfFinish.h"
#include "report/PreparedReport.h"

#include <functional>
#include <utility>
#include <vector>

typedef struct _cairo cairo_t;

namespace zrep {

class ZAFREL_GNPROCE_EXPORT PdfStructure {
public:
    // Where an element is opened (open) or closed, by its tag name.
    using Sink = std::function<void(const char* tag, bool open)>;

    // The elements become Cairo's tags on `cr`.
    explicit PdfStructure(cairo_t* cr);
    explicit PdfStructure(Sink sink) : sink_(std::move(sink)) {}
    PdfStructure(const PdfStructure&) = delete;
    PdfStructure& operator=(const PdfStructure&) = delete;

    // Starts the document, once the first page's size is set. Its element
    // opens with the first element in it: a document with nothing to read
    // has no structure.
    void BeginDocument();
    // Before each view is drawn; `next` is the view drawn after it on the
    // page, if any (whether it joins this view's element).
    void BeforeView(const PreparedView& view, const PreparedView* next = nullptr);
    // After a page's last view: no element but the table goes on over a page.
    void EndPage();
    // Closes everything still open, before the last page is shown.
    void EndDocument();

    // The elements views were drawn into so far, in drawing order.
    const PdfElementNotes& Notes() const { return notes_; }
    // The same, handed over: the structure notes nothing more.
    PdfElementNotes TakeNotes() { return std::move(notes_); }

private:
    void begin(const char* tag);
    void beginLeaf(const char* tag, const std::string& alt = {}, int colSpan = 1);
    void end(const char* tag) { sink_(tag, false); }
    void endElement();
    void endTable();

    Sink sink_;
    PdfElementNotes notes_;
    bool started_ = false, document_ = false, table_ = false, row_ = false;
    // The element the last views were drawn into, left open for a view that
    // joins it.
    const char* element_ = nullptr;
    // The element whose parts the views of element_ are, while it is open,
    // and the columns it stands over.
    const char* group_ = nullptr;
    int groupColSpan_ = 1;
    bool bandStarted_ = false;  // a band began since the row opened
    bool firstPage_ = true;     // no page has ended yet
};

}  // namespace zrep
