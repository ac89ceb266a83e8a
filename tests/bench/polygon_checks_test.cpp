// The polygon benchmark's checks and the GEOS judge of rings in the map's
// form, against planted faults: a ring that crosses itself, overlapping
// outlines, a hole outside its outline or crossing it, a wrong area, and
// valid results with bridged holes that must pass.
#include "bench/polygon/polygon_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using bench::XYRing;

// Clockwise squares (y up): the map's outlines.
XYRing Square(double x, double y, double side)
{
    return {{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}};
}

// A clockwise 100-square with an anticlockwise 20-square hole at (40, 40)
// joined by a bridge from its left side's corner (0, 40) to the hole's
// corner (40, 40), walked there and back.
XYRing Keyhole()
{
    return {{0, 0},   {0, 40}, {40, 40}, {60, 40},   {60, 60}, {40, 60},
            {40, 40}, {0, 40}, {0, 100}, {100, 100}, {100, 0}};
}

TEST(PolygonChecks, LoopsAreCutAtRepeatedVertices)
{
    const std::vector<XYRing> loops = bench::GeosJudge::LoopsOf(Keyhole());
    ASSERT_EQ(loops.size(), 2u);
    double outline = 0, hole = 0;
    for (const XYRing &l : loops)
        (bench::TwiceSignedArea(l) < 0 ? outline : hole) += std::fabs(bench::TwiceSignedArea(l)) / 2;
    EXPECT_EQ(outline, 10000);
    EXPECT_EQ(hole, 400);
}

TEST(PolygonChecks, ValidResultsPass)
{
    struct Valid {
        const char *what;
        std::vector<XYRing> rings;
        double area;
    };
    const Valid valid[] = {
        {"one square", {Square(0, 0, 100)}, 10000},
        {"two squares apart", {Square(0, 0, 100), Square(200, 0, 100)}, 20000},
        {"two squares touching at a corner", {Square(0, 0, 100), Square(100, 100, 10)}, 10100},
        {"a bridged hole", {Keyhole()}, 9600},
        {"an island in the hole", {Keyhole(), Square(45, 45, 10)}, 9700},
    };
    for (const Valid &v : valid) {
        const bench::Verdict verdict = polygon_bench::CheckBoolean(true, v.rings, v.area);
        EXPECT_TRUE(verdict.passed) << v.what << ": " << verdict.why;
    }
}

TEST(PolygonChecks, PlantedFaultsFail)
{
    // Outline and hole of the keyhole with the hole moved to cross the
    // outline's right side.
    XYRing crossing = Keyhole();
    for (size_t i = 3; i <= 5; ++i)
        crossing[i].first += 50;
    crossing[2].first += 50;
    crossing[6].first += 50;
    struct Planted {
        const char *fault;
        bool completed;
        std::vector<XYRing> rings;
        double referenceArea;
    };
    const Planted planted[] = {
        {"the operation failed", false, {Square(0, 0, 100)}, 10000},
        {"the area of a lost piece", true, {Square(0, 0, 100)}, 20000},
        // A bow tie: its halves' signed areas cancel, so only GEOS sees it.
        {"a ring that crosses itself", true, {{{0, 0}, {100, 100}, {100, 0}, {0, 100}}}, NAN},
        {"overlapping outlines", true, {Square(0, 0, 100), Square(50, 50, 100)}, NAN},
        {"a hole outside every outline",
         true,
         {Square(0, 0, 100), {{200, 0}, {300, 0}, {300, 100}, {200, 100}}},
         NAN},
        {"a hole crossing its outline", true, {crossing}, NAN},
        {"an outline turned the wrong way", true, {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}}, NAN},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(polygon_bench::CheckBoolean(p.completed, p.rings, p.referenceArea).passed) << p.fault;
}

// The judge of a reference's own result: a GEOS geometry as it stands.
TEST(PolygonChecks, AReferenceGeometryIsJudgedByGeos)
{
    const bench::GeosJudge geos;
    const GEOSContextHandle_t h = geos.Handle();
    GEOSGeometry *square = GEOSGeom_createPolygon_r(h, geos.LinearRing(Square(0, 0, 10)), nullptr, 0);
    GEOSGeometry *bowTie =
        GEOSGeom_createPolygon_r(h, geos.LinearRing({{0, 0}, {10, 10}, {10, 0}, {0, 10}}), nullptr, 0);
    struct Judged {
        const char *what;
        const GEOSGeometry *geometry;
        bool valid;
    } judged[] = {{"a square", square, true}, {"a bow tie", bowTie, false}, {"no geometry", nullptr, false}};
    for (const Judged &j : judged) {
        bench::Checker c;
        bench::CheckGeometryValid(c, "the result", h, j.geometry);
        EXPECT_EQ(c.Result().passed, j.valid) << j.what << ": " << c.Result().why;
    }
    bench::Checker c;
    bench::CheckGeometryValid(c, "the result", h, bowTie);
    EXPECT_NE(c.Result().why.find("the result is not valid by GEOS: Self-intersection"), std::string::npos)
        << c.Result().why;
    GEOSGeom_destroy_r(h, square);
    GEOSGeom_destroy_r(h, bowTie);
}

} // namespace
