// The node tools' cut by the selected line, which the cutting engine does
// (the editing floor asks it through its upper services): a click on an
// object that is not selected, with a line selected, cuts the object.
#include "engine/editing/tools/node_tools.h"
#include "engine/editing/upper_services.h"
#include "engine/polygon/cutting/cutting_engine.h"

#include "engine/editing/window_level/window_groups.h"
#include "engine/editing/window_level/window_heights.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/groups.h"
#include "engine/kernel/selection_list.h"
#include "tests/engine/editing/tools/tools_fixture.h"

namespace {

using Points = std::vector<MAP_COORDPT>;

// The editing floor's node tools ask the cut of this floor's engine: the
// test enters it, as the engine's start-up does.
class NodeCutTest : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        editingServices.cutObjectsByCutter = CutObjectsByCutter;
    }
};

// A click on an object that is not selected, with a line selected: the line
// cuts the object; undo gives back the objects and the selection.
TEST_F(NodeCutTest, TheSelectedLineCutsTheClickedObject)
{
    const Points ring{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
    const OBJHANDLE square = polygon(ring);
    const OBJHANDLE cutter = polyline({{500, -100}, {500, 1100}});
    SetSelection(window, &cutter, 1, 0, 0);
    const std::vector<char> before = saved();
    ASSERT_EQ(ToolNodeCut(window, pixel({1000, 0})), 1);
    Undo_SetNewStep(window, kernel(), 0);
    const std::vector<OBJHANDLE> now = layerObjects();
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now[0], cutter);
    EXPECT_TRUE(IsOBJectUndoDeleted(kernel(), square));
    for (size_t i = 1; i < now.size(); ++i) {
        EXPECT_EQ(GetOBJectClassID(kernel(), now[i]), CLASS_POLYGON);
        EXPECT_EQ(points(now[i]).size(), 4u);
    }
    ASSERT_EQ(Undo_Undo(kernel()), 1);
    EXPECT_EQ(layerObjects(), (std::vector<OBJHANDLE>{square, cutter}));
    EXPECT_EQ(points(square), ring);
    EXPECT_EQ(firstDifference(saved(), before), "") << "undo";
    ASSERT_EQ(Undo_Redo(kernel()), 1);
    EXPECT_EQ(layerObjects(), now);
    // A selected line that misses the clicked object changes nothing.
    const OBJHANDLE away = polyline({{3000, 2000}, {3500, 2000}});
    SetSelection(window, &away, 1, 0, 0);
    const int32_t steps = Undo_KernelUndoStepsCount(kernel());
    EXPECT_EQ(ToolNodeCut(window, pixel({0, 1000})), 0);
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps);
    EXPECT_FALSE(Undo_HasRedoStep(kernel()));
}

