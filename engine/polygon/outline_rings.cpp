#include "engine/polygon/outline_rings.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

namespace {

using Wide = __int128;

struct Edge {
    GridPoint from, to;
};

Wide Cross(const GridPoint &u, const GridPoint &w) { return Wide(u.x) * w.y - Wide(u.y) * w.x; }

Wide Dot(const GridPoint &u, const GridPoint &w) { return Wide(u.x) * w.x + Wide(u.y) * w.y; }

GridPoint Minus(const GridPoint &a, const GridPoint &b) { return {a.x - b.x, a.y - b.y}; }

// Where the direction d lies turning counter-clockwise from back: 0 in the
// first half turn, 1 straight opposite, 2 in the second half turn, 3 along
// back itself (a full turn).
int HalfTurnClass(const GridPoint &back, const GridPoint &d)
{
    const Wide c = Cross(back, d);
    if (c > 0)
        return 0;
    if (c < 0)
        return 2;
    return Dot(back, d) < 0 ? 1 : 3;
}

// Whether d1 comes before d2 turning counter-clockwise from back.
bool TurnsFirst(const GridPoint &back, const GridPoint &d1, const GridPoint &d2)
{
    const int c1 = HalfTurnClass(back, d1), c2 = HalfTurnClass(back, d2);
    if (c1 != c2)
        return c1 < c2;
    return (c1 == 0 || c1 == 2) && Cross(d1, d2) > 0;
}

} // namespace

std::vector<GridRing> OutlineRings(const std::vector<GridRing> &rings)
{
    // Every directed edge with its count; a bridge's two edges cancel.
    std::map<std::pair<GridPoint, GridPoint>, int64_t> counts;
    for (const GridRing &ring : rings)
        for (size_t i = 0; i < ring.size(); i++) {
            const GridPoint &a = ring[i], &b = ring[(i + 1) % ring.size()];
            if (a != b)
                counts[{a, b}]++;
        }
    for (auto &[key, count] : counts) {
        if (count == 0 || !(key.first < key.second))
            continue;
        auto opposite = counts.find({key.second, key.first});
        if (opposite == counts.end())
            continue;
        const int64_t both = std::min(count, opposite->second);
        count -= both;
        opposite->second -= both;
    }
    std::vector<Edge> edges;
    for (const auto &[key, count] : counts)
        for (int64_t k = 0; k < count; k++)
            edges.push_back({key.first, key.second});
    // The edges leave their points in the order of the map: those of one
    // point stand together.
    std::map<GridPoint, std::pair<size_t, size_t>> leaving;
    for (size_t i = 0; i < edges.size(); i++) {
        auto [at, added] = leaving.try_emplace(edges[i].from, i, i + 1);
        if (!added)
            at->second.second = i + 1;
    }
    // The edge after each edge: of those leaving its end, the first counter-
    // clockwise from the way back.
    std::vector<size_t> next(edges.size(), edges.size());
    for (size_t i = 0; i < edges.size(); i++) {
        const auto at = leaving.find(edges[i].to);
        if (at == leaving.end())
            continue;
        const GridPoint back = Minus(edges[i].from, edges[i].to);
        size_t best = at->second.first;
        for (size_t j = best + 1; j < at->second.second; j++)
            if (TurnsFirst(back, Minus(edges[j].to, edges[j].from), Minus(edges[best].to, edges[best].from)))
                best = j;
        next[i] = best;
    }
    std::vector<GridRing> outlines;
    std::vector<bool> used(edges.size(), false);
    for (size_t start = 0; start < edges.size(); start++) {
        if (used[start])
            continue;
        GridRing ring;
        for (size_t e = start; e < edges.size() && !used[e]; e = next[e]) {
            used[e] = true;
            ring.push_back(edges[e].from);
        }
        if (ring.size() >= 3)
            outlines.push_back(std::move(ring));
    }
    return outlines;
}
