// Clicks and rectangles that change a window's selection: replace, add and
// toggle, pages and nails that always replace, group levels on repeated
// clicks, the Alt key for crossing rectangles and equal corners as a click.
#include "engine/editing/selection_by_point.h"
#include "engine/editing/set_geometry.h"

#include "engine/kernel/graph_object.h"
#include "engine/kernel/groups.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/view/viewrecord/vertex_bitmap.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/editing/tools/nail.h"
#include "engine/editing/window_level/page.h"
#include "engine/kernel/map_notify_codes.h"
#include "engine/kernel/window_record.h"
#include "platform/key_state.h"
#include "platform/wait_cursor.h"
#include "tests/engine/editing/editing_fixture.h"

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>
#include <set>

namespace {

class SelectionTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        showWorld({0, 0, 4000, 3000});
        SetKeyState(VK_MENU, false);
        list = GetRootOBJKern(kernel(), rec.rootObject, CLASS_SELLIST);
        a = polygon({{100, 100}, {900, 100}, {900, 900}, {100, 900}});
        b = polygon({{1100, 100}, {1900, 100}, {1900, 900}, {1100, 900}});
    }
    void TearDown() override
    {
        SetKeyState(VK_MENU, false);
        EditingTest::TearDown();
    }
    POINT pixelOf(MAP_COORDPT m)
    {
        POINT w{};
        EXPECT_EQ(PM_MapToWindow(rec.displayView, &m, &w, 1), 1);
        return w;
    }
    int click(MAP_COORDPT m, uint32_t flags = 0) { return OnSelectByPoint(window, flags, pixelOf(m)); }
    std::set<OBJHANDLE> selected()
    {
        std::set<OBJHANDLE> out;
        int32_t pos = -1;
        for (OBJHANDLE h = GetReference(kernel(), list, REF_SELECTED, &pos); h;
             h = GetReference(kernel(), list, REF_SELECTED, &pos))
            out.insert(h);
        return out;
    }

    OBJHANDLE list = 0, a = 0, b = 0;
};

TEST_F(SelectionTest, ClicksReplaceAddAndToggle)
{
    EXPECT_EQ(click({3000, 2000}), -1) << "empty map";
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(click({500, 500}), 1);
    EXPECT_EQ(selected(), std::set<OBJHANDLE>{a});
    EXPECT_EQ(click({1500, 500}), 1) << "replace";
    EXPECT_EQ(selected(), std::set<OBJHANDLE>{b});
    EXPECT_EQ(click({3000, 2000}), -1);
    EXPECT_EQ(selected(), std::set<OBJHANDLE>{b}) << "a miss keeps the selection";

    EXPECT_EQ(click({500, 500}, SELECT_ADD), 2) << "add";
    EXPECT_EQ(selected(), (std::set<OBJHANDLE>{a, b}));
    EXPECT_EQ(click({1500, 500}, SELECT_ADD), 1) << "toggle off";
    EXPECT_EQ(selected(), std::set<OBJHANDLE>{a});
    EXPECT_EQ(click({1500, 500}, SELECT_ADD), 2) << "toggle on again";
}

// A page is hit by a frame handle, a nail by its centre, both drawn into the
// vertex bitmap; clicking either, or clicking after either, replaces the
// selection even with the add flag.
TEST_F(SelectionTest, PagesAndNailsReplaceEvenWhenAdding)
{
    const OBJHANDLE page = PageGetFromWindow(window);
    ASSERT_NE(page, 0u);
    MAP_COORDPT frame{};
    ASSERT_EQ(PageHandlePosition(kernel(), page, 0, &frame), 1);
    POINT pageHandle{};
    ASSERT_EQ(PM_WorldToWindow(rec.displayView, &frame, &pageHandle, 1), 1);
    const MAP_COORDPT centre{3000, 2000};
    const OBJHANDLE nail = CreateNailOBJOnPage(window, &centre);
    ASSERT_NE(nail, 0u);
    const struct {
        const char *what;
        OBJHANDLE object;
        POINT at;
    } cases[] = {{"page", page, pageHandle}, {"nail", nail, pixelOf(centre)}};
    for (const auto &c : cases) {
        ASSERT_EQ(VertexBitmapMark(&rec, c.at.x, c.at.y), 1) << c.what;
        EXPECT_EQ(click({1500, 500}), 1) << c.what;
        EXPECT_EQ(OnSelectByPoint(window, SELECT_ADD, c.at), 1) << c.what;
        EXPECT_EQ(selected(), std::set<OBJHANDLE>{c.object}) << c.what;
        EXPECT_EQ(click({500, 500}, SELECT_ADD), 1) << "adding to a " << c.what << " replaces it too";
        EXPECT_EQ(selected(), std::set<OBJHANDLE>{a}) << c.what;
    }
}

