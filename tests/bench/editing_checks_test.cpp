// The editing benchmark's checks against planted faults in the reduced
// lines and in the faces built.
#include "bench/editing/editing_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Lines as x, y pairs; the first keeps (0, 0), (40, 30) and (90, -10), whose x add up to 130 and y
// to 20.
const std::vector<std::vector<int32_t>> kReduced = {{0, 0, 40, 30, 90, -10}, {5, 5, 60, 5}};

TEST(EditingChecks, TheSameReductionPasses)
{
    EXPECT_TRUE(
        editing_bench::CheckReduction(bench::ShapeTally::Of(kReduced), bench::ShapeTally::Of(kReduced))
            .passed);
}

TEST(EditingChecks, PlantedFaultsInTheReductionFail)
{
    struct Planted {
        const char *fault;
        std::vector<std::vector<int32_t>> lines;
    };
    // The second fault moves two points by one unit in opposite directions: 41 + 89 is still 130
    // and 29 - 9 still 20. The third keeps the very same points, so only their order gives it
    // away.
    const Planted planted[] = {
        {"a point dropped", {{0, 0, 90, -10}, kReduced[1]}},
        {"another point kept instead: same sums", {{0, 0, 41, 29, 89, -9}, kReduced[1]}},
        {"the kept points in another order", {{0, 0, 90, -10, 40, 30}, kReduced[1]}},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(
            editing_bench::CheckReduction(bench::ShapeTally::Of(p.lines), bench::ShapeTally::Of(kReduced))
                .passed)
            << p.fault;
}

TEST(EditingChecks, FacesPassOnlyWithTheSameAreasInAnyOrder)
{
    // The areas add up to 3600 and 900 occurs twice, so equal areas have to be matched as often as
    // they occur.
    const editing_bench::FaceAreas geos = {{900}, {900}, {450}, {1350}};
    EXPECT_TRUE(editing_bench::CheckFaces({{450}, {900}, {1350}, {900}}, geos).passed);
    struct Planted {
        const char *fault;
        editing_bench::FaceAreas ours;
    };
    // The merged and the resplit faces also total 3600, the latter with four faces as well, so the
    // areas must be compared one by one.
    const Planted planted[] = {
        {"a face lost", {{900}, {900}, {450}}},
        {"two faces merged: same total", {{1800}, {450}, {1350}}},
        {"a face split otherwise: same total, same count", {{900}, {900}, {900}, {900}}},
        {"no faces", {}},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(editing_bench::CheckFaces(p.ours, geos).passed) << p.fault;
    // Two empty results agree with each other, yet must fail, or a run that built nothing would
    // count as a pass.
    EXPECT_FALSE(editing_bench::CheckFaces({}, {}).passed); // both built nothing
}

} // namespace
