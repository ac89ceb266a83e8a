// A click on a list's item is one choice: the list's own change handler
// has it when the click changes the current item, the click choice has it
// when the click leaves the list as it was; a change made otherwise (the
// keys, a program) before a click is not that click's.
#include "list_clicks.h"

#include "editor/tools/tab_support.h"

#include <gtest/gtest.h>

namespace {

TEST(ClickChoice, EveryClickIsOneChoice)
{
    QListWidget list;
    list.addItems({"a", "b", "c"});
    list.resize(120, 120);
    list.show();
    int changes = 0, clicks = 0;
    QObject::connect(&list, &QListWidget::currentRowChanged, [&] { ++changes; });
    new TClickChoice(&list, [&] { ++clicks; });
    const struct {
        int row;             // clicked; -1: the current row set without a click
        int changes, clicks; // counted after it
    } steps[] = {
        {1, 1, 0},  // a new item: the change handler's choice
        {1, 1, 1},  // the same item again: the click's
        {2, 2, 1},  // another: the change handler's alone
        {-1, 3, 1}, // moved without the mouse
        {0, 3, 2},  // a click on the item the move chose
    };
    for (const auto &s : steps) {
        if (s.row < 0)
            list.setCurrentRow(0);
        else
            ClickListItem(&list, s.row);
        EXPECT_EQ(changes, s.changes) << s.row;
        EXPECT_EQ(clicks, s.clicks) << s.row;
    }
}

} // namespace
