#include "engine/editing/handle_list.h"
#include "engine/editing/set_geometry.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "engine/view/projection/unit_table.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/text/text_object.h"
#include "engine/editing/window_level/page.h"
#include "platform/global_memory.h"
#include "platform/wait_cursor.h"
#include "platform/window.h"
#include "engine/kernel/groups.h"
#include "engine/kernel/object_store.h"
#include "tests/engine/editing/editing_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Tenths of a second: 36,000 units per degree.
constexpr int kTenthsOfSecond = 6;
constexpr double kDegree = 36000.0;

} // namespace

class SetGeometryTest : public EditingTest {
protected:
    void angular()
    {
        ProjectionTag &p = rec.displayView->projection;
        p.baseKind = UNIT_ANGLE;
        p.baseUnit = kTenthsOfSecond;
        p.transformedUnit = kTenthsOfSecond;
        ASSERT_NE(FindUnitInfo(kTenthsOfSecond), nullptr);
        ASSERT_EQ(FindUnitInfo(kTenthsOfSecond)->factor, kDegree);
    }
    double length(MAP_COORDPT a, MAP_COORDPT b) { return SetOfLineLength(window, a, b); }
};

TEST_F(SetGeometryTest, PlaneLengths)
{
    EXPECT_EQ(SetOfLineLength(0, {0, 0}, {3, 4}), 5.0);
    EXPECT_EQ(length({0, 0}, {3, 4}), 5.0) << "a window in plane units";
    const OBJHANDLE line = polyline({{0, 0}, {3, 4}, {3, 10}, {0, 10}});
    EXPECT_EQ(SetOfLinesegmentLength(kernel(), line, 0), 14.0);
    EXPECT_EQ(SetOfLinesegmentLength(kernel(), line, 1), 24.0);
    struct Case {
        int32_t a, b;
        double length;
    } parts[] = {{0, 1, 5.0}, {1, 3, 9.0}, {0, 3, 14.0}, {2, 2, 0.0}, {2, 1, 0.0}, {0, 4, 0.0}, {-1, 2, 0.0}};
    for (const Case &c : parts)
        EXPECT_EQ(SetOfLinesegmentPartLength(kernel(), line, c.a, c.b), c.length) << c.a << ".." << c.b;
}

