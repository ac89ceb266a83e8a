// The grid conversion benchmark's checks against planted faults: a
// position projected 2 mm off, a lost position, a not-a-number, and grid
// references that differ or are empty.
#include "bench/grid_conversion/grid_conversion_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using grid_conversion_bench::Projected;

TEST(GridConversionChecks, ProjectedMetresWithinAMillimetre)
{
    // Eastings come first, then northings; the same index in both is one position.
    const Projected truth{{400000.0, 512345.678, 300001.25}, {100000.0, 210987.654, 99999.5}};
    // 0.9 mm off, once upwards in an easting and once downwards in a northing, so the tolerance is
    // tried on both axes and in both directions.
    Projected close = truth;
    close.east[1] += 0.0009;
    close.north[2] -= 0.0009;
    EXPECT_TRUE(grid_conversion_bench::CheckProjected(truth, truth).passed);
    EXPECT_TRUE(grid_conversion_bench::CheckProjected(close, truth).passed);

    struct Planted {
        const char *fault;
        Projected ours;
    };
    // The 2 mm errors sit at the first easting and the last northing, so a loop that skips either
    // end is noticed. The lost position leaves both vectors, which stay equally long, 2 against 3.
    // The NaN matters because every ordered comparison with it is false: a check written as
    // "difference greater than tolerance" would let it through.
    Projected eastOff = truth, northOff = truth, lost = truth, nan = truth;
    eastOff.east[0] += 0.002;
    northOff.north[2] -= 0.002;
    lost.east.pop_back();
    lost.north.pop_back();
    nan.north[1] = std::nan("");
    const Planted planted[] = {{"an easting 2 mm off", eastOff},
                               {"a northing 2 mm off", northOff},
                               {"a position lost", lost},
                               {"a position not projected", nan}};
    for (const Planted &p : planted)
        EXPECT_FALSE(grid_conversion_bench::CheckProjected(p.ours, truth).passed) << p.fault;
}

TEST(GridConversionChecks, EveryGridReferenceTheSame)
{
    const std::vector<std::string> truth = {"SU 12345 67890", "TQ 30000 80000", "SX 00001 99999"};
    EXPECT_TRUE(grid_conversion_bench::CheckReferences(truth, truth).passed);
    // In turn: one last digit changed, the final reference missing, and an empty one in the middle
    // that leaves the count at 3.
    const std::vector<std::vector<std::string>> planted = {
        {"SU 12345 67890", "TQ 30000 80001", "SX 00001 99999"},
        {"SU 12345 67890", "TQ 30000 80000"},
        {"SU 12345 67890", "", "SX 00001 99999"},
    };
    for (const auto &ours : planted)
        EXPECT_FALSE(grid_conversion_bench::CheckReferences(ours, truth).passed);
    // An empty reference on both sides is a failed conversion, not a match.
    const std::vector<std::string> empty = {"SU 12345 67890", ""};
    EXPECT_FALSE(grid_conversion_bench::CheckReferences(empty, empty).passed);
}

} // namespace
