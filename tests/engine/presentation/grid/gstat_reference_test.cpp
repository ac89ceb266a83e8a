// The interpolation against grids made by gstat from the same samples
// (tests/data/grid/gstat_reference.R says how): inverse distance over all
// samples and ordinary kriging with the three variogram models.
#include "engine/presentation/grid/grid_interpolation.h"

#include "test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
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
            row.push_back(std::stod(cell));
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
        int column; // in the grid file: 2 idw, 3 exponential, 4 spherical, 5 gaussian
        int32_t model;
        double tolerance; // relative
    } cases[] = {
        {"scattered", 2, -1, 1e-9},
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
            const double ours =
                kriging ? kriging->Value(node[0], node[1]) : InverseDistanceAll(samples, node[0], node[1], 2);
            const double theirs = node[size_t(c.column)];
            ASSERT_GT(theirs, 0.0); // positive samples: the clamp at 0 plays no part
            ASSERT_NEAR(ours, theirs, c.tolerance * std::fabs(theirs))
                << c.set << " column " << c.column << " at " << node[0] << "," << node[1];
        }
    }
}
