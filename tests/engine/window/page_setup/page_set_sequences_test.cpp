// Page setups and the page object driven by random sequences of their
// setters, moves and handle drags, with values at the ends of their ranges,
// checked after every call: the sheet and the page stay one consistent page
// whatever was refused on the way.
#include "page_set_fixture.h"

#include "engine/editing/window_level/page.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs over the office printer, so that the random calls have papers to switch between, including
// the Legal one without a size, which is refused.
class PageSetSequencesTest : public PageSetTest {
protected:
    std::vector<FakePrinter> printers() const override { return {officePrinter()}; }
};

// What must hold of a page setup after any call, "" when it does.
std::string brokenInvariant(const CPageSet &set)
{
    const VPSetup &s = set.Setup();
    const PageRecord &p = set.Page();
    const int index = set.GetActivePaperIndex();
    if (s.leftMargin < 0 || s.rightMargin < 0 || s.topMargin < 0 || s.bottomMargin < 0)
        return "a negative margin";
    // Summed in 64 bits, as two large margins could overflow 32. The sum must stay below the side:
    // on a 2100 wide page 1000 + 1099 holds and 1000 + 1100 does not.
    if (int64_t(s.leftMargin) + s.rightMargin >= set.GetPageXLenght() ||
        int64_t(s.topMargin) + s.bottomMargin >= set.GetPageYLenght())
        return "margins filling the paper";
    // The sides are stored short first whichever way the page lies; only the orientation tells
    // landscape. Equal sides pass.
    if (s.paperWidth > s.paperHeight)
        return "the paper's long side stored first";
    if (s.orientation != 1 && s.orientation != 2)
        return "no orientation";
    // The range is tested before the subscript, so a bad index is reported and not used.
    if (index < 0 || size_t(index) >= set.Papers().size() ||
        set.Papers()[size_t(index)].number != s.paperNumber)
        return "the active paper naming another paper number";
    if (p.extension.x < 5 || p.extension.y < 5)
        return "an extension below 5 units";
    // The corners may lie near opposite ends of the 32-bit range, so their distance is taken in 64
    // bits.
    if (int64_t(p.page.x2) - p.page.x1 != p.extension.x || int64_t(p.page.y2) - p.page.y1 != p.extension.y)
        return "the page's rectangle across its extension";
    if (p.page.x1 != p.origin.x || p.page.y1 != p.origin.y)
        return "the page's rectangle away from its origin";
    // An empty printable rectangle, with equal edges, is allowed; one outside the page or with
    // swapped edges is not.
    if (p.printable.x1 > p.printable.x2 || p.printable.y1 > p.printable.y2 || p.printable.x1 < p.page.x1 ||
        p.printable.x2 > p.page.x2 || p.printable.y1 < p.page.y1 || p.printable.y2 > p.page.y2)
        return "the printable rectangle outside the page or inside out";
    // The page has its paper's shape, to the two units that growing a side
    // evenly on both of its ends may leave it short.
    const double paper = double(set.GetPageXLenght()) * p.extension.y;
    // Comparing cross products avoids a division. For A4 with an extension of 770 x 1089 both are
    // 2286900: 2100 x 1089 and 2970 x 770.
    const double page = double(set.GetPageYLenght()) * p.extension.x;
    // One unit of extension shifts a product by the paper's other side, so two units on each side
    // allow 2 x (2100 + 2970) = 10140 on A4.
    if (std::abs(paper - page) > 2.0 * (double(set.GetPageXLenght()) + set.GetPageYLenght()))
        return "the page not of its paper's shape: " + std::to_string(set.GetPageXLenght()) + " x " +
               std::to_string(set.GetPageYLenght()) + " against " + std::to_string(p.extension.x) + " x " +
               std::to_string(p.extension.y);
    return "";
}