TEST_F(SetGeometryTest, TheMeasuredLengthOfAPolygonLeavesItsBridgesOut)
{
    // A 100 square with a 50 square hole, hung on the corner by a diagonal
    // bridge the ring walks there and back.
    const double bridge = std::sqrt(2.0) * 25;
    struct Case {
        const char *name;
        std::vector<MAP_COORDPT> points;
        double stored, measured;
    } cases[] = {
        {"a square", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 400, 400},
        {"a square with a hole",
         {{0, 0}, {25, 25}, {25, 75}, {75, 75}, {75, 25}, {25, 25}, {0, 0}, {100, 0}, {100, 100}, {0, 100}},
         600 + 2 * bridge,
         600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const OBJHANDLE ring = polygon(c.points);
        EXPECT_NEAR(SetOfLinesegmentLength(kernel(), ring, 1), c.stored, 1e-9) << "every edge stored";
        EXPECT_NEAR(SetOfLinesegmentMeasuredLength(kernel(), ring, 1), c.measured, 1e-9);
        // The selection's measure of it is the measured length.
        double total = 0;
        SendOBJectMessage(kernel(), 0, ring, 0xC001, GRM_SUMMEASURE, SUMMEASURE_ALL | SUMMEASURE_LENGTH,
                          LPARAM(&total));
        EXPECT_NEAR(total, c.measured, 1e-9);
        // Open, the same points are a line of every edge but the closing one.
        const OBJHANDLE line = polyline(c.points);
        EXPECT_EQ(SetOfLinesegmentMeasuredLength(kernel(), line, 0),
                  SetOfLinesegmentLength(kernel(), line, 0));
    }
}

TEST_F(SetGeometryTest, LongLinesAddTheirEdgesInOrder)
{
    // Lines long enough to be measured in blocks of edges, with every kind
    // of remainder: the sum is the edge-by-edge sum to the last bit.
    std::vector<MAP_COORDPT> points;
    for (int32_t i = 0; i < 37; ++i)
        points.push_back({i * 7919 % 1000003 - 500000, (i * i * 104729) % 2000003 - 1000000});
    auto edges = [&](size_t from, size_t to) {
        double sum = 0;
        for (size_t i = from; i < to; ++i) {
            const double dx = double(points[i + 1].x) - points[i].x,
                         dy = double(points[i + 1].y) - points[i].y;
            sum += std::sqrt(dx * dx + dy * dy);
        }
        return sum;
    };
    for (size_t n : {2u, 8u, 9u, 16u, 17u, 23u, 37u}) {
        const OBJHANDLE line = polyline(std::vector<MAP_COORDPT>(points.begin(), points.begin() + long(n)));
        EXPECT_EQ(SetOfLinesegmentLength(kernel(), line, 0), edges(0, n - 1)) << n << " points";
        for (int32_t a : {0, 1, 5})
            if (size_t(a) + 1 < n)
                EXPECT_EQ(SetOfLinesegmentPartLength(kernel(), line, a, int32_t(n) - 1),
                          edges(size_t(a), n - 1))
                    << n << " points from " << a;
    }
}

TEST_F(SetGeometryTest, GreatCircleLengthsOnAnAngularMap)
{
    angular();
    const double oneDegree = length({0, 0}, {int32_t(kDegree), 0});
    EXPECT_NEAR(oneDegree, 111194.9, 0.1);
    const double wide = length({0, 0}, {int32_t(179.9 * kDegree), 0});
    EXPECT_NEAR(length({0, 0}, {int32_t(190 * kDegree), 0}), wide * 190 / 180, 1e-6);
    // Rounding lifts the cosine of a zero angle at this latitude above 1:
    // the length is 0, not NaN.
    EXPECT_EQ(length({0, 13331}, {0, 13331}), 0.0);
    EXPECT_TRUE(std::isfinite(length({0, 13331}, {1, 13331})));
    // Latitudes above 90 count from the other side.
    EXPECT_NEAR(length({0, int32_t(100 * kDegree)}, {0, int32_t(-80 * kDegree)}), 0.0, 1e-6);
}

namespace {

// A stand-in projection module: ten times the numbers one way, a tenth the
// other way, so that any length through it is ten times the plane one.
int32_t TenTimesProjected(HGLOBAL, const MAP_COORDPT *src, MAP_COORDPT *dst, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        dst[i] = MAP_COORDPT{src[i].x * 10, src[i].y * 10};
    return n;
}

int32_t ATenthProjected(HGLOBAL, const MAP_COORDPT *src, MAP_COORDPT *dst, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        dst[i] = MAP_COORDPT{src[i].x / 10, src[i].y / 10};
    return n;
}

} // namespace

TEST_F(SetGeometryTest, OnlyAnglesGoThroughTheProjectionToBeMeasured)
{
    constexpr int kMetre = 4;
    ASSERT_NE(FindUnitInfo(kMetre), nullptr);
    ASSERT_FALSE(FindUnitInfo(kMetre)->kind & UNIT_ANGLE);
    ProjectionTag &p = rec.displayView->projection;
    const ProjectionTag kept = p;
    p.hLib = HMODULE(1);
    p.hInstanceData = HGLOBAL(1);
    p.Forward = TenTimesProjected;
    p.Backward = ATenthProjected;
    struct Case {
        const char *name;
        int baseKind, baseUnit, transformedUnit;
        double length; // of the segment (0, 0)-(3000, 4000)
    } cases[] = {
        // Angles become lengths through the module.
        {"angles shown in metres", UNIT_ANGLE, kTenthsOfSecond, kMetre, 50000.0},
        // Lengths are lengths already: neither direction of the module
        // gives the ground length of map points in metres.
        {"metres shown in angles", 3, kMetre, kTenthsOfSecond, 5000.0},
        {"metres shown in metres", 3, kMetre, kMetre, 5000.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        p.baseKind = c.baseKind;
        p.baseUnit = c.baseUnit;
        p.transformedUnit = c.transformedUnit;
        EXPECT_DOUBLE_EQ(length({0, 0}, {3000, 4000}), c.length);
        const OBJHANDLE line = polyline({{0, 0}, {3000, 4000}, {3000, 0}});
        EXPECT_DOUBLE_EQ(SetOfLinesegmentLength(kernel(), line, 0), c.length * 9 / 5);
    }
    p = kept;
}

TEST_F(SetGeometryTest, AreaOfAOneDegreeCellAtTheEquator)
{
    angular();
    const int32_t d = int32_t(kDegree);
    const OBJHANDLE cell = polygon({{0, 0}, {0, d}, {d, d}, {d, 0}});
    EXPECT_NEAR(PolygonAreaInUnits(kernel(), cell) / 1.24e10, 1.0, 0.01);
    const double expected = std::cos(0.5 * M_PI / 180) * std::pow(M_PI / 180 * 6378137.0, 2);
    EXPECT_NEAR(PolygonAreaInUnits(kernel(), cell), expected, 1.0);
    // The points are tenths of a second whatever unit the view shows:
    // metres, kilometres or hundredths of a second there give the same
    // ground area.
    ProjectionTag &p = rec.displayView->projection;
    const ProjectionTag kept = p;
    for (const int shown : {4, 2, 7}) {
        SCOPED_TRACE(shown);
        p.transformedUnit = shown;
        EXPECT_NEAR(PolygonAreaInUnits(kernel(), cell), expected, 1.0);
    }
    p = kept;
}

TEST_F(SetGeometryTest, SignedRingAreaAndTheCube)
{
    const MAP_COORDPT ring[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    const MAP_COORDPT reverse[] = {{10, 0}, {10, 10}, {0, 10}, {0, 0}};
    EXPECT_EQ(SetOfLinesegmentArea(4, ring), 100.0);
    EXPECT_EQ(SetOfLinesegmentArea(4, reverse), -100.0);
    EXPECT_EQ(SetOfLinesegmentArea(0, ring), 0.0);
    EXPECT_EQ(SetOfLinesegmentArea(4, nullptr), 0.0);
    const OBJHANDLE empty = ObjectCreateInActiveLayer(window, CLASS_POLYLINE);
    MAP3D_COORDCUBE cube{1, 2, 3, 4, 5, 6};
    ASSERT_NE(SetOfLinesegmentCalculate3dBR(kernel(), empty, &cube), nullptr);
    EXPECT_EQ(cube.xmin, kEmptyCube.xmin);
    EXPECT_EQ(cube.zmax, kEmptyCube.zmax);
    EXPECT_EQ(SetOfLinesegmentCalculate3dBR(kernel(), 0, &cube), nullptr);
}

TEST_F(SetGeometryTest, UnselectingWithNothingSelectedClearsTheList)
{
    const OBJHANDLE layers = GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS);
    const OBJHANDLE selection = GetRootOBJKern(kernel(), rec.rootObject, CLASS_SELLIST);
    EXPECT_EQ(SetOfObjectsUnSelect(window, selection), 0);
    const OBJHANDLE a = polygon({{0, 0}, {0, 10}, {10, 10}});
    AddToSelectionWithoutRemoving(kernel(), selection, a);
    SendOBJectMessage(kernel(), selection, selection, 0, GRM_SETSELECTED, WPARAM(a), 0);
    EXPECT_EQ(SetOfObjectsUnSelect(window, selection), 1);
    EXPECT_EQ(GetNumberOfSelected(kernel(), selection), 0);
    EXPECT_EQ(SetOfObjectsUnSelect(window, layers), 0);
    EXPECT_EQ(SetOfObjectsUnSelect(0, layers), 0);
}

// The object's area is handed to the window while the wait cursor shows;
// nothing is asked of a null object.
TEST_F(SetGeometryTest, InvalidatingAnObjectShowsTheWaitCursorMeanwhile)
{
    const OBJHANDLE a = polygon({{1000, 1000}, {1000, 2000}, {2000, 2000}});
    std::vector<bool> busy;
    SetWindowPaintHook(window, [&](HWND, const RECT &) { busy.push_back(WaitCursor::Showing()); });
    EXPECT_EQ(ObjectInvalidate(window, 0, 0, 0), 0);
    EXPECT_TRUE(busy.empty());
    EXPECT_EQ(ObjectInvalidate(window, 0, 0, a), 1);
    SetWindowPaintHook(window, {});
    ASSERT_FALSE(busy.empty());
    EXPECT_EQ(std::count(busy.begin(), busy.end(), false), 0) << "the area came without the wait cursor";
    EXPECT_FALSE(WaitCursor::Showing());
}

TEST_F(SetGeometryTest, SelectingAnObjectAndFindingItAgain)
{
    const OBJHANDLE layers = GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS);
    const OBJHANDLE selection = GetRootOBJKern(kernel(), rec.rootObject, CLASS_SELLIST);
    polygon({{0, 0}, {0, 10}, {10, 10}});
    const OBJHANDLE b = polyline({{20, 20}, {30, 30}});
    EXPECT_EQ(SetOfObjectsSelectObject(window, layers, b, 25, 25, 0), 1);
    EXPECT_EQ(GetNumberOfSelected(kernel(), selection), 1);
    OBJHANDLE set = layers, found = 0;
    uint16_t cls = 0;
    int32_t index = -1;
    MAP_COORDPT at{};
    EXPECT_EQ(SetOfObjectsGetSelected(kernel(), &set, &cls, &index, &found, &at, nullptr), 1);
    EXPECT_EQ(found, b);
    EXPECT_EQ(cls, CLASS_POLYLINE);
    EXPECT_EQ(GetNthReferenced(kernel(), set, index), b) << "the index is the slot in the layer";
    EXPECT_EQ(at, (MAP_COORDPT{25, 25}));
    EXPECT_NE(set, layers) << "the innermost list: the layer";
    EXPECT_EQ(SetOfObjectsSelectObject(window, layers, 0x7FFFFFF0, 0, 0, 0), 0);
}

// A point set keeps the point it was selected at: the vertex drawn as the
// selected one. The selection list is not touched.
TEST_F(SetGeometryTest, SelectingAnObjectAtAPointKeepsThatPoint)
{
    const OBJHANDLE selection = GetRootOBJKern(kernel(), rec.rootObject, CLASS_SELLIST);
    const OBJHANDLE line = polyline({{0, 0}, {10, 40}, {20, 0}});
    const auto kept = [&] {
        return LoadField<_COORDPT>(GraphHeadLock(kernel(), line, GOH_SIZE), GOH_SELPOINT);
    };
    const MAP_COORDPT vertex{10, 40};
    EXPECT_EQ(ObjectSelectAtPoint(kernel(), line, &vertex), 1);
    EXPECT_EQ(kept(), vertex);
    EXPECT_EQ(GetNumberOfSelected(kernel(), selection), 0);
    // Refused without an object or a point; the kept point stays.
    const MAP_COORDPT other{20, 0};
    EXPECT_EQ(ObjectSelectAtPoint(kernel(), 0, &other), 0);
    EXPECT_EQ(ObjectSelectAtPoint(kernel(), line, nullptr), 0);
    EXPECT_EQ(ObjectSelectAtPoint(nullptr, line, &other), 0);
    EXPECT_EQ(kept(), vertex);
}

// Clearing from the layers root goes down to the selected object of the
// selected layer, clears it and empties the selection list.
TEST_F(SetGeometryTest, UnselectingFromTheLayersRootClearsTheInnermostObject)
{
    const OBJHANDLE layers = GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS);
    const OBJHANDLE selection = GetRootOBJKern(kernel(), rec.rootObject, CLASS_SELLIST);
    const OBJHANDLE a = polygon({{0, 0}, {0, 10}, {10, 10}});
    ASSERT_EQ(SetOfObjectsSelectObject(window, layers, a, 5, 5, 0), 1);
    ASSERT_EQ(GetNumberOfSelected(kernel(), selection), 1);
    EXPECT_EQ(SetOfObjectsUnSelect(window, layers), 1);
    EXPECT_EQ(GetNumberOfSelected(kernel(), selection), 0);
    OBJHANDLE set = layers, found = 0;
    EXPECT_EQ(SetOfObjectsGetSelected(kernel(), &set, nullptr, nullptr, &found, nullptr, nullptr), 0)
        << "the layer no longer names a selected object";
    EXPECT_EQ(found, 0u);
    EXPECT_EQ(SetOfObjectsUnSelect(window, layers), 0) << "nothing left to clear";
}