// A plain click anywhere on the nail's icon, not only on its point, chooses
// the nail and not the page under it, whatever was selected before.
TEST_F(SelectionTest, AClickOnTheNailsIconChoosesTheNail)
{
    const OBJHANDLE page = PageGetFromWindow(window);
    ASSERT_NE(page, 0u);
    const MAP_COORDPT centre{2000, 1500};
    const OBJHANDLE nail = CreateNailOBJOnPage(window, &centre);
    ASSERT_NE(nail, 0u);
    const POINT tip = pixelOf(centre);
    // Pixels of the icon away from its point, which alone is in the bitmap.
    const POINT icon[] = {{tip.x + 5, tip.y - 15}, {tip.x + 20, tip.y - 25}, {tip.x - 5, tip.y + 3}};
    const OBJHANDLE layers = GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS);
    const std::function<void()> before[] = {
        [&] { SetOfObjectsUnSelect(window, layers); },
        [&] {
            click({500, 500});
        },
        [&] {
            SetOfObjectsUnSelect(window, layers);
            EXPECT_EQ(SetOfObjectsSelectObject(window, layers, page, 0, 0, 0), 1);
        }};
    for (const POINT at : icon)
        for (size_t i = 0; i < std::size(before); ++i) {
            before[i]();
            EXPECT_EQ(OnSelectByPoint(window, 0, at), 1)
                << at.x - tip.x << "," << at.y - tip.y << " after " << i;
            EXPECT_EQ(selected(), std::set<OBJHANDLE>{nail})
                << at.x - tip.x << "," << at.y - tip.y << " after " << i;
        }
}

TEST_F(SelectionTest, RepeatedClicksStepDownNestedGroups)
{
    OBJectKernel *k = kernel();
    const OBJHANDLE outer = ObjectCreateInActiveLayer(window, CLASS_GROUP);
    const OBJHANDLE inner = CreateOBJect(k, CLASS_GROUP);
    ASSERT_TRUE(outer && inner);
    ASSERT_EQ(PutInGroup(k, inner, outer), 1);
    ASSERT_EQ(PutInGroup(k, a, inner), 1);
    ASSERT_EQ(PutInGroup(k, b, outer), 1);

    EXPECT_EQ(click({500, 500}), 1);
    EXPECT_EQ(selected(), std::set<OBJHANDLE>{outer});
    EXPECT_EQ(click({500, 500}), 1);
    EXPECT_EQ(selected(), std::set<OBJHANDLE>{inner});
    EXPECT_EQ(click({500, 500}), 1);
    EXPECT_EQ(selected(), std::set<OBJHANDLE>{a});
}

