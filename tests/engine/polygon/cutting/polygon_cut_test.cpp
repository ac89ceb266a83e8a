#include "engine/polygon/cutting/polygon_cut.h"

#include "tests/engine/polygon/cutting/tiling_check.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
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

namespace {

// A rectangle with rectangular holes as the map stores it: one ring, each
// hole joined to the top edge by a bridge running straight up from the
// middle of the hole's top edge and back. The holes lie side by side.
PointRing BridgedRectangle(int32_t width, int32_t height, const std::vector<MAP_COORDRECT> &holes)
{
    PointRing ring = {{0, 0}, {width, 0}, {width, height}};
    for (auto hole = holes.rbegin(); hole != holes.rend(); ++hole) {
        const int32_t x = (hole->x1 + hole->x2) / 2;
        ring.push_back({x, height});
        // Round the hole the other way (clockwise), from the bridge's foot.
        for (const MAP_COORDPT &p : PointRing{{x, hole->y2},
                                              {hole->x2, hole->y2},
                                              {hole->x2, hole->y1},
                                              {hole->x1, hole->y1},
                                              {hole->x1, hole->y2},
                                              {x, hole->y2}})
            ring.push_back(p);
        ring.push_back({x, height});
    }
    ring.push_back({0, height});
    return ring;
}

// How many regions the line parts the rectangle with its holes into, as
// GEOS sees them: the faces of the outlines and the line that lie inside
// (those of at least the smallest area).
size_t RegionsParted(const tiling_check::Geos &geos, int32_t width, int32_t height,
                     const std::vector<MAP_COORDRECT> &holes, const PointRing &line, double smallest = 0)
{
    GEOSContextHandle_t h = geos.ctx();
    const auto ring = [h](const PointRing &points) {
        GEOSCoordSequence *seq = GEOSCoordSeq_create_r(h, unsigned(points.size() + 1), 2);
        for (size_t i = 0; i <= points.size(); ++i)
            GEOSCoordSeq_setXY_r(h, seq, unsigned(i), points[i % points.size()].x,
                                 points[i % points.size()].y);
        return GEOSGeom_createLinearRing_r(h, seq);
    };
    std::vector<GEOSGeometry *> inner;
    for (const MAP_COORDRECT &r : holes)
        inner.push_back(ring({{r.x1, r.y1}, {r.x1, r.y2}, {r.x2, r.y2}, {r.x2, r.y1}}));
    GEOSGeometry *region = GEOSGeom_createPolygon_r(
        h, ring({{0, 0}, {0, height}, {width, height}, {width, 0}}), inner.data(), unsigned(inner.size()));
    GEOSCoordSequence *seq = GEOSCoordSeq_create_r(h, unsigned(line.size()), 2);
    for (size_t i = 0; i < line.size(); ++i)
        GEOSCoordSeq_setXY_r(h, seq, unsigned(i), line[i].x, line[i].y);
    GEOSGeometry *parts[] = {GEOSBoundary_r(h, region), GEOSGeom_createLineString_r(h, seq)};
    GEOSGeometry *lines = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, parts, 2);
    GEOSGeometry *noded = GEOSUnaryUnion_r(h, lines);
    const GEOSGeometry *input[] = {noded};
    GEOSGeometry *faces = GEOSPolygonize_r(h, input, 1);
    size_t count = 0;
    for (int i = 0; i < GEOSGetNumGeometries_r(h, faces); ++i) {
        const GEOSGeometry *face = GEOSGetGeometryN_r(h, faces, i);
        GEOSGeometry *probe = GEOSPointOnSurface_r(h, face);
        count += GEOSContains_r(h, region, probe) == 1 && geos.Area(face) >= smallest;
        GEOSGeom_destroy_r(h, probe);
    }
    for (GEOSGeometry *g : {faces, noded, lines, region})
        GEOSGeom_destroy_r(h, g);
    return count;
}

} // namespace

