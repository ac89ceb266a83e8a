/*
 * Checks the point-set primitives on small hand-made polygons and polylines: finding vertices and
 * edges, inserting, removing, joining, moving and duplicating, along with containment, area and
 * length. Most tests build an object, make one call, then compare the result code, the points and
 * the stored rectangle with values worked out by hand. The rectangle is often compared with one
 * freshly calculated from the points, since edits must keep the two equal. Calls that can enlarge
 * an object take the address of its handle, so those tests keep the handle in a variable and go on
 * with whatever it holds afterwards.
 */
#include "engine/geometry/point_set.h"
#include "engine/editing/set_geometry.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/groups.h"
#include "engine/kernel/identifiers.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/layers_support.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "platform/beep.h"
#include "tests/engine/editing/editing_fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// A square of side 100 at (100, 100) and a pentagon-like ring.
const std::vector<MAP_COORDPT> kSquare{{100, 100}, {100, 200}, {200, 200}, {200, 100}};
// A house-shaped ring, clockwise with y up: index 2 is the roof at (10, 20), and the closing edge
// runs along the floor from index 4 at (20, 0) back to index 0.
const std::vector<MAP_COORDPT> kFive{{0, 0}, {0, 10}, {10, 20}, {20, 10}, {20, 0}};

} // namespace

using PointSetTest = EditingTest;

// The square's rectangle runs from 100 to 200, so the widened one starts at 98. x = 97 is rejected
// by the rectangle, while x = 98 passes it and still finds nothing, because a vertex must match
// exactly. Both functions must give the same index.
TEST_F(PointSetTest, VertexSearchUsesTheRectangleWidenedByTwo)
{
    const OBJHANDLE h = polygon(kSquare);
    struct Case {
        MAP_COORDPT p;
        int32_t owns, index;
    } cases[] = {
        {{100, 100}, 0, 0},  {{200, 100}, 3, 3},   {{97, 100}, -1, -1}, // outside even the widened one
        {{98, 100}, -1, -1}, {{150, 150}, -1, -1}, {{200, 200}, 2, 2},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SetOfLinesegmentOwnsPoint(kernel(), h, &c.p), c.owns) << c.p;
        EXPECT_EQ(SetOfLinesegmentPointIndex(kernel(), h, &c.p), c.index) << c.p;
    }
}

// The result tells what was found: 1 for the first or last vertex of the ring, 2 for a vertex
// between them, 3 for an edge's midpoint, 0 for nothing. Both edges are returned with the found
// point as their second end, whichever way they run in the ring.
TEST_F(PointSetTest, EdgesAtAVertexOrAtAnEdgeMidpoint)
{
    const OBJHANDLE h = polygon(kFive);
    struct Case {
        MAP_COORDPT at;
        // Candidate midpoints, used when the searched place is no vertex. For (6, 14) the
        // candidate (5, 15) is nearer than (10, 0), and it halves the edge (0, 10) to (10, 20), so
        // that edge comes back as two halves.
        MAP_COORDPT near1, near2;
        int result;
        Linesegment e1, e2;
    } cases[] = {
        {{0, 0}, {}, {}, 1, {0, 10, 0, 0}, {20, 0, 0, 0}},               // vertex 0
        {{10, 20}, {}, {}, 2, {0, 10, 10, 20}, {20, 10, 10, 20}},        // interior vertex
        {{20, 0}, {}, {}, 1, {20, 10, 20, 0}, {0, 0, 20, 0}},            // last vertex, wrap-around edge
        {{10, 1}, {10, 0}, {5, 15}, 3, {20, 0, 10, 0}, {0, 0, 10, 0}},   // near the closing edge's midpoint
        {{6, 14}, {10, 0}, {5, 15}, 3, {0, 10, 5, 15}, {10, 20, 5, 15}}, // the second near point is nearer
        {{50, 50}, {40, 40}, {41, 41}, 0, {}, {}},                       // no such midpoint
    };
    for (const Case &c : cases) {
        Linesegment e1{}, e2{};
        EXPECT_EQ(ObjectGetEdges(kernel(), h, &c.at, &c.near1, &c.near2, &e1, &e2, CLASS_POLYGON), c.result)
            << c.at;
        // The edges have no expected value when nothing is found, so they are compared only on
        // success.
        if (c.result) {
            EXPECT_EQ(e1, c.e1) << c.at;
            EXPECT_EQ(e2, c.e2) << c.at;
        }
    }
    Linesegment e1{}, e2{};
    const MAP_COORDPT p{0, 0};
    // (0, 0) is a vertex of this polygon, so only the class passed in can make the call return 0.
    EXPECT_EQ(ObjectGetEdges(kernel(), h, &p, nullptr, nullptr, &e1, &e2, CLASS_TEXT), 0);
}

// The inserted point is the end the two new edges share; their other ends must be the two ends of
// the old edge. The order and direction of the new edges do not matter, as the third case shows:
// (-5, 5) is shared and lands at index 1, between (0, 0) and (0, 10).
TEST_F(PointSetTest, ExpandInsertsOnTheEdgeAndAppendsOnTheClosingEdge)
{
    struct Case {
        Linesegment old, new1, new2;
        int result;
        std::vector<MAP_COORDPT> after;
    } cases[] = {
        // Closing edge (p4, p0): the new point goes after the last one.
        {{20, 0, 0, 0},
         {20, 0, 10, -5},
         {10, -5, 0, 0},
         1,
         {{0, 0}, {0, 10}, {10, 20}, {20, 10}, {20, 0}, {10, -5}}},
        // Edge (p3, p4): inserted at index 4.
        {{20, 10, 20, 0},
         {20, 10, 25, 5},
         {25, 5, 20, 0},
         1,
         {{0, 0}, {0, 10}, {10, 20}, {20, 10}, {25, 5}, {20, 0}}},
        // The new edges given the other way round and reversed.
        {{0, 0, 0, 10},
         {-5, 5, 0, 10},
         {0, 0, -5, 5},
         1,
         {{0, 0}, {-5, 5}, {0, 10}, {10, 20}, {20, 10}, {20, 0}}},
        {{0, 0, 0, 10}, {0, 0, -5, 5}, {1, 1, 0, 10}, 0, {}},  // the new edges share no point
        {{0, 0, 0, 10}, {0, 0, -5, 5}, {-5, 5, 20, 0}, 0, {}}, // a far end that is not the old edge's
        {{0, 0, 7, 7}, {0, 0, -5, 5}, {-5, 5, 7, 7}, 0, {}},   // an old end that is no vertex
    };
    for (const Case &c : cases) {
        // Each case starts from a new polygon, and the handle is not const because the call may
        // replace it.
        OBJHANDLE h = polygon(kFive);
        const MAP_COORDRECT before = bound(h);
        EXPECT_EQ(ObjectExpand(kernel(), &h, &c.old, &c.new1, &c.new2, CLASS_POLYGON), c.result) << c.old;
        if (c.result) {
            EXPECT_EQ(points(h), c.after) << c.old;
            MAP_COORDRECT exact;
            // Calculated from the points alone, so a stored rectangle that missed the new point
            // would differ.
            SetOfLinesegmentCalculateBR(kernel(), h, &exact);
            EXPECT_EQ(bound(h), exact);
        } else {
            // A refusal has to come before anything is written: neither points nor rectangle may
            // differ.
            EXPECT_EQ(points(h), kFive);
            EXPECT_EQ(bound(h), before);
        }
    }
}

