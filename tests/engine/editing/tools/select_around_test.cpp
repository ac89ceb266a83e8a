/*
 * Checks the two commands that pick objects by their place around the selected ones: those that
 * meet them and those that lie inside them. The fixture lays out four polygons whose relations are
 * known beforehand. After a command the tests read the selection list back from the kernel and
 * also look at the count message sent to the window, the modified mark and the saved bytes. Ctrl
 * is simulated, so a test presses it before the call and releases it afterwards.
 */
#include "tests/engine/editing/tools/tools_fixture.h"

#include "engine/editing/tools/transform.h"
#include "engine/kernel/map_notify_codes.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "platform/key_state.h"
#include "platform/wait_cursor.h"

#include <algorithm>

namespace {

class SelectAroundTest : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        // Measured against outer (0 to 1000 on both axes), crossing spans x 900 to 1500 and cuts
        // its right edge, inner lies wholly within it, and far starts at x 3000, clear of the
        // others.
        outer = polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
        crossing = polygon({{900, 100}, {1500, 100}, {1500, 500}, {900, 500}});
        inner = polygon({{100, 100}, {200, 100}, {200, 200}, {100, 200}});
        far = polygon({{3000, 2000}, {3500, 2000}, {3500, 2500}});
    }
    void TearDown() override
    {
        // A failing ASSERT leaves the test body at once, perhaps with Ctrl still down, so the key
        // is released here as well.
        SetKeyState(VK_CONTROL, false);
        ToolsTest::TearDown();
    }
    std::vector<OBJHANDLE> selection()
    {
        std::vector<OBJHANDLE> out;
        const OBJHANDLE list = GetRootOBJect(window, CLASS_SELLIST);
        int32_t pos = -1;
        for (OBJHANDLE h = FirstReference(kernel(), list, REF_SELECTED, &pos); h;
             h = GetReference(kernel(), list, REF_SELECTED, &pos))
            out.push_back(h);
        // Sorting by handle lets the tests compare which objects are selected, whatever their
        // order in the list.
        std::sort(out.begin(), out.end());
        return out;
    }
    void select(OBJHANDLE h) { SetSelection(window, &h, 1, 0, 0); }
    OBJHANDLE outer = 0, crossing = 0, inner = 0, far = 0;
};

TEST_F(SelectAroundTest, NeighboursAndEnclosedReplaceTheSelection)
{
    select(outer);
    // Drops what selecting outer sent, so that the single count expected below comes from the
    // command.
    received.clear();
    ASSERT_EQ(map_select_neighbours(window), 1);
    EXPECT_EQ(selection(), std::vector<OBJHANDLE>{crossing});
    EXPECT_EQ(receivedOf(MAPN_SELCOUNT), std::vector<WPARAM>{1});
    // The count is told while the command still shows the wait cursor; it
    // is gone once the command returns.
    for (const ReceivedMessage &m : received)
        if (m.msg == MAPN_SELCOUNT)
            EXPECT_TRUE(m.waitCursor);
    EXPECT_FALSE(WaitCursor::Showing());
    select(outer);
    ASSERT_EQ(map_select_enclosed(window), 1);
    EXPECT_EQ(selection(), std::vector<OBJHANDLE>{inner});
}

TEST_F(SelectAroundTest, CtrlKeepsTheSelectionAndNothingSelectedGivesNothing)
{
    select(outer);
    SetKeyState(VK_CONTROL, true);
    ASSERT_EQ(map_select_enclosed(window), 1);
    // The list read back is in handle order, so this also relies on outer, created first, having
    // the lower handle.
    EXPECT_EQ(selection(), (std::vector<OBJHANDLE>{outer, inner}));
    SetKeyState(VK_CONTROL, false);
    SetSelection(window, nullptr, 0, 0, 0);
    received.clear();
    ASSERT_EQ(map_select_neighbours(window), 1);
    EXPECT_TRUE(selection().empty());
    EXPECT_EQ(receivedOf(MAPN_SELCOUNT), std::vector<WPARAM>{0});
    // No window gives 0, whereas an empty selection above still counts as success.
    EXPECT_EQ(map_select_neighbours(0), 0);
}

TEST_F(SelectAroundTest, OnlyANewSelectionMarksTheMap)
{
    // The selection is saved with the map, so a command that changes it
    // marks the map; one that leaves it as it was does not.
    const struct {
        const char *name;
        std::vector<OBJHANDLE> chosen;
        bool ctrl;
        int (*command)(HWND);
        bool marks;
    } cases[] = {
        {"neighbours, nothing selected", {}, false, map_select_neighbours, false},
        {"enclosed, nothing selected", {}, false, map_select_enclosed, false},
        {"neighbours with Ctrl, nothing selected", {}, true, map_select_neighbours, false},
        {"enclosed, nothing inside", {far}, true, map_select_enclosed, false},
        {"neighbours, a lone object", {far}, false, map_select_neighbours, true},
        {"neighbours, one touching", {outer}, false, map_select_neighbours, true},
        {"enclosed with Ctrl, one inside", {outer}, true, map_select_enclosed, true},
    };
    // A lone far has no neighbour, so without Ctrl its selection gives way to an empty one and the
    // map is marked. With Ctrl and nothing inside, far stays selected and no mark follows.
    for (const auto &c : cases) {
        SetSelection(window, c.chosen.data(), uint32_t(c.chosen.size()), 0, 0);
        // Clears any mark left by the setup or the previous case, so the one read below is the
        // command's own.
        rec.flags &= uint16_t(~WNDRES_MODIFIED);
        const std::vector<char> before = saved();
        SetKeyState(VK_CONTROL, c.ctrl);
        ASSERT_EQ(c.command(window), 1) << c.name;
        SetKeyState(VK_CONTROL, false);
        EXPECT_EQ(modified(), c.marks) << c.name;
        EXPECT_EQ(saved() != before, c.marks) << c.name;
    }
}

} // namespace
