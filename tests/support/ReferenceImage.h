#pragma once
// Pages compared with committed reference images (tests/report/reference).
//
// ExpectLikeReference fails when more than a small share of the pixels
// differ by more than a small step in any channel: the pinned fonts and the
// painter's fixed hinting give the same pixels from machine to machine, and
// the tolerance absorbs rounding in the rasteriser. On a difference it
// writes NAME-actual.png and NAME-diff.png (differing pixels in red over a
// faded copy) into build/reference-images/ and says how to regenerate the
// references. With ZAFREL_UPDATE_REFERENCES=1 in the environment it writes
// the image as the new reference instead (see the README beside them).
#include <QImage>
#include <QString>

void ExpectLikeReference(const QImage& actual, const QString& name);
