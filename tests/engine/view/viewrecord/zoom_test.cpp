#include "engine/view/viewrecord/view_transforms.h"
#include "engine/view/viewrecord/view_zoom.h"
#include "platform/screen_metrics.h"
#include "platform/window.h"
#include "platform/window_scroll.h"
#include "tests/engine/view/viewrecord/view_support.h"

#include <chrono>

namespace {

struct ScopedWindow {
    HWND hwnd;
    std::vector<UINT> messages;
    ScopedWindow(LONG w, LONG h)
    {
        hwnd = CreateHeadlessWindow([this](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
            messages.push_back(m);
            return 0;
        });
        SetClientSize(hwnd, w, h);
    }
    ~ScopedWindow() { DestroyWindow(hwnd); }
};

// The window's update region covers its whole client area of w x h.
void ExpectUpdateOfWholeClient(HWND window, LONG w, LONG h)
{
    RECT update;
    ASSERT_TRUE(GetUpdateRect(window, &update, FALSE));
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.top, 0);
    EXPECT_EQ(update.right, w);
    EXPECT_EQ(update.bottom, h);
}

} // namespace

TEST(Zoom, NewViewFitsOnceThenKeepsItsScale)
{
    ScopedView v;
    ScopedWindow w(401, 301);
    v->worldRect = {0, 0, 3990, 2990};
    EXPECT_EQ(PM_OnWndSize(v.get(), w.hwnd, 0, nullptr), 1);
    EXPECT_EQ(v->displayRect.left, 1);
    EXPECT_EQ(v->displayRect.top, 1);
    EXPECT_EQ(v->displayRect.right, 400);
    EXPECT_EQ(v->displayRect.bottom, 300);
    EXPECT_DOUBLE_EQ(v->scale, 0.1);
    EXPECT_EQ(v->resizeMode, 0);
    const RECT bigger{0, 0, 801, 301};
    PM_OnWndSize(v.get(), w.hwnd, 0, &bigger);
    EXPECT_DOUBLE_EQ(v->scale, 0.1);
    EXPECT_EQ(v->worldRect.x2, 7990); // grew to the right
    const RECT tiny{0, 0, 2, 50};
    EXPECT_EQ(PM_OnWndSize(v.get(), w.hwnd, 0, &tiny), 0);
    EXPECT_EQ(v->displayRect.right, 800);
}

TEST(Zoom, EmptyTargetHalvesOrDoublesAroundTheCentre)
{
    ScopedView v;
    ScopedWindow w(402, 402);
    v->worldRect = {0, 0, 4000, 4000};
    PM_OnWndSize(v.get(), w.hwnd, 0, nullptr);
    MAP_COORDRECT empty;
    WorldRectInit(&empty);
    EXPECT_EQ(PM_ZoomWorld(v.get(), w.hwnd, &empty, 1), 1);
    EXPECT_EQ(v->worldRect.x1, 1000);
    EXPECT_EQ(v->worldRect.x2, 3000);
    EXPECT_EQ(v->worldRect.y1, 1000);
    EXPECT_DOUBLE_EQ(v->scale, 0.2);
    EXPECT_EQ(PM_ZoomWorld(v.get(), w.hwnd, &empty, 0), 1);
    EXPECT_EQ(v->worldRect.x1, 0);
    EXPECT_EQ(v->worldRect.x2, 4000);
    EXPECT_LE(v->clipRect.x1, v->worldRect.x1 - 10 * 5); // at least ten pixels of the old scale
    EXPECT_GE(v->clipRect.y2, v->worldRect.y2 + 10 * 5);
    // A target that cannot be fitted changes nothing.
    ScopedView fresh;
    EXPECT_EQ(PM_ZoomWorld(fresh.get(), w.hwnd, &empty, 1), 0);
    EXPECT_TRUE(WorldRectIsEmpty(&fresh->worldRect));
}

TEST(Zoom, ScaleOneToNFollowsTheScreen)
{
    ScopedView v;
    ScopedWindow w(1282, 802);
    // Map in centimetres: 1280 pixels are 320 mm on the fixed screen.
    v->projection.baseUnit = v->projection.transformedUnit = 3;
    v->screenWidthMm = 20; // out of range: replaced by 274
    v->worldRect = {0, 0, 128000, 80000};
    PM_OnWndSize(v.get(), w.hwnd, 0, nullptr);
    EXPECT_EQ(v->screenWidthMm, 274);
    const double d = 1281.0 * 274 / kFixedScreenWidthPixels * 0.001;
    EXPECT_NEAR(v->scaleDenominator, 128000 / d / 100.0, 1e-9);
    EXPECT_EQ(PM_ScaleWordToDisplaySet(v.get(), w.hwnd, 5000.0), 1);
    EXPECT_NEAR(v->scaleDenominator, 5000.0, 5.0);
    EXPECT_EQ(PM_ScaleWordToDisplaySet(v.get(), w.hwnd, 0.0), 0);
    EXPECT_EQ(PM_ScaleWordToDisplaySet(v.get(), w.hwnd, 0.001), 0); // below 4 world units
}

