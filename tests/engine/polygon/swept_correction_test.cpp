// The correction and ring making take their Boolean steps by the region
// sweep: each ring's own region, then the ring united with (or less) the
// band pieces built around that region's outlines. Held against GEOS's
// buffer of the ring's region by the winding rule, and checked valid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "engine/polygon/engine_parameters.h"
#include "engine/polygon/engine_polygon.h"
#include "engine/polygon/outline_rings.h"
#include "engine/polygon/polygon_logical.h"
#include "tests/engine/polygon/geos_reference.h"
#include "tests/support/polygon_validity.h"

namespace {

using AreaSum = __int128;

// GEOS's buffer of every ring's own region (by the winding rule) with
// round joins, all united: what the correction approximates.
GEOSGeometry *CorrectionReference(const Geos &geos, const RingSet &rings, double distance)
{
    std::vector<GEOSGeometry *> grown;
    for (const IntRing &ring : rings) {
        GeosGeometry region(geos, WindingRuleRegion(geos, {ring}, {}, PLG_UNION));
        GEOSBufferParams *params = GEOSBufferParams_create_r(geos.ctx());
        GEOSBufferParams_setQuadrantSegments_r(geos.ctx(), params, 64);
        GEOSBufferParams_setJoinStyle_r(geos.ctx(), params, GEOSBUF_JOIN_ROUND);
        grown.push_back(GEOSBufferWithParams_r(geos.ctx(), region.get(), params, distance));
        GEOSBufferParams_destroy_r(geos.ctx(), params);
    }
    return geos.UnionOf(grown);
}

struct Outcome {
    PlgOpStatus status = PLG_OP_FAILED;
    RingSet rings;
    std::string problem; // what the validity check finds ("" when valid)
};

Outcome RunOperation(polygon_validity::Checker &checker, const RingSet &rings, int code)
{
    PlgSet set(rings);
    Outcome outcome;
    PlgOpResult *result = main_polygon_logical(set.get(), nullptr, code, &outcome.status);
    outcome.rings = RingsOf(result);
    outcome.problem = checker.Problem(result);
    DeletePlgOpResult(result);
    return outcome;
}

// The area of the parts of the two regions' difference that are wider
// than twice the bound: where the two differ by more than the bound, their
// difference is that wide somewhere, and taking the bound away on every
// side leaves something. (Slivers and specks thinner than that, such as
// the last of a narrow corner that the buffer keeps and rounding does
// not, go.)
double WideDifference(const Geos &geos, const GEOSGeometry *a, const GEOSGeometry *b, double bound)
{
    GeosGeometry difference(geos, GEOSSymDifference_r(geos.ctx(), a, b));
    GeosGeometry wide(geos, GEOSBuffer_r(geos.ctx(), difference.get(), -bound, 8));
    return geos.Area(wide.get());
}

// What is wrong with the correction of the rings ("" when nothing): its
// status, its validity, then its distance from the buffer: chords inside
// arcs of the deviation and the rounding to whole units.
std::string CorrectionProblem(polygon_validity::Checker &checker, const Geos &geos, const RingSet &rings,
                              double distance, double deviation)
{
    const Outcome outcome = RunOperation(checker, rings, PLG_CORRECTION);
    if (outcome.status != PLG_OP_OK)
        return "status " + std::to_string(outcome.status);
    if (!outcome.problem.empty())
        return outcome.problem;
    GeosGeometry expected(geos, CorrectionReference(geos, rings, distance));
    GeosGeometry actual(geos, geos.Region(outcome.rings));
    const double area = WideDifference(geos, actual.get(), expected.get(), deviation + 1.0);
    if (area > 0)
        return "differs from the buffer by an area of " + std::to_string(area) + " beyond the bound";
    return "";
}

// Ring making's width and arc deviation in the tests.
constexpr double kBandWidth = 5, kBandDeviation = 0.1;

// The area by which ring making's pieces of the ring differ from GEOS's
// buffer of the outlines of the ring's winding-rule region beyond the
// bound. The pieces overlap and may cross themselves: their region is the
// one the engine would take of them, by the winding rule.
double BandsBeyondTheBound(const Geos &geos, const IntRing &ring, const RingSet &pieces)
{
    const double bound = std::max(kBandDeviation, kBandWidth * (1 - std::cos(M_PI / 12)));
    GeosGeometry region(geos, WindingRuleRegion(geos, {ring}, {}, PLG_UNION));
    GeosGeometry outline(geos, GEOSBoundary_r(geos.ctx(), region.get()));
    GeosGeometry expected(geos, GEOSBuffer_r(geos.ctx(), outline.get(), kBandWidth, 64));
    GeosGeometry actual(geos, WindingRuleRegion(geos, pieces, {}, PLG_UNION));
    return WideDifference(geos, actual.get(), expected.get(), bound + 1.0);
}

std::string Text(const IntRing &ring)
{
    std::string text;
    for (const IntPoint &p : ring)
        text += "{" + std::to_string(p.x) + ", " + std::to_string(p.y) + "}, ";
    return text;
}

std::string Text(const RingSet &rings)
{
    std::string text;
    for (const IntRing &ring : rings)
        text += "\n" + Text(ring);
    return text;
}

// A ring of the outline set: its number of points and which way it runs.
struct OutlineShape {
    size_t points;
    bool clockwise;
};

std::vector<OutlineShape> ShapesOf(const std::vector<GridRing> &rings)
{
    std::vector<OutlineShape> shapes;
    for (const GridRing &ring : rings) {
        AreaSum area = 0;
        for (size_t i = 0; i < ring.size(); i++) {
            const GridPoint &a = ring[i], &b = ring[(i + 1) % ring.size()];
            area += AreaSum(a.x) * b.y - AreaSum(b.x) * a.y;
        }
        shapes.push_back({ring.size(), area < 0});
    }
    std::sort(shapes.begin(), shapes.end(), [](const OutlineShape &a, const OutlineShape &b) {
        return a.points != b.points ? a.points < b.points : a.clockwise < b.clockwise;
    });
    return shapes;
}

} // namespace

