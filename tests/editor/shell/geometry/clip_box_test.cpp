#include "editor/shell/geometry/clip_box.h"
#include "editor/shell/geometry/geometry_numbers.h"
#include "tests/editor/shell/geometry/geos_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace {

TEST(ClipBoxTest, OutsideAndIntersect)
{
    TClipBox fresh;
    EXPECT_EQ(fresh.Min, TPoint(0, 0));
    EXPECT_EQ(fresh.Max, TPoint(1, 1));
    const TClipBox box({0, 0}, {100, 50});
    EXPECT_TRUE(box.Outside({-1, 10}, 0));
    EXPECT_FALSE(box.Outside({0, 10}, 0));
    EXPECT_TRUE(box.Outside({10, -1}, 1));
    EXPECT_TRUE(box.Outside({101, 10}, 2));
    EXPECT_FALSE(box.Outside({100, 50}, 3));
    EXPECT_TRUE(box.Outside({10, 51}, 3));
    EXPECT_EQ(box.Intersect({-10, 0}, {10, 10}, 0), TPoint(0, 5));
    EXPECT_EQ(box.Intersect({90, 0}, {110, 5}, 2), TPoint(100, 2)); // 2.5 rounds to even
    EXPECT_EQ(box.Intersect({0, -10}, {10, 10}, 1), TPoint(5, 0));
    EXPECT_EQ(box.Intersect({0, 40}, {20, 60}, 3), TPoint(10, 50));
}

TEST(ClipBoxTest, SquaresHalfOverlappingAndOutside)
{
    const TClipBox box({0, 0}, {1000, 1000});
    TPolys half = box.Clip(GeometryFactory().Rectangle(500, -500, 1500, 500));
    ASSERT_EQ(half.Count(), 1);
    EXPECT_DOUBLE_EQ(half.Get(0)->Area(), 25);
    const TBounds b = TBounds::FromPoly(*half.Get(0));
    EXPECT_EQ(b.Min, TPoint(500, 0));
    EXPECT_EQ(b.Max, TPoint(1000, 500));
    EXPECT_EQ(box.Clip(GeometryFactory().Rectangle(2000, 2000, 3000, 3000)).Count(), 0);
    EXPECT_EQ(box.Clip(TPoly(true)).Count(), 0);
    EXPECT_EQ(box.Clip(TPoly(false)).Count(), 0);
    EXPECT_EQ(box.Clip(MakePolyline({{5, 5}})).Count(), 0);
    EXPECT_EQ(box.Clip(MakePolyline({{5, 5}, {5, 5}, {5, 5}})).Count(), 0);
}

// Sutherland-Hodgman as written: one pass over the whole ring per side, in
// the order 0 to 3, each starting from its input's last point.
std::vector<TPoint> FourPasses(const TClipBox &box, std::vector<TPoint> points)
{
    for (int side = 0; side < 4 && !points.empty(); side++) {
        std::vector<TPoint> out;
        TPoint previous = points.back();
        for (const TPoint &current : points) {
            if (box.Outside(previous, side) != box.Outside(current, side))
                out.push_back(box.Intersect(previous, current, side));
            if (!box.Outside(current, side))
                out.push_back(current);
            previous = current;
        }
        points = std::move(out);
    }
    return points;
}

// The joined ring has the very points the four passes give, in their order
// and from the same first point: rings on the box's sides, inside it, around
// it, outside it, and rings whose last points lie outside (the passes then
// start from crossings).
TEST(ClipBoxTest, RingsGiveThePointsOfFourPasses)
{
    const TClipBox box({0, 0}, {100, 100});
    struct Case {
        const char *what;
        std::vector<TPoint> ring;
    };
    const Case cases[] = {
        {"the box itself", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}},
        {"on one side, half outside", {{0, 0}, {0, 100}, {-50, 100}, {-50, 0}}},
        {"inside", {{10, 10}, {90, 10}, {50, 90}}},
        {"around the box", {{-10, -10}, {110, -10}, {110, 110}, {-10, 110}}},
        {"outside", {{200, 200}, {300, 200}, {300, 300}}},
        {"touching a corner only", {{100, 100}, {150, 100}, {150, 150}}},
        {"one point inside", {{50, 50}}},
        {"one point outside", {{-50, 50}}},
        {"two points across", {{-50, 50}, {150, 60}}},
        {"last points outside on every side",
         {{50, 50}, {60, 40}, {130, 50}, {120, 130}, {50, 140}, {-30, 120}, {-40, 40}, {20, -40}, {90, -30}}},
        {"last point outside two sides", {{50, 50}, {90, 40}, {200, 200}}},
        {"ends in the corner region", {{10, 10}, {90, 10}, {-20, -30}, {-30, -20}}},
        {"repeated points on a side", {{0, 50}, {0, 50}, {-10, 50}, {-10, 50}, {0, 50}, {50, 10}}},
        {"spikes out of each side",
         {{50, 0},
          {55, -10},
          {60, 0},
          {100, 50},
          {110, 55},
          {100, 60},
          {50, 100},
          {45, 110},
          {40, 100},
          {0, 50}}},
    };
    for (const Case &c : cases) {
        const TPoly ours = box.SutherlandHodgman(MakeRing(c.ring));
        EXPECT_EQ(ours.Points.Items(), FourPasses(box, c.ring)) << c.what;
        EXPECT_TRUE(ours.Closed) << c.what;
    }
    // Small random rings on a grid a little wider than the box: many points
    // on its sides and corners, many ends outside.
    std::mt19937 random(29);
    std::uniform_int_distribution<int> coordinate(-3, 13), length(1, 12);
    const TClipBox small({0, 0}, {10, 10});
    for (int trial = 0; trial < 20000; ++trial) {
        std::vector<TPoint> ring(size_t(length(random)));
        for (TPoint &p : ring)
            p = {coordinate(random), coordinate(random)};
        ASSERT_EQ(small.SutherlandHodgman(MakeRing(ring)).Points.Items(), FourPasses(small, ring))
            << "trial " << trial;
    }
}

