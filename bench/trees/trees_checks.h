// What the trees benchmark compares: the polygons the tree tool's plot left
// on each tree layer against those the plain loop added, outline by outline
// (a hash of each polygon's points), and the stems' labels.
#pragma once

#include "bench/support/bench_harness.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace trees_bench {

// Per tree layer slot, a hash of each polygon's points.
using Outlines = std::map<int32_t, std::vector<uint64_t>>;

// A polygon's points, hashed in their order.
inline uint64_t OutlineHash(const std::vector<std::pair<int32_t, int32_t>> &points)
{
    uint64_t h = 14695981039346656037ull;
    for (const auto &[x, y] : points)
        for (const uint32_t v : {uint32_t(x), uint32_t(y)})
            for (int b = 0; b < 4; ++b)
                h = (h ^ ((v >> (8 * b)) & 0xFF)) * 1099511628211ull;
    return h;
}

// Both documents hold the same polygons on every slot (in any order), every
// tree was drawn, and the plot labelled as many stems as it must.
inline bench::Verdict CheckPlot(Outlines plot, Outlines plain, int64_t notDrawn, int64_t labels,
                                int64_t expectedLabels)
{
    bench::Checker c;
    c.Equal("trees not drawn", notDrawn, 0);
    c.True("the plain loop added nothing", !plain.empty());
    for (auto &[slot, hashes] : plain)
        std::sort(hashes.begin(), hashes.end());
    for (auto &[slot, hashes] : plot)
        std::sort(hashes.begin(), hashes.end());
    for (const auto &[slot, hashes] : plain) {
        const std::vector<uint64_t> &ours = plot[slot];
        const std::string what = "layer slot " + std::to_string(slot);
        c.Equal(what + " polygons", int64_t(ours.size()), int64_t(hashes.size()));
        if (ours.size() == hashes.size() && ours != hashes)
            c.Fail(what + ": polygons whose points differ from the plain loop's");
    }
    for (const auto &[slot, hashes] : plot)
        if (!plain.count(slot) && !hashes.empty())
            c.Fail("layer slot " + std::to_string(slot) + ": polygons the plain loop has not");
    c.Equal("stem labels", labels, expectedLabels);
    return c.Result();
}

} // namespace trees_bench
