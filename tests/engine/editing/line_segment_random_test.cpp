// The segment crossing test and intersection point against GEOS over random
// segments, short and long, across the whole 32-bit plane among them.
#include "engine/geometry/line_segment.h"

#include "tests/support/geos_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

TEST(LinesegmentRandom, CrossingsAndPointsAgreeWithGeos)
{
    GeosContext geos;
    GEOSContextHandle_t c = geos.ctx();
    std::mt19937 rng(5107);
    auto segment = [&](const MAP_COORDPT &a, const MAP_COORDPT &b) {
        GEOSCoordSequence *seq = GEOSCoordSeq_create_r(c, 2, 2);
        GEOSCoordSeq_setXY_r(c, seq, 0, a.x, a.y);
        GEOSCoordSeq_setXY_r(c, seq, 1, b.x, b.y);
        return GEOSGeom_createLineString_r(c, seq);
    };
    int crossing = 0;
    for (int round = 0; round < 20000; ++round) {
        // Small grids give touching and collinear cases; the full range
        // tests the arithmetic near the plane's edge.
        const int32_t span = round % 3 == 0 ? 8 : round % 3 == 1 ? 1000000 : INT32_MAX;
        std::uniform_int_distribution<int64_t> coordinate(-int64_t(span), span);
        MAP_COORDPT p[4];
        for (MAP_COORDPT &q : p)
            q = {int32_t(coordinate(rng)), int32_t(coordinate(rng))};
        const std::string what =
            "round " + std::to_string(round) + ": " + std::to_string(p[0].x) + "," + std::to_string(p[0].y) +
            " " + std::to_string(p[1].x) + "," + std::to_string(p[1].y) + " / " + std::to_string(p[2].x) +
            "," + std::to_string(p[2].y) + " " + std::to_string(p[3].x) + "," + std::to_string(p[3].y);
        GEOSGeometry *a = segment(p[0], p[1]), *b = segment(p[2], p[3]);
        const bool meets = GEOSIntersects_r(c, a, b) == 1;
        const bool pointA = p[0].x == p[1].x && p[0].y == p[1].y,
                   pointB = p[2].x == p[3].x && p[2].y == p[3].y;
        // Two points are no segments to cross.
        if (!(pointA && pointB))
            EXPECT_EQ(LineSegmentsIntersect(&p[0], &p[1], &p[2], &p[3]) != 0, meets) << what;
        crossing += meets;
        // A single crossing point: the one written lies within a unit of
        // GEOS's (rounded to whole units).
        const Linesegment sa{p[0].x, p[0].y, p[1].x, p[1].y}, sb{p[2].x, p[2].y, p[3].x, p[3].y};
        MAP_COORDPT at{};
        const int found = LinesegmentIntersection(&sa, &sb, &at);
        GEOSGeometry *both = GEOSIntersection_r(c, a, b);
        if (meets && GEOSGeomTypeId_r(c, both) == GEOS_POINT && !pointA && !pointB) {
            double x = 0, y = 0;
            GEOSGeomGetX_r(c, both, &x);
            GEOSGeomGetY_r(c, both, &y);
            EXPECT_EQ(found, 1) << what;
            if (found) {
                // Relative to the coordinates' size: doubles hold 53 bits.
                const double slack = 1.0 + std::ldexp(std::fabs(x) + std::fabs(y), -40);
                EXPECT_LE(std::fabs(at.x - x), slack) << what;
                EXPECT_LE(std::fabs(at.y - y), slack) << what;
            }
        }
        GEOSGeom_destroy_r(c, both);
        GEOSGeom_destroy_r(c, a);
        GEOSGeom_destroy_r(c, b);
    }
    EXPECT_GT(crossing, 1000);
}
