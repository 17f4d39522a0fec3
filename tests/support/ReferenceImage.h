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
#include <QImage>
#include <QString>

void ExpectLikeReference(const QImage& actual, const QString& name);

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
