// The trees benchmark's check against planted faults: a polygon moved by
// one unit, on another layer, lost; a tree not drawn; labels missing.
#include "bench/trees/trees_checks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Points = std::vector<std::pair<int32_t, int32_t>>;

const Points kStem = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
// Five vertices with negative coordinates, so its hash is taken over another shape than the stem's
// square.
const Points kCanopy = {{-50, -50}, {-50, 60}, {60, 60}, {60, -50}, {5, -70}};

// Gives the outlines by layer slot, each as a hash: the stem under slot 7, the canopy under the
// slot passed in. The tests vary the stem's points or the canopy's slot and leave the rest equal.
trees_bench::Outlines Document(const Points &stem, int32_t canopySlot)
{
    return {{7, {trees_bench::OutlineHash(stem)}}, {canopySlot, {trees_bench::OutlineHash(kCanopy)}}};
}

TEST(TreesChecks, TheSameOutlinesPass)
{
    const bench::Verdict v = trees_bench::CheckPlot(Document(kStem, 1), Document(kStem, 1), 0, 1, 1);
    EXPECT_TRUE(v.passed) << v.why;
}

TEST(TreesChecks, PlantedFaultsFail)
{
    Points moved = kStem;
    moved[2].first += 1;
    // The same four corners run from (10, 0) back to (0, 0), so the hash must depend on the order
    // of the points.
    Points reversed(kStem.rbegin(), kStem.rend());
    trees_bench::Outlines lost = Document(kStem, 1);
    // Slot 1 stays in the document with no outline in it, so comparing the slots alone would not
    // find the loss.
    lost[1].clear();
    struct Planted {
        const char *fault;
        trees_bench::Outlines plot;
        int64_t notDrawn, labels;
    };
    // The last two cases carry the true outlines; only the numbers of trees not drawn and of
    // labels are wrong.
    const Planted planted[] = {
        {"a vertex moved by one unit", Document(moved, 1), 0, 1},
        {"the points in another order", Document(reversed, 1), 0, 1},
        {"a canopy on another category's layer", Document(kStem, 2), 0, 1},
        {"a canopy lost", lost, 0, 1},
        {"a tree not drawn", Document(kStem, 1), 1, 1},
        {"a label missing", Document(kStem, 1), 0, 0},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(trees_bench::CheckPlot(p.plot, Document(kStem, 1), p.notDrawn, p.labels, 1).passed)
            << p.fault;
}

} // namespace