// A ring joined to its hole by a bridge holds the bridge's ends and the
// hole's start twice: a vertex goes on the edge whose ends follow each other,
// not between the first places of its points.
TEST_F(PointSetTest, ExpandOnTheEdgesOfABridgedHole)
{
    // Indices 0 and 6 are both (0, 0), and 1 and 5 are both (20, 20). Indices 1 to 5 go round the
    // hole, 5 to 6 is the way back over the bridge, and 6 to 9 is the outer ring.
    const std::vector<MAP_COORDPT> ring = {{0, 0},   {20, 20}, {40, 20}, {40, 40},   {20, 40},
                                           {20, 20}, {0, 0},   {0, 100}, {100, 100}, {100, 0}};
    struct Case {
        const char *name;
        Linesegment old;
        MAP_COORDPT n;
        // Where the new point must stand. For the bridge back, (20, 20) to (0, 0) is the step from
        // index 5 to 6, so the point goes to 6; going by first places, 1 and 0, would put it on
        // the way out instead.
        size_t index;
    } cases[] = {
        {"the hole's closing edge", {20, 40, 20, 20}, {20, 30}, 5},
        {"the bridge back", {20, 20, 0, 0}, {10, 10}, 6},
        {"the edge after the bridge", {0, 0, 0, 100}, {0, 50}, 7},
        {"the ring's closing edge", {100, 0, 0, 0}, {50, 0}, 10},
    };
    for (const Case &c : cases) {
        OBJHANDLE h = polygon(ring);
        const Linesegment e1{c.old.x1, c.old.y1, c.n.x, c.n.y}, e2{c.n.x, c.n.y, c.old.x2, c.old.y2};
        ASSERT_EQ(ObjectExpand(kernel(), &h, &c.old, &e1, &e2, CLASS_POLYGON), 1) << c.name;
        std::vector<MAP_COORDPT> expected = ring;
        // Index 10 equals the ring's size, so for the closing edge this insertion is an append.
        expected.insert(expected.begin() + std::ptrdiff_t(c.index), c.n);
        EXPECT_EQ(points(h), expected) << c.name;
    }
}

// Each step splits the last edge again, at x = 10, 20 and so on up to 390, so the object has to be
// enlarged along the way. The handle is passed by address each time and may change.
TEST_F(PointSetTest, ExpandGrowsTheDataSpaceRepeatedly)
{
    OBJHANDLE h = polyline({{0, 0}, {1000, 0}});
    for (int i = 1; i < 40; ++i) {
        const Linesegment old{i - 1 == 0 ? 0 : (i - 1) * 10, 0, 1000, 0};
        const Linesegment n1{old.x1, 0, i * 10, 0}, n2{i * 10, 0, 1000, 0};
        ASSERT_EQ(ObjectExpand(kernel(), &h, &old, &n1, &n2, CLASS_POLYLINE), 1) << i;
    }
    // The 2 points at the start and 39 insertions make 41.
    EXPECT_EQ(SetOfLinesegmentPointsCount(kernel(), h), 41);
    const char *p = OBJectLock(kernel(), h);
    // The capacity must follow the real size of the data, 8 bytes a point, after each enlargement;
    // a smaller or larger figure would misstate the room left.
    EXPECT_EQ(LoadField<uint32_t>(p, PS_CAPACITY), DataSpaceSize(kernel(), h) / 8);
    EXPECT_GE(LoadField<uint32_t>(p, PS_CAPACITY), 41u);
}

