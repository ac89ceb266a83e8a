// Joining holes into a ring along doubled bridges. Each hole hangs on the
// closest pair of its vertices and the ring's as the ring stands after the
// holes before it, ties going to the ring's earliest vertex and then the
// hole's. The pairs are found in trees of the ring's vertices and the ring
// grows as a linked list, so a ring with tens of thousands of holes takes
// well under a second where comparing every pair took minutes.
#include "editor/shell/geometry/geometry_numbers.h"
#include "editor/shell/geometry/poly.h"

#include <algorithm>
#include <limits>

namespace {

using geometry::Wide;

struct TBridgeVertex {
    int32_t x = 0, y = 0;
    uint32_t id = 0;
};

Wide SquaredDistance(const TBridgeVertex &v, const TPoint &p)
{
    const Wide dx = int64_t(v.x) - p.x, dy = int64_t(v.y) - p.y;
    return dx * dx + dy * dy;
}

// A two-dimensional tree over a batch of vertices, balanced when built
// (median splits, x first), never changed after.
class TBridgeTree {
public:
    explicit TBridgeTree(std::vector<TBridgeVertex> vertices) : v_(std::move(vertices))
    {
        Build(0, v_.size(), true);
    }

    size_t Size() const { return v_.size(); }
    std::vector<TBridgeVertex> &Vertices() { return v_; }

    // Lowers best to the least squared distance of a vertex to the point,
    // and names that vertex.
    void Nearest(const TPoint &p, Wide &best, uint32_t &id) const
    {
        Nearest(0, v_.size(), true, p, best, id);
    }

    // Calls found with every vertex whose squared distance is at most limit.
    template <class Found>
    void Within(const TPoint &p, Wide limit, Found &&found) const
    {
        Within(0, v_.size(), true, p, limit, found);
    }

private:
    void Build(size_t lo, size_t hi, bool onX)
    {
        if (hi - lo <= 1)
            return;
        const size_t mid = lo + (hi - lo) / 2;
        std::nth_element(
            v_.begin() + long(lo), v_.begin() + long(mid), v_.begin() + long(hi),
            [onX](const TBridgeVertex &a, const TBridgeVertex &b) { return onX ? a.x < b.x : a.y < b.y; });
        Build(lo, mid, !onX);
        Build(mid + 1, hi, !onX);
    }

    // The point's offset from the split vertex across the split: the
    // vertices before mid lie at or below it, those after at or above.
    static int64_t Across(const TBridgeVertex &v, const TPoint &p, bool onX)
    {
        return onX ? int64_t(p.x) - v.x : int64_t(p.y) - v.y;
    }

    void Nearest(size_t lo, size_t hi, bool onX, const TPoint &p, Wide &best, uint32_t &id) const
    {
        if (lo >= hi)
            return;
        const size_t mid = lo + (hi - lo) / 2;
        const TBridgeVertex &v = v_[mid];
        if (const Wide d = SquaredDistance(v, p); d < best) {
            best = d;
            id = v.id;
        }
        const int64_t across = Across(v, p, onX);
        const bool below = across < 0;
        if (below)
            Nearest(lo, mid, !onX, p, best, id);
        else
            Nearest(mid + 1, hi, !onX, p, best, id);
        if (Wide(across) * across < best) {
            if (below)
                Nearest(mid + 1, hi, !onX, p, best, id);
            else
                Nearest(lo, mid, !onX, p, best, id);
        }
    }

    template <class Found>
    void Within(size_t lo, size_t hi, bool onX, const TPoint &p, Wide limit, Found &found) const
    {
        if (lo >= hi)
            return;
        const size_t mid = lo + (hi - lo) / 2;
        const TBridgeVertex &v = v_[mid];
        if (SquaredDistance(v, p) <= limit)
            found(v.id);
        const int64_t across = Across(v, p, onX);
        const Wide square = Wide(across) * across;
        if (across <= 0 || square <= limit)
            Within(lo, mid, !onX, p, limit, found);
        if (across >= 0 || square <= limit)
            Within(mid + 1, hi, !onX, p, limit, found);
    }

    std::vector<TBridgeVertex> v_;
};

// The ring's vertices in trees of falling sizes, each at most half the one
// before; a new batch is merged into the trees it outgrows, so every
// vertex is built into O(log n) trees.
class TBridgeForest {
public:
    void Add(std::vector<TBridgeVertex> batch)
    {
        trees_.emplace_back(std::move(batch));
        while (trees_.size() >= 2 && 2 * trees_.back().Size() >= trees_[trees_.size() - 2].Size()) {
            std::vector<TBridgeVertex> merged = std::move(trees_.back().Vertices());
            trees_.pop_back();
            std::vector<TBridgeVertex> &below = trees_.back().Vertices();
            merged.insert(merged.end(), below.begin(), below.end());
            trees_.pop_back();
            trees_.emplace_back(std::move(merged));
        }
    }

    void Nearest(const TPoint &p, Wide &best, uint32_t &id) const
    {
        for (const TBridgeTree &tree : trees_)
            tree.Nearest(p, best, id);
    }

