// The transforms benchmark's check against planted faults in the converted
// window points.
#include "bench/transforms/transforms_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct WindowPoint {
    int32_t x, y;
};

// The points include the origin, a negative x and a y beyond the others' range, so that signs and
// large values are compared too.
const std::vector<WindowPoint> kLoopPoints = {{0, 0}, {799, 599}, {-40, 1200}, {12, 7}};

TEST(TransformsChecks, TheLoopsPointsPassAndAPixelOfRoundingIsAllowed)
{
    EXPECT_TRUE(transforms_bench::CheckConverted(kLoopPoints.data(), 4, kLoopPoints.data(), 4, 1).passed);
    std::vector<WindowPoint> rounded = kLoopPoints;
    // Each change is one pixel, one upwards and one downwards: the tolerance of 1 is inclusive and
    // holds in both directions.
    rounded[1].x += 1;
    rounded[2].y -= 1;
    EXPECT_TRUE(transforms_bench::CheckConverted(rounded.data(), 4, kLoopPoints.data(), 4, 1).passed);
}

TEST(TransformsChecks, PlantedFaultsFail)
{
    std::vector<WindowPoint> twoOff = kLoopPoints;
    twoOff[3].x += 2;
    std::vector<WindowPoint> swapped = kLoopPoints;
    // (799, 599) becomes (599, 799). The origin would not show such a swap, as its coordinates are
    // equal.
    std::swap(swapped[1].x, swapped[1].y);
    std::vector<WindowPoint> flipped = kLoopPoints; // y not turned downwards
    // 1200 becomes -1200, far beyond the tolerance.
    flipped[2].y = -flipped[2].y;
    struct Planted {
        const char *fault;
        std::vector<WindowPoint> points;
        int64_t converted;
    };
    // In the last case the points are all correct and only the number reported as converted is 3
    // instead of 4, so the counts must be compared as well.
    const Planted planted[] = {
        {"a coordinate two pixels off", twoOff, 4},
        {"x and y of a point swapped", swapped, 4},
        {"y flipped", flipped, 4},
        {"a point left out of the count", kLoopPoints, 3},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(
            transforms_bench::CheckConverted(p.points.data(), p.converted, kLoopPoints.data(), 4, 1).passed)
            << p.fault;
}

} // namespace
