#include "scan/SheetModel.h"

namespace zscan {

TSheetModel TSheetModel::Of(const zrep::PreparedPage& page)
{
    TSheetModel m;
    for (const zrep::PreparedView& v : page.Views) {
        const QRectF& r = v.Rect;
        if (r.width() <= 0 && r.height() <= 0) continue;
        if (v.Frame.Top) m.Horizontal.push_back({r.top(), r.left(), r.right()});
        if (v.Frame.Bottom) m.Horizontal.push_back({r.bottom(), r.left(), r.right()});
        if (v.Frame.Left) m.Vertical.push_back({r.left(), r.top(), r.bottom()});
        if (v.Frame.Right) m.Vertical.push_back({r.right(), r.top(), r.bottom()});
    }
    return m;
}

}  // namespace zscan
