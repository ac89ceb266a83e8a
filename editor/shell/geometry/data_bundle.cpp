/*
 * Ties tree points to rows by address, so Reset drops the tree before the rows it points into.
 */
#include "editor/shell/geometry/data_bundle.h"

void TDataBundle::Clear() { Records.clear(); }

void TDataBundle::Reset()
{
    TPointsTree::Clear();
    Records.clear();
    Names.clear();
    rows_.clear();
}

void TDataBundle::AddRow(const TPoint &point, std::vector<std::string> values)
{
    rows_.push_back(std::move(values));
    Add(point, &rows_.back());
}
