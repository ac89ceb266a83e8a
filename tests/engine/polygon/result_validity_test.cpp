// Every result of the Boolean entry is a valid polygon set in the engine's
// own form (see tests/support/polygon_validity.h) and covers the area GEOS
// finds, on fixtures that rounding used to break and on seeded random
// families of awkward input.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>

#include "engine/polygon/engine_parameters.h"
#include "geos_reference.h"
#include "tests/support/polygon_validity.h"

namespace {

constexpr double kDistance = 3;
constexpr double kDeviation = 0.1;

GEOSGeometry *Reference(const Geos &geos, int code, const RingSet &a, const RingSet &b, IntPoint origin)
{
    GeosGeometry ga(geos, geos.Region(a, origin)), gb(geos, geos.Region(b, origin));
    GEOSContextHandle_t ctx = geos.ctx();
    if (code != PLG_CORRECTION)
        return geos.Boolean(code, ga.get(), gb.get());
    // Correction: every ring grown, all of them united.
    RingSet all = a;
    all.insert(all.end(), b.begin(), b.end());
    std::vector<GEOSGeometry *> grown;
    for (const IntRing &ring : all) {
        GeosGeometry region(geos, geos.Region({ring}, origin));
        // Only the ring's area grows: a spike that made-valid leaves as a
        // line beside the polygon is no part of it.
        std::vector<GEOSGeometry *> areas;
        for (int i = 0; i < GEOSGetNumGeometries_r(ctx, region.get()); i++) {
            const GEOSGeometry *part = GEOSGetGeometryN_r(ctx, region.get(), i);
            if (GEOSGeomTypeId_r(ctx, part) == GEOS_POLYGON ||
                GEOSGeomTypeId_r(ctx, part) == GEOS_MULTIPOLYGON)
                areas.push_back(GEOSGeom_clone_r(ctx, part));
        }
        GeosGeometry polygons(geos, GEOSGeom_createCollection_r(ctx, GEOS_GEOMETRYCOLLECTION, areas.data(),
                                                                uint32_t(areas.size())));
        grown.push_back(GEOSBuffer_r(ctx, polygons.get(), kDistance, 64));
    }
    return geos.UnionOf(grown);
}

const int kBooleans[] = {PLG_UNION, PLG_INTERSECTION, PLG_EXCLUSIVE_OR, PLG_A_MINUS_B, PLG_B_MINUS_A};

// Runs the operation and answers what is wrong with its result ("" when
// nothing): validity first, then the area against GEOS.
std::string CheckOperation(polygon_validity::Checker &checker, const Geos &geos, const RingSet &a,
                           const RingSet &b, int code)
{
    PlgSet sa(a), sb(b);
    PlgOpStatus status = PLG_OP_FAILED;
    PlgOpResult *result = main_polygon_logical(sa.get(), sb.get(), code, &status);
    const RingSet ours = RingsOf(result);
    std::string problem = status == PLG_OP_OK ? checker.Problem(result) : "status " + std::to_string(status);
    DeletePlgOpResult(result);
    if (!problem.empty())
        return problem;
    const IntPoint origin = a[0][0];
    GeosGeometry expected(geos, Reference(geos, code, a, b, origin));
    // Rounding to whole units may move the boundary by up to half a unit
    // (a sliver thinner than that may vanish altogether).
    const double tolerance = geos.Length(expected.get()) * 0.5 + 1.0;
    const double area = ClockwiseArea(ours), reference = geos.Area(expected.get());
    if (std::fabs(area - reference) > tolerance)
        return "area " + std::to_string(area) + " but GEOS " + std::to_string(reference);
    return "";
}

IntRing Rect(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

RingSet Shifted(RingSet rings, int64_t dx, int64_t dy)
{
    for (IntRing &ring : rings)
        for (IntPoint &p : ring) {
            p.x += dx;
            p.y += dy;
        }
    return rings;
}

// The rings as text, for the report of a failed case.
std::string Text(const RingSet &rings)
{
    std::string text;
    for (const IntRing &ring : rings) {
        text += "{";
        for (const IntPoint &p : ring)
            text += "{" + std::to_string(p.x) + "," + std::to_string(p.y) + "},";
        text += "},";
    }
    return text;
}

struct Pair {
    RingSet a, b;
};
using Family = std::function<Pair(std::mt19937 &)>;

int Between(std::mt19937 &random, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(random);
}

// Thin slivers, one to three units wide, across a star.
Pair Slivers(std::mt19937 &random)
{
    const int64_t x0 = Between(random, -1500, -900), y0 = Between(random, -800, 800);
    const int64_t x1 = Between(random, 900, 1500), y1 = y0 + Between(random, -40, 40);
    const int width = Between(random, 0, 3);
    IntRing sliver = {{x0, y0}, {x1, y1 + width}, {x1, y1}};
    if (width == 0)
        sliver = {{x0, y0}, {x1, y1 + 1}, {x1 + 1, y1}};
    return {{RandomStar(random, 0, 0, Between(random, 3, 12), 1000)}, {sliver}};
}

// A star and a copy of it with every vertex moved by a unit or none.
Pair NearlyCollinear(std::mt19937 &random)
{
    const IntRing a = RandomStar(random, 0, 0, Between(random, 3, 40), 1000);
    IntRing b = a;
    for (IntPoint &p : b) {
        p.x += Between(random, -1, 1);
        p.y += Between(random, -1, 1);
    }
    return {{a}, {b}};
}

// A ring that passes one point twice (two squares meeting at a corner).
Pair SelfTouching(std::mt19937 &random)
{
    const int64_t s = Between(random, 50, 400), x = Between(random, -300, 0), y = Between(random, -300, 0);
    IntRing touching = {{x, y},
                        {x, y + s},
                        {x + s, y + s},
                        {x + s, y + 2 * s},
                        {x + 2 * s, y + 2 * s},
                        {x + 2 * s, y + s},
                        {x + s, y + s},
                        {x + s, y}};
    return {{touching}, {RandomStar(random, Between(random, -200, 200), 0, Between(random, 3, 12), 600)}};
}

// A star with a there-and-back spike out of one vertex.
Pair Spikes(std::mt19937 &random)
{
    IntRing a = RandomStar(random, 0, 0, Between(random, 4, 16), 1000);
    const size_t at = size_t(Between(random, 0, int(a.size()) - 1));
    const IntPoint base = a[at];
    const IntPoint tip{base.x * 2 + Between(random, -5, 5), base.y * 2 + Between(random, -5, 5)};
    a.insert(a.begin() + long(at) + 1, {tip, base});
    return {{a}, {RandomStar(random, Between(random, -300, 300), 0, Between(random, 3, 12), 800)}};
}

// A square with a diamond hole whose lowest point touches the bottom edge.
Pair HoleTouchingShell(std::mt19937 &random)
{
    const int64_t size = 1000, m = Between(random, 200, 800), h = Between(random, 20, 150);
    const IntRing keyhole = {{0, 0},     {0, size},  {size, size}, {size, 0}, {m, 0},
                             {m + h, h}, {m, 2 * h}, {m - h, h},   {m, 0}};
    return {{keyhole}, {RandomStar(random, m, Between(random, 0, 400), Between(random, 3, 10), 300)}};
}

// Many small squares in a large one, and concentric rings on both sides.
Pair NestedHoles(std::mt19937 &random)
{
    RingSet small;
    for (int i = Between(random, 5, 30); i > 0; i--) {
        const int64_t x = Between(random, 20, 900), y = Between(random, 20, 900), s = Between(random, 5, 80);
        small.push_back(Rect(x, y, x + s, y + s));
    }
    RingSet a = {Rect(0, 0, 1000, 1000)}, b = small;
    const int64_t c = 500, d = Between(random, 0, 3);
    for (int64_t r = 450; r > 40; r -= 100) {
        a.push_back(Rect(c - r, c - r, c + r + d, c + r));
        b.push_back(Rect(c - r + 50, c - r + 50, c + r - 50, c + r - 50 + d));
    }
    return {a, b};
}

struct NamedFamily {
    const char *name;
    Family make;
    int rounds;
};

const NamedFamily kFamilies[] = {
    {"slivers", Slivers, 40},
    {"nearly collinear", NearlyCollinear, 30},
    {"self-touching", SelfTouching, 20},
    {"spikes", Spikes, 20},
    {"holes touching their shell", HoleTouchingShell, 20},
    {"nested holes", NestedHoles, 10},
};

const int64_t kOffsets[][2] = {
    {0, 0},
    {1 << 30, -(1 << 30)},
    {2147483647LL - 3000, 2147483647LL - 3000},
    {-2147483648LL + 3000, -2147483648LL + 3000},
};

} // namespace

TEST(ResultValidityTest, UnionWithASliverLeavesNoSpike)
{
    polygon_validity::Checker checker;
    Geos geos;
    const RingSet triangle = {{{0, 0}, {100, 100}, {0, 100}}};
    const RingSet sliver = {{{-50, 5}, {150, 6}, {150, 5}}};
    for (int code : kBooleans)
        EXPECT_EQ(CheckOperation(checker, geos, triangle, sliver, code), "") << "code " << code;
    PlgSet a(triangle), b(sliver);
    PlgOpResult *result = main_polygon_logical(a.get(), b.get(), PLG_UNION);
    // Left of the triangle the sliver is less than a quarter unit wide: it
    // rounds to nothing and leaves no spike out to (-50 5).
    ASSERT_GT(result->totalPoints, 0);
    for (int32_t i = 0; i < result->totalPoints; i++)
        EXPECT_GE(result->points[i].x, 0);
    DeletePlgOpResult(result);
}

TEST(ResultValidityTest, HoleBridgeStopsAtTheFirstNodeAbove)
{
    polygon_validity::Checker checker;
    Geos geos;
    const RingSet a = {{{120, 120}, {120, 0}, {10, 20}, {50, 20}, {50, 70}, {10, 70}}};
    const RingSet b = {{{32, 6}, {37, 19}, {55, 27}}};
    for (int code : kBooleans)
        EXPECT_EQ(CheckOperation(checker, geos, a, b, code), "") << "code " << code;
    PlgSet sa(a), sb(b);
    PlgOpResult *result = main_polygon_logical(sa.get(), sb.get(), PLG_UNION);
    // No stretch of x = 50 is run along more than twice (once each way by a
    // bridge, or once by the boundary).
    std::map<std::pair<int, int>, int> runs;
    for (int32_t r = 0; r < result->numPolygons; r++) {
        const PlgListWithNumPoints &ring = result->polygons[r];
        for (int32_t i = 0; i < ring.numPoints; i++) {
            const PlgList &p = result->points[ring.firstPoint + i];
            const PlgList &q = result->points[ring.firstPoint + (i + 1) % ring.numPoints];
            if (p.x == 50 && q.x == 50)
                for (int y = std::min(p.y, q.y); y < std::max(p.y, q.y); y++)
                    runs[{50, y}]++;
        }
    }
    for (const auto &[where, count] : runs)
        EXPECT_LE(count, 2) << "y " << where.second;
    DeletePlgOpResult(result);
}

// What is wrong with the result of the graphs ("" when nothing): validity,
// then the area against the faces the winding rule gives the same linework
// (the rings here cross themselves, which GEOS's own operations refuse).
std::string GraphsProblem(polygon_validity::Checker &checker, const Geos &geos, const RingSet &a,
                          const RingSet &b, int code)
{
    BooleanWayScope way(BooleanWay::GRAPHS);
    PlgSet sa(a), sb(b);
    PlgOpStatus status = PLG_OP_FAILED;
    PlgOpResult *result = main_polygon_logical(sa.get(), sb.get(), code, &status);
    std::string problem = status == PLG_OP_OK ? checker.Problem(result) : "status " + std::to_string(status);
    const double area = ClockwiseArea(RingsOf(result));
    DeletePlgOpResult(result);
    if (!problem.empty())
        return problem;
    GeosGeometry region(geos, WindingRuleRegion(geos, a, b, code));
    double length = 0;
    for (const RingSet *set : {&a, &b})
        for (const IntRing &ring : *set)
            for (size_t i = 0; i < ring.size(); i++)
                length += std::hypot(double(ring[i].x - ring[(i + 1) % ring.size()].x),
                                     double(ring[i].y - ring[(i + 1) % ring.size()].y));
    const double reference = geos.Area(region.get());
    if (std::fabs(area - reference) > length * 0.5 + 1)
        return "area " + std::to_string(area) + " but " + std::to_string(reference) + " by the winding rule";
    return "";
}

// Results that pass one point twice, whose collected rings keep a node each
// there. In the first, the exclusive or passes twice through (1000 2000): a
// hole below (1500 1000) was registered on a link from the second node,
// which the beam had taken in below the first node's steeper link instead
// of above it, so the link never left the beam at its end. In the second it
// passes twice through (800 700), the records of one node standing apart
// with the other's between them: the second of them never left, with the
// hole below (791 413) registered on it. Either way the hole came out as a
// shell of its own.
TEST(ResultValidityTest, GraphsBridgeAHoleUnderRingsPassingOnePointTwice)
{
    polygon_validity::Checker checker;
    Geos geos;
    const struct {
        RingSet a, b;
    } cases[] = {
        {{{{3000, 2000}, {0, 2000}, {3000, 3000}}},
         {{{2000, 2000}, {1000, 3000}, {0, 1000}, {2000, 0}},
          {{1000, 2000}, {2000, 0}, {1000, 0}, {3000, 2000}, {3000, 0}, {0, 2000}},
          {{3000, 0}, {0, 3000}, {0, 0}, {3000, 3000}}}},
        {{{{400, 1000}, {800, 400}, {400, 100}, {900, 500}},
          {{0, 1000}, {500, 900}, {900, 200}, {0, 900}, {800, 700}},
          {{1000, 0}, {800, 1000}, {500, 100}}},
         {{{600, 300}, {800, 700}, {100, 1000}}}},
    };
    for (const auto &c : cases)
        for (const int64_t offset : {int64_t(0), int64_t(-2147483648LL)})
            for (int code : kBooleans)
                EXPECT_EQ(GraphsProblem(checker, geos, Shifted(c.a, offset, offset),
                                        Shifted(c.b, offset, offset), code),
                          "")
                    << "case " << (&c - cases) << " code " << code << " offset " << offset;
}

// Two counter-clockwise triangles, the ring passing down through a point of
// its own top edge: judged at that point (the first edge that starts
// furthest right at the top), the ring was taken as clockwise by the sweep
// and vanished from its own union, and the graphs judged by their links'
// order. Judged at the top vertex furthest right, both ways keep it.
TEST(ResultValidityTest, ARingTouchingItsTopEdgeKeepsItsRegionEitherWay)
{
    polygon_validity::Checker checker;
    const RingSet ring = {{{1000, 1250}, {250, 1250}, {250, 0}, {750, 1250}, {750, 500}, {750, 0}}};
    const RingSet none;
    for (const BooleanWay way : {BooleanWay::AUTOMATIC, BooleanWay::GRAPHS}) {
        BooleanWayScope scope(way);
        PlgSet a(ring), b(none);
        PlgOpStatus status = PLG_OP_FAILED;
        PlgOpResult *result = main_polygon_logical(a.get(), b.get(), PLG_UNION, &status);
        EXPECT_EQ(status, PLG_OP_OK);
        EXPECT_EQ(checker.Problem(result), "");
        EXPECT_DOUBLE_EQ(ClockwiseArea(RingsOf(result)), 468750)
            << (way == BooleanWay::GRAPHS ? "graphs" : "sweep");
        DeletePlgOpResult(result);
    }
}

// Rings drawn on coarse grids (vertices on other rings' edges, overlaps,
// rings crossing themselves and passing one point twice) through the graphs
// alone, by the plane's edges too: valid results with the winding rule's area.
TEST(ResultValidityTest, GraphsFollowTheWindingRuleOnCoarseGrids)
{
    polygon_validity::Checker checker;
    Geos geos;
    std::mt19937 random(20261217);
    const int64_t offsets[][2] = {{0, 0},
                                  {2147483647LL - 3000, 2147483647LL - 3000},
                                  {-2147483648LL, -2147483648LL},
                                  {-2147483648LL, 2147483647LL - 3000}};
    int failures = 0;
    for (const int64_t step : {int64_t(1000), int64_t(300)})
        for (int round = 0; round < 80 && failures < 10; round++) {
            RingSet sets[2];
            for (RingSet &set : sets)
                for (int k = std::uniform_int_distribution<int>(1, 4)(random); k > 0; k--)
                    set.push_back(RandomGridRing(random, int(3000 / step), step, 3, 8));
            const auto &offset = offsets[round % 4];
            const RingSet a = Shifted(sets[0], offset[0], offset[1]),
                          b = Shifted(sets[1], offset[0], offset[1]);
            for (int code : kBooleans) {
                const std::string problem = GraphsProblem(checker, geos, a, b, code);
                EXPECT_EQ(problem, "") << "step " << step << " round " << round << " code " << code << "\n"
                                       << Text(a) << "\n"
                                       << Text(b);
                failures += !problem.empty();
            }
        }
}

// The Boolean operations go by the region sweep where it pays and its
// result is simple, by snap rounding where not, and by the graphs beyond
// snap rounding's range: every way is held to the same checks.
class ResultValidityWayTest : public ::testing::TestWithParam<BooleanWay> {
protected:
    BooleanWayScope way{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Ways, ResultValidityWayTest,
                         ::testing::Values(BooleanWay::AUTOMATIC, BooleanWay::SNAP_ROUNDING,
                                           BooleanWay::GRAPHS),
                         [](const ::testing::TestParamInfo<BooleanWay> &info) {
                             return std::string(info.param == BooleanWay::GRAPHS          ? "Graphs"
                                                : info.param == BooleanWay::SNAP_ROUNDING ? "SnapRounding"
                                                                                          : "Automatic");
                         });

TEST_P(ResultValidityWayTest, RandomFamiliesGiveValidResultsWithTheReferenceArea)
{
    polygon_validity::Checker checker;
    Geos geos;
    CorrectionParametersScope parameters(kDistance, kDeviation);
    std::mt19937 random(20261211);
    int failures = 0;
    for (const NamedFamily &family : kFamilies)
        for (int round = 0; round < family.rounds; round++) {
            const Pair pair = family.make(random);
            const auto &offset = kOffsets[round % 4];
            const RingSet a = Shifted(pair.a, offset[0], offset[1]);
            const RingSet b = Shifted(pair.b, offset[0], offset[1]);
            for (int code : {PLG_UNION, PLG_INTERSECTION, PLG_EXCLUSIVE_OR, PLG_A_MINUS_B, PLG_B_MINUS_A,
                             PLG_CORRECTION}) {
                const std::string problem = CheckOperation(checker, geos, a, b, code);
                EXPECT_EQ(problem, "") << family.name << " round " << round << " code " << code << "\n"
                                       << Text(a) << "\n"
                                       << Text(b);
                failures += !problem.empty();
                if (failures > 10)
                    GTEST_FAIL() << "stopping after ten faulty results";
            }
        }
}

TEST_P(ResultValidityWayTest, LargeStarsGiveValidResults)
{
    polygon_validity::Checker checker;
    Geos geos;
    std::mt19937 random(77);
    // Around nearby centres the result grows with the input (around centres
    // far apart it would grow with its square, too slow for a unit test).
    for (int vertices : {3, 10, 100, 1000, 10000}) {
        const RingSet a = {RandomStar(random, 0, 0, vertices, 1000000)};
        const RingSet b = {RandomStar(random, 3000, 2000, vertices, 1000000)};
        for (int code : {PLG_UNION, PLG_INTERSECTION, PLG_A_MINUS_B})
            // At the largest size the union only: it bridges the most holes.
            if (vertices < 10000 || code == PLG_UNION) {
                EXPECT_EQ(CheckOperation(checker, geos, a, b, code), "")
                    << vertices << " vertices, code " << code;
            }
    }
}

// Rings piled thousands deep: the winding counts outgrow the small values
// that the boundary's sweep keeps beside each piece along its line, and
// every operation still has the reference's area.
TEST(SnapRoundedRegionTest, RingsPiledThousandsDeepKeepTheirCounts)
{
    const BooleanWayScope way(BooleanWay::SNAP_ROUNDING);
    polygon_validity::Checker checker;
    Geos geos;
    for (const int depth : {1, 2047, 2048, 2049, 5000}) {
        RingSet a(size_t(depth), Rect(0, 0, 1000, 1000));
        a.push_back(Rect(300, -200, 700, 1300));
        const RingSet b = {Rect(500, 500, 1500, 1500)};
        for (int code : {PLG_UNION, PLG_INTERSECTION, PLG_EXCLUSIVE_OR, PLG_A_MINUS_B, PLG_B_MINUS_A})
            EXPECT_EQ(CheckOperation(checker, geos, a, b, code), "") << depth << " deep, code " << code;
    }
}

// Rings at the edges of the map's 32-bit plane grown by the correction:
// what grows beyond an edge is cut off along it, and the rest stays a valid
// set with GEOS's area of the grown rings within the plane (held point by
// point to the plane, the grown corners piled up on its edges as repeated
// points and rings running along one another).
TEST(ResultValidityTest, CorrectionAtThePlanesEdgesIsCutAlongThem)
{
    polygon_validity::Checker checker;
    Geos geos;
    constexpr int64_t kMin = -2147483648LL, kMax = 2147483647LL;
    CorrectionParametersScope parameters(kDistance, kDeviation);
    struct Case {
        const char *name;
        RingSet rings;
    };
    const Case cases[] = {
        {"upper right corner", {Rect(kMax - 1000, kMax - 1000, kMax, kMax)}},
        {"lower left corner", {Rect(kMin, kMin, kMin + 1000, kMin + 1000)}},
        {"upper edge, within the distance", {Rect(0, kMax - 1001, 1000, kMax - 1)}},
        {"two rings along the right edge",
         {Rect(kMax - 500, 0, kMax, 1000), Rect(kMax - 500, 1005, kMax - 2, 2000)}},
        {"a triangle at the lower right", {{{kMax - 100, kMin}, {kMax, kMin + 100}, {kMax, kMin}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PlgSet set(c.rings);
        PlgOpStatus status = PLG_OP_FAILED;
        PlgOpResult *result = main_polygon_logical(set.get(), nullptr, PLG_CORRECTION, &status);
        ASSERT_EQ(status, PLG_OP_OK);
        EXPECT_EQ(checker.Problem(result), "");
        const RingSet ours = RingsOf(result);
        DeletePlgOpResult(result);
        const IntPoint origin = c.rings[0][0];
        GeosGeometry grown(geos, Reference(geos, PLG_CORRECTION, c.rings, {}, origin));
        const IntRing plane = Rect(kMin, kMin, kMax, kMax);
        GeosGeometry inside(geos, geos.Region({plane}, origin));
        GeosGeometry expected(geos, GEOSIntersection_r(geos.ctx(), grown.get(), inside.get()));
        const double tolerance = geos.Length(expected.get()) * 0.5 + 1.0;
        double area = 0;
        for (const IntRing &ring : ours) {
            IntRing shifted = ring;
            for (IntPoint &p : shifted) {
                p.x -= origin.x;
                p.y -= origin.y;
            }
            area -= SignedArea2(shifted) / 2;
        }
        EXPECT_NEAR(area, geos.Area(expected.get()), tolerance);
    }
}

// Rounded, the crossing of two edges lands on a corner where the ring
// passes twice already, and a small loop of it through that corner turns
// inside out: no edges cross, but the loop is a hole outside its shell.
// Or a small face turns inside out on its own: a hole beside the shell it
// would be bridged to, or a shell inside another. Such a rounding is not
// taken (snap rounding takes the operation).
TEST(ResultValidityTest, ALoopTurnedInsideOutByRoundingIsNotTaken)
{
    polygon_validity::Checker checker;
    Geos geos;
    struct Case {
        RingSet a, b;
    };
    const Case cases[] = {
        {{{{2, 0}, {3, 0}, {4, 2}}}, {{{0, 3}, {3, 0}, {4, 1}, {2, 3}}}},
        {{{{0, 4}, {4, 1}, {3, 2}, {2, 0}, {1, 4}}}, {{{1, 0}, {4, 3}, {2, 0}, {4, 2}, {0, 4}}}},
        {{{{5, 6}, {7, 7}, {5, 6}, {3, 7}}, {{5, 6}, {6, 3}, {4, 7}, {5, 7}, {4, 4}}},
         {{{4, 4}, {5, 3}, {3, 7}, {6, 4}}}},
        {{{{2, 9}, {4, 0}, {1, 9}, {10, 6}, {6, 6}, {0, 8}}, {{3, 4}, {5, 9}, {2, 3}, {7, 8}, {6, 8}}},
         {{{0, 10}, {6, 4}, {1, 1}, {10, 6}}, {{1, 7}, {8, 7}, {9, 4}}, {{6, 3}, {1, 9}, {0, 5}, {2, 3}}}},
    };
    for (const Case &c : cases)
        for (const int64_t offset : {int64_t(0), int64_t(1000000)})
            for (int code : kBooleans)
                EXPECT_EQ(CheckOperation(checker, geos, Shifted(c.a, offset, -offset),
                                         Shifted(c.b, offset, -offset), code),
                          "")
                    << Text(c.a) << " " << Text(c.b) << " offset " << offset << " code " << code;
}

// A ring whose outline runs straight on through a corner, grown by 500
// units far out in the plane: the side test there went through the line's
// constant, whose rounding alone outgrew its accuracy, saw a turn, and the
// parallel offset lines of the two links ended the operation. Near the
// origin it always worked; far out it gives about the same ring, moved.
TEST(ResultValidityTest, CorrectionFarOutOfAnOutlineRunningStraightOnThroughACorner)
{
    polygon_validity::Checker checker;
    CorrectionParametersScope parameters(500, kDeviation);
    const IntRing tangle = {{5, 6}, {6, 3}, {5, 7}, {6, 6}, {5, 3}};
    auto corrected = [&](int64_t offset) {
        const RingSet rings = Shifted({tangle}, offset, offset);
        PlgSet set(rings);
        PlgOpStatus status = PLG_OP_FAILED;
        PlgOpResult *result = main_polygon_logical(set.get(), nullptr, PLG_CORRECTION, &status);
        EXPECT_EQ(status, PLG_OP_OK);
        EXPECT_EQ(checker.Problem(result), "");
        const RingSet ours = Shifted(RingsOf(result), -offset, -offset);
        DeletePlgOpResult(result);
        return ours;
    };
    const RingSet nearOrigin = corrected(0);
    ASSERT_EQ(nearOrigin.size(), 1u);
    // Grown by 500 round a ring a few units across (by six chords at most
    // to an arc, which cut its circle short).
    EXPECT_GT(ClockwiseArea(nearOrigin), 0.95 * M_PI * 500 * 500);
    for (const int64_t offset : {int64_t(100000000), int64_t(2147483000), int64_t(-2147483000)}) {
        SCOPED_TRACE(offset);
        const RingSet farOut = corrected(offset);
        ASSERT_EQ(farOut.size(), 1u);
        // (The outlines are taken on a coarser grid far out: the corners,
        // and the arcs' chords, come out a little apart.)
        EXPECT_NEAR(ClockwiseArea(farOut), ClockwiseArea(nearOrigin), 0.01 * ClockwiseArea(nearOrigin));
    }
}
