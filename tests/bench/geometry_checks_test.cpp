// The geometry benchmark's checks against planted faults: one query
// answered the other way, an answer missing, a length or area off by more
// than the summing order explains.
#include "bench/geometry/geometry_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(GeometryChecks, EveryQueryMustBeAnsweredAsByGeos)
{
    const std::vector<char> truth = {1, 0, 0, 1, 1};
    EXPECT_TRUE(geometry_bench::CheckAnswers(truth, truth).passed);
    // Any non-zero answer is inside.
    EXPECT_TRUE(geometry_bench::CheckAnswers({2, 0, 0, 1, 1}, truth).passed);
    EXPECT_FALSE(geometry_bench::CheckAnswers({1, 0, 1, 1, 1}, truth).passed);
    EXPECT_FALSE(geometry_bench::CheckAnswers({1, 0, 0, 1}, truth).passed);
    // The same number inside, but not the same points: a count would pass.
    EXPECT_FALSE(geometry_bench::CheckAnswers({0, 1, 0, 1, 1}, truth).passed);
}

TEST(GeometryChecks, MeasuresWithinTheSummingOrder)
{
    const double truth = 6283185.307179586;
    struct Figure {
        const char *what;
        double ours;
        bool passes;
    };
    const Figure figures[] = {
        {"the same", truth, true},
        {"a few ulps off", std::nextafter(std::nextafter(truth, 0.0), 0.0), true},
        {"one edge left out", truth - 62.8, false},
        {"a millionth off", truth * (1 + 1e-6), false},
        {"negative (orientation lost)", -truth, false},
        {"not a number", std::nan(""), false},
    };
    for (const Figure &f : figures)
        EXPECT_EQ(geometry_bench::CheckMeasure("perimeter", f.ours, truth).passed, f.passes) << f.what;
}

} // namespace
