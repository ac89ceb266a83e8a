#include "engine/geometry/ring_bridges.h"

#include "engine/geometry/ring_walk.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <numeric>
#include <utility>

namespace {

bool same(const MAP_COORDPT &a, const MAP_COORDPT &b) { return a.x == b.x && a.y == b.y; }

bool before(const MAP_COORDPT &a, const MAP_COORDPT &b) { return a.x != b.x ? a.x < b.x : a.y < b.y; }

// Each edge of the ring by the pair of points it joins, whichever way it
// runs: edges with the same group number join the same two points. -1 for
// an edge of length 0. forward: the edge runs from the smaller point.
struct EdgeGroups {
    std::vector<int32_t> group;
    std::vector<bool> forward;
    int32_t count = 0;
};

EdgeGroups groupEdges(std::span<const MAP_COORDPT> ring)
{
    const size_t n = ring.size();
    EdgeGroups g;
    g.group.assign(n, -1);
    g.forward.assign(n, false);
    std::vector<uint32_t> order;
    order.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const MAP_COORDPT &a = ring[i], &b = ring[(i + 1) % n];
        if (same(a, b))
            continue;
        g.forward[i] = before(a, b);
        order.push_back(uint32_t(i));
    }
    const auto ends = [&](uint32_t i) {
        const MAP_COORDPT &a = ring[i], &b = ring[(i + 1) % n];
        return g.forward[i] ? std::pair(a, b) : std::pair(b, a);
    };
    const auto less = [&](uint32_t i, uint32_t j) {
        const auto [a1, b1] = ends(i);
        const auto [a2, b2] = ends(j);
        if (!same(a1, a2))
            return before(a1, a2);
        return before(b1, b2);
    };
    std::sort(order.begin(), order.end(), less);
    for (size_t k = 0; k < order.size(); ++k) {
        if (k == 0 || less(order[k - 1], order[k]))
            ++g.count;
        g.group[order[k]] = g.count - 1;
    }
    return g;
}

void trimClosingRepeats(MapRing &ring)
{
    while (ring.size() > 1 && same(ring.back(), ring.front()))
        ring.pop_back();
}

int64_t squaredDistance(const MAP_COORDPT &a, const MAP_COORDPT &b)
{
    const int64_t dx = int64_t(a.x) - b.x, dy = int64_t(a.y) - b.y;
    // Saturates instead of overflowing for points at the far ends of the
    // coordinate range.
    const double d = double(dx) * double(dx) + double(dy) * double(dy);
    return d >= 9.2e18 ? std::numeric_limits<int64_t>::max() : dx * dx + dy * dy;
}

bool inside(const MapRing &outer, const MAP_COORDPT &p)
{
    return ring_walk::RingContains(uint32_t(outer.size()), p, [&](uint32_t k) { return outer[k]; }) != 0;
}

} // namespace

std::vector<bool> RingBridgeEdges(std::span<const MAP_COORDPT> ring)
{
    const size_t n = ring.size();
    std::vector<bool> bridge(n, false);
    if (n < 3)
        return bridge;
    const EdgeGroups g = groupEdges(ring);
    std::vector<uint8_t> ways(size_t(g.count), 0); // bit 1 forward, bit 2 backward
    for (size_t i = 0; i < n; ++i)
        if (g.group[i] >= 0)
            ways[size_t(g.group[i])] |= g.forward[i] ? 1 : 2;
    for (size_t i = 0; i < n; ++i)
        bridge[i] = g.group[i] >= 0 && ways[size_t(g.group[i])] == 3;
    return bridge;
}

std::vector<MapRing> SplitRingAtBridges(std::span<const MAP_COORDPT> ring)
{
    const size_t n = ring.size();
    if (n == 0)
        return {};
    const EdgeGroups g = groupEdges(ring);
    const std::vector<bool> bridge = RingBridgeEdges(ring);
    // Bridges open and close like brackets: the first crossing of a pair of
    // points opens a ring, the crossing back closes it. Open crossings by
    // group and way (0 forward, 1 backward).
    std::vector<std::array<uint32_t, 2>> open(size_t(g.count), {0, 0});
    std::vector<MapRing> done(1);
    std::vector<MapRing> walking(1, MapRing{ring[0]});
    const auto finish = [&](MapRing ringDone, bool first) {
        trimClosingRepeats(ringDone);
        if (ringDone.size() < 3)
            return;
        if (first)
            done[0] = std::move(ringDone);
        else
            done.push_back(std::move(ringDone));
    };
    for (size_t i = 0; i < n; ++i) {
        const MAP_COORDPT &b = ring[(i + 1) % n];
        if (!bridge[i]) {
            walking.back().push_back(b);
            continue;
        }
        auto &counts = open[size_t(g.group[i])];
        const int way = g.forward[i] ? 0 : 1;
        if (counts[1 - way] > 0 && walking.size() > 1) {
            --counts[1 - way];
            MapRing closed = std::move(walking.back());
            walking.pop_back();
            finish(std::move(closed), false);
            if (!same(walking.back().back(), b))
                walking.back().push_back(b);
        } else {
            ++counts[way];
            walking.push_back(MapRing{b});
        }
    }
    // A ring whose brackets do not close (a bridge crossed one way only is
    // no bridge, so this is only a malformed nesting) still comes out.
    while (walking.size() > 1) {
        finish(std::move(walking.back()), false);
        walking.pop_back();
    }
    finish(std::move(walking.front()), true);
    if (done[0].empty())
        done.erase(done.begin());
    return done;
}

std::vector<MapRing> JoinHolesByBridges(const std::vector<MapRing> &given)
{
    std::vector<MapRing> rings;
    for (const MapRing &r : given) {
        MapRing open = r;
        trimClosingRepeats(open);
        if (open.size() >= 3)
            rings.push_back(std::move(open));
    }
    const size_t n = rings.size();
    std::vector<uint32_t> depth(n, 0);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            if (i != j && inside(rings[j], rings[i][0]))
                ++depth[i];
    std::vector<MapRing> result;
    for (size_t o = 0; o < n; ++o) {
        if (depth[o] % 2)
            continue;
        MapRing joined = rings[o];
        for (size_t h = 0; h < n; ++h) {
            if (depth[h] != depth[o] + 1 || !inside(rings[o], rings[h][0]))
                continue;
            const MapRing &hole = rings[h];
            size_t bestOuter = 0, bestHole = 0;
            int64_t best = std::numeric_limits<int64_t>::max();
            for (size_t i = 0; i < joined.size(); ++i)
                for (size_t j = 0; j < hole.size(); ++j)
                    if (const int64_t d = squaredDistance(joined[i], hole[j]); d < best) {
                        best = d;
                        bestOuter = i;
                        bestHole = j;
                    }
            // After the outer ring's vertex: the hole from its nearest vertex
            // round to it again, then back along the bridge.
            MapRing detour;
            detour.reserve(hole.size() + 2);
            for (size_t k = 0; k <= hole.size(); ++k)
                detour.push_back(hole[(bestHole + k) % hole.size()]);
            detour.push_back(joined[bestOuter]);
            joined.insert(joined.begin() + std::ptrdiff_t(bestOuter) + 1, detour.begin(), detour.end());
        }
        result.push_back(std::move(joined));
    }
    return result;
}
