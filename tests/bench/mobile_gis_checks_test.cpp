// The mobile GIS benchmark's check against planted faults in the rows of a
// saved map set.
#include "bench/mobile_gis/mobile_gis_checks.h"

#include <gtest/gtest.h>

namespace {

TEST(MobileGisChecks, TheSameRowsAsGivenPass)
{
    const mobile_gis_bench::Rows truth{140, 0x1234abcdull};
    EXPECT_TRUE(mobile_gis_bench::CheckStore(truth, truth, 140).passed);
}

TEST(MobileGisChecks, PlantedFaultsFail)
{
    const mobile_gis_bench::Rows truth{140, 0x1234abcdull};
    struct Planted {
        const char *fault;
        mobile_gis_bench::Rows ours, reference;
    };
    const Planted planted[] = {
        {"a row lost", {139, truth.hash}, truth},
        {"a column's bytes changed", {140, truth.hash ^ 1}, truth},
        {"both sides lost the same row", {139, truth.hash}, {139, truth.hash}},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(mobile_gis_bench::CheckStore(p.ours, p.reference, 140).passed) << p.fault;
}

} // namespace