TEST_F(PageSetSequencesTest, RandomSequencesKeepOnePage)
{
    // The seed is fixed, so the same build draws the same calls again. That matters because the
    // failure message names the calls without their arguments.
    std::mt19937 random(12345);
    // Values stand on both sides of the limits: 4 and 5 for an extension, 49 and 50 for a custom
    // side, 1049 and 1050 for margins on A4, where 1050 + 1050 fills the 2100 and 1049 + 1050 does
    // not. The lowest value is written as a difference because 2147483648 does not fit a signed
    // 32-bit number.
    const std::vector<LONG> values = {-2147483647 - 1,
                                      -1,
                                      0,
                                      1,
                                      4,
                                      5,
                                      49,
                                      50,
                                      127,
                                      1000,
                                      1049,
                                      1050,
                                      2099,
                                      2100,
                                      2970,
                                      5000,
                                      65535,
                                      100000,
                                      1073741824,
                                      2147483647};
    const auto value = [&] { return values[random() % values.size()]; };
    const auto alignment = [&] { return int(random() % 3); };
    for (int run = 0; run < 300; ++run) {
        auto set = makeSet();
        // A set that starts out broken is caught here and not blamed on the first call.
        ASSERT_EQ(brokenInvariant(*set), "");
        std::ostringstream calls;
        // Built anew for each run because the entries refer to that run's set. Arguments are drawn
        // when an entry is called, not when the table is made. Paper indexes run from -1 to 6 over
        // a list of five, so -1, 5 and 6 lie outside it.
        const std::vector<std::pair<const char *, std::function<bool()>>> members = {
            {"SetLeftMargin", [&] { return set->SetLeftMargin(value()); }},
            {"SetTopMargin", [&] { return set->SetTopMargin(value()); }},
            {"SetRightMargin", [&] { return set->SetRightMargin(value()); }},
            {"SetBottomMargin", [&] { return set->SetBottomMargin(value()); }},
            {"SetMargins",
             [&] {
                 // The four edges are drawn independently, so negative and crossing margins come
                 // up too.
                 const RECT m{value(), value(), value(), value()};
                 return set->SetMargins(&m);
             }},
            {"ChangeOrientation", [&] { return set->ChangeOrientation(); }},
            {"SetLandscape", [&] { return set->SetLandscape(); }},
            {"SetPaperByIndex", [&] { return set->SetPaperByIndex(int(random() % 8) - 1); }},
            {"SetPaperByNumber", [&] { return set->SetPaperByNumber(int(value())); }},
            {"SetPageXLenght", [&] { return set->SetPageXLenght(value()); }},
            {"SetPageYLenght", [&] { return set->SetPageYLenght(value()); }},
            {"SetXExtension", [&] { return set->SetXExtension(value()); }},
            {"SetYExtension", [&] { return set->SetYExtension(value()); }},
            {"SetXOrigin", [&] { return set->SetXOrigin(value()); }},
            {"SetYOrigin", [&] { return set->SetYOrigin(value()); }},
            {"ScaleSet",
             [&] {
                 const POINT pair{value(), value()};
                 return set->ScaleSet(&pair);
             }},
            {"FitPageToRect",
             [&] {
                 return set->FitPageToRect(RECT{value(), value(), value(), value()}, alignment(),
                                           alignment()) != 0;
             }},
            {"FitPrintableAreaToRect",
             [&] {
                 return set->FitPrintableAreaToRect(RECT{value(), value(), value(), value()}, alignment(),
                                                    alignment()) != 0;
             }},
        };
        for (int step = 0; step < 40; ++step) {
            const auto &[name, call] = members[random() % members.size()];
            const bool done = call();
            // Noted before the check, so the call that broke the page is the last one in the
            // message. Whether a call was refused is not judged: the page must hold together
            // either way.
            calls << name << (done ? " " : " (refused) ");
            const std::string broken = brokenInvariant(*set);
            // Stops at the first break, as later calls would only build on a broken page.
            ASSERT_EQ(broken, "") << "run " << run << " after " << calls.str();
        }
    }
}

