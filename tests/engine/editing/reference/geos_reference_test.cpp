// Random shapes judged by the engine and by GEOS. Integer coordinates are
// exact in doubles, and GEOS's predicates are robust, so the answers agree
// exactly except where the engine's rules differ on purpose (boundaries,
// truncated crossings): those cases are excluded or bounded below.
#include "engine/editing/handle_list.h"
#include "engine/geometry/line_segment.h"
#include "engine/editing/object_finders.h"
#include "engine/geometry/point_set.h"
#include "engine/editing/set_geometry.h"
#include "engine/editing/window_level/page.h"
#include "platform/global_memory.h"
#include "tests/engine/editing/editing_fixture.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <memory>
#include <numbers>
#include <set>
#include <random>
#include <vector>

namespace {

// Swallows GEOS's notices and errors, so the invalid shapes that random input produces don't
// clutter the test output. Results are judged by return values alone.
void geosMessage(const char *, void *) {}

// One GEOS context and owned geometries.
class Geos {
public:
    Geos() : h(GEOS_init_r())
    {
        GEOSContext_setNoticeMessageHandler_r(h, geosMessage, nullptr);
        GEOSContext_setErrorMessageHandler_r(h, geosMessage, nullptr);
    }
    // Geometries are destroyed through this context, so they must go first. The tests declare
    // their Geos before any geometry, and locals are destroyed in reverse order.
    ~Geos() { GEOS_finish_r(h); }
    // A copy would finish the same context a second time.
    Geos(const Geos &) = delete;
    Geos &operator=(const Geos &) = delete;

    // The reentrant destroy call needs the context as well as the geometry, so each owning pointer
    // carries the handle along.
    struct Deleter {
        GEOSContextHandle_t h;
        void operator()(GEOSGeometry *g) const { GEOSGeom_destroy_r(h, g); }
    };
    using Geom = std::unique_ptr<GEOSGeometry, Deleter>;

    // Closing repeats the first point at the end, as GEOS requires of a ring: three points give n
    // = 4, and index 3 % 3 wraps to 0. A closed sequence needs at least one point because of that
    // remainder. The caller owns the result until a geometry constructor takes it over.
    GEOSCoordSequence *sequence(const std::vector<MAP_COORDPT> &pts, bool close) const
    {
        const unsigned n = unsigned(pts.size() + (close ? 1 : 0));
        GEOSCoordSequence *s = GEOSCoordSeq_create_r(h, n, 2);
        for (unsigned i = 0; i < n; ++i) {
            const MAP_COORDPT &p = pts[i % pts.size()];
            GEOSCoordSeq_setXY_r(h, s, i, p.x, p.y);
        }
        return s;
    }
    // The sequence passes to the ring and the ring to the polygon, so the one returned pointer
    // owns everything. There are no holes.
    Geom polygon(const std::vector<MAP_COORDPT> &pts) const
    {
        return Geom(
            GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, sequence(pts, true)), nullptr, 0),
            Deleter{h});
    }
    // The outline as a closed line, without the area. A point inside has a distance above 0 from
    // it, whereas its distance from the polygon would be 0.
    Geom ring(const std::vector<MAP_COORDPT> &pts) const
    {
        return Geom(GEOSGeom_createLineString_r(h, sequence(pts, true)), Deleter{h});
    }
    Geom line(const std::vector<MAP_COORDPT> &pts) const
    {
        return Geom(GEOSGeom_createLineString_r(h, sequence(pts, false)), Deleter{h});
    }
    Geom point(MAP_COORDPT p) const
    {
        GEOSCoordSequence *s = GEOSCoordSeq_create_r(h, 1, 2);
        GEOSCoordSeq_setXY_r(h, s, 0, p.x, p.y);
        return Geom(GEOSGeom_createPoint_r(h, s), Deleter{h});
    }
    Geom rect(const MAP_COORDRECT &r) const
    {
        return polygon({{r.x1, r.y1}, {r.x1, r.y2}, {r.x2, r.y2}, {r.x2, r.y1}});
    }
    // GEOS predicates answer 0, 1 or 2 for an exception. Comparing with 1 turns an exception into
    // false instead of true.
    bool intersects(const Geom &a, const Geom &b) const { return GEOSIntersects_r(h, a.get(), b.get()) == 1; }
    // In GEOS a polygon does not contain a point that lies on its boundary, which is why boundary
    // cases need separate treatment in the tests.
    bool contains(const Geom &a, const Geom &b) const { return GEOSContains_r(h, a.get(), b.get()) == 1; }
    double distance(const Geom &a, const Geom &b) const
    {
        double d = 0;
        GEOSDistance_r(h, a.get(), b.get(), &d);
        return d;
    }
    double area(const Geom &g) const
    {
        double a = 0;
        GEOSArea_r(h, g.get(), &a);
        return a;
    }
    // For a polygon this is the perimeter, closing edge included; for an open line it is the sum
    // of its own segments.
    double length(const Geom &g) const
    {
        double l = 0;
        GEOSLength_r(h, g.get(), &l);
        return l;
    }

    GEOSContextHandle_t h;
};

