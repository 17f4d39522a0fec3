#pragma once
// The finishing stage of every PDF the engine writes: what Cairo 1.16 has no
// way to write, added to the file it wrote, so that the file meets the
// machine-checkable points of PDF/UA-1 (README.md lists them).
// Plain C++ over libqpdf, without Qt, so that a program drawing the same
// pages with bare Cairo finishes them the same way (bench/Floor.cpp).
//
// What it does to Cairo's file:
//   - page content: every path that is painted (frames, rules, fills) and
//     anything drawn outside an element becomes an artifact. An element's
//     marked content is closed before such a path; content of the element
//     that follows it opens a new marked-content sequence of that element.
//   - an element noted as pagination leaves the structure, and its content
//     becomes a pagination artifact (/Type /Pagination /Subtype /Header);
//   - each Figure gets its /Alt, each TH /A << /O /Table /Scope /Column >>
//     (with /ColSpan where a cell stands over more than one column, a TD
//     then too);
//   - the catalog gets /Lang, /MarkInfo << /Marked true >>, with a title
//     /ViewerPreferences << /DisplayDocTitle true >>, and /Metadata: an XMP
//     packet with the document information (dc:title, dc:description,
//     dc:creator, xmp:CreatorTool, xmp:CreateDate), dc:language,
//     pdf:Producer and pdfuaid:part 1; the document information's
//     /Producer names Cairo and qpdf, as the packet does;
//   - an image Cairo wrote from a passed image's stand-in gets the passed
//     rows (PdfPassedImage).
//
// qpdf reads the file, the stage's lexer (or, where it cannot, qpdf's
// tokenizer) parses the content streams, and qpdf writes every object that
// changes. The file keeps one revision: unchanged
// objects are copied byte for byte from where qpdf's cross-reference table
// places them (writing the whole file anew through qpdf's writer costs more
// than half the road's own time on a long list), followed by a new
// cross-reference table. Page contents are rewritten on up to eight threads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zrep {

// The structure type the painter asks Cairo for around what repeats an
// earlier page (Cairo takes standard types only, and no artifacts): an
// element of this type becomes a pagination artifact.
inline constexpr const char* kPaginationTag = "NonStruct";

// An element the painter drew content into (a leaf of the structure), as it
// asked Cairo for it.
struct PdfElementNote {
    std::string Tag;  // its structure type ("P", "Figure", "TD", kPaginationTag...)
    std::string Alt;  // a figure's description, UTF-8
    int ColSpan = 1;  // the columns a table cell stands over
    // For a part ("Span") of an element, the element's type: a header cell
    // made of parts gets its attributes all the same.
    std::string PartOf;
};

// Notes of elements in order, sixteen bytes each: a day's document has
// hundreds of thousands of elements, and only a few kinds of tag and
// figure descriptions, each text held once.
class PdfElementNotes {
public:
    PdfElementNotes() = default;
    PdfElementNotes(std::initializer_list<PdfElementNote> notes)
    {
        for (const PdfElementNote& n : notes) push_back(n);
    }
    PdfElementNotes(const std::vector<PdfElementNote>& notes)
    {
        for (const PdfElementNote& n : notes) push_back(n);
    }

    void push_back(const PdfElementNote& n)
    {
        notes_.push_back({text(n.Tag), text(n.Alt), text(n.PartOf), std::int32_t(n.ColSpan)});
    }
    std::size_t size() const { return notes_.size(); }
    bool empty() const { return notes_.empty(); }
    PdfElementNote operator[](std::size_t i) const
    {
        const Packed& p = notes_[i];
        return {texts_[p.Tag], texts_[p.Alt], int(p.ColSpan), texts_[p.PartOf]};
    }

    class const_iterator {
    public:
        const_iterator(const PdfElementNotes* notes, std::size_t i) : notes_(notes), i_(i) {}
        PdfElementNote operator*() const { return (*notes_)[i_]; }
        const_iterator& operator++()
        {
            ++i_;
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return i_ != other.i_; }

    private:
        const PdfElementNotes* notes_;
        std::size_t i_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, notes_.size()}; }

private:
    struct Packed {
        std::uint32_t Tag, Alt, PartOf;
        std::int32_t ColSpan;
    };

    std::uint32_t text(const std::string& t)
    {
        if (t.empty()) return 0;
        const auto [it, added] = index_.try_emplace(t, std::uint32_t(texts_.size()));
        if (added) texts_.push_back(t);
        return it->second;
    }

    std::vector<Packed> notes_;
    std::vector<std::string> texts_{std::string()};  // the first, none
    std::map<std::string, std::uint32_t, std::less<>> index_;
};

// An image whose rows the painter had already compressed (a PNG's own
// image data, report/PngRows.h). Cairo was handed a stand-in for it, a
// JPEG of its size and colours with no picture, whose comment is
// kPassedImageMark followed by the image's key; the stage writes these rows
// in its place, as FlateDecode with the PNG predictors, so Cairo neither
// reads nor compresses the pixels.
struct PdfPassedImage {
    std::string Deflated;  // a zlib stream of the rows, each after its PNG filter type
    int Colors = 3;        // 1 grey, 3 RGB; eight bits a sample
    int Columns = 0;       // pixels a row
};
inline constexpr std::string_view kPassedImageMark = "zafrel-filas ";

struct PdfFinishing {
    // The document's language as a tag ("es-ES"); letters, digits and
    // hyphens only, or none.
    std::string Language;
    // The leaf elements in the order they were drawn, one for each
    // marked-content sequence Cairo wrote.
    PdfElementNotes Elements;
    // The passed images, by their key.
    std::map<std::string, PdfPassedImage, std::less<>> PassedImages;
    // False: every page's content read by qpdf's tokenizer alone, not by the
    // stage's faster lexer first (the tests compare the two).
    bool PlainLexer = true;
};

// Its message is Spanish, in UTF-8.
class PdfFinishError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads `pdf`, a file Cairo wrote with the elements `finishing` notes, and
// hands the finished file to `write` in pieces, in order; `write` returns
// false to stop (the target failed). Nothing is written when the file cannot
// be read, is not laid out as Cairo writes it or does not hold the noted
// elements: PdfFinishError says why. Returns false when `write` stopped.
bool FinishPdf(std::string_view pdf, const PdfFinishing& finishing, const std::function<bool(std::string_view)>& write);

// The same for Cairo's file in `file`, a descriptor of the caller's scratch
// file, open for reading and writing, that holds it from its first byte to
// its end: qpdf reads it from there, and the page contents written again are
// kept after it until the finished file is written, so that none of it is
// held in memory (a day's document is tens of megabytes). The caller removes
// the file.
bool FinishPdf(int file, const PdfFinishing& finishing, const std::function<bool(std::string_view)>& write);

}  // namespace zrep
