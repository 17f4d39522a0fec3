// Pages drawn by the painter, compared pixel by pixel: a view drawn among
// others must look exactly as it does alone on its page, and a frame line
// that views share is drawn once, by the last of them.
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

PreparedView Framed(double x, double y, double w, double h, const char* sides)
{
    PreparedView v;
    v.Rect = QRectF(x, y, w, h);
    v.Frame = FrameSides::Parse(QString::fromLatin1(sides));
    return v;
}

// One side of one view is asked about: whether the page looks exactly the
// same without it (a view drawn later strokes that line over its whole
// length, so it is drawn once) or not. Drawn twice, a line's anti-aliased
// pixels come out darker; left out where nothing else draws it, it is
// missing. The edges lie between pixels, so a line has such pixels.
TEST(Painter, ALineThatViewsShareIsDrawnOnceByTheLastOfThem)
{
    PreparedView grey;
    grey.Rect = QRectF(30.3, 3.1, 5, 10.4);
    grey.Fill = QColor(192, 192, 192);
    const struct {
        const char* why;
        std::vector<PreparedView> views;
        std::size_t view;
        char side;
        bool drawnByALaterView;
    } cases[] = {
        {"cells side by side: the left one's right side",
         {Framed(10.3, 5.2, 20, 6.1, "LRTB"), Framed(30.3, 5.2, 15, 6.1, "LRTB")},
         0,
         'R',
         true},
        {"cells side by side: the right one's left side is the line drawn",
         {Framed(10.3, 5.2, 20, 6.1, "LRTB"), Framed(30.3, 5.2, 15, 6.1, "LRTB")},
         1,
         'L',
         false},
        {"a row under another: the upper one's bottom",
         {Framed(10.3, 5.2, 20, 6.1, "LRTB"), Framed(10.3, 11.3, 20, 6.1, "LRTB")},
         0,
         'B',
         true},
        {"a rule under a row, where the next row's cells meet end to end",
         {Framed(10.3, 5.2, 35, 6.1, "B"), Framed(10.3, 11.3, 20, 6.1, "T"), Framed(30.3, 11.3, 15, 6.1, "T")},
         0,
         'B',
         true},
        {"a rule under a row, where the next row's cells leave a gap",
         {Framed(10.3, 5.2, 35, 6.1, "B"), Framed(10.3, 11.3, 19, 6.1, "T"), Framed(30.3, 11.3, 15, 6.1, "T")},
         0,
         'B',
         false},
        {"a longer side beside a shorter one",
         {Framed(10.3, 5.2, 20, 12.2, "R"), Framed(30.3, 5.2, 15, 6.1, "L")},
         0,
         'R',
         false},
        {"a neighbour a fifth of a millimetre away",
         {Framed(10.3, 5.2, 20, 6.1, "R"), Framed(30.5, 5.2, 15, 6.1, "L")},
         0,
         'R',
         false},
        {"a fill drawn between the two: the earlier side",
         {Framed(10.3, 5.2, 20, 6.1, "R"), grey, Framed(30.3, 5.2, 15, 6.1, "L")},
         0,
         'R',
         true},
        {"a fill drawn between the two: the later side shows over it",
         {Framed(10.3, 5.2, 20, 6.1, "R"), grey, Framed(30.3, 5.2, 15, 6.1, "L")},
         2,
         'L',
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        PreparedPage page;
        page.Width = 60;
        page.Height = 25;
        page.Views = c.views;
        PreparedPage without = page;
        FrameSides& f = without.Views[c.view].Frame;
        (c.side == 'L' ? f.Left : c.side == 'R' ? f.Right : c.side == 'T' ? f.Top : f.Bottom) = false;
        EXPECT_EQ(Painter::RenderPage(page, kDpi) == Painter::RenderPage(without, kDpi), c.drawnByALaterView);
    }
}

}  // namespace