// A move past the coordinates' end is refused whole: the page's rectangle,
// held at the end, would no longer span its extension.
TEST_F(PageSetSequencesTest, AMovePastTheCoordinatesEndIsRefused)
{
    const OBJHANDLE page = PageGetFromWindow(window);
    ASSERT_NE(page, 0u);
    const PageRecord start = pageObject();
    ASSERT_TRUE(PageIsWhole(start));
    // Its right edge to 10 units short of the end, then 11 units further.
    const int64_t room = int64_t(INT32_MAX) - start.page.x2 - 10;
    // The distance is passed as a 32-bit step, so it must fit one; it does as long as the right
    // edge is not below -10.
    ASSERT_LE(room, INT32_MAX);
    ASSERT_EQ(PageMoveOrigin(rec.kernel, page, int32_t(room), 0), 1);
    const PageRecord atEnd = pageObject();
    EXPECT_EQ(atEnd.page.x2, INT32_MAX - 10);
    // The edge is 10 units short of the end, so 11 would pass it by one, while the 10 tried
    // further down lands exactly on it and is taken.
    EXPECT_EQ(PageMoveOrigin(rec.kernel, page, 11, 0), 0);
    // The x step is again too far, so the y step must not be carried out on its own either.
    EXPECT_EQ(PageMoveOrigin(rec.kernel, page, 11, -INT32_MAX), 0);
    const PageRecord refused = pageObject();
    EXPECT_EQ(std::memcmp(&refused, &atEnd, sizeof atEnd), 0);
    EXPECT_EQ(PageMoveOrigin(rec.kernel, page, 10, 0), 1);
    EXPECT_EQ(pageObject().page.x2, INT32_MAX);
    // A corner dragged past the end leaves the page as it was.
    const PageRecord before = pageObject();
    PageMoveHandle(rec.kernel, page, 4, MAP_COORDPT{INT32_MAX, INT32_MAX}, 1);
    const PageRecord after = pageObject();
    EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0);
}

// Works on the window's page object itself, which is not reset between runs: each run goes on from
// where the last one left the page, over 40000 steps in all, while the message lists only the
// current run's calls.
TEST_F(PageSetSequencesTest, RandomMovesAndDragsKeepOnePage)
{
    const OBJHANDLE page = PageGetFromWindow(window);
    ASSERT_NE(page, 0u);
    std::mt19937 random(777);
    const std::vector<int32_t> values = {INT32_MIN, -INT32_MAX, -1000000000,   -100000,  -1, 0, 1, 19, 20,
                                         100000,    1000000000, INT32_MAX - 1, INT32_MAX};
    const auto value = [&] { return values[random() % values.size()]; };
    for (int run = 0; run < 2000; ++run) {
        std::ostringstream calls;
        for (int step = 0; step < 20; ++step) {
            // One step in three is a move; the others are drags, half of them asking for a
            // recompute.
            const int kind = int(random() % 3);
            if (kind == 0) {
                const int32_t dx = value(), dy = value();
                const int moved = PageMoveOrigin(rec.kernel, page, dx, dy);
                calls << "move (" << dx << ", " << dy << ")" << (moved ? " " : " (refused) ");
            } else {
                // Handles are drawn from -1 to 15.
                const int handle = int(random() % 17) - 1;
                const MAP_COORDPT to{value(), value()};
                // The outcome of a drag is not looked at, so unlike a move it is never marked as
                // refused in the list.
                PageMoveHandle(rec.kernel, page, handle, to, kind == 1 ? 1 : 0);
                calls << "drag " << handle << " to (" << to.x << ", " << to.y << ")"
                      << (kind == 1 ? " and recompute " : " ");
            }
            // Read back from the kernel after each step, so the checks see the stored page.
            const PageRecord p = pageObject();
            ASSERT_TRUE(PageIsWhole(p)) << "run " << run << " after " << calls.str();
            // Only a positive extension is asked for here, not the 5 units a page setup keeps to.
            ASSERT_TRUE(p.extension.x > 0 && p.extension.y > 0) << "run " << run << " after " << calls.str();
            ASSERT_TRUE(p.printable.x1 >= p.page.x1 && p.printable.x2 <= p.page.x2 &&
                        p.printable.y1 >= p.page.y1 && p.printable.y2 <= p.page.y2 &&
                        p.printable.x1 <= p.printable.x2 && p.printable.y1 <= p.printable.y2)
                << "run " << run << " after " << calls.str();
        }
    }
}

} // namespace
