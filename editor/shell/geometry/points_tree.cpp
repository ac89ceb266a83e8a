#include "editor/shell/geometry/points_tree.h"

#include "editor/shell/geometry/geometry_numbers.h"

#include <algorithm>

namespace {

geometry::Wide PointsTreeSquaredDistance(int32_t ax, int32_t ay, const TPoint &b)
{
    const geometry::Wide dx = int64_t(ax) - b.x, dy = int64_t(ay) - b.y;
    return dx * dx + dy * dy;
}

// A node still to visit, with the least squared distance that any point of
// its subtree can have (a lower bound from the splits above: the square of
// one coordinate difference below 2^32, so it fits 64 bits) and its axis.
struct PointsTreePending {
    uint64_t bound;
    int32_t at;
    bool splitOnX;
};

} // namespace

TPointsTree::TPointsTree() { Clear(); }

void TPointsTree::Clear()
{
    nodes_.assign(1, TPointsTreeNode{});
    search_.assign(1, SearchNode{});
}

void TPointsTree::Add(const TPoint &point, void *data)
{
    int at = 0;
    for (;;) {
        TPointsTreeNode &node = nodes_[size_t(at)];
        const bool left = node.SplitOnX ? point.x < node.Point.x : point.y < node.Point.y;
        int &child = left ? node.Left : node.Right;
        if (child < 0) {
            const bool splitOnX = !node.SplitOnX;
            child = int(nodes_.size());
            (left ? search_[size_t(at)].left : search_[size_t(at)].right) = child;
            nodes_.push_back({splitOnX, point, data, -1, -1});
            search_.push_back({point.x, point.y, -1, -1});
            return;
        }
        at = child;
    }
}

const TPointsTreeNode *TPointsTree::Nearest(const TPoint &point) const
{
    int32_t best = -1;
    geometry::Wide bestDistance = 0;
    // The stack's storage is kept between searches of the thread.
    thread_local std::vector<PointsTreePending> stack;
    stack.assign(1, {0, 0, true});
    const SearchNode *nodes = search_.data();
    while (!stack.empty()) {
        const PointsTreePending pending = stack.back();
        stack.pop_back();
        // Equal bounds are still visited: an equally near point added
        // earlier may lie there.
        if (best >= 0 && pending.bound > bestDistance)
            continue;
        const SearchNode &node = nodes[pending.at];
        if (pending.at != 0) {
            const geometry::Wide d = PointsTreeSquaredDistance(node.x, node.y, point);
            if (best < 0 || d < bestDistance || (d == bestDistance && pending.at < best)) {
                best = pending.at;
                bestDistance = d;
            }
        }
        const int64_t diff = pending.splitOnX ? int64_t(point.x) - node.x : int64_t(point.y) - node.y;
        const int32_t nearSide = diff < 0 ? node.left : node.right;
        const int32_t farSide = diff < 0 ? node.right : node.left;
        // The far side first onto the stack, so the near side is searched
        // first.
        if (farSide >= 0) {
            const uint64_t across = uint64_t(diff < 0 ? -diff : diff);
            const uint64_t farBound = std::max(pending.bound, across * across);
            if (best < 0 || farBound <= bestDistance)
                stack.push_back({farBound, farSide, !pending.splitOnX});
        }
        if (nearSide >= 0)
            stack.push_back({pending.bound, nearSide, !pending.splitOnX});
    }
    return best >= 0 ? &nodes_[size_t(best)] : nullptr;
}
