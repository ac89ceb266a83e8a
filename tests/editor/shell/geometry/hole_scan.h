// The joining of a hole into a ring the plain way, every vertex pair
// compared, in the order whose ties the joining follows: the ring's
// vertices in turn, the hole's for each. The reference of the tests and
// the benchmark.
#pragma once

#include "editor/shell/geometry/poly.h"

#include <cstdint>
#include <limits>
#include <vector>

inline void JoinByScanningEveryPair(TPoly &ring, const TPoly &hole)
{
    std::vector<TPoint> &outer = ring.Points.Items();
    const std::vector<TPoint> &inner = hole.Points.Items();
    size_t bestI = 0, bestJ = 0;
    int64_t best = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < outer.size(); i++)
        for (size_t j = 0; j < inner.size(); j++)
            if (const int64_t d = outer[i].DistanceTo(&inner[j]); d < best) {
                best = d;
                bestI = i;
                bestJ = j;
            }
    std::vector<TPoint> bridge;
    for (size_t k = 0; k < inner.size(); k++)
        bridge.push_back(inner[(bestJ + k) % inner.size()]);
    bridge.push_back(inner[bestJ]);
    bridge.push_back(outer[bestI]);
    outer.insert(outer.begin() + long(bestI) + 1, bridge.begin(), bridge.end());
}