// A simple polygon: points around a centre at increasing angles.
std::vector<MAP_COORDPT> starPolygon(std::mt19937 &rng, MAP_COORDPT centre, double radius, int n)
{
    // The lower factor keeps points away from the centre: a radius of 1000 gives distances from
    // 200 to 1000 before rounding.
    std::uniform_real_distribution<double> angle(0, 2 * std::numbers::pi), scale(0.2, 1.0);
    std::vector<double> angles(n);
    for (double &a : angles)
        a = angle(rng);
    // Sorted angles make the outline run once around the centre, which avoids most self-crossings.
    // Rounding to integers can still spoil a thin shape, so callers check validity.
    std::sort(angles.begin(), angles.end());
    std::vector<MAP_COORDPT> pts;
    for (double a : angles) {
        const double r = radius * scale(rng);
        const MAP_COORDPT p{int32_t(std::lround(centre.x + r * std::cos(a))),
                            int32_t(std::lround(centre.y + r * std::sin(a)))};
        // Neighbours that round to the same point are merged, so the result may have fewer than n
        // points. Callers that need an area check for at least three.
        if (pts.empty() || !(pts.back() == p))
            pts.push_back(p);
    }
    return pts;
}

// Points are independent, so the line may cross itself or repeat a point. The braces fix the order
// of the draws, x before y.
std::vector<MAP_COORDPT> randomLine(std::mt19937 &rng, int lo, int hi, int n)
{
    std::uniform_int_distribution<int> c(lo, hi);
    std::vector<MAP_COORDPT> pts;
    for (int i = 0; i < n; ++i)
        pts.push_back({c(rng), c(rng)});
    return pts;
}

// Self-crossing outlines fail the GEOS validity check. They are skipped because inside and area
// have no agreed meaning for them.
bool simple(const Geos &g, const Geos::Geom &geom) { return GEOSisValid_r(g.h, geom.get()) == 1; }

} // namespace

using GeosReferenceTest = EditingTest;

TEST_F(GeosReferenceTest, PointInPolygonOffTheBoundary)
{
    Geos g;
    std::mt19937 rng(1);
    // The range reaches beyond the largest radius of 1000, so there are points well outside as
    // well as inside.
    std::uniform_int_distribution<int> coordinate(-1200, 1200);
    int compared = 0;
    for (int k = 0; k < 60; ++k) {
        const std::vector<MAP_COORDPT> ring = starPolygon(rng, {0, 0}, 1000, 3 + k % 40);
        if (ring.size() < 3)
            continue;
        const auto geom = g.polygon(ring);
        if (!simple(g, geom))
            continue;
        const auto boundary = g.ring(ring);
        const OBJHANDLE h = polygon(ring);
        for (int i = 0; i < 60; ++i) {
            const MAP_COORDPT p{coordinate(rng), coordinate(rng)};
            const auto pt = g.point(p);
            // Points exactly on the outline are skipped, as the engine and GEOS may assign them
            // differently. The exact comparison with 0 leaves points very close to the edge in the
            // test.
            if (g.distance(pt, boundary) == 0.0)
                continue;
            ASSERT_EQ(PolygonContainsPoint(kernel(), h, &p) == 1, g.contains(geom, pt))
                << "polygon " << k << " point " << p;
            ++compared;
        }
    }
    // At most 60 * 60 = 3600 points can be compared. The floor makes sure the skips above haven't
    // emptied the test.
    EXPECT_GT(compared, 2000);
}

