#include "support/ReferenceImage.h"

#include "report/FrameLines.h"
#include "report/Units.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// A pixel differs when a channel moves by more than this: the pages come out
// the same to the last step (the README beside the references), so no step
// is forgiven...
constexpr int kChannelStep = 0;
// ...and an image differs when more than this share of its pixels do:
// about 19 pixels of an A4 page at 100 dpi, fewer than one changed letter
// of the sheet's 6 pt text turns.
constexpr double kPixelShare = 0.00002;

const QString kReferenceDir = QStringLiteral(ZAFREL_SOURCE_DIR "/tests/report/reference");
const QString kOutputDir = QStringLiteral(ZAFREL_BUILD_DIR "/reference-images");

bool differs(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) > kChannelStep || std::abs(qGreen(a) - qGreen(b)) > kChannelStep
        || std::abs(qBlue(a) - qBlue(b)) > kChannelStep;
}

int largestStep(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// One side of a view's frame in device pixels: the line at `pos` (x of a
// vertical side, y of a horizontal one) from `from` to `to` along it.
struct FrameLine {
    bool vertical;
    double pos, from, to;
    const zrep::PreparedView* view;
    char side;
};

std::vector<FrameLine> frameLines(const zrep::PreparedPage& page, double dpi)
{
    const double px = dpi / zrep::kMmPerInch;  // device pixels per millimetre
    std::vector<FrameLine> out;
    for (const zrep::PreparedView& v : page.Views) {
        const QRectF r = v.Rect.normalized();
        const double l = r.left() * px, ri = r.right() * px, t = r.top() * px, b = r.bottom() * px;
        if (v.Frame.Left) out.push_back({true, l, t, b, &v, 'L'});
        if (v.Frame.Right) out.push_back({true, ri, t, b, &v, 'R'});
        if (v.Frame.Top) out.push_back({false, t, l, ri, &v, 'T'});
        if (v.Frame.Bottom) out.push_back({false, b, l, ri, &v, 'B'});
    }
    return out;
}

QString regenerate(const QString& name)
{
    return QStringLiteral("To accept the new image as the reference, run the test again with "
                          "ZAFREL_UPDATE_REFERENCES=1 and commit %1/%2.png (see %1/README.md).")
        .arg(kReferenceDir, name);
}

}  // namespace

TImageDifference CompareImages(const QImage& rendered, const QImage& reference)
{
    const QImage actual = rendered.convertToFormat(QImage::Format_RGB32);
    const QImage expected = reference.convertToFormat(QImage::Format_RGB32);
    TImageDifference out;
    out.Allowed = qsizetype(double(actual.width()) * actual.height() * kPixelShare);
    out.Picture = QImage(actual.size(), QImage::Format_RGB32);
    for (int y = 0; y < actual.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        const auto* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        auto* d = reinterpret_cast<QRgb*>(out.Picture.scanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            out.LargestStep = std::max({out.LargestStep, std::abs(qRed(a[x]) - qRed(e[x])),
                                        std::abs(qGreen(a[x]) - qGreen(e[x])), std::abs(qBlue(a[x]) - qBlue(e[x]))});
            if (differs(a[x], e[x])) {
                ++out.Pixels;
                d[x] = qRgb(255, 0, 0);
            } else {
                const int g = 255 - (255 - qGray(a[x])) / 4;
                d[x] = qRgb(g, g, g);
            }
        }
    }
    return out;
}

QString TFrameLineDifference::Summary() const
{
    QString bySteps;
    const int bands[] = {1, 9, 33, 65, 129, 256};
    for (std::size_t i = 0; i + 1 < std::size(bands); ++i) {
        qsizetype n = 0;
        for (auto it = Steps.lower_bound(bands[i]); it != Steps.end() && it->first < bands[i + 1]; ++it)
            n += it->second;
        bySteps +=
            QStringLiteral("%1%2-%3: %4").arg(i ? u", "_qs : QString()).arg(bands[i]).arg(bands[i + 1] - 1).arg(n);
    }
    return QStringLiteral("%1 pixels differ, %2 on a frame line's edge, %3 elsewhere; the largest step %4 "
                          "(elsewhere %5); pixels by step %6")
        .arg(Pixels)
        .arg(OnLines)
        .arg(Pixels - OnLines)
        .arg(LargestStep)
        .arg(LargestStepElsewhere)
        .arg(bySteps);
}