    template <class Found>
    void Within(const TPoint &p, Wide limit, Found &&found) const
    {
        for (const TBridgeTree &tree : trees_)
            tree.Within(p, limit, found);
    }

private:
    std::vector<TBridgeTree> trees_;
};

// The ring as a linked list whose vertices carry labels rising along it, so
// that two vertices compare by their place in the ring without walking it.
class TBridgedRing {
public:
    static constexpr uint32_t kEnd = std::numeric_limits<uint32_t>::max();

    explicit TBridgedRing(const std::vector<TPoint> &ring)
        : points_(ring), next_(ring.size()), label_(ring.size())
    {
        for (size_t i = 0; i < ring.size(); ++i)
            next_[i] = i + 1 < ring.size() ? uint32_t(i + 1) : kEnd;
        Relabel();
    }

    const TPoint &Point(uint32_t id) const { return points_[id]; }
    uint64_t Label(uint32_t id) const { return label_[id]; }

    // Puts the points in after the vertex; gives the new vertices.
    std::vector<TBridgeVertex> InsertAfter(uint32_t at, const std::vector<TPoint> &points)
    {
        const uint32_t first = uint32_t(points_.size()), after = next_[at];
        const uint64_t low = label_[at];
        const uint64_t high = after == kEnd ? std::numeric_limits<uint64_t>::max() : label_[after];
        const uint64_t step = (high - low) / (points.size() + 1);
        std::vector<TBridgeVertex> added;
        added.reserve(points.size());
        for (size_t k = 0; k < points.size(); ++k) {
            const uint32_t id = uint32_t(points_.size());
            points_.push_back(points[k]);
            next_.push_back(k + 1 < points.size() ? id + 1 : after);
            label_.push_back(low + step * (k + 1));
            added.push_back({points[k].x, points[k].y, id});
        }
        next_[at] = first;
        if (step == 0)
            Relabel();
        return added;
    }

    std::vector<TPoint> Points() const
    {
        std::vector<TPoint> out;
        out.reserve(points_.size());
        for (uint32_t at = points_.empty() ? kEnd : 0; at != kEnd; at = next_[at])
            out.push_back(points_[at]);
        return out;
    }

private:
    // Evenly spread labels along the ring, leaving room between them.
    void Relabel()
    {
        const uint64_t spacing = std::numeric_limits<uint64_t>::max() / (points_.size() + 1);
        uint64_t label = 0;
        for (uint32_t at = points_.empty() ? kEnd : 0; at != kEnd; at = next_[at])
            label_[at] = label += spacing;
    }

    std::vector<TPoint> points_;
    std::vector<uint32_t> next_;
    std::vector<uint64_t> label_;
};

} // namespace

void TPoly::AddHoles(std::span<const TPoly> holes)
{
    std::vector<TPoint> &outer = Points.Items();
    if (outer.empty() ||
        std::all_of(holes.begin(), holes.end(), [](const TPoly &h) { return h.Count() == 0; }))
        return;
    TBridgedRing ring(outer);
    TBridgeForest forest;
    std::vector<TBridgeVertex> initial(outer.size());
    for (size_t i = 0; i < outer.size(); ++i)
        initial[i] = {outer[i].x, outer[i].y, uint32_t(i)};
    forest.Add(std::move(initial));

    std::vector<TPoint> bridge;
    for (const TPoly &hole : holes) {
        const std::vector<TPoint> &inner = hole.Points.Items();
        if (inner.empty())
            continue;
        // The least rounded distance is that of the least squared one; any
        // pair at that rounded distance lies within one unit more.
        Wide nearest = std::numeric_limits<Wide>::max();
        uint32_t nearestId = 0;
        size_t nearestJ = 0;
        for (size_t j = 0; j < inner.size(); ++j) {
            const Wide before = nearest;
            forest.Nearest(inner[j], nearest, nearestId);
            if (nearest < before)
                nearestJ = j;
        }
        const int64_t distance = ring.Point(nearestId).DistanceTo(&inner[nearestJ]);
        const Wide limit = Wide(distance + 1) * (distance + 1);
        uint32_t bestId = nearestId;
        size_t bestJ = nearestJ;
        for (size_t j = 0; j < inner.size(); ++j)
            forest.Within(inner[j], limit, [&](uint32_t id) {
                const uint64_t label = ring.Label(id), bestLabel = ring.Label(bestId);
                if ((label < bestLabel || (label == bestLabel && j < bestJ)) &&
                    ring.Point(id).DistanceTo(&inner[j]) == distance) {
                    bestId = id;
                    bestJ = j;
                }
            });
        bridge.clear();
        for (size_t k = 0; k < inner.size(); ++k)
            bridge.push_back(inner[(bestJ + k) % inner.size()]);
        bridge.push_back(inner[bestJ]);
        bridge.push_back(ring.Point(bestId));
        forest.Add(ring.InsertAfter(bestId, bridge));
    }
    outer = ring.Points();
    Changed = true;
}
