// The Boolean entry on rings drawn at random on a coarse grid, where
// vertices fall on other rings' edges, edges overlap along lines, run level
// and cross exactly at other vertices' heights, and rings cross themselves:
// every result is a valid set and covers the region the winding rule gives,
// found independently of the engine from the faces GEOS makes of the same
// linework.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "engine/polygon/engine_polygon.h"
#include "engine/polygon/polygon_logical.h"
#include "tests/engine/polygon/geos_reference.h"
#include "tests/support/polygon_validity.h"

namespace {

// The way the engine turns each ring clockwise before it counts windings:
// of the edges that reach the greatest height, the one whose left end lies
// furthest right, at its upper end; there the flatter of the two edges
// tells by the way it runs.
bool TurnedClockwise(const IntRing &ring)
{
    const size_t n = ring.size();
    size_t best = 0;
    for (size_t i = 0; i < n; i++) {
        const IntPoint &a = ring[i], &b = ring[(i + 1) % n], &c = ring[best], &d = ring[(best + 1) % n];
        const int64_t top = std::max(a.y, b.y), bestTop = std::max(c.y, d.y);
        if (top > bestTop || (top == bestTop && std::min(a.x, b.x) > std::min(c.x, d.x)))
            best = i;
    }
    const size_t t = ring[best].y >= ring[(best + 1) % n].y ? best : (best + 1) % n;
    const IntPoint &top = ring[t], &before = ring[(t + n - 1) % n], &after = ring[(t + 1) % n];
    auto flatness = [&](const IntPoint &o) {
        return o.x == top.x ? HUGE_VAL : std::fabs(double(o.y - top.y) / double(o.x - top.x));
    };
    const bool leaving = t == 0 ? !(flatness(before) < flatness(after)) : flatness(after) < flatness(before);
    return leaving ? !(top.x > after.x) : !(top.x < before.x);
}

// The winding number of the ring around p, counter-clockwise positive.
int Winding(const IntRing &ring, double px, double py)
{
    int w = 0;
    for (size_t i = 0; i < ring.size(); i++) {
        const IntPoint &a = ring[i], &b = ring[(i + 1) % ring.size()];
        const double side = double(b.x - a.x) * (py - double(a.y)) - (px - double(a.x)) * double(b.y - a.y);
        if (a.y <= py && py < b.y && side > 0)
            w++;
        else if (b.y <= py && py < a.y && side < 0)
            w--;
    }
    return w;
}

bool Inside(int code, bool a, bool b)
{
    switch (code) {
    case PLG_UNION:
        return a || b;
    case PLG_INTERSECTION:
        return a && b;
    case PLG_EXCLUSIVE_OR:
        return a != b;
    case PLG_A_MINUS_B:
        return a && !b;
    default:
        return b && !a;
    }
}

// The area of the operation's region: GEOS nodes all edges and makes the
// faces; a face belongs to a group where the group's clockwise windings
// around a point inside it add up to more than zero.
double WindingRuleArea(const Geos &geos, const RingSet &a, const RingSet &b, int code)
{
    GEOSContextHandle_t h = geos.ctx();
    std::vector<GEOSGeometry *> lines;
    for (const RingSet *set : {&a, &b})
        for (const IntRing &ring : *set) {
            GEOSCoordSequence *seq = GEOSCoordSeq_create_r(h, uint32_t(ring.size() + 1), 2);
            for (size_t i = 0; i <= ring.size(); i++)
                GEOSCoordSeq_setXY_r(h, seq, uint32_t(i), double(ring[i % ring.size()].x),
                                     double(ring[i % ring.size()].y));
            lines.push_back(GEOSGeom_createLineString_r(h, seq));
        }
    GeosGeometry all(
        geos, GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(), uint32_t(lines.size())));
    GeosGeometry noded(geos, GEOSUnaryUnion_r(h, all.get()));
    const GEOSGeometry *edges[] = {noded.get()};
    GeosGeometry faces(geos, GEOSPolygonize_r(h, edges, 1));
    auto count = [](const RingSet &set, double x, double y) {
        int w = 0;
        for (const IntRing &ring : set)
            w += (TurnedClockwise(ring) ? -1 : 1) * Winding(ring, x, y);
        return w;
    };
    double area = 0;
    for (int i = 0; i < GEOSGetNumGeometries_r(h, faces.get()); i++) {
        const GEOSGeometry *face = GEOSGetGeometryN_r(h, faces.get(), i);
        GeosGeometry point(geos, GEOSPointOnSurface_r(h, face));
        double x = 0, y = 0;
        GEOSGeomGetX_r(h, point.get(), &x);
        GEOSGeomGetY_r(h, point.get(), &y);
        if (Inside(code, count(a, x, y) > 0, count(b, x, y) > 0))
            area += geos.Area(face);
    }
    return area;
}

