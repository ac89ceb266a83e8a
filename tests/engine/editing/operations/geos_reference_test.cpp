// Reduction and polygon building against GEOS: GEOSSimplify is the same
// Douglas-Peucker rule as the recursive worker on open lines, and
// GEOSPolygonize finds the faces of a noded network.
#include "engine/editing/operations/map_reduction.h"
#include "engine/editing/operations/polygon_building.h"
#include "engine/editing/set_geometry.h"

#include "tests/support/geos_context.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using Points = std::vector<MAP_COORDPT>;

// The points as pairs, for comparing and printing.
std::vector<std::pair<int32_t, int32_t>> Pairs(const Points &p)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const MAP_COORDPT &q : p)
        out.emplace_back(q.x, q.y);
    return out;
}

// Wraps the GEOS C calls around the inherited context, turning map points into GEOS geometries and
// the answers back into plain values. Line hands its geometry to the caller, who must destroy it
// through the same context; the other methods free what they create and return copies.
class Geos : public GeosContext {
public:
    GEOSGeometry *Line(const Points &p) const
    {
        // The line string takes ownership of this sequence, so it is not destroyed separately.
        GEOSCoordSequence *s = GEOSCoordSeq_create_r(ctx(), unsigned(p.size()), 2);
        for (unsigned i = 0; i < p.size(); ++i)
            GEOSCoordSeq_setXY_r(ctx(), s, i, p[i].x, p[i].y);
        return GEOSGeom_createLineString_r(ctx(), s);
    }
    Points Coordinates(const GEOSGeometry *g) const
    {
        Points out;
        // The sequence still belongs to g and must not be destroyed. GEOS holds doubles, so lround
        // brings each coordinate back to the integer it started from.
        const GEOSCoordSequence *s = GEOSGeom_getCoordSeq_r(ctx(), g);
        unsigned n = 0;
        GEOSCoordSeq_getSize_r(ctx(), s, &n);
        for (unsigned i = 0; i < n; ++i) {
            double x = 0, y = 0;
            GEOSCoordSeq_getXY_r(ctx(), s, i, &x, &y);
            out.push_back({int32_t(std::lround(x)), int32_t(std::lround(y))});
        }
        return out;
    }
    Points Simplified(const Points &p, double tolerance) const
    {
        GEOSGeometry *line = Line(p);
        GEOSGeometry *simple = GEOSSimplify_r(ctx(), line, tolerance);
        Points out = Coordinates(simple);
        GEOSGeom_destroy_r(ctx(), simple);
        GEOSGeom_destroy_r(ctx(), line);
        return out;
    }
    // The areas of the faces GEOS finds, smallest first.
    std::vector<double> FaceAreas(const std::vector<Points> &lines) const
    {
        std::vector<GEOSGeometry *> geoms;
        for (const Points &l : lines)
            geoms.push_back(Line(l));
        // Polygonizing only reads the input lines, so they stay ours and are destroyed after the
        // result.
        GEOSGeometry *faces = GEOSPolygonize_r(ctx(), geoms.data(), unsigned(geoms.size()));
        std::vector<double> areas;
        for (int i = 0; i < GEOSGetNumGeometries_r(ctx(), faces); ++i) {
            double a = 0;
            // The Nth geometry is a pointer into the collection, freed along with it.
            GEOSArea_r(ctx(), GEOSGetGeometryN_r(ctx(), faces, i), &a);
            areas.push_back(a);
        }
        GEOSGeom_destroy_r(ctx(), faces);
        for (GEOSGeometry *g : geoms)
            GEOSGeom_destroy_r(ctx(), g);
        std::sort(areas.begin(), areas.end());
        return areas;
    }
};

// Starts at the origin and moves at most step along each axis, with no two successive points of
// the walk equal. A closed walk has n + 1 points, the last repeating the first.
Points RandomWalk(size_t n, unsigned seed, int step, bool closed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> d(-step, step);
    Points out;
    MAP_COORDPT p{0, 0};
    while (out.size() < n) {
        out.push_back(p);
        // Braces evaluate left to right, so x takes the first draw and y the second.
        MAP_COORDPT q{p.x + d(random), p.y + d(random)};
        if (q.x == p.x && q.y == p.y)
            ++q.x; // GEOS would drop a repeated point
        p = q;
    }
    if (closed)
        out.push_back(out.front());
    return out;
}

