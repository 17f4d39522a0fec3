#include "support/ReferenceImage.h"

#include <QDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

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

QString ReferencePath(const QString& name) { return kReferenceDir + u'/' + name + QStringLiteral(".png"); }

void ExpectLikeReference(const QImage& rendered, const QString& name)
{
    const QImage actual = rendered.convertToFormat(QImage::Format_RGB32);
    const QString reference = ReferencePath(name);
    if (qEnvironmentVariableIntValue("ZAFREL_UPDATE_REFERENCES") == 1) {
        ASSERT_TRUE(actual.save(reference)) << reference.toStdString();
        std::printf("reference written: %s\n", reference.toUtf8().constData());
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
                  << ", the largest step of a channel " << d.LargestStep << ". The rendered page is "
                  << actualPath.toStdString()
                  << (diff.isNull() ? std::string() : ", the differences in red " + diffPath.toStdString()) << ". "
                  << regenerate(name).toStdString();
}
