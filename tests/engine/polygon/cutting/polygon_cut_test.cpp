#include "engine/polygon/cutting/polygon_cut.h"

#include "tests/engine/polygon/cutting/tiling_check.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using tiling_check::ExpectTiling;

const PointRing kSquare = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
const PointRing kUPolygon = {{0, 0}, {90, 0}, {90, 90}, {60, 90}, {60, 30}, {30, 30}, {30, 90}, {0, 90}};

} // namespace

TEST(PolygonCut, FixturesAreCutIntoTheRegionsTheLineSeparates)
{
    struct Case {
        const char *name;
        PointRing polygon, cutter;
        size_t pieces;
    };
    const int32_t big = std::numeric_limits<int32_t>::max() - 3,
                  small = std::numeric_limits<int32_t>::min() + 3;
    const std::vector<Case> cases = {
        {"straight line across a convex polygon", kSquare, {{-10, 50}, {110, 50}}, 2},
        {"line across a concave polygon's two arms", kUPolygon, {{-10, 60}, {100, 60}}, 3},
        {"U-shaped cutter crossing four times", kSquare, {{20, 120}, {20, 20}, {80, 20}, {80, 120}}, 2},
        {"U-shaped cutter whose arms cross from side to side",
         kSquare,
         {{-10, 30}, {120, 30}, {120, 70}, {-10, 70}},
         3},
        {"slit ending inside", kSquare, {{-10, 50}, {50, 50}}, 0},
        {"slit with a branch across", kSquare, {{50, -10}, {50, 110}, {50, 50}, {80, 50}}, 2},
        {"through two vertices", kSquare, {{-10, -10}, {110, 110}}, 2},
        {"vertex to vertex exactly", kSquare, {{0, 0}, {100, 100}}, 2},
        {"along an edge only", kSquare, {{-10, 0}, {110, 0}}, 0},
        {"along an edge then across", kSquare, {{-10, 0}, {50, 0}, {50, 110}}, 2},
        {"missing the polygon", kSquare, {{200, 0}, {300, 100}}, 0},
        {"the polygon's own outline", kSquare, {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, 0},
        {"closed loop inside", kSquare, {{20, 20}, {40, 20}, {40, 40}, {20, 20}}, 0},
        {"zig-zag crossing eight times", kSquare, {{-10, 10}, {110, 30}, {-10, 50}, {110, 70}, {-10, 90}}, 5},
        {"self-crossing cutter", kSquare, {{-10, 20}, {110, 80}, {110, 20}, {-10, 80}}, 4},
        {"polygon with repeated points and a spike",
         {{0, 0}, {0, 0}, {100, 0}, {100, 100}, {150, 100}, {100, 100}, {0, 100}, {0, 0}},
         {{50, -10}, {50, 110}},
         2},
        {"near the integer limits",
         {{small, small}, {big, small}, {big, big}, {small, big}},
         {{0, small - 0}, {0, big}},
         2},
        {"one-point line", kSquare, {{50, 50}}, 0},
        {"all-equal line", kSquare, {{50, 50}, {50, 50}, {50, 50}}, 0},
        {"empty line", kSquare, {}, 0},
        {"two-point polygon", {{0, 0}, {100, 100}}, {{0, 100}, {100, 0}}, 0},
        {"zero-area polygon", {{0, 0}, {50, 50}, {100, 100}}, {{0, 100}, {100, 0}}, 0},
        {"empty polygon", {}, {{0, 100}, {100, 0}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PointRing> pieces = SplitRingByPolyline(c.polygon, c.cutter);
        EXPECT_EQ(pieces.size(), c.pieces);
        if (!pieces.empty())
            ExpectTiling(c.polygon, pieces);
    }
}

TEST(PolygonCut, RandomPolygonsAndCuttersAreTiledByTheirPieces)
{
    std::mt19937 random(20261211);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int cut = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A star-shaped polygon: simple, often concave.
        const int n = 3 + int(random() % 12);
        PointRing polygon;
        for (int k = 0; k < n; ++k) {
            const double angle = 6.283185307179586 * (k + 0.8 * unit(random)) / n;
            const double radius = 200 + 800 * unit(random);
            polygon.push_back({int32_t(std::lround(radius * std::cos(angle))),
                               int32_t(std::lround(radius * std::sin(angle)))});
        }
        const int m = 2 + int(random() % 4);
        PointRing cutter;
        // Every other round the line runs through polygon vertices (and so
        // at times along an edge).
        for (int k = 0; k < m; ++k)
            if (round % 2 && random() % 3)
                cutter.push_back(polygon[random() % polygon.size()]);
            else
                cutter.push_back({int32_t(random() % 2400) - 1200, int32_t(random() % 2400) - 1200});
        const std::vector<PointRing> pieces = SplitRingByPolyline(polygon, cutter);
        if (pieces.empty())
            continue;
        ++cut;
        ASSERT_GE(pieces.size(), 2u);
        ExpectTiling(polygon, pieces);
    }
    // Most random lines of this spread cross the polygons.
    EXPECT_GT(cut, 100);
}

TEST(PolygonCut, ALargePolygonCutManyTimesIsTiled)
{
    // 20,000 vertices on a wavy circle, cut by a zig-zag that crosses it
    // dozens of times: the crossing search must not try every pair.
    PointRing polygon;
    const int n = 20000;
    for (int k = 0; k < n; ++k) {
        const double angle = 6.283185307179586 * k / n;
        const double radius = 1000000 + 20000 * std::sin(97 * angle);
        polygon.push_back(
            {int32_t(std::lround(radius * std::cos(angle))), int32_t(std::lround(radius * std::sin(angle)))});
    }
    PointRing cutter;
    for (int k = 0; k <= 20; ++k)
        cutter.push_back({-1100000 + 110000 * k, k % 2 ? 900000 : -900000});
    const std::vector<PointRing> pieces = SplitRingByPolyline(polygon, cutter);
    EXPECT_GE(pieces.size(), 15u);
    ExpectTiling(polygon, pieces);
}

TEST(PolygonCut, ALineAcrossANotchNarrowerThanAUnitMakesValidPiecesInside)
{
    // Notches of the outline narrower than a map unit where the line
    // crosses them: the two crossings lie under a unit apart and, rounded,
    // can land on the wrong sides of each other's edges (a piece crossing
    // itself) or close off the notch's tip, which is outside the polygon,
    // as a piece of its own. Each notch's three vertices and the line come
    // from a star of 10^5 vertices that the benchmark cuts; the other
    // corners only close the ring far from the line.
    struct Case {
        const char *name;
        PointRing polygon, cutter;
        size_t pieces;
    };
    const std::vector<Case> cases = {
        {"crossings 0.3 apart, 650 units from the notch's end",
         {{600000, 500000},
          {543941, 737407},
          {483517, 655577},
          {591958, 802712},
          {400000, 900000},
          {400000, 500000}},
         {{440000, -1100000}, {495000, 1100000}},
         // Left of the line, and right of it below and above the notch.
         3},
        {"crossings 0.7 apart, 48 units from the notch's end",
         {{797571, -530314}, {676212, -449560}, {680429, -452302}, {600000, -300000}, {600000, -700000}},
         {{660000, -1100000}, {715000, 1100000}},
         // Left of the line, and right of it on both sides of the notch.
         3},
    };
    tiling_check::Geos geos;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PointRing> pieces = SplitRingByPolyline(c.polygon, c.cutter);
        ASSERT_EQ(pieces.size(), c.pieces);
        for (const PointRing &piece : pieces) {
            GEOSGeometry *g = geos.polygon(piece);
            char *reason = GEOSisValidReason_r(geos.ctx(), g);
            EXPECT_STREQ(reason, "Valid Geometry") << tiling_check::Describe(piece);
            GEOSFree_r(geos.ctx(), reason);
            GEOSGeom_destroy_r(geos.ctx(), g);
        }
        ExpectTiling(c.polygon, pieces);
    }
}

TEST(PolygonCut, AnOutlineCrossingItselfGivesOnlyTheFacesItFills)
{
    // The map fills a polygon even-odd: where an outline crossing itself
    // encloses a face twice (a pentagram's middle) or runs a loop round
    // outside itself, the face is no part of the polygon, and a cut must
    // not make a piece of it.
    const PointRing pentagram = {{0, 1000}, {-588, -809}, {951, 309}, {-951, 309}, {588, -809}};
    const PointRing across = {{-1200, 0}, {1200, 0}};
    const std::vector<PointRing> pieces = SplitRingByPolyline(pentagram, across);
    // Five arms, the two the line runs through cut in two.
    EXPECT_EQ(pieces.size(), 7u);
    tiling_check::Geos geos;
    GEOSGeometry *middle = GEOSGeom_createPointFromXY_r(geos.ctx(), 0, 0);
    for (const PointRing &piece : pieces) {
        GEOSGeometry *g = geos.polygon(piece);
        EXPECT_FALSE(GEOSIntersects_r(geos.ctx(), g, middle)) << tiling_check::Describe(piece);
        GEOSGeom_destroy_r(geos.ctx(), g);
    }
    GEOSGeom_destroy_r(geos.ctx(), middle);
    ExpectTiling(pentagram, pieces);

    // An outline that runs round a square and then, from the same corner,
    // round a triangle inside it the same way: it meets itself only at that
    // corner, and the triangle, enclosed twice, is a hole.
    const PointRing twice = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}, {60, 20}, {20, 60}};
    const std::vector<PointRing> halves = SplitRingByPolyline(twice, {{-10, 90}, {110, 90}});
    EXPECT_EQ(halves.size(), 2u);
    for (const PointRing &piece : halves)
        EXPECT_GE(piece.size(), 4u) << tiling_check::Describe(piece);
    ExpectTiling(twice, halves);

    // Random rings of a few corners cross themselves at will; GEOS judges
    // the pieces against the region they fill.
    std::mt19937 random(20261217);
    int cut = 0;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        PointRing polygon, cutter;
        for (int k = 4 + int(random() % 6); k > 0; --k)
            polygon.push_back({int32_t(random() % 2001) - 1000, int32_t(random() % 2001) - 1000});
        for (int k = 2 + int(random() % 3); k > 0; --k)
            cutter.push_back({int32_t(random() % 2401) - 1200, int32_t(random() % 2401) - 1200});
        const std::vector<PointRing> got = SplitRingByPolyline(polygon, cutter);
        if (got.empty())
            continue;
        ++cut;
        ExpectTiling(polygon, got);
        if (HasFailure()) {
            ADD_FAILURE() << tiling_check::Describe(polygon) << " /" << tiling_check::Describe(cutter);
            break;
        }
    }
    EXPECT_GT(cut, 200);
}
