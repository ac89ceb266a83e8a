/*
 * Tests the growable lists of object handles and the searches that fill them: everything on the
 * map, at a point, enclosed, touching or nearest, along with the edge test against a rectangle. A
 * list is a global memory block plus a count kept by the caller, so the collecting calls take the
 * addresses of both. A test either hands in its own block, which is appended to, or a zero handle,
 * which makes the call allocate one. The object tests build shapes through the fixture and compare
 * handles; the last one checks the nearest search against distances measured by GEOS.
 */
#include "engine/editing/handle_list.h"
#include "engine/editing/set_geometry.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "platform/global_memory.h"
#include "tests/engine/editing/editing_fixture.h"
#include "tests/support/geos_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <string>
#include <limits>

namespace {

// With count 0 the loop never touches the list, so the zero handle of an empty result can be
// passed here.
std::vector<OBJHANDLE> contents(HGLOBAL list, uint32_t count)
{
    std::vector<OBJHANDLE> out;
    for (uint32_t i = 0; i < count; ++i)
        out.push_back(HandleListAt(list, count, i));
    return out;
}

// For comparisons where the order of a result is not being tested. The vector is taken by value,
// so the caller's copy keeps its order.
std::vector<OBJHANDLE> sorted(std::vector<OBJHANDLE> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Frees a list at the end of a test.
struct ListGuard {
    // Read when the guard dies, not when it is made, so the block freed is the one a call
    // allocated or regrew through &list. It has to be 0 again if a call freed the block itself,
    // and a guard must not be copied, or the block would be freed twice.
    HGLOBAL list = 0;
    uint32_t count = 0;
    ~ListGuard()
    {
        if (list)
            GlobalFree(list);
    }
};

} // namespace

using HandleListTest = EditingTest;

// The first block of 200 bytes holds 50 handles of 4 bytes. The 51st does not fit, and the block
// then grows to 51 * 4 + 200 = 404 bytes, which leaves room for 50 more.
TEST(HandleList, GrowsBy200BytesBeyondTheCount)
{
    ListGuard g;
    g.list = HandleListNew();
    ASSERT_NE(g.list, 0u);
    EXPECT_EQ(GlobalSize(g.list), 200u);
    for (uint32_t i = 1; i <= 50; ++i)
        ASSERT_EQ(HandleListAppend(i, &g.list, &g.count), i);
    EXPECT_EQ(GlobalSize(g.list), 200u);
    EXPECT_EQ(HandleListAppend(51, &g.list, &g.count), 51u);
    EXPECT_EQ(GlobalSize(g.list), 404u);
    // Places count from 0 while an append returns the new count, so handle 51 sits at place 50.
    // Place 51 lies past the count and reads as 0, although the block has room there.
    EXPECT_EQ(HandleListAt(g.list, g.count, 50), 51u);
    EXPECT_EQ(HandleListAt(g.list, g.count, 51), 0u);
}

TEST(HandleList, AListThatCannotGrowKeepsItsCount)
{
    ListGuard g;
    g.list = HandleListNew();
    for (uint32_t i = 1; i <= 50; ++i)
        HandleListAppend(i, &g.list, &g.count);
    // A locked block cannot be moved.
    ASSERT_NE(GlobalLock(g.list), nullptr);
    // A successful append returns the new count, at least 1, so 0 is free to mean failure.
    EXPECT_EQ(HandleListAppend(51, &g.list, &g.count), 0u);
    EXPECT_EQ(g.count, 50u);
    GlobalUnlock(g.list);
    // The block is unlocked again and could grow now, so this 0 is due to the missing count.
    EXPECT_EQ(HandleListAppend(51, &g.list, nullptr), 0u);
    HGLOBAL none = 0;
    uint32_t n = 0;
    EXPECT_EQ(HandleListAppend(7, &none, &n), 1u) << "a missing block is made";
    EXPECT_EQ(GlobalSize(none), 200u);
    GlobalFree(none);
}

// With flag 0 a line lying wholly inside the rectangle counts; with flag 1 it does not, and an
// edge has to reach the rectangle's border. Touching a single corner is enough for both.
TEST_F(HandleListTest, EdgesMeetingARectangle)
{
    const OBJHANDLE inside = polyline({{10, 10}, {20, 20}});
    const OBJHANDLE across = polyline({{-10, 15}, {50, 15}});
    const OBJHANDLE corner = polyline({{-10, 5}, {5, -10}}); // passes below-left of the corner
    const OBJHANDLE cut = polyline({{-10, 10}, {10, -10}});  // through the corner region, touching (0, 0)
    // This is the line y = x + 25: it comes in at (0, 25) and goes out at (5, 30). Both ends lie
    // outside, so looking at the vertices alone would miss it.
    const OBJHANDLE slant = polyline({{-5, 20}, {20, 45}});  // enters through the left side
    // Surrounds the rectangle without an edge reaching it. Edges count here and the area does not,
    // so both answers are 0.
    const OBJHANDLE ring = polygon({{-10, -10}, {-10, 40}, {40, 40}, {40, -10}});
    const OBJHANDLE open =
        polyline({{-10, -10}, {-10, 40}, {40, 40}, {40, -10}}); // the ring without its closing edge
    const MAP_COORDRECT r{0, 0, 30, 30};
    struct Case {
        OBJHANDLE object;
        int meets, crosses;
    } cases[] = {
        {inside, 1, 0}, {across, 1, 1}, {corner, 0, 0}, {cut, 1, 1},
        {slant, 1, 1},  {ring, 0, 0},   {open, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SetOfLinesegmentMeetsRect(kernel(), c.object, &r, 0), c.meets) << c.object;
        EXPECT_EQ(SetOfLinesegmentMeetsRect(kernel(), c.object, &r, 1), c.crosses) << c.object;
    }
    // The edge from (40, 5) to (-10, 5) cuts through the rectangle, while the rest of the ring
    // stays outside.
    const OBJHANDLE bottom = polygon({{-10, -10}, {40, -10}, {40, 5}, {-10, 5}});
    EXPECT_EQ(SetOfLinesegmentMeetsRect(kernel(), bottom, &r, 1), 1);
    // The line does cross the area between these two corners, so the 0 comes from their swapped
    // order and not from the position.
    const MAP_COORDRECT inverted{30, 30, 0, 0}, empty = kEmptyBoundRect;
    EXPECT_EQ(SetOfLinesegmentMeetsRect(kernel(), across, &inverted, 0), 0);
    EXPECT_EQ(SetOfLinesegmentMeetsRect(kernel(), across, &empty, 0), 0);
    EXPECT_EQ(SetOfLinesegmentMeetsRect(kernel(), across, nullptr, 0), 0);
    const int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    // The ends are 4294967295 apart on each axis, more than a 32-bit difference can hold. The line
    // is y = x: it runs through `middle` from (3, 3) to (4, 4), but at the heights 10 to 11 of
    // `off` its x is 10 to 11 too, beyond the right side at 5.
    const OBJHANDLE huge = polyline({{lo, lo}, {hi, hi}});
    const MAP_COORDRECT middle{-5, 3, 5, 4};
    EXPECT_EQ(SetOfLinesegmentMeetsRect(kernel(), huge, &middle, 1), 1);
    const MAP_COORDRECT off{-5, 10, 5, 11};
    EXPECT_EQ(SetOfLinesegmentMeetsRect(kernel(), huge, &off, 1), 0);
}

TEST_F(HandleListTest, CollectingEverythingOwnedAndCallerOwned)
{
    const OBJHANDLE a = polygon({{0, 0}, {0, 10}, {10, 10}});
    const OBJHANDLE b = polyline({{0, 0}, {5, 5}});
    ListGuard mine;
    mine.list = HandleListNew();
    ASSERT_EQ(ObjectListCollect(window, COLLECT_ALL, nullptr, 0, &mine.count, &mine.list), 1);
    // The second call starts from a count of 2 and appends behind it without looking for handles
    // already in the list, which makes 4.
    ASSERT_EQ(ObjectListCollect(window, COLLECT_ALL, nullptr, 0, &mine.count, &mine.list), 1);
    EXPECT_EQ(contents(mine.list, mine.count), (std::vector<OBJHANDLE>{a, b, a, b})) << "no filter";
    ListGuard owned;
    // The list handle is still 0 here, so the call makes the block and leaves it to the caller,
    // whose guard frees it.
    ASSERT_EQ(ObjectListCollect(window, COLLECT_ALL, nullptr, 0, &owned.count, &owned.list), 1);
    EXPECT_EQ(contents(owned.list, owned.count), (std::vector<OBJHANDLE>{a, b}));
    ListGuard polygons;
    ASSERT_EQ(
        ObjectListCollect(window, COLLECT_ALL, nullptr, COLLECT_POLYGONS, &polygons.count, &polygons.list),
        1);
    EXPECT_EQ(contents(polygons.list, polygons.count), (std::vector<OBJHANDLE>{a}));
    EXPECT_EQ(ObjectListCollect(window, COLLECT_ALL, nullptr, 0, nullptr, &owned.list), 0);
    EXPECT_EQ(ObjectListCollect(0, COLLECT_ALL, nullptr, 0, &owned.count, &owned.list), 0);
}

TEST_F(HandleListTest, CollectingAtAPoint)
{
    // The point is the middle vertex of this line, so the plain search finds the line and
    // COLLECT_ENDPOINT drops it. The polygon passes both, as its ring starts at the point.
    const OBJHANDLE a = polyline({{0, 0}, {10, 10}, {20, 0}});
    const OBJHANDLE b = polygon({{10, 10}, {10, 30}, {30, 30}});
    const OBJHANDLE c = polyline({{10, 10}, {40, 40}});
    const MAP_COORDPT at{10, 10};
    ListGuard any, ends;
    ASSERT_EQ(ObjectListCollect(window, COLLECT_AT_POINT, &at, 0, &any.count, &any.list), 1);
    EXPECT_EQ(contents(any.list, any.count), (std::vector<OBJHANDLE>{a, b, c}));
    ASSERT_EQ(ObjectListCollect(window, COLLECT_AT_POINT, &at, COLLECT_ENDPOINT, &ends.count, &ends.list), 1);
    EXPECT_EQ(contents(ends.list, ends.count), (std::vector<OBJHANDLE>{b, c}));
    const MAP_COORDPT nowhere{500, 500};
    ListGuard none;
    // Finding nothing is still a success: the result is 1 and only the count tells that the list
    // is empty.
    ASSERT_EQ(ObjectListCollect(window, COLLECT_AT_POINT, &nowhere, 0, &none.count, &none.list), 1);
    EXPECT_EQ(none.count, 0u);
    EXPECT_EQ(none.list, 0u) << "an empty owned result is freed";
}

TEST_F(HandleListTest, EnclosedAndTouchingObjects)
{
    const OBJHANDLE outer = polygon({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    const OBJHANDLE innerPolygon = polygon({{10, 10}, {10, 20}, {20, 20}, {20, 10}});
    const OBJHANDLE innerLine = polyline({{30, 30}, {40, 60}});
    const OBJHANDLE leaving = polyline({{50, 50}, {150, 50}}); // first point inside, leaves
    const OBJHANDLE outside = polygon({{200, 200}, {200, 300}, {300, 300}});
    const OBJHANDLE touching = polyline({{100, 10}, {120, 10}}); // starts on the ring
    const OBJHANDLE crossingPolygon = polygon({{90, 90}, {90, 110}, {110, 110}, {110, 90}});
    ListGuard enclosed, touches;
    ASSERT_EQ(ObjectEnclosedCollect(window, outer, &enclosed.count, &enclosed.list), 1);
    EXPECT_EQ(sorted(contents(enclosed.list, enclosed.count)), sorted({innerPolygon, innerLine}));
    ASSERT_EQ(ObjectTouchingCollect(window, outer, &touches.count, &touches.list), 1);
    // Crossing the ring, as `leaving` does at (100, 50), and merely starting on it, as `touching`
    // does at (100, 10), both count. Objects wholly inside are left to the enclosed search.
    EXPECT_EQ(sorted(contents(touches.list, touches.count)), sorted({leaving, touching, crossingPolygon}));
    // The enclosing object comes first. This line starts inside at (50, 50), so a check of its
    // first point alone would wrongly call it enclosed.
    EXPECT_EQ(ObjectEnclosedBy(kernel(), outer, leaving), 0);
    EXPECT_EQ(ObjectTouches(kernel(), outer, leaving), 1);
    EXPECT_EQ(ObjectTouches(kernel(), outer, outside), 0);

    ListGuard none;
    // A polygon with nothing in it gives 1 and an empty list; an object that cannot enclose, or no
    // object at all, gives 0 below.
    ASSERT_EQ(ObjectEnclosedCollect(window, innerPolygon, &none.count, &none.list), 1);
    EXPECT_EQ(none.count, 0u);
    EXPECT_EQ(none.list, 0u);
    ListGuard bad;
    EXPECT_EQ(ObjectEnclosedCollect(window, innerLine, &bad.count, &bad.list), 0)
        << "a polyline encloses nothing";
    EXPECT_EQ(ObjectEnclosedCollect(window, 0, &bad.count, &bad.list), 0);
    EXPECT_EQ(bad.list, 0u);

    // Mode 4 and the several-object form, which never lists its own objects.
    ListGuard mode4;
    ASSERT_EQ(ObjectListCollect(window, COLLECT_BY_OBJECT, &outer, COLLECT_ENCLOSED | COLLECT_CROSSING,
                                &mode4.count, &mode4.list),
              1);
    EXPECT_EQ(sorted(contents(mode4.list, mode4.count)),
              sorted({innerPolygon, innerLine, leaving, touching, crossingPolygon}));
    ListGuard several;
    // Each of these two crosses the other, so each would turn up as a neighbour. Both are dropped
    // as members of the input, which leaves the two lines.
    const OBJHANDLE both[] = {outer, crossingPolygon};
    ASSERT_EQ(ObjectsListCollect(window, both, 2, COLLECT_CROSSING, &several.count, &several.list), 1);
    EXPECT_EQ(sorted(contents(several.list, several.count)), sorted({leaving, touching}));
}

// A pie chart, scaled symbol or text presentation stands on the map as its
// box and encloses and touches by it, as a text does; a dot density
// presentation takes no part.
TEST_F(HandleListTest, BoxedPresentationsEncloseAndTouchByTheirBox)
{
    // Writes the box and the 16-bit type at byte 28 straight into the locked record. It checks
    // with EXPECT because an ASSERT needs a function that returns void.
    const auto presentation = [&](uint16_t type, MAP_COORDRECT box) {
        const OBJHANDLE h = ObjectCreateInActiveLayer(window, CLASS_PRESENT);
        EXPECT_NE(h, 0u);
        char *fixed = OBJectLock(kernel(), h);
        StoreField(fixed, GOH_BOUND, box);
        StoreField<uint16_t>(fixed, 28, type);
        return h;
    };
    const OBJHANDLE inside = polyline({{20, 20}, {40, 40}});
    const OBJHANDLE across = polyline({{50, 50}, {150, 50}});
    // Fills exactly the box given to `dots`, so the refusal further down is not for want of an
    // object there.
    polygon({{300, 300}, {300, 400}, {400, 400}, {400, 300}});
    const OBJHANDLE pie = presentation(1028, {0, 0, 100, 100});
    const OBJHANDLE dots = presentation(1026, {300, 300, 400, 400});
    ListGuard enclosed, touches, refused;
    ASSERT_EQ(ObjectEnclosedCollect(window, pie, &enclosed.count, &enclosed.list), 1);
    EXPECT_EQ(contents(enclosed.list, enclosed.count), std::vector<OBJHANDLE>{inside});
    ASSERT_EQ(ObjectTouchingCollect(window, pie, &touches.count, &touches.list), 1);
    EXPECT_EQ(contents(touches.list, touches.count), std::vector<OBJHANDLE>{across});
    EXPECT_EQ(ObjectEnclosedCollect(window, dots, &refused.count, &refused.list), 0);
    EXPECT_EQ(refused.list, 0u);

    // The several-object form runs mode 4 for each object, which collects
    // only about polygons and polylines: the box gives nothing there, the
    // line across it its own neighbours.
    ListGuard boxOnly, withLine;
    EXPECT_EQ(ObjectsListCollect(window, &pie, 1, COLLECT_ENCLOSED | COLLECT_CROSSING, &boxOnly.count,
                                 &boxOnly.list),
              0);
    EXPECT_EQ(boxOnly.count, 0u);
    EXPECT_EQ(boxOnly.list, 0u);
    const OBJHANDLE pieAndLine[] = {pie, across};
    // Meets `across` at (120, 50), to the right of the pie's box that ends at x = 100, so it can
    // only come in as a neighbour of the line. That `inside` is missing from the result shows that
    // the box added nothing.
    const OBJHANDLE crossing = polyline({{120, 0}, {120, 100}});
    ASSERT_EQ(ObjectsListCollect(window, pieAndLine, 2, COLLECT_ENCLOSED | COLLECT_CROSSING, &withLine.count,
                                 &withLine.list),
              1);
    EXPECT_EQ(contents(withLine.list, withLine.count), std::vector<OBJHANDLE>{crossing});
}

TEST_F(HandleListTest, TheFiveNearestPolylinesInOrder)
{
    const OBJHANDLE layer = GetActiveLayer(kernel(), GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS));
    // Indexed by distance, with place 0 unused. The lines are made in shuffled order, so a result
    // in order of creation would not pass.
    std::vector<OBJHANDLE> byDistance(8);
    for (int d : {7, 1, 5, 3, 6, 2, 4})
        byDistance[d] = polyline({{100, 100}, {d, 0}}); // the nearer end d units from the origin
    polygon({{0, 0}, {0, 1}, {1, 1}});                  // not a polyline
    const MAP_COORDPT origin{0, 0};
    ListGuard g;
    ASSERT_EQ(CollectNearestPolylines(window, &origin, layer, &g.count, &g.list), 1);
    EXPECT_EQ(contents(g.list, g.count), (std::vector<OBJHANDLE>{byDistance[1], byDistance[2], byDistance[3],
                                                                 byDistance[4], byDistance[5]}));

    // A selected polyline is never among them.
    const OBJHANDLE selection = GetRootOBJKern(kernel(), rec.rootObject, CLASS_SELLIST);
    AddToSelectionWithoutRemoving(kernel(), selection, byDistance[1]);
    ListGuard h;
    ASSERT_EQ(CollectNearestPolylines(window, &origin, layer, &h.count, &h.list), 1);
    // With the line at 1 out of the running the one at 6 moves up, so there are still five.
    EXPECT_EQ(contents(h.list, h.count).front(), byDistance[2]);
    EXPECT_EQ(h.count, 5u);
    const OBJHANDLE empty = CreateOBJect(kernel(), CLASS_LAYER);
    ListGuard none;
    none.list = HandleListNew();
    // Unlike ObjectListCollect, which returns 1 for an empty result, this search returns 0 when it
    // finds no polyline. The block is the test's own and the guard frees it.
    EXPECT_EQ(CollectNearestPolylines(window, &origin, empty, &none.count, &none.list), 0);
    EXPECT_EQ(none.count, 0u);
}

TEST_F(HandleListTest, NestedListsFormingACycleStopAtTheDepthBound)
{
    const OBJHANDLE a = polygon({{0, 0}, {0, 10}, {10, 10}});
    // g1 holds g2, and g2 holds both g1 and the polygon, so a walk down from g1 goes round
    // endlessly unless its depth is bounded.
    const OBJHANDLE g1 = CreateOBJect(kernel(), CLASS_GROUP), g2 = CreateOBJect(kernel(), CLASS_GROUP);
    InsertRefInPos(kernel(), g1, REF_GROUP_MEMBER, g2, -1, -1);
    InsertRefInPos(kernel(), g2, REF_GROUP_MEMBER, g1, -1, -1);
    InsertRefInPos(kernel(), g2, REF_GROUP_MEMBER, a, -1, -1);
    // A damaged file: the cycle hangs in the layer too.
    const OBJHANDLE layer = GetActiveLayer(kernel(), GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS));
    InsertRefInPos(kernel(), layer, REF_LAYER_MEMBER, g1, -1, -1);
    EXPECT_EQ(ObjectMove(kernel(), g1, 1, 1, CLASS_GROUP, 0), 1);
    // The first point started at x = 0 and each move adds 1, so a value above 0 shows that the
    // walk got as far as the polygon. The exact number is left open.
    const MAP_COORDPT moved = points(a)[0];
    EXPECT_GT(moved.x, 0) << "moved, a bounded number of times";
    ListGuard all;
    ASSERT_EQ(ObjectListCollect(window, COLLECT_ALL, nullptr, 0, &all.count, &all.list), 1);
    std::vector<OBJHANDLE> got = sorted(contents(all.list, all.count));
    // adjacent_find sees only equal neighbours, hence the sorting. Each turn of the cycle leads to
    // the polygon again, yet it may be listed just once.
    EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end()) << "no duplicates";
    OBJHANDLE copy = 0;
    EXPECT_EQ(ObjectDuplicate(kernel(), g1, &copy, 0, 0), 1);
    const MAP_COORDRECT r{-5, -5, 50, 50};
    const OBJHANDLE layers = GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS);
    HGLOBAL list = 0;
    uint32_t count = 0;
    // The descent through the layers has to end as well. The list starts at 0 and has no guard, so
    // the block is freed by hand below.
    SetOfObjectsSelectByRect(kernel(), layers, 0, &r, nullptr, 0, 0, &list, &count);
    EXPECT_GE(count, 1u);
    GlobalFree(list);
}