TEST_F(SetGeometryTest, SelectingByRectangle)
{
    const OBJHANDLE layers = GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS);
    const OBJHANDLE selection = GetRootOBJKern(kernel(), rec.rootObject, CLASS_SELLIST);
    const OBJHANDLE inside = polygon({{10, 10}, {10, 20}, {20, 20}, {20, 10}});
    const OBJHANDLE crossing = polyline({{-10, 15}, {50, 15}});
    const OBJHANDLE around = polygon({{-100, -100}, {-100, 100}, {100, 100}, {100, -100}});
    const OBJHANDLE apart = polyline({{200, 200}, {300, 300}});
    struct Case {
        MAP_COORDRECT rect;
        int enclosed, crossing;
        std::vector<OBJHANDLE> hits;
    } cases[] = {
        {{0, 0, 30, 30}, 1, 0, {inside}},
        {{0, 0, 30, 30}, 0, 0, {inside, crossing, around}},
        {{0, 0, 30, 30}, 0, 1, {crossing, around}}, // edges wholly inside do not count
        {{30, 30, 0, 0}, 0, 0, {}},                 // inverted
        {{400, 400, 500, 500}, 0, 0, {}},
    };
    for (const Case &c : cases) {
        HGLOBAL list = 0;
        uint32_t count = 0;
        EXPECT_EQ(SetOfObjectsSelectByRect(kernel(), layers, 0, &c.rect, nullptr, c.enclosed, c.crossing,
                                           &list, &count),
                  0u);
        std::vector<OBJHANDLE> got;
        for (uint32_t i = 0; i < count; ++i)
            got.push_back(HandleListAt(list, count, i));
        std::sort(got.begin(), got.end());
        std::vector<OBJHANDLE> want = c.hits;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.rect;
        if (list)
            GlobalFree(list);
    }
    const MAP_COORDRECT r{0, 0, 30, 30};
    EXPECT_EQ(SetOfObjectsSelectByRect(kernel(), layers, selection, &r, nullptr, 1, 0, nullptr, nullptr),
              selection);
    EXPECT_EQ(GetNumberOfSelected(kernel(), selection), 1);
    (void)apart;
}