// Toggling an object off leaves the list's current object where the
// deselection put it: after the current object goes, the last member of the
// last selected group, not the group itself.
TEST_F(SelectionTest, ToggleOffKeepsTheCurrentObjectTheDeselectionChose)
{
    OBJectKernel *k = kernel();
    const OBJHANDLE c = polygon({{2100, 100}, {2900, 100}, {2900, 900}, {2100, 900}});
    const OBJHANDLE d = polygon({{3100, 100}, {3900, 100}, {3900, 900}, {3100, 900}});
    const OBJHANDLE group = ObjectCreateInActiveLayer(window, CLASS_GROUP);
    ASSERT_TRUE(c && d && group);
    ASSERT_EQ(PutInGroup(k, c, group), 1);
    ASSERT_EQ(PutInGroup(k, d, group), 1);
    auto current = [&] { return OBJHANDLE(SendOBJectMessage(k, list, list, 0, GRM_GETSELECTED, 0, 0)); };

    EXPECT_EQ(click({2500, 500}), 1);
    EXPECT_EQ(selected(), std::set<OBJHANDLE>{group});
    EXPECT_EQ(click({500, 500}, SELECT_ADD), 2);
    EXPECT_EQ(current(), a);
    EXPECT_EQ(click({500, 500}, SELECT_ADD), 1) << "toggle off";
    EXPECT_EQ(selected(), std::set<OBJHANDLE>{group});
    EXPECT_EQ(current(), d);
}

TEST_F(SelectionTest, RectanglesEnclosedOrCrossingWithAlt)
{
    const MAP_COORDRECT leftToRight{0, 0, 1500, 1000}, rightToLeft{1500, 1000, 0, 0};
    EXPECT_EQ(OnSelectByRect(window, 0, &leftToRight), 1);
    EXPECT_EQ(selected(), std::set<OBJHANDLE>{a});
    EXPECT_EQ(OnSelectByRect(window, 0, &rightToLeft), 1);
    EXPECT_EQ(selected(), std::set<OBJHANDLE>{a});
    SetKeyState(VK_MENU, true);
    EXPECT_EQ(OnSelectByRect(window, 0, &leftToRight), 2) << "Alt takes what crosses";
    SetKeyState(VK_MENU, false);
    const MAP_COORDRECT onlyB{1000, 0, 2000, 1000};
    EXPECT_EQ(OnSelectByRect(window, SELECT_ADD, &onlyB), 2) << "add keeps a";
    EXPECT_EQ(OnSelectByRect(window, 0, &onlyB), 1);
    EXPECT_EQ(selected(), std::set<OBJHANDLE>{b});
    EXPECT_EQ(OnSelectByRect(window, 0, nullptr), 0);
}

TEST_F(SelectionTest, EqualCornersAreAClick)
{
    const MAP_COORDRECT onA{500, 500, 500, 500}, empty{3000, 2000, 3000, 2000};
    EXPECT_EQ(OnRectSelect(window, 0, &onA), 1);
    EXPECT_EQ(selected(), std::set<OBJHANDLE>{a});
    EXPECT_EQ(OnRectSelect(window, 0, &empty), 0) << "a miss answers 0";
    EXPECT_EQ(selected(), std::set<OBJHANDLE>{a});
    const MAP_COORDRECT both{2000, 1000, 0, 0};
    EXPECT_EQ(OnRectSelect(window, 0, &both), 2);
}

// The window hears of every selection change (the list's notification and
// the click's own message) while the selection still runs: the wait cursor
// shows at each of them, and is gone once the selection returns.
TEST_F(SelectionTest, EverySelectionShowsTheWaitCursorWhileItRuns)
{
    constexpr UINT kNotify = WM_USER + 500;
    received.clear();
    ASSERT_EQ(map_notification_Set(window, window, kNotify), 0u);
    const auto run = [&](const char *what, const std::function<void()> &selection) {
        const size_t before = received.size();
        selection();
        EXPECT_GT(received.size(), before) << what << ": the window heard nothing";
        EXPECT_FALSE(WaitCursor::Showing()) << what;
    };
    const MAP_COORDRECT onlyB{1000, 0, 2000, 1000}, onA{500, 500, 500, 500};
    run("click", [&] { click({500, 500}); });
    run("rectangle", [&] { OnSelectByRect(window, 0, &onlyB); });
    run("equal corners", [&] { OnRectSelect(window, 0, &onA); });
    for (const ReceivedMessage &m : received)
        EXPECT_TRUE(m.waitCursor) << "message " << m.msg << " came without the wait cursor";
    map_notification_Set(window, 0, 0);
}

