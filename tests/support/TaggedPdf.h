#pragma once
// The logical structure of a PDF as a reader of the file finds it: qpdf's
// JSON of the file gives the objects; the page contents are decoded, their
// marked-content sequences followed and their text mapped through each
// font's ToUnicode map, so each element of the structure tree carries the
// text it holds.
//
// Text within one marked-content sequence is joined as drawn, with the
// replacement text of a span in place of what it covers; a new text object,
// a new line or a wide gap inside a TJ array reads as a blank, as it looks
// on paper.
//
// (poppler's pdfinfo -struct-text ends an element's text at the first span
// nested in it, which Cairo writes where a line breaks.)
#include <QString>
#include <QStringList>
#include <vector>

struct PdfElement {
    QString Type;  // "Document", "H1", "TD"...
    QString Text;  // of its own content, in the order of its content items
    std::vector<PdfElement> Kids;

    // Every element below this one (itself included) of `type`, in
    // structure order.
    std::vector<const PdfElement*> All(const QString& type) const;
    // Its own text and its kids', in structure order, blank-separated.
    QString AllText() const;
    // The types of its kids, blank-separated ("TH TH TH").
    QString KidTypes() const;
};

struct TaggedPdf {
    // Reads `path`; false, with `error` set, when qpdf cannot read it or the
    // file has no structure tree.
    bool Read(const QString& path, QString* error);

    PdfElement Root;               // Type "StructTreeRoot"
    bool Marked = false;           // the catalog's /MarkInfo /Marked
    QString Lang;                  // the catalog's /Lang
    bool DisplayDocTitle = false;  // the catalog's /ViewerPreferences
    QString Title;                 // the document information's /Title

    // The texts of the elements that hold text, in structure order.
    QStringList ReadingOrder() const;
};