TEST_F(SetGeometryTest, EnclosedSelectionStepsIntoGroupsThatStickOut)
{
    OBJectKernel *k = kernel();
    const OBJHANDLE layers = GetRootOBJKern(k, rec.rootObject, CLASS_LAYERS);
    const OBJHANDLE selection = GetRootOBJKern(k, rec.rootObject, CLASS_SELLIST);
    const OBJHANDLE a = polygon({{10, 10}, {10, 20}, {20, 20}, {20, 10}});
    const OBJHANDLE b = polyline({{12, 12}, {18, 18}});
    const OBJHANDLE far = polyline({{200, 200}, {300, 300}});
    // Outer group {inner {a, b}, far}: only the inner group lies in the box.
    const OBJHANDLE outer = ObjectCreateInActiveLayer(window, CLASS_GROUP);
    const OBJHANDLE inner = CreateOBJect(k, CLASS_GROUP);
    ASSERT_TRUE(outer && inner);
    ASSERT_EQ(PutInGroup(k, inner, outer), 1);
    ASSERT_EQ(PutInGroup(k, a, inner), 1);
    ASSERT_EQ(PutInGroup(k, b, inner), 1);
    ASSERT_EQ(PutInGroup(k, far, outer), 1);
    const MAP_COORDRECT box{0, 0, 30, 30};
    SetOfObjectsSelectByRect(k, layers, selection, &box, nullptr, 1, 0, nullptr, nullptr);
    std::vector<OBJHANDLE> selected;
    int32_t pos = -1;
    for (OBJHANDLE h = GetReference(k, selection, REF_SELECTED, &pos); h;
         h = GetReference(k, selection, REF_SELECTED, &pos))
        selected.push_back(h);
    EXPECT_EQ(selected, std::vector<OBJHANDLE>{inner}) << "the outer group sticks out of the box";
}