TEST(Zoom, DistanceSearchOnTheEllipsoidIsBounded)
{
    ScopedView v;
    v->projection.baseKind = v->projection.transformedKind = CS_SPHERIC;
    v->projection.baseUnit = v->projection.transformedUnit = 6; // 1/10 second
    const MAP_COORDPT start{0, 0};
    MAP_COORDPT end{100, 0};
    PM_FindPointInDistance(v.get(), start, &end, 111319.49);
    EXPECT_NEAR(end.x, 36000, 2); // one degree along the equator
    end = MAP_COORDPT{100, 0};
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(PM_FindPointInDistance(v.get(), start, &end, 1e12), 1); // beyond reach
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    EXPECT_GT(end.x, 0);
}

TEST(Zoom, ScrollBarStepsAndPositions)
{
    ScopedView v;
    ScopedWindow w(1026, 1026);
    v->worldRect = {0, 0, 1024, 1024};
    PM_OnWndSize(v.get(), w.hwnd, 0, nullptr);
    v->allObjectsRect = v->worldRect;
    PM_ScrollsShow(v.get(), w.hwnd, 1, 1);
    EXPECT_EQ(v->vScrollPos, 512);
    EXPECT_EQ(GetScrollPos(w.hwnd, SB_VERT), 512);
    struct Case {
        int code;
        int worldDy; // movement of the view north, world units (scale 1)
    } cases[] = {{1, -64}, {0, 64}, {3, -921}, {2, 921}, {6, 512}, {7, -512}};
    for (const Case &c : cases) {
        v->worldRect = {0, 0, 1024, 1024};
        PM_CalculateScrolls(v.get(), w.hwnd, 1);
        EXPECT_EQ(PM_OnVScroll(v.get(), w.hwnd, c.code, 0), 1);
        EXPECT_EQ(v->worldRect.y1, c.worldDy) << c.code;
    }
    EXPECT_EQ(PM_OnVScroll(v.get(), w.hwnd, 4, 0), 1);
    // Horizontal: 13 pixels' worth scrolls by 8, 7 pixels' worth not at all.
    v->worldRect = {0, 0, 1024, 1024};
    PM_CalculateScrolls(v.get(), w.hwnd, 1);
    EXPECT_EQ(PM_ScrollWindowToPosition(v.get(), w.hwnd, 512 + 13, 512), 1);
    EXPECT_EQ(v->worldRect.x1, 8);
    v->worldRect = {0, 0, 1024, 1024};
    PM_CalculateScrolls(v.get(), w.hwnd, 1);
    EXPECT_EQ(PM_ScrollWindowToPosition(v.get(), w.hwnd, 512 + 7, 512), 0);
    EXPECT_EQ(v->worldRect.x1, 0);
}

TEST(Zoom, PanningMovesThePictureAndInvalidatesTheUncoveredStrips)
{
    ScopedView v;
    ScopedWindow w(402, 302);
    v->worldRect = {0, 0, 4000, 3000};
    PM_OnWndSize(v.get(), w.hwnd, 0, nullptr);
    ValidateRect(w.hwnd, nullptr);
    PM_InitErasedRect(v.get());
    EXPECT_EQ(PM_PanMap(v.get(), w.hwnd, 0, 0), 0);
    EXPECT_EQ(PM_PanMap(v.get(), w.hwnd, 20, -10), 1);
    EXPECT_EQ(v->worldRect.x1, -200);
    EXPECT_EQ(v->worldRect.y1, -100);
    ASSERT_FALSE(w.messages.empty());
    EXPECT_EQ(w.messages.back(), MAPN_REPAINT);
    // The strips (0, 292, 402, 302) and (0, 0, 21, 302) together.
    ExpectUpdateOfWholeClient(w.hwnd, 402, 302);
    EXPECT_EQ(v->erasedRect.left, 0);
    EXPECT_EQ(v->brushOrigin.x, 4);
    EXPECT_EQ(v->brushOrigin.y, -2);
}