TEST_F(GeosReferenceTest, AreasAndLengths)
{
    Geos g;
    std::mt19937 rng(2);
    for (int k = 0; k < 40; ++k) {
        // At the large scale areas go up to the order of 1e18, beyond what a double holds exactly,
        // so the tolerances below are relative to the expected value.
        const int32_t scale = k % 2 ? 1000 : 1000000000; // near the 32-bit limits too
        const std::vector<MAP_COORDPT> ring = starPolygon(rng, {0, 0}, scale, 3 + k * 5);
        const auto geom = g.polygon(ring);
        if (!simple(g, geom))
            continue;
        // The same points are stored both ways, so the two lengths differ by exactly the closing
        // edge: a square of side 10 would give 40 closed and 30 open.
        const OBJHANDLE pg = polygon(ring), pl = polyline(ring);
        const double area = g.area(geom);
        EXPECT_NEAR(PolygonAreaInUnits(kernel(), pg), area, area * 1e-12) << k;
        // The absolute value makes the check independent of any sign the raw area carries.
        EXPECT_NEAR(std::fabs(SetOfLinesegmentArea(uint32_t(ring.size()), ring.data())), area, area * 1e-12)
            << k;
        const double perimeter = g.length(geom), open = g.length(g.line(ring));
        EXPECT_NEAR(SetOfLinesegmentLength(kernel(), pg, 1), perimeter, perimeter * 1e-12) << k;
        EXPECT_NEAR(SetOfLinesegmentLength(kernel(), pl, 0), open, open * 1e-12) << k;
    }
}

TEST_F(GeosReferenceTest, SegmentCrossingsIncludingTouchingAndCollinearOnes)
{
    Geos g;
    std::mt19937 rng(3);
    // The tiny ranges make touching, collinear and zero-length segments frequent, which the wide
    // ones hardly ever produce. The last range covers all 32-bit coordinates, where differences no
    // longer fit in 32 bits.
    struct Range {
        int lo, hi;
    } ranges[] = {{0, 6}, {-3, 3}, {-1000000, 1000000}, {INT32_MIN, INT32_MAX}};
    int touching = 0, collinear = 0;
    for (const Range &r : ranges) {
        std::uniform_int_distribution<int> c(r.lo, r.hi);
        for (int i = 0; i < 4000; ++i) {
            const MAP_COORDPT p1{c(rng), c(rng)}, p2{c(rng), c(rng)};
            MAP_COORDPT p3{c(rng), c(rng)}, p4{c(rng), c(rng)};
            // The midpoint is summed in 64 bits and truncated. (0, 0) to (4, 2) gives (2, 1),
            // which is on the segment; (0, 0) to (3, 2) gives (1, 1), just beside it. Both the
            // touch and the near miss are wanted.
            if (i % 5 == 0) // an end on the other segment's line, often on it
                p3 = {int32_t((int64_t(p1.x) + p2.x) / 2), int32_t((int64_t(p1.y) + p2.y) / 2)};
            if (p1 == p2 && p3 == p4)
                continue; // two single points: the engine answers 0 by its rule
            // A zero-length line is no valid geometry: GEOS takes the point.
            const auto a = p1 == p2 ? g.point(p1) : g.line({p1, p2});
            const auto b = p3 == p4 ? g.point(p3) : g.line({p3, p4});
            const bool expected = g.intersects(a, b);
            ASSERT_EQ(LineSegmentsIntersect(&p1, &p2, &p3, &p4) == 1, expected)
                << p1 << p2 << " " << p3 << p4;
            // A difference can reach 2^32 - 1, so a product of two can pass the 64-bit limit,
            // hence the 128-bit arithmetic. The result is 0 when the third point lies on the line
            // through the first two.
            const __int128 cross1 = __int128(int64_t(p2.x) - p1.x) * (int64_t(p3.y) - p1.y) -
                                    __int128(int64_t(p2.y) - p1.y) * (int64_t(p3.x) - p1.x);
            // Counts the cases where p3 lies on the first segment itself. The collinear count
            // below it takes in only the first range, the one whose upper limit is 6.
            touching += expected && g.distance(g.point(p3), a) == 0.0;
            collinear += r.hi == 6 && cross1 == 0;
        }
    }
    // These floors show that the special cases really occurred, so agreement isn't owed to plain
    // crossings alone.
    EXPECT_GT(touching, 500);
    EXPECT_GT(collinear, 200);
}

