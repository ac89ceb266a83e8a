/*
 * Drives the cutting engine through kernel objects: a polygon cut by another polygon, then overlap
 * queries, orientation and combining requests, and a polygon made anew from an object's points.
 * Inputs are created as objects in the fixture's window, a request is sent, and the results are
 * read back as point rings. The cut tests go through one helper that also checks the inputs and
 * the polygon count, and hand non-empty results to the tiling check. A cut that separates nothing
 * counts as success with zero pieces, while a refused topology request returns 0.
 */
#include "engine/polygon/cutting/polygon_overlay.h"

#include "engine/editing/handle_list.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/selection_list.h"
#include "engine/editing/set_geometry.h"
#include "engine/editing/window_level/window_heights.h"
#include "engine/editing/window_level/window_selection.h"
#include "engine/polygon/cutting/cutting_engine.h"
#include "platform/global_memory.h"
#include "tests/engine/editing/editing_fixture.h"
#include "tests/engine/polygon/cutting/tiling_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using Ring = std::vector<MAP_COORDPT>;

// Runs counter-clockwise with y upwards; the orientation test relies on this direction and on the
// starting corner.
const Ring kSquare = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
// Arms at x 0 to 30 and 60 to 90 stand on a base 30 high, so a bar above y = 30 meets the polygon
// in two separate places.
const Ring kU = {{0, 0}, {90, 0}, {90, 90}, {60, 90}, {60, 30}, {30, 30}, {30, 90}, {0, 90}};

// Turns the direction round and also moves the start to the former last point; reversing twice
// restores the very same list, which exact comparisons of points depend on.
Ring Reversed(Ring r) { return Ring(r.rbegin(), r.rend()); }

// Adds the cut with its bookkeeping to the editing fixture, so that each polygon cut in these
// tests also checks the inputs, the counts and the return value.
class PolygonOverlayTest : public EditingTest {
protected:
    // The object cut by the cutter through the cutting engine; the pieces'
    // rings. The inputs must come out as they went in.
    std::vector<Ring> cut(const Ring &object, const Ring &cutter)
    {
        const OBJHANDLE a = polygon(object), b = polygon(cutter);
        // Counted after both inputs exist, so the later comparison sees just what the cut added:
        // n1 pieces and no leftover working polygons.
        const uint32_t polygons = GetNumberOfOBJectsKernel(kernel(), CLASS_POLYGON);
        HGLOBAL list1 = 0, list2 = 0;
        uint32_t n1 = 0, n2 = 0;
        OBJHANDLE o = a, c = b;
        // The expected 1 holds for pairs that do not cut as well; those are told apart by n1 being
        // 0. The handles are passed by address, so copies go in and a and b stay usable for the
        // checks below.
        EXPECT_EQ(CutObjectsByCutter(window, 0, &o, &c, &list1, &n1, &list2, &n2, 0), 1);
        EXPECT_EQ(n2, 0u);
        EXPECT_EQ(points(a), object);
        EXPECT_EQ(points(b), cutter);
        EXPECT_EQ(GetNumberOfOBJectsKernel(kernel(), CLASS_POLYGON), polygons + n1);
        std::vector<Ring> out;
        for (uint32_t i = 0; i < n1; ++i)
            out.push_back(points(HandleListAt(list1, n1, i)));
        // The list block belongs to the caller once the call returns, and it may be 0 when there
        // are no pieces. The handles have been read out by now, so freeing it loses nothing.
        if (list1)
            GlobalFree(list1);
        return out;
    }
};

} // namespace

