// The automation benchmark's checks against planted faults in the polygons
// added and in the objects a walk saw.
#include "bench/automation/automation_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Rings = std::vector<std::vector<int32_t>>; // x, y pairs

// A square of four points and a triangle of three. Neither ring repeats its first point at the
// end.
const Rings kGivenRings = {{0, 0, 800, 0, 800, 800, 0, 800}, {1000, 0, 1800, 0, 1800, 800}};

TEST(AutomationChecks, ThePolygonsGivenPassInAnyOrder)
{
    EXPECT_TRUE(
        automation_bench::CheckAdded(bench::ShapeTally::Of(kGivenRings), bench::ShapeTally::Of(kGivenRings))
            .passed);
    // The rings change places but keep their own points, so the check may not depend on the order
    // in which polygons were added.
    const Rings reordered = {kGivenRings[1], kGivenRings[0]};
    EXPECT_TRUE(
        automation_bench::CheckAdded(bench::ShapeTally::Of(reordered), bench::ShapeTally::Of(kGivenRings))
            .passed);
    EXPECT_TRUE(automation_bench::CheckSeen(100, 100, 100).passed);
    EXPECT_TRUE(automation_bench::CheckLayerNumbers(3, 3, 1, 1).passed);
}

TEST(AutomationChecks, PlantedFaultsFail)
{
    struct Planted {
        const char *fault;
        Rings made;
    };
    // Counts and plain sums would miss several of these. Trading 10 between the first x of each
    // ring (0 to 10, 1000 to 990) leaves the sum of x at 6200, and turning (800, 0) into (0, 800)
    // leaves the square's x and y together at 3200.
    const Planted planted[] = {
        {"a polygon lost", {kGivenRings[0]}},
        {"a point lost", {{0, 0, 800, 0, 800, 800}, kGivenRings[1]}},
        {"the points in another order", {{800, 0, 0, 0, 800, 800, 0, 800}, kGivenRings[1]}},
        {"an x and its y swapped", {{0, 0, 0, 800, 800, 800, 0, 800}, kGivenRings[1]}},
        {"x traded between polygons", {{10, 0, 800, 0, 800, 800, 0, 800}, {990, 0, 1800, 0, 1800, 800}}},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(
            automation_bench::CheckAdded(bench::ShapeTally::Of(p.made), bench::ShapeTally::Of(kGivenRings))
                .passed)
            << p.fault;
    // One of the first two counts is wrong at a time, so each must agree with the third by itself.
    EXPECT_FALSE(automation_bench::CheckSeen(99, 100, 100).passed);
    EXPECT_FALSE(automation_bench::CheckSeen(100, 0, 100).passed);
    EXPECT_FALSE(automation_bench::CheckLayerNumbers(-1, 3, 1, 1).passed) << "nothing read";
    EXPECT_FALSE(automation_bench::CheckLayerNumbers(3, 3, 3, 1).passed) << "the other map's layer";
}

} // namespace