// Where the polygon leaves the box and comes back, the one ring the passes
// make is joined along the box's sides; the clip gives each part inside as
// a ring of its own, in the polygon's turning sense, with the box's corners
// where a part runs round them.
TEST(ClipBoxTest, PartsJoinedAlongTheSidesComeApart)
{
    const TClipBox box({0, 0}, {100, 100});
    struct Case {
        const char *what;
        std::vector<TPoint> ring;
        std::vector<std::vector<TPoint>> parts;
    };
    const Case cases[] = {
        {"a U out of the top: two legs",
         {{10, 50}, {40, 50}, {40, 150}, {60, 150}, {60, 50}, {90, 50}, {90, 200}, {10, 200}},
         {{{40, 100}, {10, 100}, {10, 50}, {40, 50}}, {{90, 100}, {60, 100}, {60, 50}, {90, 50}}}},
        {"the box itself",
         {{0, 0}, {100, 0}, {100, 100}, {0, 100}},
         {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}}},
        {"round the box",
         {{-10, -10}, {110, -10}, {110, 110}, {-10, 110}},
         {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}}},
        {"inside, untouched", {{10, 10}, {90, 10}, {50, 90}}, {{{10, 10}, {90, 10}, {50, 90}}}},
        {"outside", {{200, 200}, {300, 200}, {300, 300}}, {}},
        {"touching a corner only", {{100, 100}, {150, 100}, {150, 150}}, {}},
    };
    for (const Case &c : cases) {
        for (const bool reversed : {false, true}) {
            std::vector<TPoint> ring = c.ring;
            std::vector<std::vector<TPoint>> expected = c.parts;
            if (reversed) {
                std::reverse(ring.begin(), ring.end());
                for (std::vector<TPoint> &part : expected)
                    std::reverse(part.begin(), part.end());
            }
            TPolys ours = box.Clip(MakeRing(ring));
            ASSERT_EQ(size_t(ours.Count()), expected.size()) << c.what << (reversed ? ", reversed" : "");
            // Each part as its expected ring from any first point.
            for (size_t i = 0; i < expected.size(); ++i) {
                std::vector<TPoint> got = ours.Get(int(i))->Points.Items();
                bool found = false;
                for (const std::vector<TPoint> &want : expected)
                    for (size_t shift = 0; shift < got.size() && !found && got.size() == want.size();
                         ++shift) {
                        std::vector<TPoint> turned = got;
                        std::rotate(turned.begin(), turned.begin() + long(shift), turned.end());
                        found = turned == want;
                    }
                EXPECT_TRUE(found) << c.what << (reversed ? ", reversed" : "") << ": part " << i;
            }
        }
    }
}