// A ring of minPoints to maxPoints points on the grid, without repeated
// points or a point where it turns straight back (the entry cleans those
// off first).
IntRing RandomGridRing(std::mt19937 &random, int cells, int64_t step, int minPoints, int maxPoints)
{
    std::uniform_int_distribution<int> cell(0, cells), size(minPoints, maxPoints);
    for (;;) {
        IntRing ring;
        for (int k = size(random); k > 0; k--)
            ring.push_back({cell(random) * step, cell(random) * step});
        bool clean = true;
        for (size_t i = 0; i < ring.size() && clean; i++) {
            const IntPoint &p = ring[i], &q = ring[(i + 1) % ring.size()], &r = ring[(i + 2) % ring.size()];
            const int64_t ux = p.x - q.x, uy = p.y - q.y, wx = r.x - q.x, wy = r.y - q.y;
            clean = (ux || uy) && !(ux * wy == uy * wx && ux * wx + uy * wy > 0);
        }
        if (clean)
            return ring;
    }
}

double Perimeter(const RingSet &a, const RingSet &b)
{
    double length = 0;
    for (const RingSet *set : {&a, &b})
        for (const IntRing &ring : *set)
            for (size_t i = 0; i < ring.size(); i++) {
                const IntPoint &p = ring[i], &q = ring[(i + 1) % ring.size()];
                length += std::hypot(double(p.x - q.x), double(p.y - q.y));
            }
    return length;
}

} // namespace

// Families of rings on grids: on a coarse grid vertices fall on other
// rings' edges, edges overlap along lines, run level and cross exactly at
// other vertices' heights; on the fine grid (cells of 7 units) long rings
// tangle into many faces narrower than a unit, whose corners the rounding
// puts on pixel borders.
struct GridFamily {
    const char *name;
    int cells;
    int64_t step;
    int minPoints, maxPoints, rounds;
};

const GridFamily kGridFamilies[] = {
    // Three cells a side puts nearly every vertex on another ring.
    {"coarse 3 x 1000", 3, 1000, 3, 8, 75},
    {"coarse 10 x 100", 10, 100, 3, 8, 75},
    {"fine 40 x 7", 40, 7, 6, 30, 40},
};

TEST(RegionSweepTest, GridRingsFollowTheWindingRule)
{
    polygon_validity::Checker checker;
    Geos geos;
    std::mt19937 random(20261215);
    int failures = 0;
    for (const GridFamily &family : kGridFamilies)
        for (int round = 0; round < family.rounds && failures < 10; round++) {
            RingSet sets[2];
            for (RingSet &set : sets)
                for (int k = std::uniform_int_distribution<int>(1, family.cells > 10 ? 2 : 4)(random); k > 0;
                     k--)
                    set.push_back(RandomGridRing(random, family.cells, family.step, family.minPoints,
                                                 family.maxPoints));
            const PlgSet a(sets[0]), b(sets[1]);
            for (int code : {PLG_UNION, PLG_INTERSECTION, PLG_EXCLUSIVE_OR, PLG_A_MINUS_B, PLG_B_MINUS_A}) {
                SCOPED_TRACE(std::string(family.name) + " round " + std::to_string(round) + " code " +
                             std::to_string(code));
                PlgOpStatus status = PLG_OP_FAILED;
                PlgOpResult *result = main_polygon_logical(a.get(), b.get(), code, &status);
                const std::string problem = checker.Problem(result);
                const double area = ClockwiseArea(RingsOf(result));
                DeletePlgOpResult(result);
                EXPECT_EQ(status, PLG_OP_OK);
                EXPECT_EQ(problem, "");
                // Rounding the crossings to whole units moves each edge by less
                // than one.
                EXPECT_NEAR(area, WindingRuleArea(geos, sets[0], sets[1], code),
                            Perimeter(sets[0], sets[1]) * 0.5 + 1);
                failures += ::testing::Test::HasFailure();
            }
        }
}