Points Reduced(const Points &in, bool linear, double threshold)
{
    // Reduction never keeps more points than it was given, so the input size is enough room; the
    // returned count then trims the unused tail.
    Points out(in.size());
    out.resize(map_Reduce(in.data(), out.data(), in.size(), linear, threshold));
    return out;
}

TEST(GeosReference, RecursiveReductionKeepsExactlyTheVerticesOfGeosSimplify)
{
    const Geos geos;
    struct Case {
        Points line;
        double threshold;
    };
    // Edge cases: a middle point on the chord; one at exactly the threshold, 2; one on the chord's
    // extension, 0 from the infinite line but 3 from the segment; and two points tied at distance
    // 5, where the choice of the first split decides which vertex survives, since the other then
    // lies only about 2.3 from the new chord.
    std::vector<Case> cases = {
        {{{0, 0}, {5, 0}, {10, 0}}, 2.0},
        {{{0, 0}, {5, 2}, {10, 0}}, 2.0},
        {{{0, 0}, {-3, 0}, {10, 0}}, 2.0},
        {{{0, 0}, {3, 5}, {7, 5}, {10, 0}}, 4.0},
    };
    // Gives 120 walks of 320 to 900 points. Threshold 0 lets only points lying exactly on their
    // chord go.
    for (unsigned seed = 1; seed <= 30; ++seed)
        for (double threshold : {0.0, 3.0, 25.0, 120.0})
            cases.push_back({RandomWalk(300 + seed * 20, seed, 20, false), threshold});
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.line.size() << " points, threshold " << c.threshold);
        EXPECT_EQ(Pairs(Reduced(c.line, false, c.threshold)), Pairs(geos.Simplified(c.line, c.threshold)));
    }
}

// Every dropped point lies within the threshold of the reduced line
// (strictly for the linear worker), by GEOS's distance; the ends stay.
void ExpectWithin(const Geos &geos, const Points &in, const Points &out, double threshold, bool strict)
{
    // Fewer than two points make no line to measure against. A failed ASSERT leaves only this
    // helper, so the caller's loop goes on.
    ASSERT_GE(out.size(), 2u);
    EXPECT_TRUE(out.front().x == in.front().x && out.front().y == in.front().y);
    EXPECT_TRUE(out.back().x == in.back().x && out.back().y == in.back().y);
    GEOSGeometry *reduced = geos.Line(out);
    for (const MAP_COORDPT &p : in) {
        GEOSGeometry *point = GEOSGeom_createPointFromXY_r(geos.ctx(), p.x, p.y);
        double d = 0;
        // The distance is to the whole reduced line, not just to the segment that replaced the
        // point.
        GEOSDistance_r(geos.ctx(), point, reduced, &d);
        GEOSGeom_destroy_r(geos.ctx(), point);
        // The recursive rule may drop a point at exactly the threshold, so that branch allows
        // equality plus a little rounding slack.
        if (strict)
            ASSERT_LT(d, threshold) << p.x << "," << p.y;
        else
            ASSERT_LE(d, threshold + 1e-9) << p.x << "," << p.y;
    }
    GEOSGeom_destroy_r(geos.ctx(), reduced);
}

TEST(GeosReference, LinearWorkerAndRingsKeepDroppedPointsWithinTheThreshold)
{
    const Geos geos;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const Points open = RandomWalk(400, seed, 20, false);
        const Points ring = RandomWalk(400, seed + 100, 20, true);
        // Zero is left out: kept points are measured too, and their distance 0 is not strictly
        // below 0.
        for (double threshold : {3.0, 25.0, 120.0}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", threshold " << threshold);
            ExpectWithin(geos, open, Reduced(open, true, threshold), threshold, true);
            ExpectWithin(geos, ring, Reduced(ring, true, threshold), threshold, true);
            ExpectWithin(geos, ring, Reduced(ring, false, threshold), threshold, false);
        }
    }
}