// Asked from a group, the current element is a member: the group's own
// answer counts among its members, and a group made of groups holds other
// links before them.
TEST_F(SetGeometryTest, SelectedElementOfAGroupIsAMember)
{
    OBJectKernel *k = kernel();
    const OBJHANDLE a = polygon({{10, 10}, {10, 20}, {20, 20}, {20, 10}});
    const OBJHANDLE b = polyline({{12, 12}, {18, 18}});
    const OBJHANDLE far = polyline({{200, 200}, {300, 300}});
    // Outer group {inner {a, b}, far}.
    const OBJHANDLE outer = ObjectCreateInActiveLayer(window, CLASS_GROUP);
    const OBJHANDLE inner = CreateOBJect(k, CLASS_GROUP);
    ASSERT_TRUE(outer && inner);
    ASSERT_EQ(PutInGroup(k, inner, outer), 1);
    ASSERT_EQ(PutInGroup(k, a, inner), 1);
    ASSERT_EQ(PutInGroup(k, b, inner), 1);
    ASSERT_EQ(PutInGroup(k, far, outer), 1);
    struct Case {
        const char *what;
        OBJHANDLE from;
        OBJHANDLE set;
        OBJHANDLE object;
    };
    const Case cases[] = {
        {"the inner group, chosen member by member", inner, inner, a},
        {"the outer group goes down through the inner one", outer, inner, a},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OBJHANDLE set = c.from, found = 0;
        uint16_t cls = 0;
        int32_t index = -1;
        ASSERT_EQ(SetOfObjectsGetSelected(k, &set, &cls, &index, &found, nullptr, nullptr), 1);
        EXPECT_EQ(found, c.object);
        EXPECT_EQ(set, c.set);
        EXPECT_EQ(cls, GetOBJectClassID(k, c.object));
        EXPECT_EQ(GetNthReferenced(k, set, index), c.object) << "the index is the member's slot";
    }
    // Clearing from the outer group reaches the same member and leaves the
    // groups whole.
    const OBJHANDLE selection = GetRootOBJKern(k, rec.rootObject, CLASS_SELLIST);
    ASSERT_EQ(SetSelection(window, &outer, 1, 0, 0), 1u);
    EXPECT_EQ(SetOfObjectsUnSelect(window, outer), 1);
    EXPECT_EQ(GetNumberOfSelected(k, selection), 0);
    EXPECT_EQ(GroupParentGet(k, inner), outer);
    EXPECT_EQ(GroupParentGet(k, a), inner);
}

TEST_F(SetGeometryTest, PageZoomRelativeToTheScreen)
{
    EXPECT_EQ(GetCurZoom(window, 0, rec.displayView), -1.0) << "no page extent yet";
    showWorld({0, 0, 4000, 3000});
    MAP_COORDPT origin{}, extension{};
    ASSERT_EQ(PageGetOrgExtInWindow(window, &origin, &extension), 1);
    const MAP_COORDPT page{2000, 3000};
    ASSERT_EQ(PageSetOrgExtInWindow(window, &origin, &page), 1);
    // A page set-up without a scale gives the page no zoom: 0, not a failure.
    // (Attaching gave the block the custom page; this one was never set.)
    ASSERT_EQ(VP_InitFromVer4(window, "", 0, 0, 0, 0, 0, 0, 0, 0), 1);
    ASSERT_EQ(PageZoomFactorGet(window), 0.0);
    EXPECT_EQ(GetCurZoom(window, 0, rec.displayView), 0.0);
    EXPECT_EQ(GetCurZoom(window, 0, nullptr), -1.0);
    EXPECT_EQ(GetCurZoom(0, 0, rec.displayView), -1.0);
}
