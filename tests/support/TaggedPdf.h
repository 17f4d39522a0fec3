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
//
// Matterhorn() checks the file against the failure conditions of the
// Matterhorn protocol (the machine-checkable tests of PDF/UA-1) that a sheet
// can meet; the top README.md lists them and how each is checked.
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace pdfparts {
class Objects;
}

struct PdfElement {
    QString Type;     // "Document", "H1", "TD"...
    QString Text;     // of its own content, in the order of its content items
    QString Alt;      // its alternative description (/Alt)
    QString Scope;    // a header cell's /Scope ("Column"), from its table attributes
    int ColSpan = 1;  // the columns a cell stands over (/ColSpan)
    std::vector<PdfElement> Kids;

    // Every element below this one (itself included) of `type`, in
    // structure order.
    std::vector<const PdfElement*> All(const QString& type) const;
    // Its own text and its kids', in structure order, blank-separated.
    QString AllText() const;
    // The types of its kids, blank-separated ("TH TH TH").
    QString KidTypes() const;
    // The columns its kids stand over, added up (a row's width).
    int Columns() const;
};

// One failure condition of the Matterhorn protocol as checked on a file:
// where the file meets it (each place a line), nothing when it does not.
struct MatterhornCheck {
    QString Number;     // "01-005"
    QString Condition;  // what fails a file
    QStringList Where;
    QString Examined;  // what was looked at, where the count says something
    bool Failed() const { return !Where.isEmpty(); }
};

struct TaggedPdf {
    // Reads `path`; false, with `error` set, when qpdf cannot read it or the
    // file has no structure tree.
    bool Read(const QString& path, QString* error);
    // The same, for a file that may have no structure tree (Root empty).
    bool ReadAny(const QString& path, QString* error);

    PdfElement Root;               // Type "StructTreeRoot"
    bool Marked = false;           // the catalog's /MarkInfo /Marked
    QString Lang;                  // the catalog's /Lang
    bool DisplayDocTitle = false;  // the catalog's /ViewerPreferences
    QString Title;                 // the document information's /Title

    // The texts of the elements that hold text, in structure order, as a
    // reader hears them: an element's description in place of what it holds.
    QStringList ReadingOrder() const;

    // Every condition checked, in the protocol's order.
    std::vector<MatterhornCheck> Matterhorn() const;

private:
    std::shared_ptr<const pdfparts::Objects> objects_;
    QString warnings_;  // what qpdf said while reading the file
};

// Whether the file at `pdf` meets none of the checked conditions. The message
// lists each condition by number, with where the file fails it.
testing::AssertionResult MeetsPdfUa(const QString& pdf);
// The same, for a file already read.
testing::AssertionResult MeetsPdfUa(const TaggedPdf& pdf, const QString& name);