TEST(RegionSweepTest, CoordinatesBeyondItsRangeGoToTheGraphs)
{
    // The list form takes doubles: a ring far beyond the map's range or
    // holding no number leaves the sweep's orders meaningless; the graphs
    // take the operation and the square comes back whole.
    for (const double far : {1e12, std::nan("")}) {
        EnginePolygonList list;
        const LPoint square[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
        const LPoint beyond[] = {{far, 0}, {far, 10}, {far + 10, 10}, {far + 10, 0}};
        AppendGroupAPolygon(&list, square, 4);
        AppendGroupBPolygon(&list, beyond, 4);
        EXPECT_EQ(RunPolygonListOperation(&list, PLG_UNION), PLG_OP_OK) << far;
        PlgOpResult *result = PlgOpResultFromPolygonList(&list);
        const RingSet rings = RingsOf(result);
        DeletePlgOpResult(result);
        ASSERT_EQ(rings.size(), 1u) << far;
        EXPECT_DOUBLE_EQ(ClockwiseArea(rings), 100) << far;
    }
}

namespace {

// What is wrong with the union of the ring with nothing ("" when nothing):
// validity first, then the area against the winding rule's.
std::string UnionProblem(polygon_validity::Checker &checker, const Geos &geos, const IntRing &ring)
{
    const RingSet a = {ring}, none;
    const PlgSet sa(a), sb(none);
    PlgOpStatus status = PLG_OP_FAILED;
    PlgOpResult *result = main_polygon_logical(sa.get(), sb.get(), PLG_UNION, &status);
    std::string problem = status == PLG_OP_OK ? checker.Problem(result) : "status " + std::to_string(status);
    const double area = ClockwiseArea(RingsOf(result));
    DeletePlgOpResult(result);
    const double reference = WindingRuleArea(geos, a, none, PLG_UNION);
    if (problem.empty() && std::fabs(area - reference) > Perimeter(a, none) * 0.5 + 1)
        problem =
            "area " + std::to_string(area) + " but " + std::to_string(reference) + " by the winding rule";
    return problem;
}

} // namespace

// A ring that crosses itself: its union has a hole (339 53, 290 46,
// 143 22) whose bridge went from its top to the lower end (83 13) of the
// shell's edge above, down through the hole itself, passing 0.375 above
// (143 22) and across the hole's edge from there to (290 46).
TEST(RegionSweepTest, SelfCrossingRingUnitedWithNothingIsValid)
{
    polygon_validity::Checker checker;
    Geos geos;
    EXPECT_EQ(UnionProblem(checker, geos, {{357, 58}, {4, 0}, {290, 46}, {339, 53}, {0, 0}, {173, 0}}), "");
}

// Seeded random rings of many crossings in flat boxes: many small holes lie
// just below long shell edges, and edges pass within a unit of vertices.
TEST(RegionSweepTest, RandomSelfCrossingRingsUnitedWithNothingAreValid)
{
    polygon_validity::Checker checker;
    Geos geos;
    std::mt19937 random(20261215);
    const struct {
        int points, width, height, rounds;
    } families[] = {{12, 2000, 200, 1500}, {30, 10000, 1000, 500}};
    int failures = 0;
    for (const auto &family : families) {
        std::uniform_int_distribution<int> x(0, family.width), y(0, family.height);
        for (int round = 0; round < family.rounds && failures < 10; round++) {
            IntRing ring;
            for (int i = 0; i < family.points; i++)
                ring.push_back({x(random), y(random)});
            const std::string problem = UnionProblem(checker, geos, ring);
            EXPECT_EQ(problem, "") << family.points << " points, round " << round;
            failures += !problem.empty();
        }
    }
}
