// A two-dimensional tree of points with attached data, for the stored point
// nearest to a position.
#pragma once

#include "editor/shell/geometry/points.h"

#include <cstdint>
#include <vector>

struct TPointsTreeNode {
    bool SplitOnX = true;
    TPoint Point;
    void *Data = nullptr; // the caller's
    int Left = -1;        // node indices, -1 for none
    int Right = -1;
};

class TPointsTree {
public:
    TPointsTree();
    virtual ~TPointsTree() = default;

    // Left when the point's coordinate on the node's axis is below the
    // node's, else right; the new leaf splits on the other axis.
    void Add(const TPoint &point, void *data);
    // The number of points added.
    int Count() const { return int(nodes_.size()) - 1; }
    // The added point nearest to the position (exact squared distance), the
    // first added on ties; null when nothing was added.
    const TPointsTreeNode *Nearest(const TPoint &point) const;
    void Clear();

private:
    // What a search reads of a node, a node of nodes_ at the same index: a
    // search touches some hundreds of nodes scattered over the tree, and
    // these small records make fewer cache lines for it to wait on than the
    // nodes with their data and split flags. The split axis alternates with
    // the depth (the root splits on x), so the search carries it.
    struct SearchNode {
        int32_t x = 0, y = 0;
        int32_t left = -1, right = -1;
    };
    // Nodes in the order added; node 0 is the root at (0, 0), which is no
    // stored point.
    std::vector<TPointsTreeNode> nodes_;
    std::vector<SearchNode> search_;
};
