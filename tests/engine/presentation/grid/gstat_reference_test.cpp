// The interpolation against grids made by gstat from the same samples
// (tests/data/grid/gstat_reference.R says how): inverse distance over all
// samples and ordinary kriging with the three variogram models; the gaussian
// model on scattered samples of growing number, whose system turns singular
// to the precision of doubles.
#include "engine/presentation/grid/grid_interpolation.h"

#include "test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The rows of a comma-separated file with a header line, as numbers.
std::vector<std::vector<double>> ReadTable(const std::string &name)
{
    std::ifstream in(std::string(MAP_TEST_DATA_DIR) + "/grid/" + name);
    std::vector<std::vector<double>> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<double> row;
        std::stringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ','))
            row.push_back(cell == "NA" ? std::nan("") : std::stod(cell));
        rows.push_back(row);
    }
    return rows;
}

std::vector<GridSample> ReadSamples(const std::string &name)
{
    std::vector<GridSample> samples;
    for (const std::vector<double> &r : ReadTable(name))
        samples.push_back({r.at(0), r.at(1), r.at(2)});
    return samples;
}

} // namespace

TEST(GridAgainstGstat, InverseDistanceAndKriging)
{
    struct Case {
        const char *set;
        // in the grid file: 2 idw (power 2), 3 exponential, 4 spherical, 5
        // gaussian, 6 to 8 idw with powers 1, 3 and 5
        int column;
        int32_t model;
        double tolerance;  // relative
        int32_t power = 2; // inverse distance
    } cases[] = {
        {"scattered", 2, -1, 1e-9},
        // Powers other than 2; a power below 1 weighs as 1.
        {"scattered", 6, -1, 1e-9, 1},
        {"scattered", 6, -1, 1e-9, 0},
        {"scattered", 7, -1, 1e-9, 3},
        {"scattered", 8, -1, 1e-9, 5},
        {"spaced", 7, -1, 1e-9, 3},
        {"scattered", 3, GRID_VARIOGRAM_EXPONENTIAL, 1e-9},
        {"scattered", 4, GRID_VARIOGRAM_SPHERICAL, 1e-9},
        {"spaced", 2, -1, 1e-9},
        {"spaced", 3, GRID_VARIOGRAM_EXPONENTIAL, 1e-9},
        {"spaced", 4, GRID_VARIOGRAM_SPHERICAL, 1e-9},
        {"spaced", 5, GRID_VARIOGRAM_GAUSSIAN, 1e-6},
    };
    for (const Case &c : cases) {
        const std::vector<GridSample> samples = ReadSamples(std::string(c.set) + "_samples.csv");
        const std::vector<std::vector<double>> grid = ReadTable(std::string(c.set) + "_grid.csv");
        ASSERT_EQ(samples.size(), std::string(c.set) == "scattered" ? 50u : 16u);
        ASSERT_EQ(grid.size(), 400u);
        std::optional<KrigingEstimator> kriging;
        if (c.model >= 0) {
            kriging = KrigingEstimator::Make(samples, c.model, nullptr, nullptr);
            ASSERT_TRUE(kriging) << c.set << " model " << c.model;
        }
        for (const std::vector<double> &node : grid) {
            const double ours = kriging ? kriging->Value(node[0], node[1])
                                        : InverseDistanceAll(samples, node[0], node[1], c.power);
            const double theirs = node[size_t(c.column)];
            ASSERT_GT(theirs, 0.0); // positive samples: the clamp at 0 plays no part
            ASSERT_NEAR(ours, theirs, c.tolerance * std::fabs(theirs))
                << c.set << " column " << c.column << " power " << c.power << " at " << node[0] << ","
                << node[1];
        }
    }
}

// gstat solves the smaller sets and finds the matrix singular from 100
// samples on (NA at every node). The kriging refuses those too, and also the
// sets of 40 and 60 samples, whose condition number is above 1e12: gstat's
// values there (tens of thousands from samples of 10 to 100) carry fewer
// than four trustworthy digits. Where both solve, the grids agree, and
// without a nugget the estimate at each sample is its value.
TEST(GridAgainstGstat, GaussianModelOnScatteredSamplesOfGrowingNumber)
{
    std::map<int, std::vector<GridSample>> sets;
    for (const std::vector<double> &r : ReadTable("gaussian_samples.csv"))
        sets[int(r.at(0))].push_back({r.at(1), r.at(2), r.at(3)});
    std::map<int, std::vector<std::vector<double>>> grids;
    for (const std::vector<double> &r : ReadTable("gaussian_grid.csv"))
        grids[int(r.at(0))].push_back(r);
    const std::pair<int, bool> cases[] = {{5, true},    {8, true},    {10, true},   {12, true},  {15, true},
                                          {20, true},   {30, true},   {40, false},  {60, false}, {100, false},
                                          {200, false}, {500, false}, {1000, false}};
    ASSERT_EQ(sets.size(), std::size(cases));
    for (auto [n, solved] : cases) {
        const std::vector<GridSample> &samples = sets[n];
        const std::vector<std::vector<double>> &grid = grids[n];
        ASSERT_EQ(samples.size(), size_t(n));
        ASSERT_EQ(grid.size(), 100u);
        bool cancelled = true;
        const std::optional<KrigingEstimator> k =
            KrigingEstimator::Make(samples, GRID_VARIOGRAM_GAUSSIAN, nullptr, &cancelled);
        EXPECT_FALSE(cancelled);
        size_t gstatSolved = 0;
        double largest = 0.0;
        for (const std::vector<double> &node : grid)
            if (std::isfinite(node[3])) {
                ++gstatSolved;
                largest = std::max(largest, std::fabs(node[3]));
            }
        EXPECT_EQ(gstatSolved, n < 100 ? grid.size() : 0u) << n << " samples";
        ASSERT_EQ(bool(k), solved) << n << " samples";
        if (!k)
            continue;
        for (const std::vector<double> &node : grid) {
            const double theirs = node[3];
            // The engine paints no value below 0.
            EXPECT_NEAR(k->Value(node[1], node[2]), std::max(theirs, 0.0), 1e-6 * largest)
                << n << " samples at " << node[1] << "," << node[2];
        }
        for (const GridSample &g : samples)
            EXPECT_NEAR(k->Value(g.x, g.y), g.value, 1e-6 * g.value) << n << " samples";
    }
}
