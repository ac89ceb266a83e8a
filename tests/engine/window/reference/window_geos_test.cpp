// Containment, enclosed and neighbouring objects and the orientation of
// polygons, as the window-level functions answer them, against GEOS on a
// random map of star-shaped polygons.
#include "engine/editing/window_level/window_objects.h"
#include "engine/editing/window_level/window_points.h"
#include "engine/editing/window_level/window_shapes.h"
#include "tests/engine/window/window_functions_fixture.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

// Drops GEOS notices and errors, which the rejected random polygons would otherwise print.
void geosMessage(const char *, void *) {}

// Keeps each test polygon twice, as an engine object in handles and as a GEOS geometry in shapes.
// The same index means the same polygon in both, and the tests translate GEOS answers into handles
// by it.
class WindowGeosTest : public WindowFunctionsTest {
protected:
    void SetUp() override
    {
        WindowFunctionsTest::SetUp();
        // ASSERT in the base SetUp only returns from that function, so the failure has to be
        // looked for here. geos is then still null, which TearDown allows for.
        if (HasFatalFailure())
            return;
        geos = GEOS_init_r();
        GEOSContext_setNoticeMessageHandler_r(geos, geosMessage, nullptr);
        GEOSContext_setErrorMessageHandler_r(geos, geosMessage, nullptr);
        // The fixed seed repeats the same map from run to run, so a failure can be reproduced.
        std::mt19937 random(20261211);
        std::uniform_int_distribution<int32_t> centre(0, 10000), radius(300, 2500), count(3, 12);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int k = 0; k < 40; ++k) {
            // Star-shaped: increasing angles, random radii; simple by construction.
            const int32_t cx = centre(random), cy = centre(random), r = radius(random);
            const int n = count(random);
            std::vector<double> angles;
            for (int i = 0; i < n; ++i)
                angles.push_back(unit(random) * 2 * M_PI);
            std::sort(angles.begin(), angles.end());
            std::vector<MAP_COORDPT> pts;
            for (double a : angles) {
                const double rr = r * (0.4 + 0.6 * unit(random));
                const MAP_COORDPT p{cx + int32_t(std::lround(std::cos(a) * rr)),
                                    cy + int32_t(std::lround(std::sin(a) * rr))};
                // Rounding to whole coordinates can put two neighbouring angles on one point; the
                // repeat is dropped, and a shape left with fewer than three points is skipped.
                if (pts.empty() || pts.back().x != p.x || pts.back().y != p.y)
                    pts.push_back(p);
            }
            if (pts.size() < 3)
                continue;
            OBJHANDLE polygon = 0;
            ASSERT_EQ(map_polygon_Create(window, &polygon, pts.data(), int32_t(pts.size()), 0), 1);
            GEOSGeometry *g = toGeos(pts);
            if (!GEOSisValid_r(geos, g)) {
                // Both forms are discarded together; otherwise handles and shapes would no longer
                // match by index.
                GEOSGeom_destroy_r(geos, g);
                map_objects_Delete(window, &polygon, 1, 0);
                continue; // collinear spikes: not a fair reference case
            }
            handles.push_back(polygon);
            shapes.push_back(g);
        }
        // One sure pair of a ring inside another.
        for (const std::vector<MAP_COORDPT> &pts :
             {std::vector<MAP_COORDPT>{{4000, 4000}, {4000, 6000}, {6000, 6000}, {6000, 4000}},
              std::vector<MAP_COORDPT>{{4900, 4900}, {4900, 5100}, {5100, 5100}, {5100, 4900}}}) {
            OBJHANDLE polygon = 0;
            ASSERT_EQ(map_polygon_Create(window, &polygon, pts.data(), int32_t(pts.size()), 0), 1);
            handles.push_back(polygon);
            shapes.push_back(toGeos(pts));
        }
        // At most 42 shapes are possible, 40 random and 2 fixed. The lower limit keeps the tests
        // from passing on a nearly empty map.
        ASSERT_GT(shapes.size(), 20u);
    }
    void TearDown() override
    {
        // The geometries were made in this context and must be destroyed before it is finished.
        for (GEOSGeometry *g : shapes)
            GEOSGeom_destroy_r(geos, g);
        if (geos)
            GEOS_finish_r(geos);
        WindowFunctionsTest::TearDown();
    }

    // GEOS wants a closed ring, so one point is added and the index wraps: three points are
    // written as 0, 1, 2, 0. The polygon takes over the ring and the ring its sequence, so the
    // caller destroys only the result.
    GEOSGeometry *toGeos(const std::vector<MAP_COORDPT> &pts) const
    {
        const unsigned n = unsigned(pts.size() + 1);
        GEOSCoordSequence *s = GEOSCoordSeq_create_r(geos, n, 2);
        for (unsigned i = 0; i < n; ++i)
            GEOSCoordSeq_setXY_r(geos, s, i, pts[i % pts.size()].x, pts[i % pts.size()].y);
        return GEOSGeom_createPolygon_r(geos, GEOSGeom_createLinearRing_r(geos, s), nullptr, 0);
    }

    // Makes the comparison independent of order. A negative count is taken as 0 and gives an empty
    // set.
    std::set<OBJHANDLE> engineSet(const OBJHANDLE *items, int32_t n)
    {
        return std::set<OBJHANDLE>(items, items + std::max(n, 0));
    }

    GEOSContextHandle_t geos = nullptr;
    std::vector<OBJHANDLE> handles;
    std::vector<GEOSGeometry *> shapes;
};