// Random polylines (ends far out among them) and a random selection: the
// nearest ones come out nearest first, at most five, none selected, and
// their distances are the five smallest GEOS measures from the point to an
// unselected polyline's ends.
TEST_F(HandleListTest, RandomNearestPolylinesAreTheOnesGeosMeasuresNearest)
{
    std::mt19937 rng(1522);
    // Gives 0 to n - 1, so n must be at least 1. The fixed seed repeats the same runs with a given
    // standard library.
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    GeosContext geos;
    GEOSContextHandle_t g = geos.ctx();
    const OBJHANDLE layers = GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS);
    const OBJHANDLE selection = GetRootOBJKern(kernel(), rec.rootObject, CLASS_SELLIST);
    const OBJHANDLE layer = GetActiveLayer(kernel(), layers);
    auto coordinate = [&] {
        // Seven values in eight lie between -1000 and 1000. The others are within 4 of a 32-bit
        // limit, where the difference of two coordinates can overflow an int32_t.
        return pick(8) ? pick(2001) - 1000 : (pick(2) ? INT32_MAX - pick(5) : INT32_MIN + pick(5));
    };
    auto distance = [&](MAP_COORDPT a, MAP_COORDPT b) {
        // Each point takes over its coordinate sequence, so destroying the two points frees the
        // sequences too.
        GEOSCoordSequence *sa = GEOSCoordSeq_create_r(g, 1, 2), *sb = GEOSCoordSeq_create_r(g, 1, 2);
        GEOSCoordSeq_setXY_r(g, sa, 0, a.x, a.y);
        GEOSCoordSeq_setXY_r(g, sb, 0, b.x, b.y);
        GEOSGeometry *pa = GEOSGeom_createPoint_r(g, sa), *pb = GEOSGeom_createPoint_r(g, sb);
        double d = 0;
        GEOSDistance_r(g, pa, pb, &d);
        GEOSGeom_destroy_r(g, pa);
        GEOSGeom_destroy_r(g, pb);
        return d;
    };
    for (int run = 0; run < 40; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        SetOfObjectsUnSelect(window, layers);
        // The map lives through all the runs. Lines left from an earlier one would be collected
        // but be missing from `nearest`, and the check below would fail.
        for (OBJHANDLE h : ReferenceTargets(kernel(), layer, REF_LAYER_MEMBER))
            OBJectDelete(kernel(), h);
        std::map<OBJHANDLE, double> nearest; // unselected polylines and their GEOS distance
        const MAP_COORDPT at{coordinate(), coordinate()};
        const int n = pick(12);
        for (int k = 0; k < n; ++k) {
            const MAP_COORDPT a{coordinate(), coordinate()}, b{coordinate(), coordinate()};
            if (pick(5) == 0) {
                polygon({a, b, {a.x, b.y}});
                continue;
            }
            // The middle vertex may lie nearer to the point than both ends; only a and b are
            // measured.
            const OBJHANDLE h = polyline({a, {coordinate(), coordinate()}, b});
            if (pick(4) == 0)
                AddToSelectionWithoutRemoving(kernel(), selection, h);
            else
                nearest[h] = std::min(distance(at, a), distance(at, b));
        }
        std::vector<double> want;
        for (const auto &[h, d] : nearest)
            want.push_back(d);
        std::sort(want.begin(), want.end());
        // With fewer than five unselected polylines all of them are wanted. There may be none, as
        // n can be 0, and the search then has to return 0.
        want.resize(std::min<size_t>(want.size(), 5));

        ListGuard got;
        got.list = HandleListNew();
        const int result = CollectNearestPolylines(window, &at, layer, &got.count, &got.list);
        EXPECT_EQ(result, want.empty() ? 0 : 1);
        ASSERT_EQ(got.count, want.size());
        for (uint32_t i = 0; i < got.count; ++i) {
            const OBJHANDLE h = HandleListAt(got.list, got.count, i);
            ASSERT_EQ(nearest.count(h), 1u) << "a selected polyline or no polyline, place " << i;
            // Distances are compared, not handles, so two lines equally far away may come in
            // either order. The tolerance grows with the distance: 1e-9 up to 1, but 3 units at
            // 3e9.
            EXPECT_NEAR(nearest[h], want[i], 1e-9 * std::max(1.0, want[i])) << "place " << i;
        }
    }
}