TEST(Zoom, MultiSheetPrintTilesThePageRowByRow)
{
    ScopedView v;
    const MAP_COORDRECT page{0, 0, 25000, 12000}, printable{100, 100, 24900, 11900};
    const RECT whole{0, 0, 2500, 1200}, sheet{0, 0, 1000, 1000};
    struct Case {
        int n, result;
        int32_t x1, y2;
    } cases[] = {{1, 1, 0, 12000}, {3, 1, 20000, 12000}, {4, 1, 0, 2000}, {6, 1, 20000, 2000}, {7, 0, 0, 0}};
    for (const Case &c : cases) {
        int count = 0;
        EXPECT_EQ(
            PM_SetForMultiPagePrintPage(v.get(), 0, &whole, &sheet, nullptr, c.n, &count, &page, &printable),
            c.result);
        EXPECT_EQ(count, 6);
        if (c.result) {
            EXPECT_EQ(v->worldRect.x1, c.x1) << c.n;
            EXPECT_EQ(v->worldRect.y2, c.y2) << c.n;
            EXPECT_EQ(v->worldRect.x2 - v->worldRect.x1, 10000);
            EXPECT_EQ(v->clipFlag, 1);
            EXPECT_EQ(v->displayRect.right, 1000);
        }
    }
    const RECT target{0, 0, 250, 120};
    const POINT offset{10, 5};
    EXPECT_EQ(PM_SetForPrintPage(v.get(), 0, &target, &offset, &page, &printable), 1);
    EXPECT_DOUBLE_EQ(v->scale, 0.01);
    EXPECT_EQ(v->worldRect.x1, 1000);
    EXPECT_EQ(v->worldRect.y1, -500);
    EXPECT_EQ(v->clipRect.x1, 100);
}