TEST(OutlineRingsTest, BridgesGoAndTouchingPartsComeApart)
{
    const struct {
        const char *name;
        std::vector<GridRing> rings;
        std::vector<OutlineShape> expected; // by number of points, counter-clockwise first
    } cases[] = {
        // A square with a hole bridged up to its top edge at (3, 10).
        {"hole bridged in",
         {{{0, 0}, {0, 10}, {3, 10}, {3, 6}, {3, 3}, {6, 3}, {6, 6}, {3, 6}, {3, 10}, {10, 10}, {10, 0}}},
         {{4, false}, {5, true}}},
        // Two squares touching at (5, 5), drawn as one ring through it twice.
        {"parts touching at a point",
         {{{0, 0}, {0, 5}, {5, 5}, {5, 10}, {10, 10}, {10, 5}, {5, 5}, {5, 0}}},
         {{4, true}, {4, true}}},
        {"a point repeated", {{{0, 0}, {0, 10}, {0, 10}, {10, 10}, {10, 0}}}, {{4, true}}},
        // The hole as a ring of its own (no bridge) stays as it is.
        {"hole apart",
         {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{3, 3}, {6, 3}, {6, 6}, {3, 6}}},
         {{4, false}, {4, true}}},
        {"nothing but a bridge", {{{0, 0}, {5, 5}}}, {}},
    };
    for (const auto &c : cases) {
        const std::vector<OutlineShape> shapes = ShapesOf(OutlineRings(c.rings));
        ASSERT_EQ(shapes.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < shapes.size(); i++) {
            EXPECT_EQ(shapes[i].points, c.expected[i].points) << c.name << " ring " << i;
            EXPECT_EQ(shapes[i].clockwise, c.expected[i].clockwise) << c.name << " ring " << i;
        }
    }
}

