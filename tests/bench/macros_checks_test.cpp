// The macros benchmark's check against planted faults: a polygon on
// another layer or left selected, a polygon lost, a layer's colour, the
// active layer, a failed run, and runs that changed nothing.
#include "bench/macros/macros_checks.h"

#include <gtest/gtest.h>

namespace {

macros_bench::MapState Start()
{
    macros_bench::MapState s;
    s.objects = {{"P0", {"L0", false}}, {"P1", {"L1", false}}, {"P2", {"L2", false}}};
    s.layers = {{"L0", {0, -1}}, {"L1", {0, -1}}, {"L2", {0, -1}}};
    s.active = "L0";
    return s;
}

macros_bench::MapState End()
{
    macros_bench::MapState s = Start();
    s.objects["P0"].first = "L1";
    s.layers["L1"] = {0x123456, 0x00FF00};
    s.active = "L1";
    return s;
}

TEST(MacrosChecks, MapsThatEndAlikePass)
{
    const bench::Verdict v = macros_bench::CheckEnds(End(), End(), Start(), 3, 0);
    EXPECT_TRUE(v.passed) << v.why;
}

TEST(MacrosChecks, PlantedFaultsFail)
{
    struct Planted {
        const char *fault;
        macros_bench::MapState macro;
        int64_t failedRuns = 0;
    };
    std::vector<Planted> planted;
    planted.push_back({"a polygon on another layer", End()});
    planted.back().macro.objects["P2"].first = "L0";
    planted.push_back({"a polygon left selected", End()});
    planted.back().macro.objects["P1"].second = true;
    planted.push_back({"a polygon lost", End()});
    planted.back().macro.objects.erase("P2");
    planted.push_back({"a polygon under another identifier", End()});
    planted.back().macro.objects["P9"] = planted.back().macro.objects["P2"];
    planted.back().macro.objects.erase("P2");
    planted.push_back({"a line colour", End()});
    planted.back().macro.layers["L1"].first = 0x123457;
    planted.push_back({"a fill left out", End()});
    planted.back().macro.layers["L1"].second = -1;
    planted.push_back({"a layer lost", End()});
    planted.back().macro.layers.erase("L2");
    planted.push_back({"another active layer", End()});
    planted.back().macro.active = "L0";
    planted.push_back({"a failed run", End(), 1});
    for (const Planted &p : planted)
        EXPECT_FALSE(macros_bench::CheckEnds(p.macro, End(), Start(), 3, p.failedRuns).passed) << p.fault;
    // Runs that did nothing: both maps as they started.
    EXPECT_FALSE(macros_bench::CheckEnds(Start(), Start(), Start(), 3, 0).passed);
    // Fewer polygons than the maps were built with.
    EXPECT_FALSE(macros_bench::CheckEnds(End(), End(), Start(), 4, 0).passed);
}

} // namespace
