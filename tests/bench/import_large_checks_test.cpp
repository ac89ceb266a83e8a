// The large-import benchmark's check against planted faults: a parcel
// lost, a hole left out, a vertex moved, a ring reversed or its x and y
// traded, a refused import; and the rings' form (closing point, start)
// that both sides are brought to.
#include "bench/import_large/import_large_checks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using import_large_bench::Parcels;

struct Parcel {
    std::vector<int32_t> outer;
    std::vector<int32_t> hole; // empty: none
};

const std::vector<Parcel> kTruth = {
    {{0, 0, 0, 1000, 1000, 1000, 1000, 0}, {250, 250, 750, 250, 750, 750, 250, 750}},
    {{5000, 5000, 5000, 5400, 5300, 5200}, {}},
    {{-800, 200, -700, 900, -100, 600, -300, 100}, {}},
};

Parcels Of(const std::vector<Parcel> &parcels)
{
    Parcels p;
    for (const Parcel &parcel : parcels) {
        ++p.polygons;
        p.area += import_large_bench::RingArea(parcel.outer);
        p.AddRing(parcel.outer, false);
        if (!parcel.hole.empty()) {
            p.area -= import_large_bench::RingArea(parcel.hole);
            p.AddRing(parcel.hole, true);
        }
    }
    return p;
}

TEST(ImportLargeChecks, TheSameParcelsPass)
{
    const bench::Verdict v = import_large_bench::CheckImport(Of(kTruth), Of(kTruth), 3, true);
    EXPECT_TRUE(v.passed) << v.why;
    // A ring closed by its first point again, or starting at another
    // vertex, is the same ring.
    std::vector<Parcel> closed = kTruth;
    closed[1].outer.insert(closed[1].outer.end(), {5000, 5000});
    std::vector<Parcel> rotated = kTruth;
    rotated[0].hole = {750, 750, 250, 750, 250, 250, 750, 250};
    EXPECT_TRUE(import_large_bench::CheckImport(Of(closed), Of(kTruth), 3, true).passed);
    EXPECT_TRUE(import_large_bench::CheckImport(Of(rotated), Of(kTruth), 3, true).passed);
    EXPECT_DOUBLE_EQ(Of(kTruth).area, 100 - 25 + 6 + 36); // square metres
}

TEST(ImportLargeChecks, PlantedFaultsFail)
{
    std::vector<Parcel> lost(kTruth.begin(), kTruth.end() - 1);
    std::vector<Parcel> noHole = kTruth;
    noHole[0].hole.clear();
    std::vector<Parcel> moved = kTruth;
    moved[2].outer[3] += 1;
    std::vector<Parcel> reversed = kTruth;
    reversed[2].outer = {-800, 200, -300, 100, -100, 600, -700, 900};
    std::vector<Parcel> traded = kTruth;
    std::swap(traded[1].outer[2], traded[1].outer[3]);
    std::vector<Parcel> holeAsParcel = kTruth; // the hole drawn as a parcel of its own
    holeAsParcel.push_back({holeAsParcel[0].hole, {}});
    holeAsParcel[0].hole.clear();
    std::vector<Parcel> swappedVertices = kTruth; // two vertices of a ring in each other's place
    std::swap(swappedVertices[2].outer[2], swappedVertices[2].outer[4]);
    std::swap(swappedVertices[2].outer[3], swappedVertices[2].outer[5]);
    struct Planted {
        const char *fault;
        Parcels ours;
        bool accepted = true;
    };
    const Planted planted[] = {
        {"a parcel lost", Of(lost)},
        {"a hole left out", Of(noHole)},
        {"a vertex moved by a centimetre", Of(moved)},
        {"a ring reversed", Of(reversed)},
        {"an x and a y traded", Of(traded)},
        {"a hole drawn as a parcel", Of(holeAsParcel)},
        {"two vertices in each other's place", Of(swappedVertices)},
        {"the import refused", Of(kTruth), false},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(import_large_bench::CheckImport(p.ours, Of(kTruth), 3, p.accepted).passed) << p.fault;
    // Both read fewer parcels than the file holds.
    EXPECT_FALSE(import_large_bench::CheckImport(Of(lost), Of(lost), 3, true).passed);
    // The areas' sum alone off (the rings as they were).
    Parcels area = Of(kTruth);
    area.area += 1;
    EXPECT_FALSE(import_large_bench::CheckImport(area, Of(kTruth), 3, true).passed);
}

} // namespace