// The grown square, triangle and a ring touching itself around a hole:
// the area the buffer's formula gives (the shape, its perimeter times the
// distance, the disc; shrunk: the smaller shape) up to the chords inside
// the arcs and the rounding of the boundary to whole units, valid, and
// within the bound of GEOS's buffer everywhere.
TEST(SweptCorrectionTest, ShapesTakeTheAreaOfTheBuffer)
{
    constexpr double kDeviation = 0.1;
    // The square; a ring that runs round the square and then round a
    // triangle inside it, touching its own bottom edge at (50, 0): the
    // triangle is a hole (area 600, incircle radius 10.7), reaching the
    // outline at one point.
    const IntRing square = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    const IntRing triangle = {{0, 0}, {100, 300}, {200, 0}};
    const IntRing holed = {{0, 0}, {0, 100}, {100, 100}, {100, 0}, {50, 0}, {70, 30}, {30, 30}, {50, 0}};
    const double triangleSides = 200 + 2 * std::hypot(100, 300);
    // The hole shrunk by 5: its incircle radius 10.74 less 5, in proportion.
    const double holeRadius = 2 * 600 / (40 + 2 * std::hypot(20, 30));
    const double shrunkHole = 600 * std::pow((holeRadius - 5) / holeRadius, 2);
    const struct {
        const char *name;
        IntRing ring;
        double distance, area, perimeter;
    } cases[] = {
        {"square grown", square, 20, 100 * 100 + 4 * 100 * 20 + M_PI * 20 * 20, 400 + 2 * M_PI * 20},
        {"square shrunk", square, -20, 60 * 60, 240},
        // (The graphs lost the whole square here.)
        {"square grown by a thousandth", square, 0.001, 100 * 100, 400},
        {"triangle grown", triangle, 15, 30000 + triangleSides * 15 + M_PI * 15 * 15,
         triangleSides + 2 * M_PI * 15},
        {"ring touching itself around a hole", holed, 5, 110 * 110 - (4 - M_PI) * 25 - shrunkHole,
         440 + 2 * M_PI * 5 + 110},
    };
    polygon_validity::Checker checker;
    Geos geos;
    for (const auto &c : cases) {
        CorrectionParametersScope parameters(c.distance, kDeviation);
        const double bound = std::max(kDeviation, std::fabs(c.distance) * (1 - std::cos(M_PI / 12)));
        const Outcome outcome = RunOperation(checker, {c.ring}, PLG_CORRECTION);
        ASSERT_EQ(outcome.status, PLG_OP_OK) << c.name;
        EXPECT_EQ(outcome.problem, "") << c.name;
        EXPECT_NEAR(ClockwiseArea(outcome.rings), c.area, (bound + 0.5) * c.perimeter) << c.name;
        EXPECT_EQ(CorrectionProblem(checker, geos, {c.ring}, c.distance, bound), "") << c.name;
    }
}

// Rings that cross and touch themselves in fine tangles, alone or several
// at once, grown and shrunk: every result valid and within the bound of
// the buffer of each ring's region by the winding rule.
TEST(SweptCorrectionTest, RandomSelfCrossingRingsFollowTheBuffer)
{
    const struct {
        const char *name;
        int cells;
        int64_t step;
        int minPoints, maxPoints, rings, rounds;
        double distance;
    } families[] = {
        {"fine tangles grown", 40, 7, 6, 30, 1, 200, 3},
        {"fine tangles shrunk", 40, 7, 6, 30, 1, 200, -3},
        {"fine tangles grown far", 40, 7, 6, 30, 1, 100, 20},
        {"three coarse rings grown", 10, 100, 3, 8, 3, 200, 10},
        {"three coarse rings shrunk", 10, 100, 3, 8, 3, 200, -10},
        {"three rings on three cells", 3, 333, 3, 8, 3, 200, 10},
    };
    constexpr double kDeviation = 0.1;
    polygon_validity::Checker checker;
    Geos geos;
    std::mt19937 random(20261216);
    int failures = 0;
    for (const auto &family : families) {
        CorrectionParametersScope parameters(family.distance, kDeviation);
        const double bound = std::max(kDeviation, std::fabs(family.distance) * (1 - std::cos(M_PI / 12)));
        for (int round = 0; round < family.rounds && failures < 10; round++) {
            RingSet rings;
            for (int k = 0; k < family.rings; k++)
                rings.push_back(
                    RandomGridRing(random, family.cells, family.step, family.minPoints, family.maxPoints));
            const std::string problem = CorrectionProblem(checker, geos, rings, family.distance, bound);
            EXPECT_EQ(problem, "") << family.name << " round " << round << ": " << Text(rings);
            failures += !problem.empty();
        }
    }
}

