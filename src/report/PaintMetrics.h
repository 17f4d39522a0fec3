#pragma once
// The layout's measures answered by the painter's side: text through the
// one Pango layout that also draws it (TextLayout), pictures by whether the
// painter can draw them. One instance serves one layout run; texts that come
// back (unit names, column titles) are measured once while they keep coming,
// the logo of every page once.
#include "clib/Export.h"
#include "report/TextLayout.h"
#include "report/ViewMetrics.h"

#include <QHash>

namespace zrep {

class ZAFREL_GNPROCE_EXPORT PaintMetrics : public ViewMetrics {
public:
    double TextHeight(const PreparedView& view) override;
    std::vector<TextLine> TextLines(const PreparedView& view) override;
    bool CanDraw(const QByteArray& image) override;

private:
    static constexpr qsizetype kGeneration = 1024;
    QHash<TextLayout::Key, double> recent_, older_;  // heights in mm, without gaps
    QHash<QByteArray, bool> images_;
};

}  // namespace zrep
