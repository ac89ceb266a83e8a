/*
 * Checks the menu calls by building small menus and reading them back by position and by command
 * id. The tests follow items as insertions and deletions shift their positions, and follow
 * ownership: a sub-menu attached to a parent is destroyed with the parent or with the item that
 * holds it.
 */
#include "platform/menu.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string textAt(HMENU m, UINT pos)
{
    char buf[64];
    GetMenuStringA(m, pos, buf, sizeof buf, MF_BYPOSITION);
    return buf;
}

TEST(Menu, ItemsByPositionAndCommand)
{
    const HMENU m = CreatePopupMenu();
    ASSERT_TRUE(IsMenu(m));
    EXPECT_TRUE(AppendMenuA(m, MF_STRING, 10, "Ten"));
    EXPECT_TRUE(AppendMenuA(m, MF_SEPARATOR, 0, nullptr));
    EXPECT_TRUE(InsertMenuA(m, 0, MF_BYPOSITION | MF_STRING, 5, "Five"));
    EXPECT_TRUE(InsertMenuA(m, 10, MF_BYCOMMAND | MF_STRING, 7, "Seven")) << "before the item with id 10";
    // No item has id 99, so there is no place to insert before and the count stays at four.
    EXPECT_FALSE(InsertMenuA(m, 99, MF_BYCOMMAND, 8, "nowhere"));
    ASSERT_EQ(GetMenuItemCount(m), 4);
    EXPECT_EQ(textAt(m, 0), "Five");
    EXPECT_EQ(textAt(m, 1), "Seven");
    // The order is now Five, Seven, Ten, separator, so position 4 is the first one past the end.
    EXPECT_EQ(GetMenuItemID(m, 2), 10u);
    EXPECT_EQ(GetMenuItemID(m, 3), 0u) << "a separator";
    EXPECT_EQ(GetMenuItemID(m, 4), UINT(-1));
    EXPECT_TRUE(GetMenuState(m, 3, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(GetMenuState(m, 42, MF_BYCOMMAND), 0xFFFFFFFFu);

    // Room for three characters and the terminating null; the result counts only the characters
    // copied.
    char small[4];
    EXPECT_EQ(GetMenuStringA(m, 7, small, sizeof small, MF_BYCOMMAND), 3);
    EXPECT_STREQ(small, "Sev");
    EXPECT_TRUE(DestroyMenu(m));
    EXPECT_FALSE(IsMenu(m));
    EXPECT_EQ(GetMenuItemCount(m), -1);
}

TEST(Menu, SubMenusBelongToTheirParent)
{
    const HMENU bar = CreateMenu(), sub = CreatePopupMenu();
    // For MF_POPUP the third argument is the sub-menu's handle. A menu cannot hold itself, nor a
    // handle that names no menu.
    EXPECT_FALSE(AppendMenuA(bar, MF_POPUP, bar, "Self"));
    EXPECT_FALSE(AppendMenuA(bar, MF_POPUP, 0xFFFF, "Missing"));
    ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, sub, "&File"));
    EXPECT_EQ(GetSubMenu(bar, 0), sub);
    EXPECT_EQ(GetMenuItemID(bar, 0), UINT(-1));
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(sub));
}

TEST(Menu, ItemsAreDeletedAndChecked)
{
    const HMENU m = CreatePopupMenu(), sub = CreatePopupMenu();
    AppendMenuA(m, MF_STRING, 1, "One");
    AppendMenuA(m, MF_STRING, 2, "Two");
    AppendMenuA(m, MF_POPUP, sub, "More");
    // The result is the state before the call, so the first check reports unchecked.
    EXPECT_EQ(CheckMenuItem(m, 2, MF_BYCOMMAND | MF_CHECKED), DWORD(MF_UNCHECKED));
    EXPECT_TRUE(GetMenuState(m, 2, MF_BYCOMMAND) & MF_CHECKED);
    // Position 1 is the item with id 2, so this undoes the check just made.
    EXPECT_EQ(CheckMenuItem(m, 1, MF_BYPOSITION | MF_UNCHECKED), DWORD(MF_CHECKED));
    EXPECT_FALSE(GetMenuState(m, 2, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(m, 9, MF_BYCOMMAND | MF_CHECKED), 0xFFFFFFFFu);

    EXPECT_TRUE(DeleteMenu(m, 1, MF_BYCOMMAND));
    EXPECT_FALSE(DeleteMenu(m, 1, MF_BYCOMMAND)) << "gone already";
    ASSERT_EQ(GetMenuItemCount(m), 2);
    EXPECT_EQ(textAt(m, 0), "Two");
    // With "One" gone, "More" has moved from position 2 to 1.
    EXPECT_TRUE(DeleteMenu(m, 1, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(sub)) << "a deleted sub-menu is destroyed";
    EXPECT_EQ(GetMenuItemCount(m), 1);
    EXPECT_TRUE(DestroyMenu(m));
}

} // namespace