TEST_F(GeosReferenceTest, EdgesMeetingRectanglesWithinATruncatedUnit)
{
    Geos g;
    std::mt19937 rng(4);
    std::uniform_int_distribution<int> c(-200, 200), size(0, 120);
    int compared = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::vector<MAP_COORDPT> pts = randomLine(rng, -250, 250, 2 + i % 4);
        const OBJHANDLE h = polyline(pts);
        const int32_t x = c(rng), y = c(rng);
        // A size of 0 is allowed, so some rectangles shrink to a line or a point.
        const MAP_COORDRECT r{x, y, x + size(rng), y + size(rng)};
        const auto line = g.line(pts), rect = g.rect(r);
        const bool expected = g.intersects(line, rect);
        const bool got = SetOfLinesegmentMeetsRect(kernel(), h, &r, 0) == 1;
        // When GEOS reports a meeting the distance is 0, so the bound matters where only the
        // engine reports one: the line must then pass within one unit of the rectangle.
        if (got != expected) {
            // The crossing coordinate is truncated: only near misses differ.
            EXPECT_LE(g.distance(line, rect), 1.0) << i;
        }
        ++compared;
        // Deleting the line keeps the map from growing with each of the 3000 rounds.
        OBJectDelete(kernel(), h);
    }
    EXPECT_EQ(compared, 3000);
}

TEST_F(GeosReferenceTest, EnclosedAndTouchingCollections)
{
    Geos g;
    std::mt19937 rng(5);
    int enclosed = 0, touching = 0;
    for (int k = 0; k < 40; ++k) {
        const std::vector<MAP_COORDPT> outer = starPolygon(rng, {0, 0}, 1000, 8 + k % 20);
        const auto container = g.polygon(outer);
        if (!simple(g, container))
            continue;
        // Touching is judged outline against outline. Against the filled container, a shape lying
        // free inside would count as meeting it.
        const auto containerRing = g.ring(outer);
        const OBJHANDLE c = polygon(outer);
        for (int i = 0; i < 25; ++i) {
            const bool closed = i % 2 == 0;
            std::uniform_int_distribution<int> centre(-900, 900);
            const MAP_COORDPT at{centre(rng), centre(rng)};
            // Radii run from 50 to 250 against a container of up to 1000, with centres up to 900
            // away on each axis, so shapes fall inside, across and outside.
            std::vector<MAP_COORDPT> pts = starPolygon(rng, at, 50 + 40 * (i % 6), 3 + i % 5);
            if (pts.size() < 3)
                continue;
            const auto edges = closed ? g.ring(pts) : g.line(pts);
            const auto shape = closed ? g.polygon(pts) : g.line(pts);
            if (closed && !simple(g, shape))
                continue;
            const OBJHANDLE x = closed ? polygon(pts) : polyline(pts);
            const bool meet = g.intersects(edges, containerRing);
            // Enclosed means strictly inside. GEOS alone would also accept a shape that touches
            // the container's outline from within, so any contact rules it out here.
            const bool within = g.contains(container, shape) && !meet;
            EXPECT_EQ(ObjectEnclosedBy(kernel(), c, x) == 1, within) << k << " " << i;
            EXPECT_EQ(ObjectTouches(kernel(), c, x) == 1, meet) << k << " " << i;
            enclosed += within;
            touching += meet;
        }
        // The collections agree with the pairwise answers.
        uint32_t n = 0;
        // The collected list comes back as a global memory handle that the caller must free. It
        // may still be 0, so the release is conditional.
        HGLOBAL list = 0;
        ASSERT_EQ(ObjectEnclosedCollect(window, c, &n, &list), 1);
        for (uint32_t j = 0; j < n; ++j)
            EXPECT_EQ(ObjectEnclosedBy(kernel(), c, HandleListAt(list, n, j)), 1);
        if (list)
            GlobalFree(list);
        // Only the container goes; the small shapes stay, so later containers are collected from a
        // growing number of objects.
        OBJectDelete(kernel(), c);
    }
    EXPECT_GT(enclosed, 50);
    EXPECT_GT(touching, 50);
}

