#pragma once
// Pages compared with committed reference images (tests/report/reference).
//
// ExpectLikeReference fails when more than a small share of the pixels
// differ in any channel: the pinned fonts and the painter's fixed hinting
// give the same pixels from machine to machine. On a difference it
// writes NAME-actual.png and NAME-diff.png (differing pixels in red over a
// faded copy) into build/reference-images/ and says how to regenerate the
// references. With ZAFREL_UPDATE_REFERENCES=1 in the environment it writes
// the image as the new reference instead (see the README beside them).
//
// `page` is the page `actual` shows, drawn at kReferenceDpi: the differences
// from the reference are told against its frame lines (FrameLineDifference),
// on a failure and when a reference is written over an older one.
#include "report/PreparedReport.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <map>

inline constexpr double kReferenceDpi = 100;

void ExpectLikeReference(const QImage& actual, const zrep::PreparedPage& page, const QString& name);

// How two images of one size differ: the pixels that differ by more than the
// tolerated step in a channel, how many of them the comparison allows, and
// the largest step of any channel.
struct TImageDifference {
    qsizetype Pixels = 0;
    qsizetype Allowed = 0;
    int LargestStep = 0;
    QImage Picture;  // differing pixels in red over a faded copy
    bool Same() const { return Pixels <= Allowed; }
};
TImageDifference CompareImages(const QImage& actual, const QImage& expected);
// The committed reference image of that name.
QString ReferencePath(const QString& name);

// Where the pixels that differ between two drawings of one page lie: on a
// frame line's edge (within one pixel of the stroke of a side some view of
// `page` has, drawn at `dpi`) or elsewhere, and by how much each differs (the
// largest step of its channels). A change in how the lines are stroked shows
// on the lines alone.
struct TFrameLineDifference {
    qsizetype Pixels = 0;            // differing in any channel
    qsizetype OnLines = 0;           // of them, on a frame line's edge
    int LargestStep = 0;             // of any differing pixel
    int LargestStepElsewhere = 0;    // of those on no line
    std::map<int, qsizetype> Steps;  // pixels by their largest step
    // One line a differing pixel: "x y step", then the line it lies on
    // ("Memo33 L 0.42": the view, the side, the distance in pixels from the
    // pixel's centre to the line's middle) or "elsewhere".
    QStringList Listing;
    bool OnLinesOnly() const { return OnLines == Pixels; }
    // "12833 pixels differ, 12833 on a frame line's edge, 0 elsewhere; the
    // largest step 78 (elsewhere 0); by step: ..."
    QString Summary() const;
};
TFrameLineDifference FrameLineDifference(const QImage& before, const QImage& after, const zrep::PreparedPage& page,
                                         double dpi);
