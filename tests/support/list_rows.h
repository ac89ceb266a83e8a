// The rows of a list widget the user has chosen, as a test reads them.
#pragma once

#include <QListWidget>
#include <set>

inline std::set<int> SelectedRows(const QListWidget &list)
{
    std::set<int> rows;
    for (QListWidgetItem *i : list.selectedItems())
        rows.insert(list.row(i));
    return rows;
}