// The two edges must meet in the vertex to remove, and their far ends must be its neighbours. In
// the first case they share (0, 10) at index 1, and (0, 0) and (10, 10) are the points before and
// after it. The result is 2 when three or more points remain, 1 when two remain, and 0 for a
// refusal.
TEST_F(PointSetTest, RemoveVertexCases)
{
    const std::vector<MAP_COORDPT> four{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    struct Case {
        bool isPolygon;
        std::vector<MAP_COORDPT> start;
        Linesegment e1, e2;
        int result;
        std::vector<MAP_COORDPT> after;
        // Only the refusal to reduce a three-point polygon is announced by a beep; the other
        // refusals are silent.
        bool beeps;
    } cases[] = {
        // An interior vertex of a 4-point polygon: 3 points remain.
        {true, four, {0, 0, 0, 10}, {10, 10, 0, 10}, 2, {{0, 0}, {10, 10}, {10, 0}}, false},
        // Vertex 0 of a polygon (the two-edge form from ObjectGetEdges).
        {true, four, {0, 10, 0, 0}, {10, 0, 0, 0}, 2, {{0, 10}, {10, 10}, {10, 0}}, false},
        // A 3-point polygon keeps its vertices.
        {true,
         {{0, 0}, {0, 10}, {10, 0}},
         {0, 0, 0, 10},
         {10, 0, 0, 10},
         0,
         {{0, 0}, {0, 10}, {10, 0}},
         true},
        // The first vertex of a polyline cannot go this way.
        {false, four, {0, 10, 0, 0}, {10, 0, 0, 0}, 0, four, false},
        // An interior polyline vertex; 3 points remain.
        {false, four, {0, 0, 0, 10}, {10, 10, 0, 10}, 2, {{0, 0}, {10, 10}, {10, 0}}, false},
        // Two points of a polyline left: result 1.
        {false, {{0, 0}, {5, 5}, {10, 0}}, {0, 0, 5, 5}, {10, 0, 5, 5}, 1, {{0, 0}, {10, 0}}, false},
        // The far ends are not the vertex's neighbours.
        {true, four, {0, 0, 0, 10}, {10, 0, 0, 10}, 0, four, false},
        // No shared end.
        {true, four, {0, 0, 0, 10}, {10, 10, 10, 0}, 0, four, false},
        // A degenerate edge removes its vertex, with a notice.
        {true, four, {10, 10, 10, 10}, {0, 10, 10, 10}, 2, {{0, 0}, {0, 10}, {10, 0}}, false},
        // A degenerate edge on no vertex changes nothing (it once wrote before the points).
        {true, four, {7, 7, 7, 7}, {0, 10, 7, 7}, 0, four, false},
        // The point of a zero-length edge stands earlier in the ring too (a
        // spike's base): the repetition goes, not the corner before the spike.
        {true,
         {{0, 0}, {10, 0}, {20, 5}, {10, 0}, {10, 0}, {10, 10}, {0, 10}},
         {10, 0, 10, 0},
         {10, 10, 10, 0},
         2,
         {{0, 0}, {10, 0}, {20, 5}, {10, 0}, {10, 10}, {0, 10}},
         false},
        // The vertex between the edges is the second place of its point,
        // whose neighbours are their far ends.
        {true,
         {{0, 0}, {10, 0}, {20, 5}, {10, 0}, {10, 10}, {0, 10}},
         {20, 5, 10, 0},
         {10, 10, 10, 0},
         2,
         {{0, 0}, {10, 0}, {20, 5}, {10, 10}, {0, 10}},
         false},
    };
    for (const Case &c : cases) {
        const OBJHANDLE h = make(c.isPolygon ? CLASS_POLYGON : CLASS_POLYLINE, c.start);
        int beeps = 0;
        // The sink counts into a local variable of this loop pass, so the previous one must be put
        // back before the pass ends.
        const BeepSink previous = SetBeepSink([&beeps](UINT) { ++beeps; });
        Linesegment merged{};
        EXPECT_EQ(SetOfLinesegmentRemoveVertex(kernel(), h, &c.e1, &c.e2, &merged, c.isPolygon), c.result)
            << c.e1;
        EXPECT_EQ(points(h), c.after) << c.e1;
        SetBeepSink(previous);
        EXPECT_EQ(beeps, c.beeps ? 1 : 0) << c.e1;
        MAP_COORDRECT exact;
        // Done for refused cases too: whatever the outcome, the stored rectangle must equal the
        // one the points give.
        SetOfLinesegmentCalculateBR(kernel(), h, &exact);
        EXPECT_EQ(bound(h), exact) << c.e1;
        // Removing a point may release room, but never below what the remaining points need.
        EXPECT_GE(DataSpaceSize(kernel(), h), c.after.size() * 8);
    }
}

TEST_F(PointSetTest, RemovingAVertexInsideTheRectangleKeepsIt)
{
    // (5, 5) is a dent inside the rectangle, so taking it out must leave all four sides where they
    // are.
    const OBJHANDLE h = polygon({{0, 0}, {5, 5}, {0, 10}, {10, 10}, {10, 0}});
    const Linesegment e1{0, 0, 5, 5}, e2{0, 10, 5, 5};
    Linesegment merged{};
    EXPECT_EQ(SetOfLinesegmentRemoveVertex(kernel(), h, &e1, &e2, &merged, 1), 2);
    // The merged edge joins the far ends of the two edges, the first edge's before the second's.
    EXPECT_EQ(merged, (Linesegment{0, 0, 0, 10}));
    EXPECT_EQ(bound(h), (MAP_COORDRECT{0, 0, 10, 10}));
    // Here (20, 5) alone holds the right side at 20; without it the side must fall back to 10.
    const OBJHANDLE g = polygon({{0, 0}, {0, 10}, {10, 10}, {20, 5}, {10, 0}});
    const Linesegment f1{10, 10, 20, 5}, f2{10, 0, 20, 5};
    EXPECT_EQ(SetOfLinesegmentRemoveVertex(kernel(), g, &f1, &f2, &merged, 1), 2);
    EXPECT_EQ(bound(g), (MAP_COORDRECT{0, 0, 10, 10})) << "the rectangle shrinks with a vertex on it";
}

// Moving vertex 1 out to x = 300 widens the rectangle, and moving it back in must narrow it to 200
// again. Only a new look at the other points can tell where that side belongs.
TEST_F(PointSetTest, SetPointKeepsTheRectangleExact)
{
    const OBJHANDLE h = polygon(kSquare);
    const MAP_COORDPT out{300, 150}, in{150, 150};
    EXPECT_EQ(ObjectSetPoint(kernel(), h, &out, 1, CLASS_POLYGON), 1);
    EXPECT_EQ(bound(h), (MAP_COORDRECT{100, 100, 300, 200}));
    EXPECT_EQ(ObjectSetPoint(kernel(), h, &in, 1, CLASS_POLYGON), 1);
    EXPECT_EQ(bound(h), (MAP_COORDRECT{100, 100, 200, 200}));
    // The index must lie between 0 and count - 1: 4 is one past the last vertex, and -1 does not
    // stand for the last one here as it does in SetOfLinesegmentPointGet.
    EXPECT_EQ(ObjectSetPoint(kernel(), h, &in, 4, CLASS_POLYGON), 0);
    EXPECT_EQ(ObjectSetPoint(kernel(), h, &in, -1, CLASS_POLYGON), 0);
    EXPECT_EQ(ObjectSetPoint(kernel(), h, &in, 0, CLASS_TEXT), 0);
    // Index 0 was named in the call with the wrong class, so this vertex shows whether that call
    // wrote anything.
    EXPECT_EQ(points(h)[0], (MAP_COORDPT{100, 100}));
}

// Join extends the polyline at whichever end the segment touches and takes the segment in either
// direction. Add refused the segment that starts at the first point (0, 0) and accepted the one
// that starts at the last, (10, 0).
TEST_F(PointSetTest, JoinAndAddAppendAtTheEnds)
{
    struct Case {
        bool join;
        Linesegment s;
        int result;
        std::vector<MAP_COORDPT> after;
    } cases[] = {
        {true, {0, 0, -5, 0}, 1, {{-5, 0}, {0, 0}, {10, 0}}},
        {true, {-5, 0, 0, 0}, 1, {{-5, 0}, {0, 0}, {10, 0}}},
        {true, {10, 0, 15, 0}, 1, {{0, 0}, {10, 0}, {15, 0}}},
        {true, {15, 0, 10, 0}, 1, {{0, 0}, {10, 0}, {15, 0}}},
        {true, {3, 3, 4, 4}, 0, {{0, 0}, {10, 0}}},
        {false, {0, 0, -5, 0}, 0, {{0, 0}, {10, 0}}},
        {false, {10, 0, 15, 0}, 1, {{0, 0}, {10, 0}, {15, 0}}},
    };
    for (const Case &c : cases) {
        OBJHANDLE h = polyline({{0, 0}, {10, 0}});
        const int r = c.join ? SetOfLinesegmentJoinLinesegment(kernel(), &h, &c.s)
                             : SetOfLinesegmentAddLinesegment(kernel(), &h, &c.s);
        EXPECT_EQ(r, c.result) << c.s;
        EXPECT_EQ(points(h), c.after) << c.s;
        MAP_COORDRECT exact;
        SetOfLinesegmentCalculateBR(kernel(), h, &exact);
        EXPECT_EQ(bound(h), exact);
    }
    // A polyline without points has no end to match, so Add takes both ends of the segment and the
    // rectangle starts from them.
    OBJHANDLE empty = ObjectCreateInActiveLayer(window, CLASS_POLYLINE);
    const Linesegment s{1, 2, 3, 4};
    EXPECT_EQ(SetOfLinesegmentAddLinesegment(kernel(), &empty, &s), 1);
    EXPECT_EQ(points(empty), (std::vector<MAP_COORDPT>{{1, 2}, {3, 4}}));
    EXPECT_EQ(bound(empty), (MAP_COORDRECT{1, 2, 3, 4}));
}

// The class decides where a new object is linked: polygons, polylines and texts go into the active
// layer, a group goes into the active aspect, and a nail is created but not put into the layer.
TEST_F(PointSetTest, NewObjectsJoinTheActiveLayerOrAspect)
{
    OBJectKernel *k = kernel();
    const OBJHANDLE layer = GetActiveLayer(k, GetRootOBJKern(k, rec.rootObject, CLASS_LAYERS));
    const OBJHANDLE aspect = GetActiveAspect(k, GetRootOBJKern(k, rec.rootObject, CLASS_GROUPS));
    ASSERT_NE(layer, 0u);
    ASSERT_NE(aspect, 0u);
    for (uint16_t cls : {CLASS_POLYGON, CLASS_POLYLINE, CLASS_TEXT}) {
        const OBJHANDLE h = ObjectCreateInActiveLayer(window, cls);
        ASSERT_NE(h, 0u) << cls;
        EXPECT_TRUE(docmodel::SlotFound(FindReference(k, layer, REF_LAYER_MEMBER, h))) << cls;
    }
    const OBJHANDLE group = ObjectCreateInActiveLayer(window, CLASS_GROUP);
    ASSERT_NE(group, 0u);
    EXPECT_EQ(GroupParentGet(k, group), aspect) << "a group joins the active aspect";
    const OBJHANDLE nail = ObjectCreateInActiveLayer(window, CLASS_NAIL);
    ASSERT_NE(nail, 0u);
    EXPECT_FALSE(docmodel::SlotFound(FindReference(k, layer, REF_LAYER_MEMBER, nail)))
        << "other classes stay unlinked";
    // Without a window nothing is created, and the handle returned is 0.
    EXPECT_EQ(ObjectCreateInActiveLayer(0, CLASS_POLYGON), 0u);
}

TEST_F(PointSetTest, ReadingEdgesEndsAndCommonEnds)
{
    const OBJHANDLE a = polyline({{0, 0}, {5, 5}, {10, 0}});
    const OBJHANDLE b = polyline({{20, 0}, {10, 0}});
    MAP_COORDPT p{};
    // a ends at (0, 0) and (10, 0), b at (20, 0) and (10, 0), so (10, 0) is the one shared end and
    // is written to p.
    EXPECT_EQ(SetOfLinesegmentCommonEndPoint(kernel(), a, b, &p), 1);
    EXPECT_EQ(p, (MAP_COORDPT{10, 0}));
    const OBJHANDLE c = polyline({{30, 30}, {40, 40}});
    EXPECT_EQ(SetOfLinesegmentCommonEndPoint(kernel(), a, c, &p), 0);
    const MAP_COORDPT mid{5, 5}, end{10, 0};
    // An interior vertex is not an end, although it belongs to the polyline.
    EXPECT_EQ(SetOfLinesegmentIsEndPoint(kernel(), a, &mid), 0);
    EXPECT_EQ(SetOfLinesegmentIsEndPoint(kernel(), a, &end), 1);
    // Index -1 stands for the last point. On success the caller's own pointer is returned; index
    // 3, which equals the count, and index -2 give null.
    EXPECT_EQ(SetOfLinesegmentPointGet(kernel(), a, -1, &p), &p);
    EXPECT_EQ(p, end);
    EXPECT_EQ(SetOfLinesegmentPointGet(kernel(), a, 3, &p), nullptr);
    EXPECT_EQ(SetOfLinesegmentPointGet(kernel(), a, -2, &p), nullptr);

    Linesegment s{};
    SetOfLinesegmentFirstLinesegment(kernel(), a, &s);
    EXPECT_EQ(s, (Linesegment{0, 0, 5, 5}));
    // The walk starts with the first edge and index 0, and each call to Next yields the edge after
    // it. When no edge is left the call returns 0 and the index stands at 2, the last point.
    int32_t i = 0;
    EXPECT_EQ(SetOfLinesegmentNextLinesegment(kernel(), a, &i, &s), 1);
    EXPECT_EQ(s, (Linesegment{5, 5, 10, 0}));
    EXPECT_EQ(SetOfLinesegmentNextLinesegment(kernel(), a, &i, &s), 0);
    EXPECT_EQ(i, 2);

    // Nearness is judged on each axis alone: (3, -3) is within 3 although its straight distance is
    // about 4.2.
    EXPECT_EQ(CoordPtNear({0, 0}, {3, -3}, 3), 1);
    EXPECT_EQ(CoordPtNear({0, 0}, {3, -4}, 3), 0);
    // The distance is 2^32 - 1. A 32-bit difference would wrap round to a small number and call
    // the two ends of the plane near.
    EXPECT_EQ(CoordPtNear({kMin, 0}, {kMax, 0}, kMax), 0);
    const MAP_COORDPT ring[] = {{5, 5}, {1, 9}, {1, 2}, {3, 0}};
    // The smallest x decides first and the smaller y breaks the tie: (1, 2) wins over (1, 9), and
    // (3, 0) loses despite having the lowest y. With no points the answer is -1.
    EXPECT_EQ(PointArrayLowestIndex(ring, 4), 2);
    EXPECT_EQ(PointArrayLowestIndex(ring, 0), -1);
}

TEST_F(PointSetTest, NextCornerSkipsStraightRuns)
{
    // A square with extra points on its edges.
    const MAP_COORDPT ring[] = {{0, 0}, {0, 5}, {0, 10}, {5, 10}, {10, 10}, {10, 0}};
    // Index 1 lies on the straight run from (0, 0) to (0, 10), so the walk passes over it to the
    // corner at 2.
    EXPECT_EQ(PointRingNextCorner(ring, 0, 6, 1), 2);
    EXPECT_EQ(PointRingNextCorner(ring, 2, 6, 1), 4);
    // A step of -1 walks the other way and wraps from index 0 to the end of the ring.
    EXPECT_EQ(PointRingNextCorner(ring, 0, 6, -1), 5);
    EXPECT_EQ(PointRingNextCorner(ring, 2, 6, -1), 0);
    const MAP_COORDPT line[] = {{0, 0}, {1, 1}, {2, 2}};
    EXPECT_EQ(PointRingNextCorner(line, 1, 3, 1), 1) << "turning back is no corner: the walk comes home";
    const MAP_COORDPT same[] = {{4, 4}, {4, 4}, {4, 4}};
    EXPECT_EQ(PointRingNextCorner(same, 1, 3, 1), 1) << "no turn: back to the start";
    // No points give -1, and a single point is its own answer.
    EXPECT_EQ(PointRingNextCorner(ring, 0, 0, 1), -1);
    EXPECT_EQ(PointRingNextCorner(ring, 0, 1, 1), 0);
    // Each side is 2^32 - 1 long, so the product of two sides does not fit a signed 64-bit
    // integer; the turn at (kMax, kMin) must still be seen.
    const MAP_COORDPT wide[] = {{kMin, kMin}, {kMax, kMin}, {kMax, kMax}, {kMin, kMax}};
    EXPECT_EQ(PointRingNextCorner(wide, 0, 4, 1), 1);
}

// Fixes which boundary points count as inside, because other code may rely on the exact choice.
// The square keeps its left, lower and upper edges and drops its right one. In the triangle (5, 5)
// on the left slant is outside, while (15, 5) on the right slant is inside.
TEST_F(PointSetTest, PointInPolygonBoundaryRules)
{
    const OBJHANDLE square = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const OBJHANDLE tri = polygon({{0, 0}, {10, 10}, {20, 0}});
    // The top edge dips to (5, 5), so (5, 7) lies in the gap and is outside, while (5, 4) just
    // under the dip is inside.
    const OBJHANDLE notch = polygon({{0, 0}, {0, 10}, {5, 5}, {10, 10}, {10, 0}});
    struct Case {
        OBJHANDLE poly;
        MAP_COORDPT p;
        int inside;
    } cases[] = {
        {square, {5, 5}, 1},  {square, {10, 5}, 0},  // right edge: outside
        {square, {0, 5}, 1},                         // left edge: inside
        {square, {5, 0}, 1},  {square, {5, 10}, 1},  // horizontal edges
        {square, {0, 0}, 1},  {square, {10, 10}, 1}, // vertices
        {square, {11, 5}, 0}, {square, {-1, 5}, 0},  {tri, {10, 5}, 1},
        {tri, {5, 5}, 0}, // on a slanted edge: not counted
        {tri, {15, 5}, 1},    {tri, {10, 9}, 1},     {tri, {10, 11}, 0},
        {notch, {5, 7}, 0},   {notch, {5, 5}, 1},    {notch, {2, 5}, 1}, // the ray passes a vertex
        {notch, {8, 5}, 1},   {notch, {12, 5}, 0},   {notch, {5, 4}, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PolygonContainsPoint(kernel(), c.poly, &c.p), c.inside) << c.poly << " " << c.p;
        // The polygon made ready for many questions answers the same.
        EXPECT_EQ(PolygonPrepared(kernel(), c.poly).Contains(c.p), c.inside)
            << "prepared " << c.poly << " " << c.p;
    }
}

TEST_F(PointSetTest, MoveShiftsPointsAndRectangle)
{
    const OBJHANDLE h = polygon(kSquare);
    EXPECT_EQ(ObjectMove(kernel(), h, 5, -7, CLASS_POLYGON, 0), 1);
    EXPECT_EQ(points(h)[0], (MAP_COORDPT{105, 93}));
    EXPECT_EQ(bound(h), (MAP_COORDRECT{105, 93, 205, 193}));
    // The object is a polygon, so a call that names the polyline class is refused.
    EXPECT_EQ(ObjectMove(kernel(), h, 1, 1, CLASS_POLYLINE, 0), 0) << "the class must be the object's";
}

// A move that would carry any point off the plane changes nothing (the
// points once piled up at the edge, flattening the shape) and records
// nothing; one that reaches the edge exactly is made.
TEST_F(PointSetTest, MoveOffThePlaneIsRefusedWhole)
{
    // This shape touches the upper limit in both x and y, and the next one touches the lower limit
    // in both, so a single step outward is already too far.
    const std::vector<MAP_COORDPT> nearMax{{kMax - 10, kMax - 20}, {kMax, kMax - 10}, {kMax - 5, kMax}};
    const std::vector<MAP_COORDPT> nearMin{{kMin, kMin + 10}, {kMin + 20, kMin}, {kMin + 5, kMin + 5}};
    struct Case {
        const char *what;
        // A reference to one of the two shapes above, which outlive the table.
        const std::vector<MAP_COORDPT> &shape;
        int32_t dx, dy;
        int moved;
    } const cases[] = {
        {"right", nearMax, 1, 0, 0},
        {"up", nearMax, 0, 1, 0},
        {"left", nearMin, -1, 0, 0},
        {"down", nearMin, 0, -1, 0},
        {"far right", nearMax, kMax, 0, 0},
        {"far left", nearMin, kMin, 0, 0},
        {"across from the low edge", nearMin, kMax, 0, 1},
        {"back in", nearMax, -kMax, -kMax, 1},
        {"across the plane", nearMax, kMin + 10, kMin + 20, 1},
    };
    for (const Case &c : cases) {
        for (const uint16_t cls : {uint16_t(CLASS_POLYGON), uint16_t(CLASS_POLYLINE)}) {
            const OBJHANDLE h = cls == CLASS_POLYGON ? polygon(c.shape) : polyline(c.shape);
            const std::vector<MAP_COORDPT> before = points(h);
            const MAP_COORDRECT rect = bound(h);
            // Read before the move, so that a later difference shows whether an undo record was
            // written.
            const int position = Undo_GetPositionCurStep(kernel());
            EXPECT_EQ(ObjectMove(kernel(), h, c.dx, c.dy, cls, 1), c.moved) << c.what;
            if (c.moved) {
                // The sum fits 32 bits whenever the move is allowed. Across the plane, for
                // example, kMax - 10 plus kMin + 10 is -1.
                EXPECT_EQ(points(h)[0], (MAP_COORDPT{before[0].x + c.dx, before[0].y + c.dy})) << c.what;
                EXPECT_EQ(Undo_GetPositionCurStep(kernel()), position + 1) << c.what;
                continue;
            }
            EXPECT_EQ(points(h), before) << c.what;
            EXPECT_EQ(bound(h), rect) << c.what;
            EXPECT_EQ(Undo_GetPositionCurStep(kernel()), position)
                << c.what << ": no record of a refused move";
            // The function that moves only the points must refuse by itself as well, not just the
            // general call above it.
            EXPECT_EQ(SetOfLinesegmentMove(kernel(), h, c.dx, c.dy), 0) << c.what;
            EXPECT_EQ(points(h), before) << c.what;
        }
    }
}

// A group one member of which would leave the plane moves none of them:
// moving the others alone would leave that one behind.
TEST_F(PointSetTest, GroupMoveOffThePlaneMovesNoMember)
{
    // The polyline's largest x is kMax - 5, so the group can go 5 to the right but not 6; the
    // square alone would have room for either.
    const OBJHANDLE inner = polygon(kSquare), edge = polyline({{kMax - 10, 0}, {kMax - 5, 10}});
    const OBJHANDLE group = CreateOBJect(kernel(), CLASS_GROUP);
    ASSERT_NE(group, 0u);
    InsertRefInPos(kernel(), group, REF_GROUP_MEMBER, inner, -1, -1);
    InsertRefInPos(kernel(), group, REF_GROUP_MEMBER, edge, -1, -1);
    const std::vector<MAP_COORDPT> a = points(inner), b = points(edge);
    const int position = Undo_GetPositionCurStep(kernel());
    EXPECT_EQ(ObjectMove(kernel(), group, 6, 0, CLASS_GROUP, 1), 0);
    EXPECT_EQ(points(inner), a);
    EXPECT_EQ(points(edge), b);
    // The group is refused before any member is recorded, so there is no record even for the
    // square.
    EXPECT_EQ(Undo_GetPositionCurStep(kernel()), position);
    EXPECT_EQ(ObjectMove(kernel(), group, 5, 0, CLASS_GROUP, 1), 1) << "up to the edge";
    EXPECT_EQ(points(edge)[1], (MAP_COORDPT{kMax, 10}));
}

TEST_F(PointSetTest, MovingAGroupMovesEachMemberAndRecordsIt)
{
    const OBJHANDLE a = polygon(kSquare), b = polyline({{0, 0}, {1, 1}});
    const OBJHANDLE group = CreateOBJect(kernel(), CLASS_GROUP);
    ASSERT_NE(group, 0u);
    InsertRefInPos(kernel(), group, REF_GROUP_MEMBER, a, -1, -1);
    InsertRefInPos(kernel(), group, REF_GROUP_MEMBER, b, -1, -1);
    // The last argument of ObjectMove decides whether undo records are written, so the position is
    // compared after a move with it and after one without.
    const int position = Undo_GetPositionCurStep(kernel());
    EXPECT_EQ(ObjectMove(kernel(), group, 1, 2, CLASS_GROUP, 1), 1);
    EXPECT_EQ(points(a)[0], (MAP_COORDPT{101, 102}));
    EXPECT_EQ(points(b)[1], (MAP_COORDPT{2, 3}));
    EXPECT_EQ(Undo_GetPositionCurStep(kernel()), position + 2) << "one record for each member";
    // Without the flag the members move and nothing is recorded.
    EXPECT_EQ(ObjectMove(kernel(), group, 1, 2, CLASS_GROUP, 0), 1);
    EXPECT_EQ(points(a)[0], (MAP_COORDPT{102, 104}));
    EXPECT_EQ(Undo_GetPositionCurStep(kernel()), position + 2);
}

TEST_F(PointSetTest, DuplicateCopiesPointsRectangleAndClass)
{
    const OBJHANDLE h = polygon(kFive);
    OBJHANDLE copy = 0;
    EXPECT_EQ(PolylineDuplicate(kernel(), h, &copy), 1);
    // The source is a polygon, yet the copy is a polyline with the same five points; the closing
    // edge gets no extra point.
    EXPECT_EQ(GetOBJectClassID(kernel(), copy), CLASS_POLYLINE);
    EXPECT_EQ(points(copy), kFive);
    EXPECT_EQ(bound(copy), bound(h));
    OBJHANDLE same = 0;
    EXPECT_EQ(SetOfLinesegmentDuplicate(kernel(), h, &same, 77), 1);
    // The copy has the source's class, not the 77 passed in.
    EXPECT_EQ(GetOBJectClassID(kernel(), same), CLASS_POLYGON);
    OBJHANDLE linked = 0;
    // The first flag asks for the copy to be placed in the map; only then can a window be found
    // for it.
    EXPECT_EQ(ObjectDuplicate(kernel(), h, &linked, 1, 0), 1);
    EXPECT_NE(GetOBJectWnd(kernel(), linked), 0u) << "linked into the source's layer";
}

// A group's duplicate into the map stands where the group stands, in the
// group or aspect that holds it, with copies of its members (a nested
// group's copy inside the copy); without the flag it is left unlinked.
TEST_F(PointSetTest, AGroupsDuplicateIntoTheMapStandsBesideTheGroup)
{
    const OBJHANDLE a = polygon(kFive), b = polyline({{0, 0}, {10, 10}});
    const OBJHANDLE inner = ObjectCreateInActiveLayer(window, CLASS_GROUP);
    const OBJHANDLE outer = ObjectCreateInActiveLayer(window, CLASS_GROUP);
    // Builds the nesting: outer holds inner and b, and inner holds a. The order in which they are
    // put in is the order the member lists must show.
    ASSERT_EQ(PutInGroup(kernel(), a, inner), 1);
    ASSERT_EQ(PutInGroup(kernel(), inner, outer), 1);
    ASSERT_EQ(PutInGroup(kernel(), b, outer), 1);
    const OBJHANDLE aspect = GroupParentGet(kernel(), outer);
    ASSERT_NE(aspect, 0u);
    // Lists a group's direct members only; what a nested group holds has to be asked of that
    // group.
    const auto members = [&](OBJHANDLE g) { return ReferenceTargets(kernel(), g, REF_GROUP_MEMBER); };

    OBJHANDLE copy = 0;
    ASSERT_EQ(ObjectDuplicate(kernel(), outer, &copy, 1, 0), 1);
    EXPECT_EQ(GroupParentGet(kernel(), copy), aspect);
    EXPECT_EQ(GroupParentGet(kernel(), outer), aspect);
    const std::vector<OBJHANDLE> copied = members(copy);
    // The copy has the same shape as the source: first a group, then the polyline.
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_EQ(GetOBJectClassID(kernel(), copied[0]), CLASS_GROUP);
    // The nested copy must belong to the new group; a link to the old one would tie the two
    // together.
    EXPECT_EQ(GroupParentGet(kernel(), copied[0]), copy);
    ASSERT_EQ(members(copied[0]).size(), 1u);
    EXPECT_NE(GetOBJectLayer(kernel(), members(copied[0])[0]), 0u) << "in the source's layer";
    EXPECT_EQ(points(copied[1]), points(b));
    EXPECT_EQ(members(outer), (std::vector<OBJHANDLE>{inner, b})) << "the source keeps its members";
    EXPECT_EQ(members(inner), std::vector<OBJHANDLE>{a});

    OBJHANDLE loose = 0;
    ASSERT_EQ(ObjectDuplicate(kernel(), outer, &loose, 0, 0), 1);
    EXPECT_EQ(GroupParentGet(kernel(), loose), 0u);
}

TEST_F(PointSetTest, ADuplicateTakesTheIdentifierOverWhenAsked)
{
    const OBJHANDLE h = polygon(kFive);
    const OBJHANDLE list = GetRootOBJect(window, CLASS_IDSLIST);
    const OBJHANDLE layers = GetRootOBJect(window, CLASS_LAYERS);
    const OBJHANDLE id = SetID(kernel(), list, layers, 0, window, h, "P7", "Plot", 0, 0, nullptr, 0);
    ASSERT_NE(id, 0u);
    OBJHANDLE kept = 0;
    // The last two arguments are separate requests: place the copy in the map, and hand the
    // identifier over. Here only the first is made.
    ASSERT_EQ(ObjectDuplicate(kernel(), h, &kept, 1, 0), 1);
    EXPECT_EQ(GetID(kernel(), kept), 0u) << "without the flag the copy has none";
    EXPECT_EQ(GetID(kernel(), h), id);

    OBJHANDLE copy = 0;
    ASSERT_EQ(ObjectDuplicate(kernel(), h, &copy, 1, 1), 1);
    // The very same identifier object passes to the copy; no second one is made, so the source is
    // left without any.
    EXPECT_EQ(GetID(kernel(), copy), id);
    EXPECT_EQ(GetID(kernel(), h), 0u) << "the source gives it up";
    OBJHANDLE user = 0;
    // The link must be turned round at the identifier's side too, or a search by its text would
    // still lead to the source.
    GetIDOBJs(kernel(), id, nullptr, nullptr, &user, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(user, copy);
    EXPECT_EQ(FindOBJectByIDText(window, "P7", "Plot"), copy);
}

TEST_F(PointSetTest, HeightsStayWithTheirPoints)
{
    OBJHANDLE h = polyline({{0, 0}, {100, 0}});
    // The message carries the point's index and its height: point 0 gets 10 and point 1 gets 30.
    ASSERT_EQ(SendOBJectMessage(kernel(), h, h, 0, GRM_SETZ, 0, 10), 1);
    ASSERT_EQ(SendOBJectMessage(kernel(), h, h, 0, GRM_SETZ, 1, 30), 1);
    PointSetAccess a;
    ASSERT_TRUE(LockPointSet(kernel(), h, a));
    // With heights a point takes 12 bytes instead of 8, so code that steps through the points must
    // use the stride.
    ASSERT_EQ(a.stride, 12u);
    const Z_BOUNDS range = LoadField<Z_BOUNDS>(a.fixed, PS_ZRANGE);

    EXPECT_EQ(ObjectMove(kernel(), h, 5, 5, CLASS_POLYLINE, 0), 1);
    // Locked anew after each change, since the call may have moved the data the earlier access
    // pointed to.
    ASSERT_TRUE(LockPointSet(kernel(), h, a));
    EXPECT_EQ(a.at(1), (MAP_COORDPT{105, 5}));
    EXPECT_EQ(a.z(0), 10);
    EXPECT_EQ(a.z(1), 30);
    const Z_BOUNDS moved = LoadField<Z_BOUNDS>(a.fixed, PS_ZRANGE);
    EXPECT_EQ(moved.low, range.low);
    EXPECT_EQ(moved.high, range.high);

    // The edge runs from x = 5 to 105 and is split at 80, three quarters of the way, so the height
    // is 10 + 0.75 x 20 = 25.
    const Linesegment old{5, 5, 105, 5}, n1{5, 5, 80, 5}, n2{80, 5, 105, 5};
    EXPECT_EQ(ObjectExpand(kernel(), &h, &old, &n1, &n2, CLASS_POLYLINE), 1);
    ASSERT_TRUE(LockPointSet(kernel(), h, a));
    ASSERT_EQ(a.count, 3u);
    EXPECT_EQ(a.at(1), (MAP_COORDPT{80, 5}));
    EXPECT_EQ(a.z(1), 25) << "interpolated along the edge";
    EXPECT_EQ(a.z(2), 30);
    const MAP_COORDPT p{80, 5};
    EXPECT_EQ(SetOfLinesegmentOwnsPoint(kernel(), h, &p), 1);
    MAP3D_COORDCUBE cube{};
    ASSERT_NE(SetOfLinesegmentCalculate3dBR(kernel(), h, &cube), nullptr);
    // Height 25 lies between the two ends, so the vertical extent is still 10 to 30.
    EXPECT_EQ(cube.zmin, 10);
    EXPECT_EQ(cube.zmax, 30);
    EXPECT_EQ(cube.xmax, 105);

    // A joined end continues at the height of the end it joins, at either
    // end, and the height range stays.
    const Linesegment after{105, 5, 200, 5}, before{-50, 5, 5, 5};
    EXPECT_EQ(SetOfLinesegmentJoinLinesegment(kernel(), &h, &after), 1);
    // This point goes in at the front and shifts the others by one, which is why (200, 5) is found
    // at index 4.
    EXPECT_EQ(SetOfLinesegmentJoinLinesegment(kernel(), &h, &before), 1);
    ASSERT_TRUE(LockPointSet(kernel(), h, a));
    ASSERT_EQ(a.count, 5u);
    EXPECT_EQ(a.at(0), (MAP_COORDPT{-50, 5}));
    EXPECT_EQ(a.z(0), 10);
    EXPECT_EQ(a.at(4), (MAP_COORDPT{200, 5}));
    EXPECT_EQ(a.z(4), 30);
    const Z_BOUNDS joined = LoadField<Z_BOUNDS>(a.fixed, PS_ZRANGE);
    EXPECT_EQ(joined.low, range.low);
    EXPECT_EQ(joined.high, range.high);
}

// Four kinds of bad handle are tried: zero, a deleted object, a live object that is no point set,
// and a number far beyond those in use. Each function must answer with its own failure value.
TEST_F(PointSetTest, BadHandlesGiveTheFailureValueAndChangeNothing)
{
    const OBJHANDLE good = polygon(kSquare);
    const OBJHANDLE freed = polygon(kSquare);
    OBJectDelete(kernel(), freed);
    // Makes sure the handle really is dead before it is used below; a deleted object reports class
    // 0.
    ASSERT_EQ(GetOBJectClassID(kernel(), freed), 0);
    const OBJHANDLE layers = GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS);
    const OBJHANDLE handles[] = {0, freed, layers, 0x7FFFFFF0};
    const MAP_COORDPT p{100, 100};
    const Linesegment s{100, 100, 100, 200};
    for (OBJHANDLE h : handles) {
        EXPECT_EQ(SetOfLinesegmentPointsCount(kernel(), h), -1) << h;
        EXPECT_EQ(SetOfLinesegmentOwnsPoint(kernel(), h, &p), -1) << h;
        EXPECT_EQ(PolygonContainsPoint(kernel(), h, &p), 0) << h;
        EXPECT_TRUE(PolygonPrepared(kernel(), h).Empty()) << h;
        // -1 sets a bad handle apart from a polygon without area, which gives 0. The length has no
        // such mark and is 0 in both cases.
        EXPECT_EQ(PolygonAreaInUnits(kernel(), h), -1.0) << h;
        EXPECT_EQ(SetOfLinesegmentLength(kernel(), h, 1), 0.0) << h;
        EXPECT_EQ(SetOfLinesegmentMove(kernel(), h, 1, 1), 0) << h;
        OBJHANDLE io = h;
        EXPECT_EQ(SetOfLinesegmentJoinLinesegment(kernel(), &io, &s), 0) << h;
        // A refused call must not replace the handle it was given by address.
        EXPECT_EQ(io, h);
        Linesegment out{};
        EXPECT_EQ(SetOfLinesegmentRemoveVertex(kernel(), h, &s, &s, &out, 1), 0) << h;
        OBJHANDLE copy = 0;
        EXPECT_EQ(SetOfLinesegmentDuplicate(kernel(), h, &copy, CLASS_POLYGON), 0) << h;
        MAP_COORDRECT r{};
        EXPECT_EQ(SetOfLinesegmentCalculateBR(kernel(), h, &r), nullptr) << h;
    }
    // A missing kernel gives the same answer as a bad handle, even though this handle is good.
    EXPECT_EQ(SetOfLinesegmentPointsCount(nullptr, good), -1);
    // The square was live during all these calls and has to come through them unchanged.
    EXPECT_EQ(points(good), kSquare);
}

// Containment needs at least three points: with one or two the answer is 0 even at a vertex. With
// four equal points the ring is still a ring, and only its vertex counts as inside.
TEST_F(PointSetTest, SmallAndDegenerateObjects)
{
    const OBJHANDLE none = ObjectCreateInActiveLayer(window, CLASS_POLYGON);
    const OBJHANDLE one = polygon({{5, 5}});
    const OBJHANDLE two = polygon({{5, 5}, {10, 10}});
    const OBJHANDLE equal = polygon({{5, 5}, {5, 5}, {5, 5}, {5, 5}});
    const OBJHANDLE closing = polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
    const MAP_COORDPT p{5, 5}, q{5, 6};
    EXPECT_EQ(PolygonContainsPoint(kernel(), none, &p), 0);
    EXPECT_EQ(PolygonContainsPoint(kernel(), one, &p), 0);
    EXPECT_EQ(PolygonContainsPoint(kernel(), two, &p), 0);
    EXPECT_EQ(PolygonContainsPoint(kernel(), equal, &p), 1) << "the vertex itself";
    EXPECT_EQ(PolygonContainsPoint(kernel(), equal, &q), 0);
    EXPECT_EQ(PolygonContainsPoint(kernel(), closing, &p), 1);
    // Repeating the first point at the end adds an edge of length zero, so the area stays 10 x 10
    // and the length 4 x 10.
    EXPECT_EQ(PolygonAreaInUnits(kernel(), closing), 100.0);
    EXPECT_EQ(PolygonAreaInUnits(kernel(), equal), 0.0);
    EXPECT_EQ(PolygonAreaInUnits(kernel(), none), 0.0);
    EXPECT_EQ(SetOfLinesegmentLength(kernel(), closing, 1), 40.0);
    EXPECT_EQ(SetOfLinesegmentLength(kernel(), one, 1), 0.0);
    MAP_COORDRECT r{};
    // An object without points is a success with the empty rectangle, unlike a bad handle, which
    // gives null.
    ASSERT_NE(SetOfLinesegmentCalculateBR(kernel(), none, &r), nullptr);
    EXPECT_EQ(r, kEmptyBoundRect);
    // There is nothing to move, which still counts as done. The empty rectangle is a marker, so
    // shifting its sides by 5 would turn it into a false extent.
    EXPECT_EQ(SetOfLinesegmentMove(kernel(), none, 5, 5), 1);
    EXPECT_EQ(bound(none), kEmptyBoundRect) << "an empty rectangle stays empty";
    Linesegment e1{}, e2{};
    // The point is a vertex, but a single point has no edges to return.
    EXPECT_EQ(ObjectGetEdges(kernel(), one, &p, nullptr, nullptr, &e1, &e2, CLASS_POLYGON), 0);
}

TEST_F(PointSetTest, ACountBeyondTheDataSpaceIsClampedToIt)
{
    OBJHANDLE h = polygon(kSquare);
    // The number of points the object's data can hold, at 8 bytes each.
    const uint32_t room = DataSpaceSize(kernel(), h) / 8;
    // Writes a false count straight into the object, far beyond its data; readers must take the
    // smaller of the two figures.
    StoreField<uint32_t>(OBJectLock(kernel(), h), PS_COUNT, 1000000);
    EXPECT_EQ(SetOfLinesegmentPointsCount(kernel(), h), int32_t(room));
    MAP_COORDPT p{};
    EXPECT_EQ(SetOfLinesegmentPointGet(kernel(), h, int32_t(room), &p), nullptr);
    // An append first drops the claimed count to what is there.
    const Linesegment s{100, 100, 50, 50};
    OBJHANDLE io = h;
    // (100, 100) is the first point of the square, so the segment can be joined there.
    ASSERT_EQ(SetOfLinesegmentJoinLinesegment(kernel(), &io, &s), 1);
    EXPECT_EQ(SetOfLinesegmentPointsCount(kernel(), io), int32_t(room) + 1);
    // The stored count is put right as well: it becomes room + 1 rather than 1000001.
    EXPECT_EQ(LoadField<uint32_t>(OBJectLock(kernel(), io), PS_COUNT), room + 1);
}

TEST_F(PointSetTest, CoordinatesAtTheLimits)
{
    // A square over the whole plane. The boundary rules stay the same at the limits: the left edge
    // and the corner are inside, the right edge is outside.
    const OBJHANDLE h = polygon({{kMin, kMin}, {kMin, kMax}, {kMax, kMax}, {kMax, kMin}});
    const MAP_COORDPT centre{0, 0}, corner{kMin, kMin}, right{kMax, 0}, left{kMin, 0};
    EXPECT_EQ(PolygonContainsPoint(kernel(), h, &centre), 1);
    EXPECT_EQ(PolygonContainsPoint(kernel(), h, &corner), 1);
    EXPECT_EQ(PolygonContainsPoint(kernel(), h, &left), 1);
    EXPECT_EQ(PolygonContainsPoint(kernel(), h, &right), 0);
    // 2^32 - 1, the distance from one limit to the other; a double holds it exactly.
    const double side = 4294967295.0;
    EXPECT_EQ(PolygonAreaInUnits(kernel(), h), side * side);
    EXPECT_EQ(SetOfLinesegmentLength(kernel(), h, 1), 4 * side);
    // A sliver whose lower edge passes a 2^-31 fraction above an integer
    // point: only exact arithmetic tells the two points apart.
    const OBJHANDLE slim = polygon({{kMin, kMin}, {kMax, kMax - 2}, {kMax, kMax}});
    // At x = kMax - 1 the lower edge stands at about kMax - 3 + 2^-31. The point at kMax - 3 is
    // thus just below it, while the point at kMax - 2 lies between the lower and the upper edge.
    const MAP_COORDPT inside{kMax - 1, kMax - 2}, outside{kMax - 1, kMax - 3};
    EXPECT_EQ(PolygonContainsPoint(kernel(), slim, &inside), 1);
    EXPECT_EQ(PolygonContainsPoint(kernel(), slim, &outside), 0);
}
