// Handles a host hands in that name no live object of the document: one
// discarded (kept hidden for undo), one that never existed, 0, and an object
// of a class no member can take. Every entry point that would link such a
// handle into the selection, a group or a layer passes it over: the map
// saves the same as before, clearing the selection afterwards keeps every
// link sound, and undo still gives the discarded object back.
#include "control_fixture.h"

#include "engine/editing/window_level/window_children.h"
#include "engine/editing/window_level/window_groups.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/editing/tools/map_expert_dialog.h"
#include "engine/editing/window_level/window_objects.h"
#include "engine/editing/window_level/window_points.h"
#include "engine/editing/window_level/window_selection.h"
#include "engine/kernel/object_store.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "tests/support/saved_map_difference.h"

#include <QPushButton>

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <string>

namespace {

class StaleHandles : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        kept = Polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
        member = Polyline({{2000, 0}, {3000, 500}});
        ASSERT_EQ(map_group_Create(editing(), &group, &member, 1, 0), 1);
        ASSERT_NE(group, 0u);
        gone = Polygon({{5000, 0}, {6000, 0}, {6000, 1000}});
        map_selection_Set(editing(), &gone, 1, 0, 0, 0, 0, 0, 0, -1, 1, 0);
        ASSERT_EQ(ctl->Command(mCmdObjectDiscard), 1);
        ASSERT_EQ(map_IsInSelection(ctl->wndRes(), gone), 0);
        layer = map_object_layer_Get(hwnd(), kept);
        ASSERT_NE(layer, 0u);
        map_selection_Set(editing(), &kept, 1, 0, 0, 0, 0, 0, 0, -1, 1, 0);
    }

    // The map saved to a file of its own; its bytes.
    QByteArray Saved(const char *name) { return SavedTo(dir.filePath(QString::fromLatin1(name))); }

    int32_t Selected()
    {
        int32_t count = -1;
        map_selection_Get(hwnd(), &count, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, 0);
        return count;
    }

    QTemporaryDir dir;
    OBJHANDLE kept = 0, member = 0, group = 0, gone = 0, layer = 0;
};

TEST_F(StaleHandles, AHandleOfNoLiveObjectIsPassedOverAndTheMapStaysAsItWas)
{
    enum Kind { discarded, neverExisted, zero, layersRoot };
    const struct {
        const char *what;
        Kind kind;
    } kinds[] = {
        {"discarded", discarded},
        {"never existed", neverExisted},
        {"0", zero},
        {"the layers root", layersRoot},
    };
    // Each member with the handle; its result for a handle it refuses.
    const struct Member {
        const char *name;
        std::function<int(OBJHANDLE)> call;
        int refused;
    } members[] = {
        {"map_selection_Set replacing",
         [&](OBJHANDLE h) { return map_selection_Set(editing(), &h, 1, 0, 0, 0, 0, 0, 0, -1, 1, 0); }, 1},
        {"map_selection_Set adding",
         [&](OBJHANDLE h) { return map_selection_Set(editing(), &h, 1, 0, 0, 0, 0, 0, 0, -1, 0, 0); }, 1},
        {"map_AddToSel", [&](OBJHANDLE h) { return map_AddToSel(ctl->wndRes(), h); }, 0},
        {"map_RemoveFromSel", [&](OBJHANDLE h) { return map_RemoveFromSel(ctl->wndRes(), h); }, 0},
        {"map_group_Create",
         [&](OBJHANDLE h) {
             OBJHANDLE made = 1;
             const int r = map_group_Create(editing(), &made, &h, 1, 0);
             return made == 0 ? r : -1;
         },
         0},
        {"map_group_Set", [&](OBJHANDLE h) { return map_group_Set(editing(), group, &h, 1, 0, 0); }, 1},
        {"map_layer_Set (move to layer)",
         [&](OBJHANDLE h) {
             return map_layer_Set(editing(), layer, &h, 1, -1, nullptr, COLORREF(-1), -1, -1, -1,
                                  LDF_OWN_STATE, 0, 0, 0);
         },
         1},
    };
    const OBJHANDLE never = KernGiveAllObjectsAmount(ctl->wndRes()->kernel) + 1000;
    const OBJHANDLE root = GetRootOBJect(hwnd(), CLASS_LAYERS);
    ASSERT_NE(root, 0u);
    for (const Member &m : members) {
        for (const auto &k : kinds) {
            const std::string what = std::string(m.name) + " with a handle " + k.what;
            const OBJHANDLE h = k.kind == discarded      ? gone
                                : k.kind == neverExisted ? never
                                : k.kind == layersRoot   ? root
                                                         : OBJHANDLE(0);
            const QByteArray before = Saved("before.map");
            ASSERT_FALSE(before.isEmpty()) << what;
            EXPECT_EQ(m.call(h), m.refused) << what;
            EXPECT_EQ(SavedMapDifference(before, Saved("after.map")), "") << what << " changed the map";
            EXPECT_EQ(map_IsInSelection(ctl->wndRes(), kept), 1) << what;
            // Clearing walks every link of the selection: a second link to
            // the discarded object breaks it.
            ASSERT_EQ(map_selection_Clear(editing(), 0), 1) << what;
            EXPECT_EQ(Selected(), 0) << what;
            map_selection_Set(editing(), &kept, 1, 0, 0, 0, 0, 0, 0, -1, 1, 0);
        }
    }
    // Nothing was lost: undo gives the discarded object back, and it can be
    // selected as before.
    ASSERT_EQ(ctl->Command(mCmdUndo), 1);
    ASSERT_EQ(IsOBJectInDocument(ctl->wndRes()->kernel, gone), 1);
    EXPECT_EQ(map_selection_Set(editing(), &gone, 1, 0, 0, 0, 0, 0, 0, -1, 1, 0), 1);
    EXPECT_EQ(map_IsInSelection(ctl->wndRes(), gone), 1);
    EXPECT_EQ(map_AddToSel(ctl->wndRes(), kept), 1);
    EXPECT_EQ(Selected(), 2);
    ASSERT_EQ(map_selection_Clear(editing(), 0), 1);
}

} // namespace

