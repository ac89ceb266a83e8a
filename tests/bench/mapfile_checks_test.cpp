// The map document benchmark's checks against planted faults in the
// polylines read back and in the bytes moved.
#include "bench/mapfile/mapfile_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using DocumentPolylines = std::vector<std::vector<int32_t>>; // x, y pairs

// Three polylines of 3, 2 and 3 points. Their lengths and coordinates differ, so a lost, moved or
// swapped point changes what is tallied.
const DocumentPolylines kSaved = {{0, 0, 1, -1, 2, -2}, {5, 5, 6, 4}, {-7, 3, 9, 1, 2, 2}};

TEST(MapfileChecks, TheDocumentAsSavedPassesInAnyOrderOfPolylines)
{
    EXPECT_TRUE(
        mapfile_bench::CheckDocument(bench::ShapeTally::Of(kSaved), bench::ShapeTally::Of(kSaved)).passed);
    // Whole polylines change places while the points inside each keep their order. A point order
    // changed within a polyline is a fault, planted below.
    const DocumentPolylines reordered = {kSaved[2], kSaved[0], kSaved[1]};
    EXPECT_TRUE(
        mapfile_bench::CheckDocument(bench::ShapeTally::Of(reordered), bench::ShapeTally::Of(kSaved)).passed);
}

TEST(MapfileChecks, PlantedFaultsInTheReadFail)
{
    struct Planted {
        const char *fault;
        DocumentPolylines read;
    };
    // Several rows keep the simple totals, so counting or summing alone would miss them. In the
    // traded row the first x goes from 0 to 1 and another from 5 to 4: still three polylines,
    // eight points and an x sum of 18. In the swapped row (1, -1) becomes (-1, 1), which keeps the
    // sum of all numbers.
    const Planted planted[] = {
        {"a polyline lost", {kSaved[0], kSaved[1]}},
        {"a point lost", {{0, 0, 1, -1}, kSaved[1], kSaved[2]}},
        {"two points of a polyline in the other order", {{1, -1, 0, 0, 2, -2}, kSaved[1], kSaved[2]}},
        {"an x and its y swapped", {{0, 0, -1, 1, 2, -2}, kSaved[1], kSaved[2]}},
        {"x traded between polylines", {{1, 0, 1, -1, 2, -2}, {4, 5, 6, 4}, kSaved[2]}},
        {"a point moved", {kSaved[0], kSaved[1], {-7, 3, 9, 1, 2, 3}}},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(
            mapfile_bench::CheckDocument(bench::ShapeTally::Of(p.read), bench::ShapeTally::Of(kSaved)).passed)
            << p.fault;
}

TEST(MapfileChecks, BytesMustEqualTheDocumentsOnBothSides)
{
    EXPECT_TRUE(mapfile_bench::CheckBytes(1000, 1000, 1000).passed);
    // From here one side at a time is wrong while the other moves exactly 1000 bytes, so neither
    // side's count can stand in for the other's.
    EXPECT_FALSE(mapfile_bench::CheckBytes(999, 1000, 1000).passed);
    EXPECT_FALSE(mapfile_bench::CheckBytes(1000, 1 << 20, 1000).passed); // a whole block too many
    EXPECT_FALSE(mapfile_bench::CheckBytes(1000, -1, 1000).passed);      // a file that did not open
}

} // namespace
