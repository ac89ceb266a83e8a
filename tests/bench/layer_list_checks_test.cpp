// The layer list benchmark's check against planted faults: a layer not
// listed, listed twice, renamed, a theme member lost, rows that do not
// match the listed layers.
#include "bench/layer_list/layer_list_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two plain layers, then the same two as members of a theme.
const std::vector<std::string> kRead = {"Layer 0", "Layer 1", "Layer 0", "Layer 1"};

TEST(LayerListChecks, TheSameLayersInAnyOrderPass)
{
    EXPECT_TRUE(
        layer_list_bench::CheckListed({"Layer 1", "Layer 0", "Layer 1", "Layer 0"}, kRead, 2, 2).passed);
}

TEST(LayerListChecks, PlantedFaultsFail)
{
    struct Planted {
        const char *fault;
        std::vector<std::string> listed;
        int64_t rows;
    };
    const Planted planted[] = {
        {"a theme member lost", {"Layer 0", "Layer 1", "Layer 0"}, 2},
        {"a layer listed three times", {"Layer 0", "Layer 1", "Layer 0", "Layer 1", "Layer 1"}, 2},
        {"a layer renamed", {"Layer 0", "Layer 9", "Layer 0", "Layer 1"}, 2},
        {"a row missing", {"Layer 0", "Layer 1", "Layer 0", "Layer 1"}, 1},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(layer_list_bench::CheckListed(p.listed, kRead, p.rows, 2).passed) << p.fault;
    EXPECT_FALSE(layer_list_bench::CheckListed({}, {}, 0, 0).passed) << "nothing to list";
}

} // namespace