TFrameLineDifference FrameLineDifference(const QImage& beforeImage, const QImage& afterImage,
                                         const zrep::PreparedPage& page, double dpi)
{
    const QImage before = beforeImage.convertToFormat(QImage::Format_RGB32);
    const QImage after = afterImage.convertToFormat(QImage::Format_RGB32);
    const std::vector<FrameLine> lines = frameLines(page, dpi);
    // Half the stroke, its square ends included, and one pixel beyond.
    const double reach = zrep::kFrameLineWidthPt / 2 * dpi / zrep::kPointsPerInch + 1;
    TFrameLineDifference out;
    for (int y = 0; y < std::min(before.height(), after.height()); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        for (int x = 0; x < std::min(before.width(), after.width()); ++x) {
            const int step = largestStep(a[x], b[x]);
            if (step == 0) continue;
            ++out.Pixels;
            ++out.Steps[step];
            out.LargestStep = std::max(out.LargestStep, step);
            const double cx = x + 0.5, cy = y + 0.5;
            const FrameLine* nearest = nullptr;
            double distance = 0;
            for (const FrameLine& l : lines) {
                const double across = l.vertical ? cx : cy, along = l.vertical ? cy : cx;
                const double d = std::abs(across - l.pos);
                if (d <= reach && along >= l.from - reach && along <= l.to + reach && (!nearest || d < distance)) {
                    nearest = &l;
                    distance = d;
                }
            }
            QString where = u"elsewhere"_qs;
            if (nearest) {
                ++out.OnLines;
                where = QStringLiteral("%1 %2 %3").arg(nearest->view->Name).arg(nearest->side).arg(distance, 0, 'f', 2);
            } else {
                out.LargestStepElsewhere = std::max(out.LargestStepElsewhere, step);
            }
            out.Listing.append(QStringLiteral("%1 %2 %3 %4").arg(x).arg(y).arg(step).arg(where));
        }
    }
    return out;
}

QString ReferencePath(const QString& name) { return kReferenceDir + u'/' + name + QStringLiteral(".png"); }

void ExpectLikeReference(const QImage& rendered, const zrep::PreparedPage& page, const QString& name)
{
    const QImage actual = rendered.convertToFormat(QImage::Format_RGB32);
    const QString reference = ReferencePath(name);
    if (qEnvironmentVariableIntValue("ZAFREL_UPDATE_REFERENCES") == 1) {
        // What the new image changes, pixel by pixel, beside the other files
        // of a comparison.
        const QImage older(reference);
        ASSERT_TRUE(actual.save(reference)) << reference.toStdString();
        std::printf("reference written: %s\n", reference.toUtf8().constData());
        if (!older.isNull() && older.size() == actual.size()) {
            const TFrameLineDifference d = FrameLineDifference(older, actual, page, kReferenceDpi);
            QDir().mkpath(kOutputDir);
            QFile listing(kOutputDir + u'/' + name + QStringLiteral("-pixels.txt"));
            if (listing.open(QIODevice::WriteOnly | QIODevice::Truncate))
                listing.write(d.Listing.join(u'\n').toUtf8() + (d.Listing.isEmpty() ? "" : "\n"));
            std::printf("  against the one it replaces: %s; each pixel in %s\n", d.Summary().toUtf8().constData(),
                        listing.fileName().toUtf8().constData());
        }
        return;
    }
    const QImage expected = QImage(reference).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << "no reference image " << reference.toStdString() << ". "
                                    << regenerate(name).toStdString();

    const TImageDifference d = expected.size() == actual.size() ? CompareImages(actual, expected) : TImageDifference{};
    if (expected.size() == actual.size() && d.Same()) return;
    const qsizetype different = d.Pixels, allowed = d.Allowed;
    const QImage& diff = d.Picture;

    QDir().mkpath(kOutputDir);
    const QString actualPath = kOutputDir + u'/' + name + QStringLiteral("-actual.png");
    const QString diffPath = kOutputDir + u'/' + name + QStringLiteral("-diff.png");
    actual.save(actualPath);
    if (!diff.isNull()) diff.save(diffPath);
    ADD_FAILURE() << name.toStdString() << " differs from its reference: "
                  << (expected.size() == actual.size() ? QStringLiteral("%1 pixels of %2 (at most %3 allowed)")
                                                             .arg(different)
                                                             .arg(qsizetype(actual.width()) * actual.height())
                                                             .arg(allowed)
                                                       : QStringLiteral("%1x%2 instead of %3x%4")
                                                             .arg(actual.width())
                                                             .arg(actual.height())
                                                             .arg(expected.width())
                                                             .arg(expected.height()))
                         .toStdString()
                  << ", the largest step of a channel " << d.LargestStep
                  << (expected.size() == actual.size() ? " ("
                              + FrameLineDifference(expected, actual, page, kReferenceDpi).Summary().toStdString() + ")"
                                                       : std::string())
                  << ". The rendered page is " << actualPath.toStdString()
                  << (diff.isNull() ? std::string() : ", the differences in red " + diffPath.toStdString()) << ". "
                  << regenerate(name).toStdString();
}
