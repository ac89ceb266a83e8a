#include "engine/editing/tools/grouping.h"

#include "engine/kernel/groups.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "engine/editing/window_level/window_groups.h"
#include "engine/editing/window_level/window_identifiers.h"
#include "engine/editing/window_level/window_objects.h"
#include "tests/engine/editing/tools/tools_fixture.h"

namespace {

class GroupingTest : public ToolsTest {
protected:
    OBJHANDLE line(int32_t y) { return polyline({{0, y}, {100, y}}); }
    OBJHANDLE group(std::vector<OBJHANDLE> members)
    {
        OBJHANDLE g = 0;
        EXPECT_EQ(map_group_Create(window, &g, members.data(), int32_t(members.size()), 0), 1);
        EXPECT_NE(g, 0u);
        return g;
    }
    void select(std::vector<OBJHANDLE> hs) { SetSelection(window, hs.data(), uint32_t(hs.size()), 0, 0); }
    std::vector<OBJHANDLE> selection()
    {
        std::vector<OBJHANDLE> out;
        const OBJHANDLE list = GetRootOBJect(window, CLASS_SELLIST);
        int32_t pos = -1;
        for (OBJHANDLE h = FirstReference(kernel(), list, REF_SELECTED, &pos); h;
             h = GetReference(kernel(), list, REF_SELECTED, &pos))
            out.push_back(h);
        return out;
    }
};

// Grouping and ungrouping are steps; undo gives back the groups and the
// selection with them, byte for byte.
TEST_F(GroupingTest, GroupingAndUngroupingAreStepsThatUndo)
{
    const OBJHANDLE a = line(0), b = line(100);
    select({a, b});
    const std::vector<char> ungrouped = saved();
    ASSERT_EQ(Tool_Group(window, 1), GROUP_DONE);
    EXPECT_EQ(lastStepCode(), UNDO_OP_GROUPING);
    const OBJHANDLE g = map_object_group_Get(window, a);
    ASSERT_NE(g, 0u);
    EXPECT_EQ(map_object_group_Get(window, b), g);
    EXPECT_EQ(selection(), std::vector<OBJHANDLE>{g});
    EXPECT_TRUE(modified());
    const std::vector<char> grouped = saved();

    ASSERT_EQ(Tool_UnGroup(window, 1), GROUP_DONE);
    EXPECT_EQ(lastStepCode(), UNDO_OP_UNGROUPING);
    EXPECT_EQ(map_object_group_Get(window, a), 0u);
    EXPECT_EQ(selection(), (std::vector<OBJHANDLE>{a, b}));

    ASSERT_EQ(Undo_Undo(kernel()), 1);
    EXPECT_EQ(map_object_group_Get(window, a), g);
    EXPECT_EQ(map_object_group_Get(window, b), g);
    EXPECT_EQ(firstDifference(saved(), grouped), "");
    ASSERT_EQ(Undo_Undo(kernel()), 1);
    EXPECT_EQ(map_object_group_Get(window, a), 0u);
    EXPECT_TRUE(IsOBJectUndoDeleted(kernel(), g));
    EXPECT_EQ(firstDifference(saved(), ungrouped), "");
    ASSERT_EQ(Undo_Redo(kernel()), 1);
    EXPECT_EQ(map_object_group_Get(window, a), g);
    ASSERT_EQ(Undo_Redo(kernel()), 1);
    EXPECT_EQ(map_object_group_Get(window, b), 0u);
}

TEST_F(GroupingTest, Refusals)
{
    const OBJHANDLE a = line(0), b = line(100), c = line(200), p = polygon({{0, 0}, {10, 0}, {0, 10}});
    const OBJHANDLE g = group({a, b});
    // One object selected, or none.
    select({c});
    EXPECT_EQ(Tool_Group(window, 1), GROUP_BAD_SELECTION);
    select({});
    EXPECT_EQ(Tool_Group(window, 1), GROUP_BAD_SELECTION);
    EXPECT_EQ(Tool_UnGroup(window, 1), GROUP_BAD_SELECTION);
    // A member already in a group.
    select({a, c});
    EXPECT_EQ(Tool_Group(window, 1), GROUP_REFUSED);
    EXPECT_EQ(map_object_group_Get(window, c), 0u);
    // Ungrouping a polygon.
    select({p});
    EXPECT_EQ(Tool_UnGroup(window, 1), GROUP_BAD_SELECTION);
    EXPECT_EQ(map_object_group_Get(window, a), g);
    EXPECT_FALSE(modified());
    EXPECT_EQ(Tool_Group(0, 1), GROUP_BAD_SELECTION);
    EXPECT_EQ(Tool_UnGroup(0, 1), GROUP_BAD_SELECTION);
}

// A group left without members (damage an older document may hold) is
// ungrouped in one step as well: the group and its identifier come back
// with undo, byte for byte, and go again with redo. Without undo recording
// it goes at once and no step is closed.
TEST_F(GroupingTest, UngroupingAnEmptyGroupIsAStepThatUndoes)
{
    const OBJHANDLE a = line(0);
    const auto emptyGroupSelected = [&] {
        const OBJHANDLE g = group({a});
        EXPECT_EQ(map_objects_Ungroup(window, &a, 1, 0), 1);
        EXPECT_TRUE(ReferenceTargets(kernel(), g, REF_GROUP_MEMBER).empty());
        EXPECT_EQ(map_object_id_Set(window, g, "G7", "Lot", 0, 0, 0), 1);
        // An empty group cannot be picked: it is put into the selection as
        // an old document's selection would hold it.
        select({});
        AddToSelectionWithoutRemoving(kernel(), GetRootOBJect(window, CLASS_SELLIST), g);
        EXPECT_EQ(selection(), std::vector<OBJHANDLE>{g});
        return g;
    };
    const auto identifier = [&](OBJHANDLE g) {
        char code[16] = {}, name[16] = {};
        map_object_id_Get(window, g, code, sizeof code, name, sizeof name, nullptr, nullptr);
        return std::string(code) + "/" + name;
    };

    const OBJHANDLE g = emptyGroupSelected();
    ASSERT_EQ(identifier(g), "G7/Lot");
    const std::vector<char> before = saved();
    const int32_t steps = Undo_KernelUndoStepsCount(kernel());
    ASSERT_EQ(Tool_UnGroup(window, 1), GROUP_DONE);
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps + 1);
    EXPECT_EQ(lastStepCode(), UNDO_OP_UNGROUPING);
    EXPECT_TRUE(IsOBJectUndoDeleted(kernel(), g));
    EXPECT_TRUE(selection().empty());
    EXPECT_TRUE(modified());
    const std::vector<char> after = saved();
    ASSERT_EQ(Undo_Undo(kernel()), 1);
    EXPECT_FALSE(IsOBJectUndoDeleted(kernel(), g));
    EXPECT_EQ(identifier(g), "G7/Lot");
    EXPECT_EQ(selection(), std::vector<OBJHANDLE>{g});
    EXPECT_EQ(firstDifference(saved(), before), "") << "undo";
    ASSERT_EQ(Undo_Redo(kernel()), 1);
    EXPECT_TRUE(IsOBJectUndoDeleted(kernel(), g));
    EXPECT_EQ(firstDifference(saved(), after), "") << "redo";