// A cut by the selected line that separates nothing of the clicked object
// leaves the map and the history as they were: the step undone before it
// can still be redone.
TEST_F(NodeCutTest, ACutThatSeparatesNothingKeepsTheStepToRedo)
{
    const Points square{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
    const OBJHANDLE edited = polygon({{2000, 2000}, {3000, 2000}, {3000, 2900}, {2000, 2900}});
    ASSERT_EQ(ToolNodePlane(window, pixel({3000, 2000}), 1), 1);
    const Points deleted = points(edited);
    ASSERT_EQ(Undo_Undo(kernel()), 1);
    ASSERT_TRUE(Undo_HasRedoStep(kernel()));
    const OBJHANDLE target = polygon(square);
    const OBJHANDLE cutter = polyline({{2000, 0}, {2000, 1500}});
    SetSelection(window, &cutter, 1, 0, 0);
    rec.flags = 0;
    const std::vector<char> before = saved();
    EXPECT_EQ(ToolNodeCut(window, pixel({1000, 0})), 0);
    EXPECT_EQ(points(target), square);
    EXPECT_FALSE(modified());
    EXPECT_EQ(saved(), before);
    EXPECT_TRUE(Undo_HasRedoStep(kernel()));
    ASSERT_EQ(Undo_Redo(kernel()), 1);
    EXPECT_EQ(points(edited), deleted);
}

// The pieces of an object cut by the selected line take its place in its
// group, in the same step; undo gives the group back as it was.
TEST_F(NodeCutTest, ThePiecesStayInTheCutObjectsGroup)
{
    const OBJHANDLE square = polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
    const OBJHANDLE label = polyline({{3000, 2000}, {3500, 2000}});
    OBJHANDLE group = 0;
    const OBJHANDLE members[] = {square, label};
    ASSERT_EQ(map_group_Create(window, &group, members, 2, 0), 1);
    const OBJHANDLE cutter = polyline({{500, -100}, {500, 1100}});
    SetSelection(window, &cutter, 1, 0, 0);
    expectUndoRule([&] {
        ASSERT_EQ(ToolNodeCut(window, pixel({1000, 0})), 1);
        Undo_SetNewStep(window, kernel(), 0);
        const std::vector<OBJHANDLE> now = layerObjects();
        ASSERT_EQ(now.size(), 4u);
        for (const OBJHANDLE h : now)
            if (h != cutter)
                EXPECT_EQ(GroupParentGet(kernel(), h), group) << h;
        EXPECT_EQ(GroupParentGet(kernel(), cutter), 0u);
    });
}

// The user's active layer, hidden and locked, is not the cut object's: a
// node cut leaves it active, hidden and locked, so that undo gives back the
// document as it was (a layer shown by the cut would stay shown outside the
// step). A cut that separates nothing leaves the document as it was.
TEST_F(NodeCutTest, AHiddenLockedActiveLayerStaysAsItIs)
{
    const OBJHANDLE layers = GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS);
    const OBJHANDLE first = GetActiveLayer(kernel(), layers);
    const OBJHANDLE square = polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
    const OBJHANDLE cutter = polyline({{500, -100}, {500, 1100}});
    const OBJHANDLE away = polyline({{3000, 2000}, {3500, 2000}});
    const OBJHANDLE other = CreateLayerOBJect(kernel(), layers, 7, "Other");
    ASSERT_NE(other, 0u);
    // Active, neither visible nor selectable.
    ASSERT_EQ(map_layer_Set(window, other, nullptr, 0, 7, nullptr, 0xFFFFFFFFu, -1, -1, -1, LDF_ACTIVE,
                            LAYER_FLAGS_KEEP, 0, 0),
              1);
    const auto look = [&](OBJHANDLE layer) {
        uint16_t flags = 0;
        map_layer_Get(window, layer, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                      nullptr, &flags, nullptr);
        return flags & (LDF_VISIBLE | LDF_SELECTABLE | LDF_ACTIVE);
    };
    ASSERT_EQ(look(other), LDF_ACTIVE);

    for (const bool separates : {true, false}) {
        SCOPED_TRACE(separates ? "a cut" : "a line that misses");
        const OBJHANDLE line = separates ? cutter : away;
        SetSelection(window, &line, 1, 0, 0);
        const std::vector<char> before = saved();
        const int32_t steps = Undo_KernelUndoStepsCount(kernel());
        EXPECT_EQ(ToolNodeCut(window, pixel({1000, 0})), separates ? 1 : 0);
        Undo_SetNewStep(window, kernel(), 0);
        EXPECT_EQ(GetActiveLayer(kernel(), layers), other);
        EXPECT_EQ(look(other), LDF_ACTIVE);
        EXPECT_EQ(look(first), LDF_VISIBLE | LDF_SELECTABLE);
        if (!separates) {
            EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps);
            EXPECT_EQ(firstDifference(saved(), before), "");
            continue;
        }
        EXPECT_TRUE(IsOBJectUndoDeleted(kernel(), square));
        ASSERT_EQ(Undo_Undo(kernel()), 1);
        EXPECT_EQ(firstDifference(saved(), before), "") << "undo";
        EXPECT_EQ(look(other), LDF_ACTIVE);
    }
}

// A line with heights cut by the selected line: its pieces keep the heights
// of its vertices, and the crossing takes the height of its place.
TEST_F(NodeCutTest, PiecesOfALineWithHeightsKeepTheirHeights)
{
    const MAP3D_COORDPT given[] = {{0, 500, 10}, {1000, 500, 30}};
    OBJHANDLE line = 0;
    ASSERT_EQ(map3d_polyline_Create(window, &line, given, 2, 0), 1);
    const OBJHANDLE cutter = polyline({{500, -100}, {500, 1100}});
    SetSelection(window, &cutter, 1, 0, 0);
    ASSERT_EQ(ToolNodeCut(window, pixel({1000, 500})), 1);
    std::vector<std::vector<int32_t>> heights;
    for (const OBJHANDLE h : layerObjects()) {
        if (h == cutter)
            continue;
        MAP3D_COORDPT p[2] = {};
        int32_t total = 0;
        ASSERT_EQ(map3d_polyline_Get(window, h, &total, p, 2), 2);
        heights.push_back({p[0].x, p[0].z, p[1].x, p[1].z});
    }
    EXPECT_EQ(heights, (std::vector<std::vector<int32_t>>{{0, 10, 500, 20}, {500, 20, 1000, 30}}));
}

} // namespace