TEST_F(SelectionTest, CheckPointInRootAsksTheGivenSet)
{
    const POINT inA = pixelOf({500, 500});
    EXPECT_EQ(CheckPointInRoot(window, list, 0, inA), 0) << "nothing selected yet";
    click({500, 500});
    EXPECT_EQ(CheckPointInRoot(window, list, 0, inA), 1);
    EXPECT_EQ(CheckPointInRoot(window, list, 0, pixelOf({1500, 500})), 0);
    EXPECT_EQ(CheckPointInRoot(window, a, 0, inA), 0) << "not a set";
}

// Random clicks (replace, add, element mode) on plain polygons, on members
// of nested groups and on empty map, and random rectangles with and without
// Alt: after each, the list names every selected object once, each of them
// knows it is selected, no object thinks itself selected outside the list,
// and a click's answer is -1, 1 (a group level) or the number selected.
TEST_F(SelectionTest, RandomClicksAndRectanglesKeepTheSelectionWhole)
{
    OBJectKernel *k = kernel();
    const OBJHANDLE c = polygon({{2100, 100}, {2900, 100}, {2900, 900}, {2100, 900}});
    const OBJHANDLE d = polygon({{100, 1100}, {900, 1100}, {900, 1900}, {100, 1900}});
    const OBJHANDLE e = polygon({{1100, 1100}, {1900, 1100}, {1900, 1900}, {1100, 1900}});
    const OBJHANDLE outer = ObjectCreateInActiveLayer(window, CLASS_GROUP);
    const OBJHANDLE inner = CreateOBJect(k, CLASS_GROUP);
    ASSERT_TRUE(c && d && e && outer && inner);
    ASSERT_EQ(PutInGroup(k, inner, outer), 1);
    ASSERT_EQ(PutInGroup(k, d, inner), 1);
    ASSERT_EQ(PutInGroup(k, e, inner), 1);
    ASSERT_EQ(PutInGroup(k, c, outer), 1);
    const std::vector<OBJHANDLE> all{a, b, c, d, e, outer, inner};
    const MAP_COORDPT spots[] = {{500, 500},   {1500, 500},  {2500, 500}, {500, 1500},
                                 {1500, 1500}, {3500, 2500}, {2500, 1500}};
    const uint32_t flagSets[] = {0, SELECT_ADD, SELECT_ELEMENT, SELECT_ADD | SELECT_ELEMENT};
    std::mt19937 random(1217);
    for (int step = 0; step < 400; ++step) {
        const std::string where = "step " + std::to_string(step);
        const uint32_t flags = flagSets[random() % std::size(flagSets)];
        if (random() % 4 == 0) {
            MAP_COORDRECT r{int32_t(random() % 4000), int32_t(random() % 3000), int32_t(random() % 4000),
                            int32_t(random() % 3000)};
            SetKeyState(VK_MENU, random() % 2 == 0);
            const int n = random() % 2 ? OnSelectByRect(window, flags, &r) : OnRectSelect(window, flags, &r);
            SetKeyState(VK_MENU, false);
            ASSERT_TRUE(n == 0 || n == 1 || n == int(selected().size())) << where << " rectangle";
        } else {
            const int n = click(spots[random() % std::size(spots)], flags);
            ASSERT_TRUE(n == -1 || n == 1 || n == int(selected().size())) << where << " click " << n;
        }
        std::vector<OBJHANDLE> members;
        int32_t pos = -1;
        for (OBJHANDLE h = GetReference(k, list, REF_SELECTED, &pos); h;
             h = GetReference(k, list, REF_SELECTED, &pos))
            members.push_back(h);
        ASSERT_EQ(members.size(), selected().size()) << where << ": an object listed twice";
        for (OBJHANDLE h : all) {
            const bool listed = std::find(members.begin(), members.end(), h) != members.end();
            const bool flagged = SendOBJectMessage(k, h, h, 0, GRM_GETFLAGS, GF_SELECTED, 0) != 0;
            const bool back = FirstReference(k, h, REF_SELECTED_BACK, nullptr) == list;
            ASSERT_EQ(flagged, listed) << where << ": object " << h;
            ASSERT_EQ(back, listed) << where << ": object " << h;
        }
    }
}

} // namespace
