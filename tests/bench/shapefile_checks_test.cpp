// The shapefile benchmark's check against planted faults in what a reading
// of a set gave.
#include "bench/shapefile/shapefile_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One feature of a reading: a single ring, its coordinates in two lists of equal length, and its
// values in column order.
struct ShpFeature {
    std::vector<double> xs, ys;
    std::vector<std::string> values;
};

// Replays the features as a reader would report them: for each one the ring first, then its
// values, both under the feature's index. The ring's length is taken from xs alone, so a fault
// that changes the number of vertices must change ys too.
shapefile_bench::Seen ShpSeenOf(const std::vector<ShpFeature> &features, bool keep = true)
{
    shapefile_bench::Seen seen;
    for (size_t i = 0; i < features.size(); ++i) {
        const ShpFeature &f = features[i];
        seen.AddRing(int64_t(i), f.xs.data(), f.ys.data(), int64_t(f.xs.size()), keep);
        for (size_t c = 0; c < f.values.size(); ++c)
            seen.AddValue(int64_t(i), int(c), f.values[c], keep);
    }
    return seen;
}

const std::vector<ShpFeature> kShpTruth = {
    {{100.25, 100.5, 101.0, 100.0}, {200.0, 201.75, 200.0, 199.5}, {"00000", "P0", "Parcel 0"}},
    {{300.0, 300.0, 310.0}, {400.0, 410.0, 400.0}, {"00001", "P1", "Parcel 7"}},
};

TEST(ShapefileChecks, TheTrueReadingPasses)
{
    const bench::Verdict v = shapefile_bench::CheckRead(ShpSeenOf(kShpTruth), ShpSeenOf(kShpTruth));
    EXPECT_TRUE(v.passed) << v.why;
    // With keep false on both sides the true reading must pass as well. The planted faults below
    // run with the default, true.
    EXPECT_TRUE(shapefile_bench::CheckRead(ShpSeenOf(kShpTruth, false), ShpSeenOf(kShpTruth, false)).passed);
}

TEST(ShapefileChecks, PlantedFaultsFail)
{
    struct Planted {
        const char *fault;
        std::vector<ShpFeature> features;
    };
    std::vector<ShpFeature> swappedValues = kShpTruth; // same characters, other rows
    // "Parcel 0" and "Parcel 7" have the same length, so neither the count nor the sum of the
    // characters changes.
    std::swap(swappedValues[0].values[2], swappedValues[1].values[2]);
    std::vector<ShpFeature> changedCharacter = kShpTruth;
    changedCharacter[1].values[1] = "P2";
    std::vector<ShpFeature> swappedColumns = kShpTruth;
    // The row keeps its characters; only the column each value is reported under is wrong.
    std::swap(swappedColumns[0].values[0], swappedColumns[0].values[1]);
    std::vector<ShpFeature> xyTraded = kShpTruth; // an x and a y trade: same sum
    // 100.5 and 201.75 change places, so the vertex still adds up to 302.25.
    std::swap(xyTraded[0].xs[1], xyTraded[0].ys[1]);
    std::vector<ShpFeature> vertexMoved = kShpTruth; // between rings: same sum
    // One x grows from 101 to 102 and the other shrinks from 310 to 309, which leaves the sum over
    // both rings alone.
    vertexMoved[0].xs[2] += 1;
    vertexMoved[1].xs[2] -= 1;
    std::vector<ShpFeature> ringsSwapped = kShpTruth; // each ring under the other's feature
    // The rings have 4 and 3 vertices, so xs and ys are swapped together to keep each pair equal
    // in length.
    std::swap(ringsSwapped[0].xs, ringsSwapped[1].xs);
    std::swap(ringsSwapped[0].ys, ringsSwapped[1].ys);
    std::vector<ShpFeature> vertexLost = kShpTruth;
    vertexLost[0].xs.pop_back();
    vertexLost[0].ys.pop_back();
    const Planted planted[] = {
        {"two values of a column swapped between rows", swappedValues},
        {"a character of a value changed", changedCharacter},
        {"two columns of a row swapped", swappedColumns},
        {"an x and a y traded", xyTraded},
        {"a centimetre moved from one ring to another", vertexMoved},
        {"the rings under each other's feature", ringsSwapped},
        {"a vertex lost", vertexLost},
        {"a feature lost", {kShpTruth[0]}},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(shapefile_bench::CheckRead(ShpSeenOf(p.features), ShpSeenOf(kShpTruth)).passed)
            << p.fault;
}

} // namespace
