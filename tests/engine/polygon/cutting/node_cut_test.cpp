// The node tools' cut by the selected line, which the cutting engine does
// (the editing floor asks it through its upper services): a click on an
// object that is not selected, with a line selected, cuts the object.
#include "engine/editing/tools/node_tools.h"
#include "engine/editing/upper_services.h"
#include "engine/polygon/cutting/cutting_engine.h"

#include "engine/kernel/graph_classes.h"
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

} // namespace
