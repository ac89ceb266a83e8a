// A point tree with the data records of a linked table: each point's data
// names its record. The records are kept here, either as text lines
// (Records) or as the rows of a table with named columns (Names, AddRow).
#pragma once

#include "editor/shell/geometry/points_tree.h"

#include <deque>
#include <string>
#include <vector>

class TDataBundle : public TPointsTree {
public:
    TDataBundle() = default;
    // Empties the records; the tree keeps its points.
    void Clear();
    // Empties everything: the tree, the records, the names and the rows.
    void Reset();

    // Adds the point with the row of values as its data.
    void AddRow(const TPoint &point, std::vector<std::string> values);
    // The row of a point added by AddRow; null for none.
    static const std::vector<std::string> *RowOf(const TPointsTreeNode *node)
    {
        return node ? static_cast<const std::vector<std::string> *>(node->Data) : nullptr;
    }
    int RowCount() const { return int(rows_.size()); }

    std::vector<std::string> Records;
    // The names of the rows' columns.
    std::vector<std::string> Names;

private:
    std::deque<std::vector<std::string>> rows_; // kept in place as rows are added
};
