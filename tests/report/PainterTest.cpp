// Pages drawn by the painter, compared pixel by pixel: a view drawn among
// others must look exactly as it does alone on its page.
#include "report/Painter.h"
#include "report/PreparedReport.h"

#include <QImage>
#include <gtest/gtest.h>

#include <functional>

using namespace zrep;

namespace {

constexpr double kDpi = 96;

struct Variant {
    const char* why;
    std::function<void(PreparedView&)> change;
};

PreparedView BaseView()
{
    PreparedView v;
    v.Text = QStringLiteral("PLANTA NORTE - SECCIÓN DE MANTENIMIENTO");
    v.Rect = QRectF(5, 0, 60, 12);
    v.GapX = 1;
    v.GapY = 0.5;
    return v;
}

// Views with one text and settings that each change how it is laid out or
// drawn; a view may not be drawn with the layout of another.
TEST(Painter, ViewsSharingATextAreEachDrawnAsTheirOwnSettingsSay)
{
    const Variant variants[] = {
        {"the view as it is", [](PreparedView&) {}},
        {"the same view again", [](PreparedView&) {}},
        {"narrower, so the text wraps", [](PreparedView& v) { v.Rect.setWidth(30); }},
        {"wider", [](PreparedView& v) { v.Rect.setWidth(90); }},
        {"right aligned", [](PreparedView& v) { v.Align = HAlign::Right; }},
        {"centred", [](PreparedView& v) { v.Align = HAlign::Center; }},
        {"justified and narrow",
         [](PreparedView& v) {
             v.Align = HAlign::Justify;
             v.Rect.setWidth(30);
         }},
        {"not wrapped",
         [](PreparedView& v) {
             v.WordWrap = false;
             v.Rect.setWidth(30);
         }},
        {"bold", [](PreparedView& v) { v.Font.Bold = true; }},
        {"italic", [](PreparedView& v) { v.Font.Italic = true; }},
        {"larger", [](PreparedView& v) { v.Font.SizePt = 14; }},
        {"another family", [](PreparedView& v) { v.Font.Family = QStringLiteral("Courier New"); }},
        {"in red", [](PreparedView& v) { v.Font.Color = Qt::red; }},
        {"a wider gap", [](PreparedView& v) { v.GapX = 4; }},
        {"vertically centred", [](PreparedView& v) { v.VertAlign = VAlign::Center; }},
        {"as simple HTML",
         [](PreparedView& v) {
             v.Html = true;
             v.Text = QStringLiteral("PLANTA <b>NORTE</b>");
         }},
    };
    PreparedPage all;
    all.Width = 100;
    all.Height = 14.0 * std::size(variants);
    std::vector<PreparedView> views;
    for (size_t i = 0; i < std::size(variants); ++i) {
        PreparedView v = BaseView();
        variants[i].change(v);
        v.Rect.moveTop(14.0 * i);
        views.push_back(v);
        all.Views.push_back(v);
    }
    const QImage together = Painter::RenderPage(all, kDpi);
    for (size_t i = 0; i < views.size(); ++i) {
        PreparedPage alone = all;
        alone.Views = {views[i]};
        const QImage single = Painter::RenderPage(alone, kDpi);
        ASSERT_EQ(single.size(), together.size());
        // The band of the page that holds this view and no other.
        const int top = int(14.0 * i / 25.4 * kDpi), bottom = int(14.0 * (i + 1) / 25.4 * kDpi) - 1;
        bool same = true;
        for (int y = top; y < bottom && same; ++y)
            for (int x = 0; x < single.width() && same; ++x) same = single.pixel(x, y) == together.pixel(x, y);
        EXPECT_TRUE(same) << variants[i].why;
    }
}

}  // namespace
