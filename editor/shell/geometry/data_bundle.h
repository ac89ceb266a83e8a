// A point tree with the data records of a linked table: each point's data
// names its record, the records are kept here as text lines.
#pragma once

#include "editor/shell/geometry/points_tree.h"

#include <string>
#include <vector>

class TDataBundle : public TPointsTree {
public:
    TDataBundle() = default;
    // Empties the records; the tree keeps its points.
    void Clear();

    std::vector<std::string> Records;
};