namespace {

// The Map Expert's kernel test, run from the control's command, frees the
// discarded object the history held; a polygon made after it, whose handle
// the host holds, is still that polygon afterwards, and a polygon made then
// takes another handle.
TEST_F(StaleHandles, TheMapExpertsKernelTestLeavesTheHostsHandlesTheirObjects)
{
    const std::vector<MAP_COORDPT> shape{{7000, 0}, {8000, 0}, {8000, 800}};
    const OBJHANDLE late = Polygon({shape[0], shape[1], shape[2]});
    ASSERT_GT(late, gone);
    std::vector<std::string> reports;
    const MessageBoxHook previousBox = SetMessageBoxHook([&](const MessageBoxRequest &r) {
        reports.push_back(r.text);
        return IDOK;
    });
    SetModalDialogHook([](QDialog &d, int id) {
        EXPECT_EQ(id, MapExpertDialog::kTemplateId);
        DialogItemAs<QPushButton>(&d, EXPERT_BUTTON_KERNEL)->click();
        DialogItemAs<QPushButton>(&d, IDCANCEL)->click();
        return d.result();
    });
    EXPECT_EQ(ctl->Command(mCmdMapExpert), 1);
    SetModalDialogHook({});
    SetMessageBoxHook(previousBox);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("KERNEL REPORT:", 0), 0u) << reports[0];

    std::vector<MAP_COORDPT> now(8);
    int32_t total = 0;
    now.resize(size_t(std::max(map_polygon_Get(hwnd(), late, &total, now.data(), 8), 0)));
    ASSERT_EQ(now.size(), shape.size()) << "the held handle no longer names the polygon";
    for (size_t k = 0; k < shape.size(); ++k)
        EXPECT_TRUE(now[k].x == shape[k].x && now[k].y == shape[k].y) << k;
    EXPECT_EQ(map_object_layer_Get(hwnd(), kept), layer);
    const OBJHANDLE fresh = Polygon({{0, 5000}, {100, 5000}, {0, 5100}});
    EXPECT_NE(fresh, late);
    EXPECT_NE(fresh, kept);
}

} // namespace