// Tangles on which the graphs' union of the ring (their node merging and
// their judgement of faces) lost or misjudged faces, so that the band was
// built around the wrong outline: the result differed from the buffer by
// areas of 64, 27 and 800 beyond the bound.
TEST(SweptCorrectionTest, TanglesTheGraphsMisjudgedFollowTheBuffer)
{
    const struct {
        IntRing ring;
        double distance;
    } cases[] = {
        {{{21, 35},  {70, 140},  {133, 259}, {217, 182}, {56, 189}, {133, 133}, {147, 126},
          {56, 7},   {147, 273}, {126, 280}, {7, 266},   {105, 70}, {224, 196}, {84, 49},
          {126, 14}, {266, 266}, {231, 147}, {84, 266},  {7, 70},   {119, 28},  {203, 238}},
         3},
        {{{49, 21},   {273, 231}, {168, 175}, {252, 133}, {161, 147}, {42, 21},  {133, 182},
          {161, 154}, {0, 224},   {35, 140},  {210, 133}, {280, 56},  {168, 77}, {273, 77},
          {217, 98},  {0, 91},    {245, 105}, {7, 91},    {147, 14},  {231, 98}, {49, 203},
          {175, 147}, {245, 42},  {273, 63},  {147, 280}, {84, 189}},
         -3},
        {{{126, 112}, {21, 273}, {77, 126}, {91, 273},  {70, 63},  {154, 210}, {14, 245},  {0, 91},
          {175, 77},  {28, 105}, {7, 231},  {112, 273}, {42, 196}, {245, 147}, {133, 238}, {21, 119},
          {14, 28},   {224, 35}, {84, 42},  {21, 189},  {224, 56}, {0, 189}},
         20},
    };
    constexpr double kDeviation = 0.1;
    polygon_validity::Checker checker;
    Geos geos;
    for (const auto &c : cases) {
        CorrectionParametersScope parameters(c.distance, kDeviation);
        const double bound = std::max(kDeviation, std::fabs(c.distance) * (1 - std::cos(M_PI / 12)));
        EXPECT_EQ(CorrectionProblem(checker, geos, {c.ring}, c.distance, bound), "") << Text(c.ring);
    }
}

// The grid of a ring's own region follows the ring's size, not where it
// lies: a fine tangle by the plane's low corner was swept on a grid of half
// a unit (a 1024th near zero), its thin faces went from the outlines, and
// the shrunk ring differed from the buffer by an area of 60.7 beyond the
// bound. The same tangle near zero, at both corners of the plane, grown
// and shrunk, follows the buffer, and its result is the one near zero
// moved along.
TEST(SweptCorrectionTest, ATangleFarOutTakesTheGridItTakesNearZero)
{
    const IntRing lowCorner = {
        {-2147483471, -2147483464}, {-2147483513, -2147483352}, {-2147483324, -2147483310},
        {-2147483436, -2147483548}, {-2147483541, -2147483338}, {-2147483373, -2147483268},
        {-2147483359, -2147483338}, {-2147483464, -2147483471}, {-2147483422, -2147483324},
        {-2147483485, -2147483520}, {-2147483527, -2147483422}, {-2147483415, -2147483289},
        {-2147483527, -2147483464}, {-2147483289, -2147483471}, {-2147483520, -2147483513},
        {-2147483401, -2147483548}, {-2147483527, -2147483359}, {-2147483289, -2147483492},
        {-2147483289, -2147483478}, {-2147483464, -2147483408}, {-2147483387, -2147483534},
        {-2147483387, -2147483387}, {-2147483373, -2147483506}};
    constexpr int64_t kNearZero = 2147483548, kHighCorner = 4294966696;
    constexpr double kDeviation = 0.1;
    polygon_validity::Checker checker;
    Geos geos;
    for (const double distance : {-3.0, 3.0}) {
        CorrectionParametersScope parameters(distance, kDeviation);
        const double bound = std::max(kDeviation, std::fabs(distance) * (1 - std::cos(M_PI / 12)));
        std::vector<RingSet> moved;
        for (const int64_t shift : {kNearZero, int64_t(0), kHighCorner}) {
            IntRing ring;
            for (const IntPoint &p : lowCorner)
                ring.push_back({p.x + shift, p.y + shift});
            EXPECT_EQ(CorrectionProblem(checker, geos, {ring}, distance, bound), "")
                << "shift " << shift << ", distance " << distance;
            RingSet result = RunOperation(checker, {ring}, PLG_CORRECTION).rings;
            for (IntRing &r : result)
                for (IntPoint &p : r)
                    p = {p.x - shift + kNearZero, p.y - shift + kNearZero};
            moved.push_back(result);
        }
        EXPECT_EQ(Text(moved[1]), Text(moved[0])) << "low corner, distance " << distance;
        EXPECT_EQ(Text(moved[2]), Text(moved[0])) << "high corner, distance " << distance;
    }
}

