// The grid benchmark's checks: a grid within the tolerance of the
// reference's passes, planted faults fail (a node off by more than the
// tolerance, a NaN, a node lost, nodes swapped; for the kriging system
// none made, an estimate not a number or an allocation per node).
#include "bench/grid/grid_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace {

std::vector<double> Grid()
{
    std::vector<double> g;
    for (int i = 0; i < 16; ++i)
        g.push_back(10 + 3.5 * i);
    return g;
}

TEST(GridChecks, GridsWithinTheTolerancePass)
{
    std::vector<double> near = Grid();
    for (double &v : near)
        v *= 1 + 5e-10;
    bench::Verdict v = grid_bench::CheckNodes(near, Grid(), 16, 1e-9);
    EXPECT_TRUE(v.passed) << v.why;
    v = grid_bench::CheckNodes(Grid(), Grid(), 16, 0);
    EXPECT_TRUE(v.passed) << v.why;
}

TEST(GridChecks, PlantedFaultsFail)
{
    using Plant = std::function<void(std::vector<double> &)>;
    const std::pair<const char *, Plant> planted[] = {
        {"a node off by 2e-9 of its value", [](std::vector<double> &g) { g[5] *= 1 + 2e-9; }},
        {"a node that is not a number", [](std::vector<double> &g) { g[0] = std::nan(""); }},
        {"an infinite node", [](std::vector<double> &g) { g[15] = HUGE_VAL; }},
        {"a node lost", [](std::vector<double> &g) { g.pop_back(); }},
        {"two nodes swapped", [](std::vector<double> &g) { std::swap(g[3], g[4]); }},
        {"no grid", [](std::vector<double> &g) { g.clear(); }},
    };
    for (const auto &[fault, plant] : planted) {
        std::vector<double> faulty = Grid();
        plant(faulty);
        EXPECT_FALSE(grid_bench::CheckNodes(faulty, Grid(), 16, 1e-9).passed) << fault << " (ours)";
        EXPECT_FALSE(grid_bench::CheckNodes(Grid(), faulty, 16, 1e-9).passed)
            << fault << " (the reference's)";
    }
    // Equal values asked for: the least difference fails.
    std::vector<double> ulp = Grid();
    ulp[7] = std::nextafter(ulp[7], 1e9);
    EXPECT_FALSE(grid_bench::CheckNodes(ulp, Grid(), 16, 0).passed);
}

TEST(GridChecks, KrigingSystem)
{
    EXPECT_TRUE(grid_bench::CheckKrigingSystem(true, 211079, 0).passed);
    EXPECT_FALSE(grid_bench::CheckKrigingSystem(true, 211079, 1).passed) << "an allocation per node";
    EXPECT_FALSE(grid_bench::CheckKrigingSystem(true, 211079, -1).passed) << "the node loop never ran";
    EXPECT_FALSE(grid_bench::CheckKrigingSystem(true, std::nan(""), 0).passed) << "an estimate not a number";
    EXPECT_FALSE(grid_bench::CheckKrigingSystem(false, 0, 0).passed) << "no system";
}

} // namespace
