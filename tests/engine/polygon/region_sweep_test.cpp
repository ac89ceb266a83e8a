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

// How far the result strays from the operation's region by the winding
// rule: the area of the symmetric difference, so that a face on the wrong
// side counts even where another wrong face makes up its area.
double AreaOffTheWindingRule(const Geos &geos, const RingSet &result, const RingSet &a, const RingSet &b,
                             int code)
{
    GeosGeometry expected(geos, WindingRuleRegion(geos, a, b, code)), actual(geos, geos.Region(result));
    return geos.SymDifferenceArea(actual.get(), expected.get());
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
                const RingSet rings = RingsOf(result);
                DeletePlgOpResult(result);
                EXPECT_EQ(status, PLG_OP_OK);
                EXPECT_EQ(problem, "");
                // Rounding the crossings to whole units moves each edge by less
                // than one.
                EXPECT_LE(AreaOffTheWindingRule(geos, rings, sets[0], sets[1], code),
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
// validity first, then the region against the winding rule's.
std::string UnionProblem(polygon_validity::Checker &checker, const Geos &geos, const IntRing &ring)
{
    const RingSet a = {ring}, none;
    const PlgSet sa(a), sb(none);
    PlgOpStatus status = PLG_OP_FAILED;
    PlgOpResult *result = main_polygon_logical(sa.get(), sb.get(), PLG_UNION, &status);
    std::string problem = status == PLG_OP_OK ? checker.Problem(result) : "status " + std::to_string(status);
    const RingSet rings = RingsOf(result);
    DeletePlgOpResult(result);
    if (const double off = AreaOffTheWindingRule(geos, rings, a, none, PLG_UNION);
        problem.empty() && off > Perimeter(a, none) * 0.5 + 1)
        problem = "an area of " + std::to_string(off) + " off the winding rule's region";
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
