/*
 * Checks the splitting of polylines where they cross an outline or another line, first as plain
 * geometry and then through kernel objects, and the switching of the active layer that receives
 * new objects. The geometry tests turn an outline into edges, split the line at them and compare
 * with expected pieces, or, for random input, with two properties: the pieces join back into the
 * line, and each lies on one side of the polygon. The object tests then check what surrounds the
 * geometry: handles, layers, unchanged inputs and freed memory. An empty result means that the
 * line was not split.
 */
#include "engine/polygon/cutting/polyline_cut.h"

#include "engine/editing/handle_list.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/window_record.h"
#include "engine/polygon/cutting/active_layers.h"
#include "engine/polygon/cutting/cutting_engine.h"
#include "engine/editing/window_level/window_layers.h"
#include "platform/global_memory.h"
#include "tests/engine/editing/editing_fixture.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The closing edge from (0,100) to (0,0) is implied, not stored; the open-outline case depends on
// that edge being left out.
const PointList kSquare = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};

// The pieces join back into the line: each starts where the one before
// ends, and read one after the other they pass the line's points in order.
void ExpectJoinsBack(const PointList &line, const std::vector<PointList> &pieces)
{
    // Reading the front or back of an empty vector is undefined, so the helper stops here. The
    // assertion leaves just this function, which is why callers skip unsplit lines themselves.
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces.front().front(), line.front());
    EXPECT_EQ(pieces.back().back(), line.back());
    PointList joined = pieces.front();
    for (size_t i = 1; i < pieces.size(); ++i) {
        ASSERT_GE(pieces[i].size(), 2u);
        EXPECT_EQ(pieces[i].front(), joined.back()) << "piece " << i;
        // The shared end point is already the last one in joined, so it is left out to avoid
        // doubling it.
        joined.insert(joined.end(), pieces[i].begin() + 1, pieces[i].end());
    }
    // Walks joined once and moves on only at the next expected point, so crossings in between are
    // passed over. For (-10,50), (110,50) cut at x = 0 and x = 100, next becomes 1 at the first
    // point, waits over both crossings and reaches 2 at the last.
    size_t next = 0;
    for (const MAP_COORDPT &p : joined)
        if (next < line.size() && p == line[next])
            ++next;
    EXPECT_EQ(next, line.size()) << "the pieces skip a point of the line";
}

// GEOS: every piece lies inside the polygon or outside it, all but what
// rounding its crossing ends moves: the smaller part stays within a unit of
// the outline (along it, where the line crosses at a shallow angle).
void ExpectPiecesOnOneSide(const PointList &polygon, const std::vector<PointList> &pieces)
{
    GEOSContextHandle_t h = GEOS_init_r();
    // With close set, one more point is written and the index wraps round to the first, because
    // GEOS accepts a linear ring only when it ends where it starts.
    const auto sequence = [&](const PointList &points, bool close) {
        const size_t n = points.size() + (close ? 1 : 0);
        GEOSCoordSequence *seq = GEOSCoordSeq_create_r(h, unsigned(n), 2);
        for (size_t i = 0; i < n; ++i)
            GEOSCoordSeq_setXY_r(h, seq, unsigned(i), points[i % points.size()].x,
                                 points[i % points.size()].y);
        return seq;
    };
    // The polygon takes over the ring, and the ring its sequence, so destroying the polygon later
    // releases all three.
    GEOSGeometry *area =
        GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, sequence(polygon, true)), nullptr, 0);
    GEOSGeometry *outline = GEOSBoundary_r(h, area);
    // The band within one unit of the outline, on both sides. Rounding a crossing to whole
    // coordinates shifts it by less than that, so what strays over the outline must fit in here.
    GEOSGeometry *nearOutline = GEOSBuffer_r(h, outline, 1.0, 8);
    for (const PointList &piece : pieces) {
        GEOSGeometry *line = GEOSGeom_createLineString_r(h, sequence(piece, false));
        // The area includes its boundary, so a piece running along an edge counts as inside and
        // leaves nothing in the difference.
        GEOSGeometry *inside = GEOSIntersection_r(h, line, area);
        GEOSGeometry *outside = GEOSDifference_r(h, line, area);
        double in = 0, out = 0;
        GEOSLength_r(h, inside, &in);
        GEOSLength_r(h, outside, &out);
        // With length on both sides, the shorter part is taken as the one rounding pushed across
        // and the longer as the piece's true side. The comparison with 1 also fails when GEOS
        // reports an error, which it returns as 2.
        if (std::min(in, out) > 0) {
            EXPECT_EQ(GEOSWithin_r(h, in < out ? inside : outside, nearOutline), 1)
                << in << " inside, " << out << " outside";
        }
        GEOSGeom_destroy_r(h, outside);
        GEOSGeom_destroy_r(h, inside);
        GEOSGeom_destroy_r(h, line);
    }
    // Geometries must be destroyed while their context is still alive, so the context is closed
    // last.
    GEOSGeom_destroy_r(h, nearOutline);
    GEOSGeom_destroy_r(h, outline);
    GEOSGeom_destroy_r(h, area);
    GEOS_finish_r(h);
}

} // namespace