TEST(ClipBoxTest, PolylinesGiveTheirInsideRuns)
{
    const TClipBox box({0, 0}, {1000, 1000});
    // Leaves through the right side and comes back: two runs, no segment
    // along the side that is not in the source.
    TPolys runs = box.Clip(MakePolyline({{100, 100}, {1500, 100}, {1500, 900}, {100, 900}}));
    ASSERT_EQ(runs.Count(), 2);
    EXPECT_EQ(runs.Get(0)->Points.Items(), (std::vector<TPoint>{{100, 100}, {1000, 100}}));
    EXPECT_EQ(runs.Get(1)->Points.Items(), (std::vector<TPoint>{{1000, 900}, {100, 900}}));
    // Crossing the box from outside to outside.
    TPolys through = box.Clip(MakePolyline({{-500, 500}, {1500, 500}}));
    ASSERT_EQ(through.Count(), 1);
    EXPECT_EQ(through.Get(0)->Points.Items(), (std::vector<TPoint>{{0, 500}, {1000, 500}}));
    // Wholly inside stays whole; wholly outside gives nothing.
    const TPoly inside = MakePolyline({{1, 1}, {500, 999}, {999, 1}});
    TPolys whole = box.Clip(inside);
    ASSERT_EQ(whole.Count(), 1);
    EXPECT_EQ(whole.Get(0)->Points.Items(), inside.Points.Items());
    EXPECT_EQ(box.Clip(MakePolyline({{-5, -5}, {-5, 2000}, {2000, 2000}})).Count(), 0);
}

TEST(ClipBoxReferenceTest, RingsAndPolylinesAgainstGeos)
{
    GeosRef geos;
    std::mt19937 random(17);
    const TPoint origins[] = {{0, 0}, {65000000, 120000000}, {2147300000, -2147300000}};
    for (const TPoint &origin : origins)
        for (int vertices : {6, 50, 2000}) {
            const TClipBox box({origin.x - 40000, origin.y - 60000}, {origin.x + 70000, origin.y + 30000});
            TPoly boxRing = GeometryFactory().Rectangle(box.Min.x, box.Min.y, box.Max.x, box.Max.y);
            GeosPtr boxGeometry(geos, geos.Polygon(boxRing, {}, origin));

            TPoly star = RandomStar(random, {0, 0}, vertices, 100000);
            star.MoveBy(origin.x, origin.y);
            GeosPtr ring(geos, geos.Polygon(star, {}, origin));
            GeosPtr clipped(geos, geos.Intersection(ring.get(), boxGeometry.get()));
            const std::vector<double> areas = geos.Parts(clipped.get(), 2);
            const double expected = std::accumulate(areas.begin(), areas.end(), 0.0) / 10000;
            TPolys ours = box.Clip(star);
            // As many parts as GEOS finds, each valid, together valid (none
            // overlapping), and their area GEOS's: each crossing point is
            // rounded by at most half a unit along the side.
            EXPECT_EQ(size_t(ours.Count()), areas.size()) << vertices << " vertices";
            double area = 0;
            std::vector<GEOSGeometry *> parts;
            for (TPoly &part : ours.Items()) {
                area += part.Area();
                parts.push_back(geos.Polygon(part, {}, origin));
                EXPECT_EQ(GEOSisValid_r(geos.ctx(), parts.back()), 1) << vertices << " vertices";
                for (const TPoint &p : part.Points.Items()) {
                    EXPECT_GE(p.x, box.Min.x);
                    EXPECT_LE(p.y, box.Max.y);
                }
            }
            GeosPtr together(geos, GEOSGeom_createCollection_r(geos.ctx(), GEOS_MULTIPOLYGON, parts.data(),
                                                               uint32_t(parts.size())));
            EXPECT_EQ(GEOSisValid_r(geos.ctx(), together.get()), 1) << vertices << " vertices";
            EXPECT_NEAR(area, expected,
                        1e-9 * expected + RoundingBound(ours.Items(), {&star, &boxRing}, 0.5));

            TPoly line(false);
            for (const TPoint &p : star.Points.Items())
                line.AddPoint(p);
            GeosPtr lineGeometry(geos, geos.Line(line, origin));
            GeosPtr pieces(geos, geos.Intersection(lineGeometry.get(), boxGeometry.get()));
            std::vector<double> lengths = geos.Parts(pieces.get(), 1);
            TPolys runs = box.Clip(line);
            // GEOS joins consecutive pieces that meet; ours are the runs.
            ExpectSameLengths(runs, lengths, 1 + 0.5 * line.Count());
        }
}

TEST(ClipBoxTest, CrossingsNearTheLimitsStayIn32Bits)
{
    const int32_t top = std::numeric_limits<int32_t>::max(), bottom = std::numeric_limits<int32_t>::min();
    const TClipBox box({bottom, bottom}, {top, top});
    const TPoly corner = MakeRing({{bottom, bottom}, {top, bottom}, {top, top}});
    TPolys kept = box.Clip(corner);
    ASSERT_EQ(kept.Count(), 1);
    EXPECT_EQ(kept.Get(0)->Points.Items(), corner.Points.Items());
    const TClipBox small({-10, -10}, {10, 10});
    TPolys runs = small.Clip(MakePolyline({{bottom, bottom}, {top, top}}));
    ASSERT_EQ(runs.Count(), 1);
    EXPECT_EQ(runs.Get(0)->Points.Items(), (std::vector<TPoint>{{-10, -10}, {10, 10}}));
}

} // namespace