// A hole's bridge is no cut: the regions the line parts become one piece
// each, whichever of them the bridge runs through; only where the line
// itself runs along the bridge does it part them there.
TEST(PolygonCut, AHolesBridgeDoesNotPartThePiecesAroundIt)
{
    const std::vector<MAP_COORDRECT> hole = {{40, 40, 60, 60}};
    const PointRing holed = BridgedRectangle(100, 100, hole);
    struct Case {
        const char *name;
        PointRing line;
        size_t pieces;
    };
    const Case cases[] = {
        {"across the hole", {{-10, 50}, {110, 50}}, 2},
        {"across the bridge", {{-10, 80}, {110, 80}}, 2},
        {"beside the hole", {{30, -10}, {30, 110}}, 2},
        {"across the bridge, back and up along it", {{-10, 80}, {110, 80}, {50, 80}, {50, 110}}, 3},
        {"through the bridge and the hole", {{50, -10}, {50, 110}}, 2},
        {"along the hole's top edge", {{-10, 60}, {110, 60}}, 2},
        {"from a corner to the bridge's top", {{0, 0}, {50, 100}}, 2},
        {"from a corner to the bridge's foot", {{100, 100}, {50, 60}}, 0},
        {"round the hole's corner across the bridge", {{-10, 70}, {70, 70}, {70, -10}}, 2},
    };
    tiling_check::Geos geos;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PointRing> pieces = SplitRingByPolyline(holed, c.line);
        EXPECT_EQ(pieces.size(), c.pieces);
        // No pieces: the line parts nothing, the polygon is one region.
        EXPECT_EQ(RegionsParted(geos, 100, 100, hole, c.line), std::max<size_t>(c.pieces, 1));
        if (!pieces.empty())
            ExpectTiling(holed, pieces);
    }

    // Random rectangles with one to three holes, cut by lines of two or
    // three points: as many pieces as GEOS finds regions (none when the
    // line parts nothing), but for slivers that the crossings rounded to
    // map units take away (a corner the line cuts off) or close off (a
    // wedge of the line pinched where it crosses a bridge).
    std::mt19937 random(20261217);
    int cut = 0;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int32_t width = 300 + int32_t(random() % 700), height = 200 + int32_t(random() % 800);
        std::vector<MAP_COORDRECT> holes;
        const int count = 1 + int(random() % 3);
        const int32_t column = width / count;
        for (int k = 0; k < count; ++k) {
            const int32_t x1 = k * column + 10 + int32_t(random() % (column / 3));
            const int32_t x2 = std::min(x1 + 20 + int32_t(random() % (column / 2)), (k + 1) * column - 10);
            const int32_t y1 = 10 + int32_t(random() % (height / 2));
            const int32_t y2 = std::min(y1 + 20 + int32_t(random() % (height / 3)), height - 10);
            holes.push_back({x1, y1, x2, y2});
        }
        PointRing line;
        for (int k = 2 + int(random() % 2); k > 0; --k)
            line.push_back(
                {int32_t(random() % (width + 200)) - 100, int32_t(random() % (height + 200)) - 100});
        const PointRing holedRandom = BridgedRectangle(width, height, holes);
        const std::vector<PointRing> pieces = SplitRingByPolyline(holedRandom, line);
        const size_t regions = RegionsParted(geos, width, height, holes, line);
        const size_t large = RegionsParted(geos, width, height, holes, line, 100.0);
        size_t largePieces = 0;
        for (const PointRing &piece : pieces) {
            int64_t twice = 0;
            for (size_t i = 0; i < piece.size(); ++i) {
                const MAP_COORDPT a = piece[i], b = piece[(i + 1) % piece.size()];
                twice += int64_t(a.x) * b.y - int64_t(b.x) * a.y;
            }
            largePieces += std::abs(twice) >= 100;
        }
        if (pieces.empty())
            EXPECT_LT(large, 2u);
        else
            EXPECT_TRUE(large <= pieces.size() && largePieces <= regions)
                << pieces.size() << " pieces (" << largePieces << " large) of " << large << " to " << regions
                << " regions";
        if (!pieces.empty()) {
            ++cut;
            ExpectTiling(holedRandom, pieces);
        }
        if (HasFailure()) {
            ADD_FAILURE() << tiling_check::Describe(holedRandom) << " /" << tiling_check::Describe(line);
            break;
        }
    }
    EXPECT_GT(cut, 80);
}
