// Page breaks from plain heights, in millimetres, with the sheet's numbers:
// an A4 page with 10 mm margins (room from 10 to 287), a 15 mm page header,
// a 62 mm session block repeated at the top of every page while its session
// lasts, 4 mm attendee rows, a 13 mm footer and the observations box, 4 mm
// at least, whose 3.25 mm lines may go on over pages.
#include "report/PageBreaks.h"

#include <gtest/gtest.h>

#include <string>

using namespace zrep;

namespace {

constexpr double kTop = 10, kBottom = 287, kTol = 1e-9;
constexpr double kPageHeader = 15, kSession = 62, kRow = 4, kFooter = 13;
constexpr double kLine = 3.25, kGaps = 2 / 3.77953;

struct Placed {
    std::string band;
    BandPiece piece;
};

// The layout's side: pages of placed pieces.
class Sheet : public PageSpace {
public:
    Sheet() : breaks(kTop, kBottom)
    {
        pages.emplace_back();
        breaks.Opened(kPageHeader);
    }

    double OpenPage() override
    {
        pages.emplace_back();
        return kPageHeader + (inSession ? kSession : 0);
    }
    void Put(const BandPiece& piece) override { pages.back().push_back({band, piece}); }
    const std::vector<double>& LineBottoms(std::size_t) override { return bottoms; }

    void Print(const std::string& name, const BandBox& box)
    {
        band = name;
        breaks.Print(box, *this);
    }

    // A session of `rows` attendees: its block, the rows and the footer.
    void Session(int rows)
    {
        Print("session", Band(kSession));
        inSession = true;
        for (int i = 0; i < rows; ++i) Print("row", Band(kRow));
        if (rows > 0) Print("footer", Band(kFooter));
        inSession = false;
    }

    // The observations box with `lines` lines.
    void Observations(int lines)
    {
        bottoms.clear();
        for (int i = 1; i <= lines; ++i) bottoms.push_back(i * kLine);
        BandBox box = Band(std::max(4.0, lines * kLine + kGaps));
        box.Views[0].Flows = true;
        box.Views[0].MinHeight = 4;
        box.Views[0].Gaps = kGaps;
        Print("observations", box);
    }

    static BandBox Band(double height)
    {
        BandBox b;
        b.Height = height;
        b.Views.push_back({true, 0, height, false, height, 0});
        return b;
    }

    int Count(std::size_t page, const std::string& name) const
    {
        int n = 0;
        for (const Placed& p : pages.at(page)) n += p.band == name;
        return n;
    }
    int PageOf(const std::string& name) const
    {
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (Count(i, name) > 0) return int(i) + 1;
        return 0;
    }

    PageBreaks breaks;
    std::vector<std::vector<Placed>> pages;
    std::vector<double> bottoms;
    std::string band;
    bool inSession = false;
};

}  // namespace