// Ring making builds its bands around the outlines of each ring's own
// region: around the outer ring and the hole of a ring touching itself,
// around both lobes of a ring crossing itself, and along the faces of
// tangles (on one of these seeded tangles the graphs' union of the ring
// misjudged a face and the bands missed an area of 119 beyond the bound).
// The bands cover GEOS's buffer of the outlines.
TEST(SweptMakeRingTest, BandsFollowTheOutlinesOfTheRegion)
{
    CorrectionParametersScope parameters(kBandWidth, kBandDeviation);
    std::mt19937 random(7);
    std::vector<IntRing> rings = {
        {{0, 0}, {0, 100}, {100, 100}, {100, 0}, {50, 0}, {70, 30}, {30, 30}, {50, 0}},
        {{0, 0}, {100, 100}, {100, 0}, {0, 100}},
    };
    for (int round = 0; round < 40; round++)
        rings.push_back(RandomGridRing(random, 40, 7, 6, 20));
    polygon_validity::Checker checker;
    Geos geos;
    for (const IntRing &ring : rings) {
        const Outcome outcome = RunOperation(checker, {ring}, PLG_MAKE_RING);
        ASSERT_EQ(outcome.status, PLG_OP_OK) << Text(ring);
        EXPECT_EQ(BandsBeyondTheBound(geos, ring, outcome.rings), 0) << Text(ring);
    }
}

// The working-list form builds its bands the same way (the list's pieces
// are read before any rounding of the list's own).
TEST(SweptMakeRingTest, TheListFormFollowsTheOutlinesToo)
{
    CorrectionParametersScope parameters(kBandWidth, kBandDeviation);
    const IntRing tangle = {{217, 245}, {224, 126}, {147, 28}, {126, 224}, {217, 140}, {252, 56}, {189, 245},
                            {224, 70},  {266, 63},  {7, 105},  {245, 105}, {77, 63},   {133, 49}};
    EnginePolygonList list;
    std::vector<LPoint> points;
    for (const IntPoint &p : tangle)
        points.emplace_back(double(p.x), double(p.y));
    AppendGroupAPolygon(&list, points.data(), int32_t(points.size()));
    ASSERT_EQ(RunPolygonListOperation(&list, PLG_MAKE_RING), PLG_OP_OK);
    RingSet pieces;
    for (DL_Iter<EnginePolygon *> iter(&list); iter.iterate();) {
        IntRing &piece = pieces.emplace_back();
        DL_Iter<LPoint *> at(&iter.item()->points);
        while (at.iterate())
            piece.push_back({std::llround(at.item()->GetX()), std::llround(at.item()->GetY())});
    }
    Geos geos;
    EXPECT_EQ(BandsBeyondTheBound(geos, tangle, pieces), 0);
}

// A correction that would reach beyond the region sweep's range (only a
// distance far beyond the map's range does) is refused with the engine's
// error, and nothing is left behind.
TEST(SweptCorrectionTest, ADistanceBeyondTheSweepsRangeFails)
{
    const EngineParameters before = GetEngineParameters();
    {
        CorrectionParametersScope parameters(0x1p34, 1);
        polygon_validity::Checker checker;
        const Outcome outcome =
            RunOperation(checker, {{{0, 0}, {0, 100}, {100, 100}, {100, 0}}}, PLG_CORRECTION);
        EXPECT_EQ(outcome.status, PLG_OP_FAILED);
        EXPECT_TRUE(outcome.rings.empty());
        // The parameters scaled for the graphs were put back.
        EXPECT_EQ(GetEngineParameters().correctionDistance, 0x1p34);
        EXPECT_EQ(GetEngineParameters().pointTolerance, before.pointTolerance);
    }
}

// By the plane's low corner the bands follow the outlines as near zero: the
// ring's own region was swept there on a grid of half a unit, its thin
// faces went, and bands missed areas of up to 308 beyond the bound.
TEST(SweptMakeRingTest, BandsFollowTheOutlinesByThePlanesCorner)
{
    CorrectionParametersScope parameters(kBandWidth, kBandDeviation);
    std::mt19937 random(7);
    polygon_validity::Checker checker;
    Geos geos;
    for (int round = 0; round < 60; round++) {
        IntRing ring = RandomGridRing(random, 40, 7, 6, 20);
        for (IntPoint &p : ring)
            p = {p.x + std::numeric_limits<int32_t>::min() + 10,
                 p.y + std::numeric_limits<int32_t>::min() + 10};
        const Outcome outcome = RunOperation(checker, {ring}, PLG_MAKE_RING);
        ASSERT_EQ(outcome.status, PLG_OP_OK) << Text(ring);
        EXPECT_EQ(BandsBeyondTheBound(geos, ring, outcome.rings), 0) << Text(ring);
    }
}
