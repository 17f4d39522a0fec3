#pragma once
// The layout's measures answered by the painter's side: text through the
// one Pango layout that also draws it (TextLayout), pictures by whether the
// painter can draw them. One instance serves one layout run; repeated texts
// (unit names, column titles) and the logo of every page are measured once.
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
    QHash<TextLayout::Key, double> heights_;  // mm, without gaps
    QHash<QByteArray, bool> images_;
};

} // namespace zrep
