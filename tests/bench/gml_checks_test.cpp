// The GML benchmark's check against planted faults in what the reader and
// the outside reader found.
#include "bench/gml/gml_checks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The tally that both tests take as the truth. Its xs sum, 3250000123, is beyond a signed 32-bit
// integer and its ids sum is far beyond 32 bits, so a narrower total would not hold them.
gml_bench::Tally WrittenTally()
{
    gml_bench::Tally t;
    t.features = 3;
    t.vertices = 65;
    t.tags = 40;
    t.xs = 3250000123;
    t.ys = 975000456;
    t.ids = 3000000000000003ull;
    return t;
}

TEST(GmlChecks, TheTrueScanPasses)
{
    const bench::Verdict v = gml_bench::CheckScan(true, WrittenTally(), 3, WrittenTally(), 12.5, 64);
    EXPECT_TRUE(v.passed) << v.why;
}

TEST(GmlChecks, PlantedFaultsFail)
{
    // The defaults are values that pass: read succeeded, 3 features counted outside, 10 MB under
    // the limit of 64. An entry therefore fails only through the one thing its change touches.
    struct Planted {
        const char *fault;
        gml_bench::Tally ours;
        bool read = true;
        int64_t outside = 3;
        double peakMB = 10;
    };
    std::vector<Planted> planted;
    // Each fault starts from a fresh WrittenTally and is stored as a copy, so no change carries
    // over into the next entry.
    const auto with = [&planted](const char *fault, auto change) {
        Planted p{fault, WrittenTally()};
        change(p);
        planted.push_back(p);
    };
    with("the reader failed", [](Planted &p) { p.read = false; });
    with("a tag missed", [](Planted &p) { --p.ours.tags; });
    with("a feature lost", [](Planted &p) { --p.ours.features; });
    with("a vertex lost", [](Planted &p) { --p.ours.vertices; });
    with("an x a centimetre off", [](Planted &p) { ++p.ours.xs; });
    with("a y a centimetre off", [](Planted &p) { --p.ours.ys; });
    with("a feature's number misread", [](Planted &p) { p.ours.ids += 10; });
    with("the memory over its limit", [](Planted &p) { p.peakMB = 64.5; });
    with("the outside reader counted a feature less", [](Planted &p) { p.outside = 2; });
    // -1 is simply another count than 3, so it has to fail like the 2 above.
    with("the outside reader did not run", [](Planted &p) { p.outside = -1; });
    for (const Planted &p : planted)
        EXPECT_FALSE(gml_bench::CheckScan(p.read, p.ours, p.outside, WrittenTally(), p.peakMB, 64).passed)
            << p.fault;
}

} // namespace