// Areas are made absolute so that a ring's direction does not matter, and sorted because the two
// builders may list faces in different orders.
std::vector<double> OurFaceAreas(const std::vector<Points> &lines)
{
    CPolylineList edges;
    for (const Points &l : lines)
        edges.Add(l, 0);
    std::vector<double> areas;
    for (const Points &ring : FindFaceRings(edges))
        areas.push_back(std::fabs(SetOfLinesegmentArea(uint32_t(ring.size()), ring.data())));
    std::sort(areas.begin(), areas.end());
    return areas;
}

void ExpectSameFaces(const Geos &geos, const std::vector<Points> &lines)
{
    const std::vector<double> ours = OurFaceAreas(lines);
    const std::vector<double> theirs = geos.FaceAreas(lines);
    // Equal counts must come first, as the loop indexes both lists. Faces are matched by area rank
    // alone, not by position, with a tolerance relative to the area but never below 1e-6.
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i)
        ASSERT_NEAR(ours[i], theirs[i], 1e-6 * std::max(1.0, theirs[i])) << "face " << i;
}

TEST(GeosReference, PolygonBuildingFindsTheFacesOfGeosPolygonize)
{
    const Geos geos;
    {
        SCOPED_TRACE("grid with uneven cells");
        std::vector<Points> lines;
        // Six columns of points by five rows give 49 edges and 20 cells, from 1 by 1 up to 40 by
        // 37. Each edge joins neighbouring crossings, so edges touch only at their ends.
        const std::vector<int32_t> xs = {0, 7, 20, 21, 50, 90}, ys = {0, 3, 40, 41, 77};
        for (size_t i = 0; i < ys.size(); ++i)
            for (size_t j = 0; j + 1 < xs.size(); ++j)
                lines.push_back({{xs[j], ys[i]}, {xs[j + 1], ys[i]}});
        for (size_t j = 0; j < xs.size(); ++j)
            for (size_t i = 0; i + 1 < ys.size(); ++i)
                lines.push_back({{xs[j], ys[i]}, {xs[j], ys[i + 1]}});
        ExpectSameFaces(geos, lines);
    }
    {
        SCOPED_TRACE("squares sharing sides, sides as long polylines");
        // The first two polylines close a 20 by 20 outline, meeting at (0,0) and (20,20). The
        // other two end on inner vertices of that outline and cross at their shared middle vertex
        // (10,10).
        ExpectSameFaces(geos, {{{0, 0}, {0, 10}, {0, 20}, {10, 20}, {20, 20}},
                               {{20, 20}, {20, 10}, {20, 0}, {10, 0}, {0, 0}},
                               {{0, 10}, {10, 10}, {20, 10}},
                               {{10, 0}, {10, 10}, {10, 20}}});
    }
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(testing::Message() << "Delaunay triangulation, seed " << seed);
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> d(0, 1000);
        std::vector<GEOSGeometry *> points;
        for (int i = 0; i < 60; ++i)
            points.push_back(GEOSGeom_createPointFromXY_r(geos.ctx(), d(random), d(random)));
        // The collection takes ownership of the points, so destroying the cloud frees them too.
        GEOSGeometry *cloud =
            GEOSGeom_createCollection_r(geos.ctx(), GEOS_MULTIPOINT, points.data(), unsigned(points.size()));
        // The last argument asks for edges instead of triangles. Their ends are the integer input
        // points, so Coordinates loses nothing by rounding.
        GEOSGeometry *edges = GEOSDelaunayTriangulation_r(geos.ctx(), cloud, 0.0, 1);
        std::vector<Points> lines;
        for (int i = 0; i < GEOSGetNumGeometries_r(geos.ctx(), edges); ++i)
            lines.push_back(geos.Coordinates(GEOSGetGeometryN_r(geos.ctx(), edges, i)));
        GEOSGeom_destroy_r(geos.ctx(), edges);
        GEOSGeom_destroy_r(geos.ctx(), cloud);
        // Keeps a failed or nearly empty triangulation from passing as two equal, empty face
        // lists. With 60 distinct points not all in line there are at least 117 edges.
        ASSERT_GT(lines.size(), 100u);
        ExpectSameFaces(geos, lines);
    }
}

} // namespace