    const OBJHANDLE other = emptyGroupSelected();
    const int32_t unrecorded = Undo_KernelUndoStepsCount(kernel());
    ASSERT_EQ(Tool_UnGroup(window, 0), GROUP_DONE);
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), unrecorded);
    EXPECT_FALSE(IsOBJectInDocument(kernel(), other));
}

// Ungrouping dissolves only the selected group: its members move up to the
// group that holds it, and a top-level group's member groups to the aspect,
// so that they still move and select with what held them. Undo gives back
// the structure and the saved bytes; redo the bytes after.
TEST_F(GroupingTest, UngroupingMovesTheMembersUpToTheGroupThatHoldsIt)
{
    const auto members = [&](OBJHANDLE g) { return ReferenceTargets(kernel(), g, REF_GROUP_MEMBER); };
    // The groups at the top: the members of the active aspect, after those
    // the document had already.
    const OBJHANDLE aspect =
        GetActiveAspect(kernel(), GetRootOBJKern(kernel(), rec.rootObject, CLASS_GROUPS));
    const std::vector<OBJHANDLE> others = members(aspect);
    const auto groups = [&](OBJHANDLE top) {
        std::vector<OBJHANDLE> all = others;
        all.push_back(top);
        return all;
    };
    const OBJHANDLE a = line(0), b = line(100), c = line(200);
    const OBJHANDLE inner = group({a, b});
    const OBJHANDLE outer = group({inner, c});
    ASSERT_EQ(members(aspect), groups(outer));
    ASSERT_EQ(members(outer), (std::vector<OBJHANDLE>{inner, c}));

    // The inner group: its members join the outer one.
    select({inner});
    const std::vector<char> nested = saved();
    ASSERT_EQ(Tool_UnGroup(window, 1), GROUP_DONE);
    EXPECT_EQ(lastStepCode(), UNDO_OP_UNGROUPING);
    EXPECT_TRUE(IsOBJectUndoDeleted(kernel(), inner));
    EXPECT_EQ(members(outer), (std::vector<OBJHANDLE>{c, a, b}));
    for (const OBJHANDLE h : {a, b, c})
        EXPECT_EQ(map_object_group_Get(window, h), outer) << h;
    EXPECT_EQ(selection(), (std::vector<OBJHANDLE>{a, b}));
    const std::vector<char> flat = saved();
    ASSERT_EQ(Undo_Undo(kernel()), 1);
    EXPECT_EQ(members(outer), (std::vector<OBJHANDLE>{inner, c}));
    EXPECT_EQ(members(inner), (std::vector<OBJHANDLE>{a, b}));
    EXPECT_EQ(map_object_group_Get(window, a), inner);
    EXPECT_EQ(selection(), std::vector<OBJHANDLE>{inner});
    EXPECT_EQ(firstDifference(saved(), nested), "") << "undo";
    ASSERT_EQ(Undo_Redo(kernel()), 1);
    EXPECT_EQ(map_object_group_Get(window, a), outer);
    EXPECT_EQ(firstDifference(saved(), flat), "") << "redo";
    ASSERT_EQ(Undo_Undo(kernel()), 1);

    // The outer group, at the top: the inner group goes to the aspect, the
    // line to no group.
    select({outer});
    const std::vector<char> top = saved();
    ASSERT_EQ(Tool_UnGroup(window, 1), GROUP_DONE);
    EXPECT_EQ(members(aspect), groups(inner));
    EXPECT_EQ(map_object_group_Get(window, c), 0u);
    EXPECT_EQ(map_object_group_Get(window, a), inner);
    EXPECT_EQ(selection(), (std::vector<OBJHANDLE>{inner, c}));
    const std::vector<char> apart = saved();
    ASSERT_EQ(Undo_Undo(kernel()), 1);
    EXPECT_EQ(members(aspect), groups(outer));
    EXPECT_EQ(members(outer), (std::vector<OBJHANDLE>{inner, c}));
    EXPECT_EQ(firstDifference(saved(), top), "") << "undo";
    ASSERT_EQ(Undo_Redo(kernel()), 1);
    EXPECT_EQ(firstDifference(saved(), apart), "") << "redo";
    ASSERT_EQ(Undo_Undo(kernel()), 1);

    // Without undo recording the members move up the same, and no step is
    // closed.
    const int32_t steps = Undo_KernelUndoStepsCount(kernel());
    select({inner});
    ASSERT_EQ(Tool_UnGroup(window, 0), GROUP_DONE);
    EXPECT_EQ(members(outer), (std::vector<OBJHANDLE>{c, a, b}));
    EXPECT_EQ(map_object_group_Get(window, b), outer);
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps);
}

