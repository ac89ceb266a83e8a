// The readers' poly: its measures against hand-worked cases and GEOS, near
// the origin, at national-grid positions and near the ends of 32 bits; when
// it measures itself; and the data bundle's records.
#include "editor/shell/geometry/data_bundle.h"
#include "editor/shell/geometry/geom_poly.h"
#include "tests/editor/shell/geometry/geos_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t kTop = std::numeric_limits<int32_t>::max();
constexpr int32_t kBottom = std::numeric_limits<int32_t>::min();

TGeomPoly Make(bool closed, const std::vector<TGeomPoint> &points)
{
    TGeomPoly poly;
    poly.Closed = closed;
    for (const TGeomPoint &p : points)
        poly.AddPoint(p);
    return poly;
}

TEST(GeomPolyTest, MeasuresOfSmallPolys)
{
    const struct {
        const char *name;
        bool closed;
        std::vector<TGeomPoint> points;
        double length, area;
        bool clockwise;
    } cases[] = {
        {"square", true, {{0, 0}, {0, 100}, {100, 100}, {100, 0}}, 400, 10000, true},
        {"square reversed", true, {{100, 0}, {100, 100}, {0, 100}, {0, 0}}, 400, 10000, false},
        {"open two points", false, {{0, 0}, {30, 40}}, 50, 0, false},
        {"open square", false, {{0, 0}, {0, 100}, {100, 100}, {100, 0}}, 300, 0, false},
        {"closed two points", true, {{0, 0}, {30, 40}}, 100, 0, false},
        // Each step rounded on its own: 3 times round(1.414..) = 3.
        {"rounded steps", false, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 3, 0, false},
        {"triangle", true, {{0, 0}, {10, 0}, {0, 10}}, 34, 50, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TGeomPoly poly = Make(c.closed, c.points);
        EXPECT_TRUE(poly.Changed());
        poly.Bounds();
        EXPECT_FALSE(poly.Changed());
        EXPECT_EQ(poly.Length(), c.length);
        EXPECT_EQ(poly.Area(), c.area);
        if (c.closed) {
            EXPECT_EQ(poly.IsClockwise(), c.clockwise);
        }
    }
}

// A poly loaded again turns as its new points do: a clockwise square
// reloaded as a closed two-point poly (no area) is not clockwise.
TEST(GeomPolyTest, ReloadingMeasuresTheTurnAgain)
{
    TGeomPoly poly;
    poly.Load(true, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    ASSERT_TRUE(poly.IsClockwise());
    poly.Load(true, {{0, 0}, {30, 40}});
    EXPECT_FALSE(poly.IsClockwise());
    EXPECT_EQ(poly.Area(), 0);
    EXPECT_EQ(poly.Length(), 100);
}

TEST(GeomPolyTest, FewerThanTwoPointsKeepTheEmptyBounds)
{
    TGeomBounds fresh;
    EXPECT_EQ(fresh.Min, (TGeomPoint{kTop, kTop}));
    EXPECT_EQ(fresh.Max, (TGeomPoint{kBottom, kBottom}));
    EXPECT_TRUE(fresh.IsEmpty());
    fresh.Include(-3, 9);
    EXPECT_EQ(fresh.Min, (TGeomPoint{-3, 9}));
    EXPECT_EQ(fresh.Max, (TGeomPoint{-3, 9}));

    TGeomPoly none;
    EXPECT_TRUE(none.Bounds().IsEmpty());
    TGeomPoly one = Make(true, {{5, 6}});
    const TGeomBounds &b = one.Bounds();
    EXPECT_EQ(b.Min, (TGeomPoint{kTop, kTop}));
    EXPECT_EQ(b.Max, (TGeomPoint{kBottom, kBottom}));
    EXPECT_EQ(one.Length(), 0);
    EXPECT_EQ(one.Area(), 0);

    // Loading one point after a larger poly does not keep the old bounds.
    TGeomPoly reloaded = Make(true, {{0, 0}, {0, 100}, {100, 100}});
    EXPECT_EQ(reloaded.Bounds().Max, (TGeomPoint{100, 100}));
    reloaded.Load(false, {{7, 8}});
    EXPECT_TRUE(reloaded.Bounds().IsEmpty());
    EXPECT_FALSE(reloaded.Closed);
    EXPECT_EQ(reloaded.Count(), 1);
}

TEST(GeomPolyTest, BoundsAreMeasuredAgainOnlyAfterAChange)
{
    TGeomPoly poly = Make(true, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    EXPECT_EQ(poly.Bounds().Max, (TGeomPoint{100, 100}));
    // A point moved behind the poly's back is not seen until a point is
    // added: the measures are kept, not taken again on every call.
    poly.Points.Get(2) = {500, 500};
    EXPECT_EQ(poly.Bounds().Max, (TGeomPoint{100, 100}));
    EXPECT_EQ(poly.Area(), 10000);
    EXPECT_EQ(poly.AddXY(-50, 20), 5);
    EXPECT_TRUE(poly.Changed());
    EXPECT_EQ(poly.Bounds().Min, (TGeomPoint{-50, 0}));
    EXPECT_EQ(poly.Bounds().Max, (TGeomPoint{500, 500}));
    EXPECT_FALSE(poly.Changed());
}

TEST(GeomPolyTest, PointsIterateWithTheirCursor)
{
    TGeomPoly poly = Make(false, {{1, 2}, {3, 4}});
    EXPECT_EQ(*poly.Points.First(), (TGeomPoint{1, 2}));
    EXPECT_EQ(*poly.Points.Next(), (TGeomPoint{3, 4}));
    EXPECT_EQ(poly.Points.Next(), nullptr);
    EXPECT_EQ(*poly.Points.First(), (TGeomPoint{1, 2}));
    TGeomPoints empty;
    EXPECT_EQ(empty.First(), nullptr);
    EXPECT_EQ(empty.Next(), nullptr);
}

// GEOS's measures of the same ring; the origin keeps its doubles exact.
struct Reference {
    double area, length;
    bool clockwise;
};

Reference GeosMeasures(GeosRef &geos, const TGeomPoly &poly, TPoint origin)
{
    std::vector<TPoint> points;
    for (const TGeomPoint &p : poly.Points.Items())
        points.emplace_back(p.x, p.y);
    TPoly ring(true);
    for (const TPoint &p : points)
        ring.AddPoint(p);
    GeosPtr polygon(geos, geos.Polygon(ring, {}, origin));
    GeosPtr line(geos, GEOSGeom_createLineString_r(geos.ctx(), geos.Sequence(points, true, origin)));
    char ccw = 0;
    GEOSCoordSeq_isCCW_r(geos.ctx(), GEOSGeom_getCoordSeq_r(geos.ctx(), line.get()), &ccw);
    return {geos.Area(polygon.get()), geos.Length(line.get()), ccw == 0};
}

TEST(GeomPolyTest, MeasuresAgreeWithGeosUpToTheEndsOf32Bits)
{
    GeosRef geos;
    std::mt19937 random(5);
    const TPoint origins[] = {
        {0, 0}, {65000000, 120000000}, {-2000000000, 1900000000}, {2140000000, -2140000000}};
    struct Ring {
        std::string name;
        std::vector<TGeomPoint> points;
        TPoint origin;
    };
    std::vector<Ring> rings;
    for (const TPoint &origin : origins)
        for (int vertices : {5, 64, 1000}) {
            // Radius 7,000,000 (70 km) reaches over the ends of 32 bits from
            // the outer origins, so those stars are kept small.
            const int32_t radius = std::abs(int64_t(origin.x)) > 2000000000 ? 5000000 : 7000000;
            const TPoly star = RandomStar(random, origin, vertices, radius);
            std::vector<TGeomPoint> points;
            for (const TPoint &p : star.Points.Items())
                points.push_back({p.x, p.y});
            rings.push_back(
                {"star " + std::to_string(vertices) + " at " + std::to_string(origin.x), points, origin});
        }
    // Rings reaching from one end of 32 bits to the other: every difference
    // and every square leaves 32 bits, the area sums leave 64.
    const int32_t e = kTop - 3, s = kBottom + 3;
    rings.push_back({"whole plane", {{s, s}, {s, e}, {e, e}, {e, s}}, {0, 0}});
    rings.push_back({"whole plane anticlockwise", {{s, s}, {e, s}, {e, e}, {s, e}}, {0, 0}});
    rings.push_back({"wide diamond", {{0, s}, {e, 0}, {0, e}, {s, 0}}, {0, 0}});
    for (const Ring &r : rings) {
        SCOPED_TRACE(r.name);
        TGeomPoly poly;
        poly.Load(true, r.points);
        const Reference ref = GeosMeasures(geos, poly, r.origin);
        EXPECT_NEAR(poly.Area(), ref.area, 1e-12 * ref.area + 1e-6);
        // Each step's length is rounded on its own.
        EXPECT_NEAR(poly.Length(), ref.length, 0.5 * double(r.points.size()) + 1e-9 * ref.length);
        EXPECT_EQ(poly.IsClockwise(), ref.clockwise);
        EXPECT_GT(poly.Area(), 0);
        EXPECT_GT(poly.Length(), 0);
        int32_t minX = kTop, maxY = kBottom;
        for (const TGeomPoint &p : r.points) {
            minX = std::min(minX, p.x);
            maxY = std::max(maxY, p.y);
        }
        EXPECT_EQ(poly.Bounds().Min.x, minX);
        EXPECT_EQ(poly.Bounds().Max.y, maxY);
    }
}

TEST(GeomPolyTest, LengthOfAStepAcrossTheWholePlaneIsExact)
{
    // dx = dy = 2^32 - 1: the square sum needs 65 bits.
    TGeomPoly poly;
    poly.Load(false, {{kBottom, kBottom}, {kTop, kTop}});
    const long double d = 4294967295.0L;
    EXPECT_EQ(poly.Length(), double(std::nearbyint(std::sqrt(2 * d * d))));
    poly.Load(false, {{kBottom, 0}, {kTop, 0}});
    EXPECT_EQ(poly.Length(), 4294967295.0);
}

TEST(GeomPolyTest, AreaOfAThinSliverAcrossThePlaneIsExact)
{
    // Base 1 at x = 2^31 - 4, height 2^32 - 7: the terms of the sum are
    // near 2^64 and cancel down to half the height, which a sum in doubles
    // (GEOS's too) gets wrong by a few units.
    const int32_t e = kTop - 3, s = kBottom + 3;
    TGeomPoly poly;
    poly.Load(true, {{s, s}, {e, e - 1}, {e, e}});
    EXPECT_EQ(poly.Area(), 2147483644.5);
    EXPECT_FALSE(poly.IsClockwise());
}

TEST(DataBundleTest, ClearEmptiesTheRecordsAndKeepsThePoints)
{
    TDataBundle bundle;
    EXPECT_EQ(bundle.Count(), 0);
    EXPECT_TRUE(bundle.Records.empty());
    bundle.Records = {"1,Oak,12", "2,Ash,7"};
    bundle.Add({100, 200}, &bundle.Records[0]);
    bundle.Add({900, 50}, &bundle.Records[1]);
    EXPECT_EQ(*static_cast<std::string *>(bundle.Nearest({880, 60})->Data), "2,Ash,7");
    bundle.Clear();
    EXPECT_TRUE(bundle.Records.empty());
    EXPECT_EQ(bundle.Count(), 2);
    // The tree's own clearing is still there for a new table.
    bundle.TPointsTree::Clear();
    EXPECT_EQ(bundle.Count(), 0);
}

} // namespace