TEST(PolylineSplit, FixturesSplitAtEveryCrossingInOrderAlongTheLine)
{
    struct Case {
        const char *name;
        PointList line, outline;
        // Whether the outline's last point is joined to its first by an edge that can cut.
        bool closed;
        std::vector<PointList> pieces;
    };
    // The two limits lie 4294967293 apart, more than an int32_t can hold, so coordinate
    // differences need a wider type.
    const int32_t big = std::numeric_limits<int32_t>::max() - 1,
                  small = std::numeric_limits<int32_t>::min() + 1;
    // Crossings are rounded to the nearest whole unit. The steep line has x = 50 + (110 - y) /
    // 120: at y = 100 that is 50.08, stored as 50, and at y = 0 it is 50.92, stored as 51. Pieces
    // follow the line's direction, here downwards. A crossing at the line's first point or at one
    // of its vertices yields no piece of zero length.
    const std::vector<Case> cases = {
        {"across a square",
         {{-10, 50}, {110, 50}},
         kSquare,
         true,
         {{{-10, 50}, {0, 50}}, {{0, 50}, {100, 50}}, {{100, 50}, {110, 50}}}},
        {"starting on the outline",
         {{0, 50}, {110, 50}},
         kSquare,
         true,
         {{{0, 50}, {100, 50}}, {{100, 50}, {110, 50}}}},
        {"steep, running down",
         {{50, 110}, {51, -10}},
         kSquare,
         true,
         {{{50, 110}, {50, 100}}, {{50, 100}, {51, 0}}, {{51, 0}, {51, -10}}}},
        {"a vertex on the outline splits once",
         {{-10, 50}, {0, 50}, {50, 60}},
         kSquare,
         true,
         {{{-10, 50}, {0, 50}}, {{0, 50}, {50, 60}}}},
        {"missing", {{200, 0}, {300, 0}}, kSquare, true, {}},
        {"open outline: its closing edge does not cut",
         {{-10, 50}, {110, 50}},
         kSquare,
         false,
         {{{-10, 50}, {100, 50}}, {{100, 50}, {110, 50}}}},
        {"one point", {{50, 50}}, kSquare, true, {}},
        {"near the integer limits",
         {{small, 0}, {big, 0}},
         {{0, small}, {0, big}},
         false,
         {{{small, 0}, {0, 0}}, {{0, 0}, {big, 0}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PointList> pieces = SplitPolylineAtEdges(c.line, OutlineEdges(c.outline, c.closed));
        // Exact equality covers the order of the pieces and their direction as well as their
        // points.
        EXPECT_EQ(pieces, c.pieces);
        if (!pieces.empty())
            ExpectJoinsBack(c.line, pieces);
    }
}

TEST(PolylineSplit, RandomLinesJoinBackAndLieOnOneSideOfThePolygon)
{
    std::mt19937 random(4183);
    int split = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int n = 3 + int(random() % 10);
        PointList polygon;
        for (int k = 0; k < n; ++k) {
            // The shift is below half a slot, so the angles rise steadily and the polygon does not
            // cross itself. That matters because the GEOS checks need a valid area.
            const double angle = 6.283185307179586 * (k + 0.5 * (random() % 100) / 100.0) / n;
            const double radius = 200 + double(random() % 800);
            polygon.push_back({int32_t(std::lround(radius * std::cos(angle))),
                               int32_t(std::lround(radius * std::sin(angle)))});
        }
        PointList line;
        // In every third round about half of the points are taken from the polygon's own corners,
        // so the line meets the outline exactly at vertices or runs along an edge, which free
        // random points would rarely do.
        for (int k = 0, m = 2 + int(random() % 5); k < m; ++k)
            line.push_back(round % 3 == 0 && random() % 2 ? polygon[random() % polygon.size()]
                                                          : MAP_COORDPT{int32_t(random() % 2400) - 1200,
                                                                        int32_t(random() % 2400) - 1200});
        const std::vector<PointList> pieces = SplitPolylineAtEdges(line, OutlineEdges(polygon, true));
        if (pieces.empty())
            continue;
        ++split;
        ExpectJoinsBack(line, pieces);
        ExpectPiecesOnOneSide(polygon, pieces);
    }
    // Unsplit lines are skipped above, so this makes sure that enough rounds really reached the
    // two checks.
    EXPECT_GT(split, 80);
}

// The same near the ends of the 32-bit plane and across the whole of it:
// the crossings are found and ordered exactly there too.
TEST(PolylineSplit, RandomLinesAtThePlanesEndsJoinBackAndLieOnOneSide)
{
    std::mt19937 random(2147);
    struct Place {
        // A centre and a scale from local to map units. Local coordinates reach at most 1200 from
        // the centre, which keeps each place inside the 32-bit range: in the second, 1200 *
        // 1700000 = 2040000000, still below 2147483647.
        double cx, cy, size;
    } const places[] = {{2147482000.0 - 1500, -2147482000.0 + 1500, 1},
                        {0, 0, 1700000}, // a polygon almost as wide as the plane
                        {-2147000000.0 + 1500000, 2147000000.0 - 1500000, 1000}};
    int split = 0;
    for (const Place &at : places)
        for (int round = 0; round < 150; ++round) {
            SCOPED_TRACE("centre " + std::to_string(at.cx) + " round " + std::to_string(round));
            // Scales and shifts in double, which holds whole numbers of this size exactly, and
            // rounds just once at the end.
            const auto point = [&](double x, double y) {
                return MAP_COORDPT{int32_t(std::lround(at.cx + x * at.size)),
                                   int32_t(std::lround(at.cy + y * at.size))};
            };
            const int n = 3 + int(random() % 10);
            PointList polygon;
            for (int k = 0; k < n; ++k) {
                const double angle = 6.283185307179586 * (k + 0.5 * (random() % 100) / 100.0) / n;
                const double radius = 200 + double(random() % 800);
                polygon.push_back(point(radius * std::cos(angle), radius * std::sin(angle)));
            }
            PointList line;
            for (int k = 0, m = 2 + int(random() % 5); k < m; ++k)
                line.push_back(round % 3 == 0 && random() % 2 ? polygon[random() % polygon.size()]
                                                              : point(double(int(random() % 2400) - 1200),
                                                                      double(int(random() % 2400) - 1200)));
            const std::vector<PointList> pieces = SplitPolylineAtEdges(line, OutlineEdges(polygon, true));
            if (pieces.empty())
                continue;
            ++split;
            ExpectJoinsBack(line, pieces);
            ExpectPiecesOnOneSide(polygon, pieces);
        }
    // Counted over the three places together, out of 450 rounds.
    EXPECT_GT(split, 150);
}

namespace {

// Adds the cut at object level and access to the layers object, through which the tests read the
// active layer.
class PolylineCutTest : public EditingTest {
protected:
    OBJHANDLE layers() { return GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS); }

    // Returns the handles of the pieces, empty when nothing was separated; the call is still
    // expected to report 1 then. The list block is freed here, which the later comparison of block
    // counts relies on.
    std::vector<OBJHANDLE> cut(OBJHANDLE object, OBJHANDLE cutter, int expected = 1)
    {
        HGLOBAL list1 = 0, list2 = 0;
        uint32_t n1 = 0, n2 = 0;
        OBJHANDLE o = object, c = cutter;
        EXPECT_EQ(CutObjectsByCutter(window, 0, &o, &c, &list1, &n1, &list2, &n2, 0), expected);
        EXPECT_EQ(n2, 0u);
        std::vector<OBJHANDLE> out;
        for (uint32_t i = 0; i < n1; ++i)
            out.push_back(HandleListAt(list1, n1, i));
        if (list1)
            GlobalFree(list1);
        return out;
    }
};

} // namespace

TEST_F(PolylineCutTest, PolylinesAreCutByPolygonsAndPolylinesLeavingTheInputsAlone)
{
    const OBJHANDLE square = polygon(kSquare);
    const PointList crossing = {{50, -10}, {50, 110}};
    const OBJHANDLE line = polyline({{-10, 50}, {110, 50}});
    const OBJHANDLE cutterLine = polyline(crossing);
    // Taken once the inputs exist and before the first cut, so the comparison after both cuts
    // shows any global memory block they left behind.
    const size_t blocks = GlobalBlockCount();
    const uint32_t polylines = GetNumberOfOBJectsKernel(kernel(), CLASS_POLYLINE);

    std::vector<OBJHANDLE> pieces = cut(line, square);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(points(pieces[1]), (PointList{{0, 50}, {100, 50}}));
    // Only the pieces were added: no working copies stay in the store.
    EXPECT_EQ(GetNumberOfOBJectsKernel(kernel(), CLASS_POLYLINE), polylines + 3);
    // Pieces go to the layer that is active at the time of the cut.
    for (OBJHANDLE piece : pieces)
        EXPECT_EQ(GetOBJectLayer(kernel(), piece), GetActiveLayer(kernel(), layers()));

    // The same line is cut again, which works only because the first cut left it in place with its
    // points unchanged.
    pieces = cut(line, cutterLine);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(points(pieces[0]), (PointList{{-10, 50}, {50, 50}}));
    EXPECT_EQ(points(pieces[1]), (PointList{{50, 50}, {110, 50}}));
    EXPECT_EQ(points(cutterLine), crossing);
    EXPECT_EQ(points(line), (PointList{{-10, 50}, {110, 50}}));
    EXPECT_EQ(points(square), kSquare);
    EXPECT_EQ(GlobalBlockCount(), blocks);

    // Pairs that separate nothing.
    const OBJHANDLE same = polyline({{-10, 50}, {110, 50}});
    // A line lying exactly on the cutter has no point where it passes from one side to the other,
    // and the same holds when one object is given as both.
    EXPECT_TRUE(cut(line, same).empty());
    EXPECT_TRUE(cut(line, line).empty());
    EXPECT_TRUE(cut(polyline({{5, 5}, {5, 5}}), square).empty());
    EXPECT_TRUE(cut(polyline({{200, 200}, {300, 300}}), cutterLine).empty());
    EXPECT_TRUE(cut(line, polyline({{7, 7}})).empty());

    // Called directly, a cut that finds no crossing empties its outs.
    for (const OBJHANDLE cutter : {square, cutterLine}) {
        // The outs start with values that are not real results, so the zeros expected below prove
        // that the call wrote them.
        HGLOBAL list1 = HGLOBAL(1), list2 = HGLOBAL(1);
        uint32_t n1 = 5, n2 = 5;
        OBJHANDLE o = polyline({{200, 200}, {300, 300}}), c = cutter;
        const int done = cutter == square
                             ? CutPolylineByPolygon(window, &o, 1, &c, 1, &list1, &n1, &list2, &n2)
                             : CutPolylineByPolyline(window, 0, &o, 1, &c, 1, &list1, &n1, &list2, &n2);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(list1, HGLOBAL(0));
        EXPECT_EQ(n1, 0u);
        EXPECT_EQ(list2, HGLOBAL(0));
        EXPECT_EQ(n2, 0u);
    }
}

TEST_F(PolylineCutTest, SetActLayersSwitchesTheLayerForNewObjects)
{
    const OBJHANDLE first = GetActiveLayer(kernel(), layers());
    OBJHANDLE other = 0;
    // A second layer with number 7; the check on its flags below makes sure it starts neither
    // visible nor selectable, so that a later change can be credited to the switch.
    ASSERT_EQ(map_layer_Create(window, &other, nullptr, 0, 7, "Hidden", 0xFFFFFFFFu, -1, -1, -1, 0,
                               LAYER_FLAGS_KEEP, 0),
              1);
    // Must be created before the switch, while the first layer is active, because that is what
    // places it there.
    const OBJHANDLE inFirst = polyline({{0, 0}, {1, 1}});
    const auto look = [&](OBJHANDLE layer) {
        uint16_t flags = 0;
        map_layer_Get(window, layer, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                      nullptr, &flags, nullptr);
        return flags;
    };
    ASSERT_EQ(look(other) & (LDF_VISIBLE | LDF_SELECTABLE), 0);

    // Activating by number also turns on visibility and selection, so new objects do not land in a
    // layer that hides them.
    EXPECT_EQ(SetActLayers(nullptr, 7, 0, window, 0), 1);
    EXPECT_EQ(GetActiveLayer(kernel(), layers()), other);
    EXPECT_EQ(look(other) & (LDF_VISIBLE | LDF_SELECTABLE | LDF_ACTIVE),
              LDF_VISIBLE | LDF_SELECTABLE | LDF_ACTIVE);
    EXPECT_EQ(ActiveLayerNumber(window), 7);
    // By an object: its own layer, whatever the number says.
    EXPECT_EQ(SetActLayers(nullptr, 7, 0, window, inFirst), 1);
    EXPECT_EQ(GetActiveLayer(kernel(), layers()), first);
    // No such layer, no window, a freed object: nothing changes.
    EXPECT_EQ(SetActLayers(nullptr, 99, 0, window, 0), 0);
    EXPECT_EQ(SetActLayers(nullptr, 7, 0, 0, 0), 0);
    // Number 7 exists, yet the call is refused: an invalid object does not fall back on the
    // number.
    EXPECT_EQ(SetActLayers(nullptr, 7, 0, window, 0xFFFF0), 0);
    EXPECT_EQ(GetActiveLayer(kernel(), layers()), first);
}