// The selection's running length follows an ungrouping: the members that
// move up out of the selected group take their lengths out with them and
// bring them back as they are selected, so they count once.
TEST_F(GroupingTest, UngroupingKeepsTheSelectionsRunningLength)
{
    const OBJHANDLE a = line(0), b = line(100), c = line(200);
    const OBJHANDLE inner = group({a, b});
    const OBJHANDLE outer = group({inner, c});
    rec.calcSelLength = 1;
    select({inner});
    const double one = rec.selLength / 2;
    ASSERT_GT(one, 0.0);
    ASSERT_EQ(Tool_UnGroup(window, 1), GROUP_DONE);
    ASSERT_EQ(selection(), (std::vector<OBJHANDLE>{a, b}));
    EXPECT_DOUBLE_EQ(rec.selLength, 2 * one);
    ASSERT_EQ(Undo_Undo(kernel()), 1);
    EXPECT_EQ(selection(), std::vector<OBJHANDLE>{inner});
    select({outer});
    EXPECT_DOUBLE_EQ(rec.selLength, 3 * one);
    ASSERT_EQ(Tool_UnGroup(window, 1), GROUP_DONE);
    ASSERT_EQ(selection(), (std::vector<OBJHANDLE>{inner, c}));
    EXPECT_DOUBLE_EQ(rec.selLength, 3 * one);
    rec.calcSelLength = 0;
}

TEST_F(GroupingTest, SelectionCounts)
{
    const OBJHANDLE l1 = line(0), l2 = line(100), l3 = line(200);
    const OBJHANDLE three = group({l1, l2, l3});
    const OBJHANDLE p = polygon({{0, 0}, {10, 0}, {0, 10}});
    const OBJHANDLE q = polygon({{50, 50}, {60, 50}, {50, 60}});
    const OBJHANDLE polygons = group({q});
    const OBJHANDLE free = line(300);
    select({three, p});
    EXPECT_EQ(NumberSelectedObjects(window, CLASS_POLYLINE, 1, 1), 3);
    EXPECT_EQ(NumberSelectedObjects(window, CLASS_POLYLINE, 1, 0), 1);
    EXPECT_EQ(NumberSelectedObjects(window, CLASS_POLYLINE, 0, 1), 0);
    EXPECT_EQ(NumberSelectedObjects(window, CLASS_POLYGON, 1, 1), 1);
    EXPECT_EQ(NumberSelectedTexts(window, 1), 0);
    EXPECT_EQ(NumberSelectedObjects(0, CLASS_POLYGON, 1, 1), 0);

    struct Case {
        std::vector<OBJHANDLE> chosen;
        int cut;
    };
    const Case cases[] = {{{p}, 0},   {{}, 0}, {{three}, 0}, {{p, three}, 1}, {{free, polygons}, 1},
                          {{free}, 0}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        select(cases[i].chosen);
        EXPECT_EQ(PerformMultiselectCut(window), cases[i].cut) << i;
    }
    (void)l1;
}

} // namespace