// The finder by a point with a tolerance against GEOS distances: an object
// is found when it lies within r of the point (an area from its inside
// too), and in enclosed mode a polyline when its farthest point does. Cases
// within a small margin of r are left out: the engine measures in doubles
// its own way.
TEST_F(GeosReferenceTest, ObjectsWithinAToleranceOfAPoint)
{
    Geos g;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coordinate(-1500, 1500);
    std::uniform_real_distribution<double> tolerance(0, 600);
    // The finder may return the page itself along with the objects. It is no test shape, so it is
    // left out of the hits.
    const OBJHANDLE page = PageGetFromWindow(window);
    int compared = 0, hits = 0;
    for (int k = 0; k < 20; ++k) {
        // Pairs the engine's object with its GEOS twin. The geometry has a single owner, so a
        // shape is moved into the vector, not copied.
        struct Shape {
            OBJHANDLE h;
            Geos::Geom geom;
            bool closed;
        };
        std::vector<Shape> shapes;
        for (int i = 0; i < 8; ++i) {
            const bool closed = i % 2 == 1;
            const MAP_COORDPT at{coordinate(rng), coordinate(rng)};
            std::vector<MAP_COORDPT> pts = closed ? starPolygon(rng, at, 100 + 60 * (i % 5), 3 + i % 7)
                                                  : randomLine(rng, -1500, 1500, 2 + i % 5);
            // Merged points can leave fewer than three, which is no area. Open lines have at least
            // two points by construction.
            if (pts.size() < 3 && closed)
                continue;
            auto geom = closed ? g.polygon(pts) : g.line(pts);
            if (closed && !simple(g, geom))
                continue;
            shapes.push_back({closed ? polygon(pts) : polyline(pts), std::move(geom), closed});
        }
        for (int q = 0; q < 40; ++q) {
            const MAP_COORDPT p{coordinate(rng), coordinate(rng)};
            const double r = tolerance(rng);
            const auto pt = g.point(p);
            for (int enclosed = 0; enclosed < 2; ++enclosed) {
                // The caller owns the returned array, and the smart pointer deletes it at the end
                // of each mode's pass.
                std::unique_ptr<CMapObjArr> found(GetObjByMap(window, p, r, enclosed, 1));
                ASSERT_NE(found, nullptr);
                std::set<OBJHANDLE> hit;
                for (int32_t i = 0; i < found->GetSize(); ++i)
                    if (found->GetAt(i) != page)
                        hit.insert(found->GetAt(i));
                for (const Shape &s : shapes) {
                    if (enclosed && s.closed)
                        continue; // a polygon's last stored vertex is not tested
                    // The Hausdorff distance to a single point is the distance of the shape's
                    // farthest point. For a line from (0, 0) to (10, 0) and the point (0, 0) it is
                    // 10 while the plain distance is 0, so r = 5 finds the line normally but not
                    // in enclosed mode.
                    double d = 0;
                    if (enclosed)
                        GEOSHausdorffDistance_r(g.h, s.geom.get(), pt.get(), &d);
                    else
                        d = g.distance(s.geom, pt);
                    // The margin grows with the tolerance: 0.0006 at r = 600, and no less than
                    // 0.000001 for r below 1.
                    if (std::fabs(d - r) < 1e-6 * std::max(1.0, r))
                        continue;
                    // The distance from a point inside a polygon is 0, so an area is expected from
                    // its inside whatever the tolerance.
                    const bool expected =
                        enclosed ? d <= r : GEOSDistanceWithin_r(g.h, s.geom.get(), pt.get(), r) == 1;
                    EXPECT_EQ(hit.count(s.h) == 1, expected)
                        << "round " << k << " point " << p << " r " << r << " enclosed " << enclosed;
                    ++compared;
                    hits += expected;
                }
            }
        }
        // The next round builds its own shapes, and leftovers would only add objects to search.
        for (const Shape &s : shapes)
            OBJectDelete(kernel(), s.h);
    }
    // Each point gives at most 12 comparisons, two for each of four lines and one for each of four
    // polygons, so 9600 in all. The second floor ensures that enough of them expect a hit.
    EXPECT_GT(compared, 4000);
    EXPECT_GT(hits, 300);
}