TEST_F(WindowGeosTest, ContainPointAgreesWithContains)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> coordinate(-500, 10500);
    int tested = 0, hits = 0;
    for (int i = 0; i < 400; ++i) {
        const MAP_COORDPT p{coordinate(random), coordinate(random)};
        GEOSCoordSequence *s = GEOSCoordSeq_create_r(geos, 1, 2);
        GEOSCoordSeq_setXY_r(geos, s, 0, p.x, p.y);
        GEOSGeometry *point = GEOSGeom_createPoint_r(geos, s);
        std::set<OBJHANDLE> expected;
        bool nearEdge = false;
        for (size_t k = 0; k < shapes.size(); ++k) {
            double d = 0;
            // The distance is taken to the boundary because the distance from a polygon to a point
            // inside it is 0, which would mark all inner points as near an edge.
            GEOSGeometry *boundary = GEOSBoundary_r(geos, shapes[k]);
            GEOSDistance_r(geos, boundary, point, &d);
            GEOSGeom_destroy_r(geos, boundary);
            // Points closer than 2 units to some edge are left out, since there the answer hangs
            // on how each side treats edges and rounding.
            nearEdge = nearEdge || d < 2.0;
            if (GEOSContains_r(geos, shapes[k], point) == 1)
                expected.insert(handles[k]);
        }
        GEOSGeom_destroy_r(geos, point);
        if (nearEdge)
            continue;
        // 64 places are more than the 42 polygons there can be, so the output is not cut and
        // copied must equal count.
        OBJHANDLE out[64] = {};
        int32_t count = 0;
        const int32_t copied = map_get_ContainPoint(window, &p, &count, out, 64);
        EXPECT_EQ(copied, count);
        EXPECT_EQ(engineSet(out, copied), expected) << p.x << "," << p.y;
        ++tested;
        hits += int(expected.size());
    }
    EXPECT_GT(tested, 300);
    // Guards against a run in which nearly all points fall outside the polygons and empty sets
    // agree with empty sets.
    EXPECT_GT(hits, 20);
}

TEST_F(WindowGeosTest, EnclosedAndNeighboursAgreeWithWithinAndIntersects)
{
    int enclosedSeen = 0, neighboursSeen = 0;
    for (size_t k = 0; k < shapes.size(); ++k) {
        std::set<OBJHANDLE> within, touching;
        for (size_t j = 0; j < shapes.size(); ++j) {
            if (j == k)
                continue;
            // A pair is sorted by containment first: j inside k is enclosed, j around k counts as
            // neither, and only other contact makes a neighbour. For the two fixed squares, the
            // outer encloses the inner, and the inner has the outer in neither set.
            const bool in = GEOSWithin_r(geos, shapes[j], shapes[k]) == 1;
            const bool around = GEOSWithin_r(geos, shapes[k], shapes[j]) == 1;
            if (in)
                within.insert(handles[j]);
            else if (!around && GEOSIntersects_r(geos, shapes[j], shapes[k]) == 1)
                touching.insert(handles[j]);
        }
        OBJHANDLE out[64] = {};
        int32_t found = 0;
        const int32_t e = map_get_Enclosed(window, &handles[k], 1, &found, out, 64);
        EXPECT_EQ(engineSet(out, e), within) << "enclosed by " << k;
        const int32_t n = map_get_Neighbours(window, &handles[k], 1, &found, out, 64);
        EXPECT_EQ(engineSet(out, n), touching) << "neighbours of " << k;
        enclosedSeen += int(within.size());
        neighboursSeen += int(touching.size());
    }
    EXPECT_GT(neighboursSeen, 5);
    EXPECT_GT(enclosedSeen, 0);
}

TEST_F(WindowGeosTest, OrientationAgreesWithCounterClockwise)
{
    // Flag 1 first leaves the polygons counter-clockwise, so the pass with flag 0 has to reverse
    // every one of them, whatever order they were created in.
    for (int flag : {1, 0})
        for (OBJHANDLE polygon : handles) {
            ASSERT_EQ(m_PolygonClockDirection(window, polygon, flag), 1);
            int32_t total = 0;
            // The first call has no buffer and only asks for the number of points; the second
            // fills a vector of that size.
            map_polygon_Get(window, polygon, &total, nullptr, 0);
            std::vector<MAP_COORDPT> pts(static_cast<size_t>(total));
            map_polygon_Get(window, polygon, nullptr, pts.data(), total);
            GEOSGeometry *g = toGeos(pts);
            char ccw = 0;
            // The ring and its sequence still belong to g, so they are only read here and g alone
            // is destroyed.
            GEOSCoordSeq_isCCW_r(geos, GEOSGeom_getCoordSeq_r(geos, GEOSGetExteriorRing_r(geos, g)), &ccw);
            GEOSGeom_destroy_r(geos, g);
            EXPECT_EQ(ccw != 0, flag != 0) << "flag " << flag;
        }
}

} // namespace