// A page holds fifty rows under the session block (87 + 50 x 4 = 287).
TEST(PageBreaks, RowsFillPagesOfFiftyAndTheFooterFollowsTheLastRow)
{
    const struct {
        int rows;
        std::vector<int> perPage;
        int footerPage, observationsPage;
    } cases[] = {
        {45, {45}, 1, 1},     // footer ends at 280, observations at 284
        {46, {46}, 1, 2},     // observations would end at 288: on a page of their own
        {49, {49, 0}, 2, 2},  // the footer would end at 296: it moves alone
        {50, {50, 0}, 2, 2},  // the last row ends exactly at the margin
        {51, {50, 1}, 2, 2}, {99, {50, 49, 0}, 3, 3}, {100, {50, 50, 0}, 3, 3}, {101, {50, 50, 1}, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        Sheet s;
        s.Session(c.rows);
        s.Observations(1);
        ASSERT_EQ(int(s.pages.size()), std::max<int>(int(c.perPage.size()), c.observationsPage));
        for (std::size_t p = 0; p < c.perPage.size(); ++p) {
            EXPECT_EQ(s.Count(p, "row"), c.perPage[p]) << "page " << p + 1;
            double y = kTop + kPageHeader + kSession;
            for (const Placed& placed : s.pages[p]) {
                if (placed.band != "row") continue;
                EXPECT_NEAR(placed.piece.Y, y, kTol);
                y += kRow;
            }
        }
        EXPECT_EQ(s.PageOf("footer"), c.footerPage);
        EXPECT_EQ(s.PageOf("observations"), c.observationsPage);
        EXPECT_EQ(s.Count(0, "session"), 1) << "the block prints once; later pages get it from their headers";
        for (const auto& page : s.pages)
            for (const Placed& placed : page) EXPECT_LE(placed.piece.Y + placed.piece.Height, kBottom + kTol);
    }
}

TEST(PageBreaks, AFooterThatDoesNotFitOpensAPageUnderTheRepeatedSessionBlock)
{
    Sheet s;
    s.Session(49);
    ASSERT_EQ(s.pages.size(), 2u);
    ASSERT_EQ(s.pages[1].size(), 1u) << "the footer alone";
    EXPECT_EQ(s.pages[1][0].band, "footer");
    EXPECT_NEAR(s.pages[1][0].piece.Y, kTop + kPageHeader + kSession, kTol) << "below page header and session block";
    // After the session the next page carries the page header alone.
    s.Observations(80);
    EXPECT_EQ(s.PageOf("observations"), 3);
    EXPECT_NEAR(s.pages[2][0].piece.Y, kTop + kPageHeader, kTol);
}

// The observations after a session of two rows start at 108 on page 1.
TEST(PageBreaks, ObservationsGoOnLineByLineOverAsManyPagesAsTheyNeed)
{
    const int perPage = int((kBottom - kTop - kPageHeader - kGaps) / kLine);  // 80 on a page of their own
    const struct {
        int lines;
        std::vector<int> pages;  // pages that hold a piece, 1-based
    } cases[] = {
        {1, {1}},
        {50, {1}},                       // they fit below the footer
        {60, {2}},                       // too tall for the rest of page 1: they start on page 2
        {perPage, {2}},                  // exactly one page of their own
        {perPage + 1, {2, 3}},           // two pages
        {5 * perPage, {2, 3, 4, 5, 6}},  // five pages
        {5 * perPage - 7, {2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        Sheet s;
        s.Session(2);
        s.Observations(c.lines);
        std::vector<int> pages;
        int next = 0;  // the next line not yet placed
        for (std::size_t p = 0; p < s.pages.size(); ++p) {
            for (const Placed& placed : s.pages[p]) {
                if (placed.band != "observations") continue;
                pages.push_back(int(p) + 1);
                const BandPiece::View& v = placed.piece.Views.at(0);
                ASSERT_TRUE(v.Shown);
                const int first = v.FirstLine, end = v.EndLine < 0 ? c.lines : v.EndLine;
                EXPECT_EQ(first, next) << "no line lost or repeated";
                EXPECT_GT(end, first);
                next = end;
                EXPECT_LE(placed.piece.Y + v.Top + v.Height, kBottom + kTol) << "page " << p + 1;
                if (p > 0) { EXPECT_NEAR(placed.piece.Y, kTop + kPageHeader, kTol) << "under the page header alone"; }
                const double base = first > 0 ? s.bottoms[first - 1] : 0;
                // A part that ends the box is at least the box's own height.
                const double least = first > 0 || end == c.lines ? 4.0 : 0.0;
                EXPECT_NEAR(v.Height, std::max(least, s.bottoms[end - 1] - base + kGaps), kTol);
                if (end < c.lines) {
                    EXPECT_GT(placed.piece.Y + s.bottoms[end] - base + kGaps, kBottom) << "the next line did not fit";
                }
            }
        }
        EXPECT_EQ(next, c.lines);
        EXPECT_EQ(pages, c.pages);
    }
}

TEST(PageBreaks, ABandThatCannotFlowIsCutAtTheMarginAndTheNextOneOpensAPage)
{
    Sheet s;
    s.Print("tall", Sheet::Band(300));  // fits on no page, and has nothing to carry on
    s.Print("row", Sheet::Band(kRow));
    ASSERT_EQ(s.pages.size(), 2u);
    ASSERT_EQ(s.pages[0].size(), 1u);
    const BandPiece& tall = s.pages[0][0].piece;
    EXPECT_NEAR(tall.Y, kTop + kPageHeader, kTol) << "on the page it began, not on a blank one";
    EXPECT_NEAR(tall.Views[0].Height, kBottom - tall.Y, kTol) << "cut at the bottom margin";
    EXPECT_EQ(s.PageOf("row"), 2);

    // A band without height or views leaves the page fresh: no empty page.
    Sheet fresh;
    BandBox nothing;
    nothing.Occupies = false;
    fresh.Print("master", nothing);
    fresh.breaks.BreakPage(fresh);
    EXPECT_EQ(fresh.pages.size(), 1u);
    fresh.Print("row", Sheet::Band(kRow));
    fresh.breaks.BreakPage(fresh);
    EXPECT_EQ(fresh.pages.size(), 2u);
}