// A page near the edges of the 32-bit plane: the offset and the sheets move
// the visible rectangle whole, stopping at the edge and reaching back from
// it, so that it keeps the page's or the sheet's span instead of being
// squeezed.
TEST(Zoom, PrintSetUpNearThePlanesEdgeKeepsTheSpan)
{
    struct Case {
        MAP_COORDRECT page;
        POINT offset;
    };
    const int32_t hi = INT32_MAX, lo = INT32_MIN;
    const Case cases[] = {
        {{hi - 25000, hi - 12000, hi, hi}, {10, -5}},
        {{hi - 25000, hi - 12000, hi, hi}, {2000, -2000}},
        {{lo, lo, lo + 25000, lo + 12000}, {-2000, 2000}},
        {{lo, hi - 12000, lo + 25000, hi}, {-10, -10}},
        {{0, 0, 25000, 12000}, {10, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.page.x1 << " " << c.page.y1 << " offset " << c.offset.x << " " << c.offset.y);
        ScopedView v;
        const MAP_COORDRECT printable = c.page;
        const RECT target{0, 0, 250, 120};
        ASSERT_EQ(PM_SetForPrintPage(v.get(), 0, &target, &c.offset, &c.page, &printable), 1);
        const MAP_COORDRECT &r = v->worldRect;
        EXPECT_EQ(int64_t(r.x2) - r.x1, 25000);
        EXPECT_EQ(int64_t(r.y2) - r.y1, 12000);
        // The move is the offset's, unless the edge stopped it.
        const int64_t dx = int64_t(r.x1) - c.page.x1, dy = int64_t(r.y1) - c.page.y1;
        EXPECT_TRUE(dx == c.offset.x * 100 || r.x1 == lo || r.x2 == hi) << dx;
        EXPECT_TRUE(dy == -c.offset.y * 100 || r.y1 == lo || r.y2 == hi) << dy;

        const RECT whole{0, 0, 2500, 1200}, sheet{0, 0, 1000, 1000};
        for (int n = 1; n <= 6; ++n) {
            SCOPED_TRACE(n);
            int count = 0;
            ASSERT_EQ(PM_SetForMultiPagePrintPage(v.get(), 0, &whole, &sheet, &c.offset, n, &count, &c.page,
                                                  &printable),
                      1);
            EXPECT_EQ(count, 6);
            EXPECT_EQ(int64_t(r.x2) - r.x1, 10000);
            EXPECT_EQ(int64_t(r.y2) - r.y1, 10000);
        }
    }
}

// Centring a point: the view moves by the point's offset from the middle of
// the visible world rectangle, the picture by that offset in pixels, and the
// strips it uncovers are to be painted; the middle itself moves nothing.
TEST(Zoom, CentringAPointMovesTheViewOntoIt)
{
    ScopedView v;
    ScopedWindow w(402, 302);
    v->worldRect = {0, 0, 4000, 3000};
    PM_OnWndSize(v.get(), w.hwnd, 0, nullptr);
    ASSERT_DOUBLE_EQ(v->scale, 0.1);
    ValidateRect(w.hwnd, nullptr);
    w.messages.clear();
    EXPECT_EQ(PM_ScrollWindowToPoint(v.get(), w.hwnd, MAP_COORDPT{2000, 1500}), 0) << "already in the middle";
    EXPECT_EQ(v->worldRect.x1, 0);
    EXPECT_TRUE(w.messages.empty());
    RECT update;
    EXPECT_FALSE(GetUpdateRect(w.hwnd, &update, FALSE));

    // 500 east and 500 south of the middle: 50 pixels each way.
    EXPECT_EQ(PM_ScrollWindowToPoint(v.get(), w.hwnd, MAP_COORDPT{2500, 1000}), 1);
    EXPECT_EQ(v->worldRect.x1, 500);
    EXPECT_EQ(v->worldRect.x2, 4500);
    EXPECT_EQ(v->worldRect.y1, -500);
    EXPECT_EQ(v->worldRect.y2, 2500);
    EXPECT_EQ((v->worldRect.x1 + v->worldRect.x2) / 2, 2500);
    EXPECT_EQ((v->worldRect.y1 + v->worldRect.y2) / 2, 1000);
    ASSERT_FALSE(w.messages.empty());
    EXPECT_EQ(w.messages.front(), MAPN_REPAINT);
    // The picture moved 50 pixels left and up: the strips along the right
    // and the bottom edge are uncovered.
    ASSERT_TRUE(GetUpdateRect(w.hwnd, &update, FALSE));
    EXPECT_EQ(update.right, 402);
    EXPECT_EQ(update.bottom, 302);
    EXPECT_LE(update.left, 402 - 50);
    EXPECT_LE(update.top, 302 - 50);
}

// At the edges of the 32-bit plane the view stops rather than being
// squeezed: panning past the bottom edge keeps its size (so zooming still
// works), and a wider window at the right edge grows the view to the left.
TEST(Zoom, TheViewStopsAtThePlanesEdgeAndKeepsItsSize)
{
    ScopedView v;
    ScopedWindow w(402, 302);
    v->worldRect = {0, INT32_MIN + 1000, 400000, INT32_MIN + 301000};
    PM_OnWndSize(v.get(), w.hwnd, 0, nullptr);
    const MAP_COORDRECT start = v->worldRect;
    const int64_t height = int64_t(start.y2) - start.y1;
    EXPECT_EQ(PM_PanMap(v.get(), w.hwnd, 0, -100), 1); // 100 pixels south: 100000 units, past the edge
    EXPECT_EQ(v->worldRect.y1, INT32_MIN);
    EXPECT_EQ(int64_t(v->worldRect.y2) - v->worldRect.y1, height);
    EXPECT_EQ(PM_PanMap(v.get(), w.hwnd, 0, -100), 0) << "already at the edge";
    EXPECT_EQ(PM_ScrollWindowToPoint(v.get(), w.hwnd, MAP_COORDPT{200000, INT32_MIN}), 0);
    EXPECT_EQ(int64_t(v->worldRect.y2) - v->worldRect.y1, height);
    MAP_COORDRECT empty;
    WorldRectInit(&empty);
    EXPECT_EQ(PM_ZoomWorld(v.get(), w.hwnd, &empty, 1), 1) << "the view can still be zoomed";

    MAP_COORDRECT right{INT32_MAX - 400000, 0, INT32_MAX, 300000};
    ASSERT_EQ(PM_SetWorldRect(v.get(), w.hwnd, &right, 1), 1);
    ASSERT_DOUBLE_EQ(v->inverseScale, 1000.0);
    const RECT wider{0, 0, 802, 302};
    PM_OnWndSize(v.get(), w.hwnd, 0, &wider);
    EXPECT_EQ(v->worldRect.x2, INT32_MAX);
    EXPECT_EQ(int64_t(v->worldRect.x2) - v->worldRect.x1, 800000) << "grown to the left";
}

// A view zoomed in far and moved by more pixels than a 32-bit offset holds
// (a point a continent away centred, a thumb dragged to a far position, a
// pan by the largest offset): the picture cannot follow by a shift, so the
// whole client area is drawn again instead of strips past the 32-bit range,
// and the view still moves by the world offset asked for.
TEST(Zoom, AMoveFarBeyondTheWindowRedrawsTheWholeClientArea)
{
    struct Case {
        const char *name;
        int (*move)(PresentationManager *, HWND);
        int64_t dx, dy; // the world rectangle's move
    };
    const Case cases[] = {
        {"centre a point far west",
         [](PresentationManager *v, HWND h) {
             return PM_ScrollWindowToPoint(v, h, MAP_COORDPT{-1000000000, 15});
         },
         -1000000020, 0},
        {"centre a point far south",
         [](PresentationManager *v, HWND h) {
             return PM_ScrollWindowToPoint(v, h, MAP_COORDPT{20, -1000000000});
         },
         0, -1000000015},
        {"pan by the largest offsets",
         [](PresentationManager *v, HWND h) { return PM_PanMap(v, h, INT32_MAX, INT32_MAX); }, -214748365,
         214748365},
        {"thumb to a far position",
         [](PresentationManager *v, HWND h) {
             return PM_ScrollWindowToPosition(v, h, v->hScrollPos, INT32_MIN + 1);
         },
         0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedView v;
        ScopedWindow w(402, 302);
        v->worldRect = {0, 0, 40, 30};
        v->allObjectsRect = {0, 0, 40, 30};
        PM_OnWndSize(v.get(), w.hwnd, 0, nullptr);
        ASSERT_DOUBLE_EQ(v->scale, 10.0);
        PM_ScrollsShow(v.get(), w.hwnd, 1, 0);
        const RECT erased{10, 10, 20, 20};
        v->erasedRect = erased;
        const MAP_COORDRECT before = v->worldRect;
        ValidateRect(w.hwnd, nullptr);
        ASSERT_EQ(c.move(v.get(), w.hwnd), 1);
        if (c.dx || c.dy) {
            EXPECT_EQ(int64_t(v->worldRect.x1) - before.x1, c.dx);
            EXPECT_EQ(int64_t(v->worldRect.y1) - before.y1, c.dy);
        } else {
            EXPECT_NE(v->worldRect.y1, before.y1);
        }
        EXPECT_EQ(int64_t(v->worldRect.x2) - v->worldRect.x1, 40) << "the view keeps its size";
        ExpectUpdateOfWholeClient(w.hwnd, 402, 302);
        EXPECT_LE(v->erasedRect.left, 0) << "the erased rectangle covers the client area";
        EXPECT_GE(v->erasedRect.right, 402);
    }
}

// On a map in angles the width wanted is found on the ground: a scale whose
// few metres are less than one unit of the map cannot be shown and changes
// nothing, and one past the earth's reach across a view of the whole plane
// spans the plane without overflowing.
TEST(Zoom, ScaleOneToNOnAnglesAtTheEndsOfItsRange)
{
    ScopedWindow w(1282, 802);
    {
        ScopedView v;
        v->projection.baseKind = v->projection.transformedKind = CS_SPHERIC;
        v->projection.baseUnit = v->projection.transformedUnit = 6; // 1/10 second, about 3 m
        v->worldRect = {0, 0, 128000, 80000};
        PM_OnWndSize(v.get(), w.hwnd, 0, nullptr);
        const MAP_COORDRECT before = v->worldRect;
        // 1281 pixels of 274/1280 mm: about 0.27 m; at 1:20 about 5.5 m, so
        // half the width is under one unit.
        EXPECT_EQ(PM_ScaleWordToDisplaySet(v.get(), w.hwnd, 20.0), 0);
        EXPECT_EQ(v->worldRect.x1, before.x1);
        EXPECT_EQ(v->worldRect.x2, before.x2);
        EXPECT_EQ(v->worldRect.y1, before.y1);
        EXPECT_EQ(v->worldRect.y2, before.y2);
    }
    {
        ScopedView v;
        v->projection.baseKind = v->projection.transformedKind = CS_SPHERIC;
        v->projection.baseUnit = v->projection.transformedUnit = 8; // 1/1000 second
        v->worldRect = {INT32_MIN + 2, INT32_MIN + 2, INT32_MAX - 2, INT32_MAX - 2};
        PM_OnWndSize(v.get(), w.hwnd, 0, nullptr);
        EXPECT_EQ(PM_ScaleWordToDisplaySet(v.get(), w.hwnd, 1e12), 1);
        EXPECT_LE(v->worldRect.x1, v->worldRect.x2);
        EXPECT_LE(v->worldRect.y1, v->worldRect.y2);
        EXPECT_GT(int64_t(v->worldRect.y2) - v->worldRect.y1, 0);
    }
}
