// Texts laid out with the pinned fonts, read back from Pango: which glyphs a
// name gets, where its line starts in the cell, and what a break adds.
#include "report/TextLayout.h"

#include <gtest/gtest.h>

using namespace zrep;

namespace {

// A name cell of the attendee list: 50 mm wide, 6 pt.
PreparedView Cell(const QString& text)
{
    PreparedView v;
    v.Text = text;
    v.Rect = QRectF(0, 0, 50, 4);
    v.Font.SizePt = 6;
    v.GapX = 2 / 3.77953;
    return v;
}

int glyphs(PangoLayout* layout)
{
    int n = 0;
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    do {
        if (PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it)) n += run->glyphs->num_glyphs;
    } while (pango_layout_iter_next_run(it));
    pango_layout_iter_free(it);
    return n;
}

}  // namespace

TEST(TextLayout, ThePinnedFontsCoverTheScriptsOfNamesAndRightToLeftStartsAtTheRight)
{
    const struct {
        const char* name;
        bool rightToLeft;
    } cases[] = {
        {"Peña Muñoz Ángela", false}, {"Παπαδόπουλος Νίκος", false},
        {"Иванов Пётр", false},       {"王小明", false},
        {"山田 はなこ", false},       {"김민준", false},
        {"محمد علي", true},           {"דוד כהן", true},
        {"राम शर्मा", false},          {"สมชาย ใจดี", false},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const TextLayout::LayoutPtr layout = TextLayout::Create(Cell(name));
        EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout.get()), 0) << c.name << ": printed as boxes";
        PangoRectangle logical;
        pango_layout_get_extents(layout.get(), nullptr, &logical);
        const int width = pango_layout_get_width(layout.get());
        if (c.rightToLeft) {
            EXPECT_NEAR(logical.x + logical.width, width, PANGO_SCALE) << c.name << " ends at the cell's right side";
        } else {
            EXPECT_EQ(logical.x, 0) << c.name << " starts at the cell's left side";
        }
    }
    // Only what no pinned font covers is a box (Ethiopic here).
    EXPECT_GT(pango_layout_get_unknown_glyphs_count(TextLayout::Create(Cell(u"ሰላም"_qs)).get()), 0);
}

TEST(TextLayout, AWordBrokenAcrossLinesGetsNoHyphen)
{
    for (const QString& word : {QString(60, u'W'), u"Aguirre-Santamaría-Valderrama-Echeverri-Ospina-Villa"_qs}) {
        const TextLayout::LayoutPtr layout = TextLayout::Create(Cell(word));
        ASSERT_GE(pango_layout_get_line_count(layout.get()), 2) << word.toStdString();
        EXPECT_EQ(glyphs(layout.get()), word.size()) << word.toStdString() << ": one glyph a letter, none added";
    }
}
