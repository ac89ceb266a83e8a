// The right button of the map window on the page's nail: the nail's popup
// menu opens, and the command chosen goes to the window; beside the nail
// nothing opens.
#include "tests/engine/editing/tools/tools_fixture.h"

#include "engine/editing/tools/nail.h"
#include "engine/window/map_painting.h"
#include "platform/popup_menu.h"

#include <vector>

namespace {

class NailMenuTest : public ToolsTest {};

TEST_F(NailMenuTest, TheRightButtonOnTheNailSendsTheMenusCommand)
{
    const MAP_COORDPT at{2000, 1500};
    SetNailObj2(window, &at);
    NailScalfree(window);
    const PopupMenuHook previous = SetPopupMenuHook([](HMENU, int, int) { return ID_NAIL_DELETE; });
    received.clear();
    // The right button on the icon, then beside it.
    EXPECT_EQ(OnDstrRBD(window, pixel({2000, 1600})), 1);
    EXPECT_EQ(receivedOf(WM_COMMAND), std::vector<WPARAM>{ID_NAIL_DELETE});
    EXPECT_EQ(OnDstrRBD(window, pixel({500, 500})), 1);
    EXPECT_EQ(receivedOf(WM_COMMAND).size(), 1u);
    SetPopupMenuHook(previous);
}

} // namespace
