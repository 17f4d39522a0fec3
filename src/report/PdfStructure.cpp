#include "report/PdfStructure.h"

#include <cairo.h>

namespace zrep {
namespace {

const char* const kDocument = "Document";
const char* const kTable = "Table";
const char* const kRow = "TR";
const char* const kPagination = kPaginationTag;
const char* const kPart = "Span";

bool isCell(StructureRole role) { return role == StructureRole::HeaderCell || role == StructureRole::DataCell; }

bool hasText(const QString& text)
{
    for (QChar c : text)
        if (!c.isSpace()) return true;
    return false;
}

// What a view is in the structure. A text or a picture that printed empty
// (a blank field, a company without a logo) would be an element with
// nothing to read; a cell stays, or its row would lose a column.
StructureRole roleOf(const PreparedView& v)
{
    if (isCell(v.Role)) return v.Role;
    if (v.ViewKind == PreparedView::Kind::Picture) return v.Image.isEmpty() ? StructureRole::None : v.Role;
    return hasText(v.Text) ? v.Role : StructureRole::None;
}

}  // namespace

PdfStructure::PdfStructure(cairo_t* cr)
    : sink_([cr](const char* tag, bool open) {
          if (open) cairo_tag_begin(cr, tag, nullptr);
          else
              cairo_tag_end(cr, tag);
      })
{
}

void PdfStructure::beginLeaf(const char* tag, const std::string& alt, int colSpan)
{
    notes_.push_back({tag, alt, colSpan, tag == kPart && group_ ? group_ : ""});
    begin(tag);
}

void PdfStructure::BeginDocument() { started_ = true; }

// The document's element opens with the first element in it: an element
// with nothing in it would hold, as marked content, all that is drawn.
void PdfStructure::begin(const char* tag)
{
    if (started_ && !document_) {
        sink_(kDocument, true);
        document_ = true;
    }
    sink_(tag, true);
}

// Whether `next` goes into the element `view` opens after a path (the
// frame of `view`, the fill of `next`): then each is a part of its own, or
// the element's content would be cut in two by what is no content.
bool partsFor(const PreparedView& view, const PreparedView* next)
{
    return next && next->JoinsPrevious && !next->BandStart
        && (view.Frame.Any() || (next->ViewKind == PreparedView::Kind::Text && next->Fill));
}

void PdfStructure::BeforeView(const PreparedView& view, const PreparedView* next)
{
    const StructureRole role = roleOf(view);
    // On the document's first page nothing is repeated yet: a print of a
    // sheet's later page alone, or before its first, reads its page header
    // and session block there.
    const bool pagination = view.Repeated && !isCell(role) && !firstPage_;
    if (pagination && element_ == kPagination) return;
    if ((element_ || group_) && element_ != kPagination && view.JoinsPrevious && !view.BandStart) {
        // One more part of the element; without parts, the view is drawn
        // into the element itself.
        if (group_) {
            end(element_);
            beginLeaf(kPart, {}, groupColSpan_);
        }
        return;
    }
    if (view.BandStart) bandStarted_ = true;
    // Anything drawn while an element is open becomes part of it.
    endElement();
    if (pagination) {
        endTable();
        element_ = kPagination;
        beginLeaf(element_);
        return;
    }
    if (role == StructureRole::None) return;
    if (isCell(role)) {
        if (row_ && bandStarted_) {
            end(kRow);
            row_ = false;
        }
        if (!table_) {
            begin(kTable);
            table_ = true;
        }
        if (!row_) {
            begin(kRow);
            row_ = true;
            bandStarted_ = false;
        }
    } else {
        endTable();
    }
    const char* tag = StructureTagName(role);
    const std::string alt = role == StructureRole::Figure ? view.Alt.toStdString() : std::string();
    const int colSpan = isCell(role) ? view.ColSpan : 1;
    if (partsFor(view, next)) {
        // The views that follow into the element make parts of it, each
        // its own run of content.
        group_ = tag;
        begin(group_);
        element_ = kPart;
    } else {
        element_ = tag;
    }
    groupColSpan_ = colSpan;
    beginLeaf(element_, alt, colSpan);
}

void PdfStructure::EndPage()
{
    endElement();
    firstPage_ = false;
}

void PdfStructure::EndDocument()
{
    endTable();
    if (document_) end(kDocument);
    document_ = started_ = false;
}

void PdfStructure::endElement()
{
    if (element_) end(element_);
    if (group_) end(group_);
    element_ = group_ = nullptr;
}

void PdfStructure::endTable()
{
    endElement();
    if (row_) end(kRow);
    if (table_) end(kTable);
    row_ = table_ = false;
}

}  // namespace zrep