TEST_F(PolygonOverlayTest, APolygonIsCutIntoItsCommonPartAndTheRest)
{
    struct Case {
        const char *name;
        Ring object, cutter;
        size_t pieces;
    };
    // The square between these limits has sides of 4294966000, more than an int32_t difference can
    // hold, and an area of about 1.8e19, beyond a signed 64-bit integer. The case therefore fails
    // if edge or area arithmetic is done too narrowly.
    const int32_t big = 2147483000, small = -2147483000;
    // The count covers common parts and remainders together. The bar across the U gives 2 common
    // parts, one in each arm, plus the base with its stubs and the two arm tips, hence 5. Zero is
    // expected both when nothing is shared and when nothing of the object would remain, as with an
    // object wholly inside the cutter.
    const std::vector<Case> cases = {
        {"overlapping squares", kSquare, {{50, 50}, {150, 50}, {150, 150}, {50, 150}}, 2},
        {"clockwise inputs", Reversed(kSquare), Reversed({{50, 50}, {150, 50}, {150, 150}, {50, 150}}), 2},
        {"cutter inside: a part with a hole", kSquare, {{20, 20}, {80, 20}, {80, 80}, {20, 80}}, 2},
        {"bar across a U: two common parts, three left", kU, {{-10, 50}, {100, 50}, {100, 70}, {-10, 70}}, 5},
        {"triangle through two vertices", kSquare, {{-50, 50}, {50, -50}, {150, 150}}, 3},
        {"near the integer limits",
         {{small, small}, {big, small}, {big, big}, {small, big}},
         {{0, 0}, {big, 0}, {big, big}, {0, big}},
         2},
        {"disjoint", kSquare, {{200, 0}, {300, 0}, {300, 100}}, 0},
        {"sharing an edge", kSquare, {{100, 0}, {200, 0}, {200, 100}, {100, 100}}, 0},
        {"touching at a corner", kSquare, {{100, 100}, {200, 100}, {200, 200}}, 0},
        {"the object inside the cutter", {{20, 20}, {80, 20}, {80, 80}, {20, 80}}, kSquare, 0},
        {"the same ring", kSquare, {{100, 0}, {100, 100}, {0, 100}, {0, 0}}, 0},
        {"a two-point cutter", kSquare, {{-10, 50}, {110, 50}}, 0},
        {"a zero-area cutter", kSquare, {{-10, -10}, {50, 50}, {110, 110}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Ring> pieces = cut(c.object, c.cutter);
        EXPECT_EQ(pieces.size(), c.pieces);
        // An empty result means the object was left whole, so there is nothing that could tile it.
        if (!pieces.empty())
            tiling_check::ExpectTiling(c.object, pieces);
    }
}

TEST_F(PolygonOverlayTest, RandomPolygonsAreTiledByTheirPieces)
{
    // A fixed seed repeats the same rounds on the same build, so the round number in a failure
    // message is enough to find the shapes again.
    std::mt19937 random(1183);
    // A ring of 3 to 11 corners round a centre. The shift within a slot is at most 0.693, so
    // neighbouring angles stay at least 0.307 of a slot apart and keep rising, and the outline
    // does not cross itself although the radii vary from 100 to 599.
    const auto star = [&](double cx, double cy) {
        Ring ring;
        const int n = 3 + int(random() % 9);
        for (int k = 0; k < n; ++k) {
            const double angle = 6.283185307179586 * (k + 0.7 * (random() % 100) / 100.0) / n;
            const double radius = 100 + double(random() % 500);
            ring.push_back({int32_t(std::lround(cx + radius * std::cos(angle))),
                            int32_t(std::lround(cy + radius * std::sin(angle)))});
        }
        return ring;
    };
    int cuts = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The cutter's centre lies at most 400 from the object's on each axis, less than the
        // largest radius, so many pairs overlap without coinciding.
        const Ring object = star(0, 0),
                   cutter = star(double(random() % 800) - 400, double(random() % 800) - 400);
        const std::vector<Ring> pieces = cut(object, cutter);
        if (pieces.empty())
            continue;
        ++cuts;
        tiling_check::ExpectTiling(object, pieces);
    }
    // Rounds without a cut are skipped above; this keeps the test from passing because nearly
    // every round was skipped.
    EXPECT_GT(cuts, 30);
}

TEST_F(PolygonOverlayTest, OverlapAndOrientationRequests)
{
    const OBJHANDLE square = polygon(kSquare);
    struct Case {
        const char *name;
        Ring other;
        int overlap; // square as a, other as b
    };
    // Overlap here is one-sided: a must have a part inside b and a part outside it. That is why b
    // inside a gives 1, while the same ring, even run backwards, gives 0.
    const std::vector<Case> cases = {
        {"crossing", {{50, 50}, {150, 50}, {150, 150}}, 1},
        {"b inside a", {{20, 20}, {80, 20}, {50, 80}}, 1},
        {"apart", {{200, 0}, {300, 0}, {300, 100}}, 0},
        {"the same ring", Reversed(kSquare), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PolygonsOverlap(window, 0, square, polygon(c.other)), c.overlap);
    }
    // a inside b does not count.
    EXPECT_EQ(PolygonsOverlap(window, 0, polygon({{20, 20}, {80, 20}, {50, 80}}), square), 0);
    // A zero object or a zero window yields 0, the same answer as for polygons that lie apart.
    EXPECT_EQ(PolygonsOverlap(window, 0, square, 0), 0);
    EXPECT_EQ(PolygonsOverlap(0, 0, square, square), 0);

    // Orientation requests reverse only what runs the other way.
    const OBJHANDLE clockwise = polygon(Reversed(kSquare));
    // Receives the handles of newly made objects. Orientation requests change the given object in
    // place, so it has to stay empty through all three of them.
    std::vector<OBJHANDLE> made;
    EXPECT_EQ(ObjectsTopologyRequest(window, clockwise, 0, &made, TOPOLOGY_COUNTER_CLOCKWISE, 0,
                                     TOPOLOGY_OBJECTS_GIVEN),
              1);
    EXPECT_EQ(points(clockwise), kSquare);
    // The square already runs counter-clockwise: the request still reports 1 and leaves the points
    // as they are, without even moving the start.
    EXPECT_EQ(ObjectsTopologyRequest(window, square, 0, &made, TOPOLOGY_COUNTER_CLOCKWISE, 0,
                                     TOPOLOGY_OBJECTS_GIVEN),
              1);
    EXPECT_EQ(points(square), kSquare);
    EXPECT_EQ(ObjectsTopologyRequest(window, square, 0, &made, TOPOLOGY_CLOCKWISE, 0, TOPOLOGY_OBJECTS_GIVEN),
              1);
    // Reversal starts the ring at its former last point, (0,100), so the stored order is tested as
    // well as the direction.
    EXPECT_EQ(points(square), (Ring{{0, 100}, {100, 100}, {100, 0}, {0, 0}}));
    EXPECT_TRUE(made.empty());
    // Nothing takes part, an unknown operation: refused, nothing made.
    const OBJHANDLE text = ObjectCreateInActiveLayer(window, CLASS_TEXT);
    EXPECT_EQ(ObjectsTopologyRequest(window, text, text, &made, TOPOLOGY_COMBINE_PAIR, TOPOLOGY_INTERSECTION,
                                     TOPOLOGY_OBJECTS_GIVEN),
              0);
    // Both objects are proper polygons here, so the refusal comes from the operation number alone.
    // Their directions have been swapped by the requests above, whatever the variable names say.
    EXPECT_EQ(ObjectsTopologyRequest(window, square, clockwise, &made, TOPOLOGY_COMBINE_PAIR, 7,
                                     TOPOLOGY_OBJECTS_GIVEN),
              0);
    EXPECT_TRUE(made.empty());
}

// The combining requests can take the selected objects, alone or with the
// given object after them; with nothing selected nothing takes part.
TEST_F(PolygonOverlayTest, CombiningRequestsTakeTheSelection)
{
    const OBJHANDLE a = polygon(kSquare);
    const OBJHANDLE b = polygon({{50, 50}, {150, 50}, {150, 150}, {50, 150}});
    // Adds the absolute areas ring by ring, so the direction in which a result runs cannot make
    // one piece cancel another.
    const auto area = [&](const std::vector<OBJHANDLE> &made) {
        double sum = 0;
        for (OBJHANDLE h : made) {
            const Ring r = points(h);
            sum += std::fabs(SetOfLinesegmentArea(uint32_t(r.size()), r.data()));
        }
        return sum;
    };
    struct Case {
        const char *name;
        std::vector<OBJHANDLE> selection;
        // Passed with every request, but it takes part only under the flag that adds it to the
        // selection.
        OBJHANDLE first;
        int operation;
        uint32_t flags;
        int result;
        double area;
    };
    // The squares share 50 by 50 = 2500 of their 10000 each, so a difference leaves 7500. The full
    // 10000 in the fourth case shows that nothing was subtracted from b.
    const std::vector<Case> cases = {
        {"both selected, their common part",
         {a, b},
         0,
         TOPOLOGY_INTERSECTION,
         TOPOLOGY_OBJECTS_SELECTED,
         1,
         2500},
        {"both selected, the first less the second",
         {a, b},
         0,
         TOPOLOGY_DIFFERENCE,
         TOPOLOGY_OBJECTS_SELECTED,
         1,
         7500},
        {"the selected one less the given one",
         {b},
         a,
         TOPOLOGY_DIFFERENCE,
         TOPOLOGY_OBJECTS_SELECTED_AND_FIRST,
         1,
         7500},
        {"the selection alone ignores the given one",
         {b},
         a,
         TOPOLOGY_DIFFERENCE,
         TOPOLOGY_OBJECTS_SELECTED,
         1,
         10000},
        {"nothing selected", {}, 0, TOPOLOGY_INTERSECTION, TOPOLOGY_OBJECTS_SELECTED, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before selected; the case with an empty list relies on this, since
        // it skips the call that sets a selection.
        map_selection_Clear(window, 0);
        if (!c.selection.empty())
            SetSelection(window, c.selection.data(), uint32_t(c.selection.size()), 1, 0);
        const uint32_t polygons = GetNumberOfOBJectsKernel(kernel(), CLASS_POLYGON);
        std::vector<OBJHANDLE> made;
        EXPECT_EQ(ObjectsTopologyRequest(window, c.first, 0, &made, TOPOLOGY_COMBINE, c.operation, c.flags),
                  c.result);
        // Every new polygon must be reported in made; an extra one would be a working object left
        // in the store.
        EXPECT_EQ(GetNumberOfOBJectsKernel(kernel(), CLASS_POLYGON), polygons + made.size());
        EXPECT_EQ(area(made), c.area);
        EXPECT_EQ(points(a), kSquare) << "the inputs stay";
        // Removes the results so that the next case starts with just the two squares.
        for (OBJHANDLE h : made)
            OBJectDelete(kernel(), h);
    }
}

// A polygon made again from an object's points: from a polygon or a
// polyline, heights kept, the old object deleted only when asked.
TEST_F(PolygonOverlayTest, PolygonRecreateMakesAPolygonOfTheObjectsPoints)
{
    const Ring ring = {{0, 0}, {100, 0}, {50, 80}};
    const OBJHANDLE square = polygon(kSquare);
    const OBJHANDLE line = polyline(ring);
    // The three heights differ, so a lost or reordered one shows up in the comparison point by
    // point.
    const MAP3D_COORDPT withZ[] = {{0, 0, 5}, {100, 0, 6}, {50, 80, 7}};
    ASSERT_EQ(map3d_poly_Set(window, line, withZ, 3, 0), 1);
    struct Case {
        const char *name;
        OBJHANDLE object;
        int deleteOld;
        Ring points;
        bool heights;
    };
    const std::vector<Case> cases = {
        {"a polygon, kept", square, 0, kSquare, false},
        {"a polyline with heights, deleted", line, 1, ring, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The call overwrites the handle with the new object's, so it gets a copy and the old
        // handle remains at hand for the checks after it.
        OBJHANDLE h = c.object;
        ASSERT_EQ(PolygonRecreate(window, &h, c.deleteOld), 1);
        ASSERT_NE(h, c.object);
        EXPECT_EQ(GetOBJectClassID(kernel(), h), CLASS_POLYGON);
        EXPECT_EQ(points(h), c.points);
        const HeightPoints made = PointSetHeightPoints(kernel(), h);
        EXPECT_EQ(made.heights, c.heights);
        if (c.heights)
            for (size_t i = 0; i < made.points.size(); ++i)
                EXPECT_EQ(made.points[i].z, withZ[i].z) << "point " << i;
        // The class id doubles as an existence test: it is 0 once the object is gone, so the two
        // sides agree exactly when deletion followed the request.
        EXPECT_EQ(GetOBJectClassID(kernel(), c.object) != 0, c.deleteOld == 0);
    }
    // Nothing to make a polygon of: refused, the handle left as it was.
    const OBJHANDLE text = ObjectCreateInActiveLayer(window, CLASS_TEXT);
    const OBJHANDLE empty = ObjectCreateInActiveLayer(window, CLASS_POLYGON);
    for (OBJHANDLE object : {OBJHANDLE(0), text, empty}) {
        OBJHANDLE h = object;
        // Deletion is asked for on purpose, to show that a refusal comes before the old object is
        // touched.
        EXPECT_EQ(PolygonRecreate(window, &h, 1), 0);
        EXPECT_EQ(h, object);
    }
    EXPECT_NE(GetOBJectClassID(kernel(), text), 0) << "a refused object is not deleted";
    EXPECT_EQ(PolygonRecreate(window, nullptr, 0), 0);
}
