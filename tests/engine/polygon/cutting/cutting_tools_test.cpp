#include "engine/polygon/cutting/cutting_tools.h"

#include "engine/editing/set_geometry.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/map_notify_codes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/window_record.h"
#include "engine/kernel/undo.h"
#include "engine/editing/window_level/window_children.h"
#include "engine/editing/window_level/window_groups.h"
#include "engine/editing/window_level/window_heights.h"
#include "engine/editing/window_level/window_identifiers.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/editing/window_level/window_objects.h"
#include "engine/editing/window_level/window_selection.h"
#include "platform/wait_cursor.h"
#include "tests/engine/polygon/polygon_command_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

class CuttingToolsTest : public PolygonCommandTest {
protected:
    // The objects of a layer that undo has not hidden.
    std::vector<OBJHANDLE> layerObjects(OBJHANDLE layer)
    {
        int32_t count = 0;
        CHILDREN_Get(window, layer, &count, nullptr, 0, 1);
        std::vector<OBJHANDLE> out(size_t(std::max(count, 0)));
        if (count > 0)
            CHILDREN_Get(window, layer, &count, out.data(), count, 1);
        return out;
    }
    OBJHANDLE activeLayer()
    {
        return GetActiveLayer(kernel(), GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS));
    }
    void setDeleteAfterCutting(uint32_t value)
    {
        ASSERT_NE(rec.settingsKey, nullptr);
        ASSERT_EQ(rec.settingsKey->SetValue("Settings", "Delete Objects After Cliping", &value, 0), 1);
    }
};

} // namespace

TEST_F(CuttingToolsTest, CrossingPolylinesAreReplacedByTheirPiecesInOneUndoStep)
{
    const OBJHANDLE a = polyline({{0, 50}, {100, 50}});
    const OBJHANDLE b = polyline({{50, 0}, {50, 100}});
    const OBJHANDLE layer = activeLayer();
    select({a, b});
    const std::vector<char> before = saved();
    const int steps = Undo_KernelUndoStepsCount(kernel());
    received.clear();

    ASSERT_EQ(ToolMultiselectCut(window), 1);
    EXPECT_FALSE(WaitCursor::Showing());
    const std::vector<OBJHANDLE> pieces = selected();
    ASSERT_EQ(pieces.size(), 4u);
    std::vector<Ring> rings;
    for (OBJHANDLE piece : pieces) {
        EXPECT_EQ(GetOBJectClassID(kernel(), piece), CLASS_POLYLINE);
        rings.push_back(points(piece));
    }
    EXPECT_EQ(rings,
              (std::vector<Ring>{
                  {{0, 50}, {50, 50}}, {{50, 50}, {100, 50}}, {{50, 0}, {50, 50}}, {{50, 50}, {50, 100}}}));
    // The cut objects are gone, and no working object is left in the layer.
    EXPECT_EQ(layerObjects(layer).size(), 4u);
    EXPECT_EQ(progress(), (std::vector<std::pair<WPARAM, LPARAM>>{{MAPN_KIND_CUTTING, MAPN_PROGRESS_START},
                                                                  {MAPN_KIND_RUNNING, 0},
                                                                  {MAPN_KIND_RUNNING, 50},
                                                                  {MAPN_KIND_RUNNING, 100},
                                                                  {MAPN_KIND_RUNNING, MAPN_PROGRESS_END}}));
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps + 1);
    EXPECT_EQ(Undo_KernelStepWithIndex(kernel(), 0, 1), UNDO_CODE_CLIP);
    EXPECT_TRUE(rec.flags & WNDRES_MODIFIED);

    ASSERT_EQ(Undo_Undo(kernel()), 1);
    EXPECT_EQ(saved(), before);
}

// Each selected item adds its share to the progress, truncated: a third
// reads 33, then 66, then 100.
TEST_F(CuttingToolsTest, ProgressAddsEachItemsShareTruncated)
{
    const OBJHANDLE across = polyline({{0, 50}, {100, 50}});
    const OBJHANDLE left = polyline({{25, 0}, {25, 100}});
    const OBJHANDLE right = polyline({{50, 0}, {50, 100}});
    select({across, left, right});
    received.clear();
    ASSERT_EQ(ToolMultiselectCut(window), 1);
    EXPECT_EQ(selected().size(), 7u) << "three pieces across, two of each upright";
    EXPECT_EQ(progress(), (std::vector<std::pair<WPARAM, LPARAM>>{{MAPN_KIND_CUTTING, MAPN_PROGRESS_START},
                                                                  {MAPN_KIND_RUNNING, 0},
                                                                  {MAPN_KIND_RUNNING, 33},
                                                                  {MAPN_KIND_RUNNING, 66},
                                                                  {MAPN_KIND_RUNNING, 100},
                                                                  {MAPN_KIND_RUNNING, MAPN_PROGRESS_END}}));
}

TEST_F(CuttingToolsTest, OverlappingPolygonsKeepTheirCommonPartTwice)
{
    const OBJHANDLE a = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const OBJHANDLE b = polygon({{50, 50}, {150, 50}, {150, 150}, {50, 150}});
    select({a, b});
    ASSERT_EQ(ToolMultiselectCut(window), 1);
    const std::vector<OBJHANDLE> pieces = selected();
    ASSERT_EQ(pieces.size(), 4u);
    std::vector<double> areas;
    for (OBJHANDLE piece : pieces)
        areas.push_back(area(piece));
    EXPECT_EQ(areas, (std::vector<double>{7500, 2500, 7500, 2500}));
}

TEST_F(CuttingToolsTest, TheSettingAtZeroKeepsTheCutObjects)
{
    setDeleteAfterCutting(0);
    const OBJHANDLE a = polyline({{0, 50}, {100, 50}});
    const OBJHANDLE b = polyline({{50, 0}, {50, 100}});
    select({a, b});
    ASSERT_EQ(ToolMultiselectCut(window), 1);
    EXPECT_EQ(selected().size(), 4u);
    EXPECT_EQ(layerObjects(activeLayer()).size(), 6u);
    EXPECT_EQ(points(a), (Ring{{0, 50}, {100, 50}}));
}

TEST_F(CuttingToolsTest, SingleCutCutsEveryMemberOfAGroupInItsOwnLayer)
{
    const OBJHANDLE first = activeLayer();
    const OBJHANDLE left = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const OBJHANDLE right = polygon({{200, 0}, {300, 0}, {300, 100}, {200, 100}});
    const OBJHANDLE label = ObjectCreateInActiveLayer(window, CLASS_TEXT);
    OBJHANDLE group = 0;
    ASSERT_EQ(map_group_Create(window, &group, std::vector<OBJHANDLE>{left, right, label}.data(), 3, 0), 1);
    const OBJHANDLE lone = polygon({{0, 200}, {100, 200}, {100, 300}, {0, 300}});
    OBJHANDLE loneGroup = 0;
    ASSERT_EQ(map_group_Create(window, &loneGroup, &lone, 1, 0), 1);
    OBJHANDLE other =
        CreateLayerOBJect(kernel(), GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS), 9, "Other");
    ASSERT_EQ(LayersActiveLayerSet(kernel(), GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS), other),
              1);
    const OBJHANDLE cutter = polyline({{-10, 50}, {310, 50}, {310, 250}, {50, 250}, {50, 310}});
    select({group, loneGroup});
    received.clear();

    ASSERT_EQ(ToolSingleCut(window, cutter), 1);
    EXPECT_TRUE(progress().empty());
    const std::vector<OBJHANDLE> pieces = selected();
    EXPECT_EQ(pieces.size(), 6u);
    for (OBJHANDLE piece : pieces)
        EXPECT_EQ(GetOBJectLayer(kernel(), piece), first);
    EXPECT_EQ(activeLayer(), other);
    // The group of one member went with it; the group that keeps its text
    // stays.
    EXPECT_NE(IsOBJectUndoDeleted(kernel(), loneGroup), 0);
    EXPECT_EQ(IsOBJectUndoDeleted(kernel(), group), 0);
    EXPECT_NE(IsOBJectUndoDeleted(kernel(), left), 0);
    EXPECT_EQ(IsOBJectUndoDeleted(kernel(), label), 0);
    EXPECT_EQ(points(cutter).size(), 5u);
}

// Cut objects that are all a group holds take the group with them, and so
// each enclosing group that would hold nothing else: no empty group (which
// can be neither selected nor drawn) is left in the map. A group that keeps
// another member stays; undo brings everything back.
TEST_F(CuttingToolsTest, GroupsLeftEmptyByACutGoWithTheirMembers)
{
    auto group = [&](std::vector<OBJHANDLE> members) {
        OBJHANDLE g = 0;
        EXPECT_EQ(map_group_Create(window, &g, members.data(), int32_t(members.size()), 0), 1);
        return g;
    };
    auto members = [&](OBJHANDLE g) {
        int32_t n = -1;
        map_group_Get(window, g, &n, nullptr, 0, 0);
        return n;
    };
    const OBJHANDLE a = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const OBJHANDLE b = polygon({{200, 0}, {300, 0}, {300, 100}, {200, 100}});
    const OBJHANDLE inner = group({a, b});
    const OBJHANDLE middle = group({inner});
    const OBJHANDLE outer = group({middle});
    // Beside them, a nested group that keeps a member the cutter misses.
    const OBJHANDLE c = polygon({{400, 0}, {500, 0}, {500, 100}, {400, 100}});
    const OBJHANDLE missed = polygon({{400, 500}, {500, 500}, {500, 600}, {400, 600}});
    const OBJHANDLE innerKept = group({c});
    const OBJHANDLE outerKept = group({innerKept, missed});
    const OBJHANDLE cutter = polyline({{-10, 50}, {510, 50}});
    select({outer, outerKept});
    const std::vector<char> before = saved();

    ASSERT_EQ(ToolSingleCut(window, cutter), 1);
    // Two pieces of each cut polygon, and the polygon the cutter missed.
    EXPECT_EQ(selected().size(), 7u);
    for (OBJHANDLE gone : {a, b, inner, middle, outer, c, innerKept})
        EXPECT_NE(IsOBJectUndoDeleted(kernel(), gone), 0) << gone;
    for (OBJHANDLE kept : {missed, outerKept})
        EXPECT_EQ(IsOBJectUndoDeleted(kernel(), kept), 0) << kept;
    EXPECT_EQ(members(outerKept), 1);

    ASSERT_EQ(Undo_SetNewStep(window, kernel(), UNDO_CODE_CLIP), 1);
    ASSERT_EQ(Undo_Undo(kernel()), 1);
    EXPECT_EQ(members(outer), 1);
    EXPECT_EQ(members(inner), 2);
    select({outer, outerKept});
    EXPECT_EQ(saved(), before);
}

TEST_F(CuttingToolsTest, ObjectsThatNoCutterSeparatesStayAsTheyAre)
{
    auto code = [&](OBJHANDLE h) {
        char text[32] = {}, name[32] = {};
        map_object_id_Get(window, h, text, int32_t(sizeof text), name, int32_t(sizeof name), nullptr,
                          nullptr);
        return std::string(text);
    };
    const OBJHANDLE a = polyline({{0, 50}, {100, 50}});
    const OBJHANDLE b = polyline({{50, 0}, {50, 100}});
    const OBJHANDLE apart = polyline({{500, 0}, {600, 0}});
    const OBJHANDLE square = polygon({{1000, 0}, {1100, 0}, {1100, 100}, {1000, 100}});
    // A polygon only touched by a line along its edge is not separated.
    const OBJHANDLE edge = polyline({{1000, 0}, {1100, 0}});
    for (OBJHANDLE h : {apart, square})
        ASSERT_EQ(map_object_id_Set(window, h, h == apart ? "KEEP1" : "KEEP2", "kept", 0, 0, 0), 1);

    // Nothing separated at all: no step, no mark, the map and the
    // selection as they were.
    select({apart, square, edge});
    rec.flags &= ~WNDRES_MODIFIED;
    const int steps = Undo_KernelUndoStepsCount(kernel());
    const int position = Undo_GetPositionCurStep(kernel());
    const std::vector<char> before = saved();
    ASSERT_EQ(ToolMultiselectCut(window), 1);
    EXPECT_EQ(selected(), (std::vector<OBJHANDLE>{apart, square, edge}));
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps);
    EXPECT_EQ(Undo_GetPositionCurStep(kernel()), position);
    EXPECT_FALSE(rec.flags & WNDRES_MODIFIED);
    EXPECT_EQ(saved(), before);

    // Two lines cut each other; the ones no cutter reached keep their
    // objects and identifiers and stay selected beside the pieces.
    select({a, apart, b, square});
    ASSERT_EQ(ToolMultiselectCut(window), 1);
    const std::vector<OBJHANDLE> now = selected();
    EXPECT_EQ(now.size(), 6u);
    for (OBJHANDLE kept : {apart, square}) {
        EXPECT_EQ(IsOBJectUndoDeleted(kernel(), kept), 0);
        EXPECT_NE(std::find(now.begin(), now.end(), kept), now.end());
    }
    EXPECT_EQ(code(apart), "KEEP1");
    EXPECT_EQ(code(square), "KEEP2");
    EXPECT_NE(IsOBJectUndoDeleted(kernel(), a), 0);
    EXPECT_NE(IsOBJectUndoDeleted(kernel(), b), 0);
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps + 1);
    EXPECT_TRUE(rec.flags & WNDRES_MODIFIED);
}

TEST_F(CuttingToolsTest, CommandsThatCannotRunChangeNothing)
{
    const OBJHANDLE a = polyline({{0, 50}, {100, 50}});
    const OBJHANDLE text = ObjectCreateInActiveLayer(window, CLASS_TEXT);
    select({a});
    const std::vector<char> before = saved();
    received.clear();
    EXPECT_EQ(ToolMultiselectCut(window), 0);
    select({a, text});
    EXPECT_EQ(ToolMultiselectCut(window), 0);
    EXPECT_EQ(ToolSingleCut(window, text), 0);
    EXPECT_EQ(ToolSingleCut(window, 0), 0);
    EXPECT_EQ(ToolSingleCut(window, 0xFFFF0), 0);
    EXPECT_EQ(ToolMultiselectCut(0), 0);
    EXPECT_TRUE(progress().empty());
    select({a});
    EXPECT_EQ(saved(), before);

    // A cutter given with nothing cuttable selected lets the selection go
    // and changes nothing else: no undo record, no modified mark.
    const OBJHANDLE line = polyline({{0, 0}, {100, 100}});
    for (const std::vector<OBJHANDLE> &chosen : {std::vector<OBJHANDLE>{}, std::vector<OBJHANDLE>{text}}) {
        select(chosen);
        rec.flags &= ~WNDRES_MODIFIED;
        const int position = Undo_GetPositionCurStep(kernel());
        const std::vector<char> unchanged = saved();
        EXPECT_EQ(ToolSingleCut(window, line), 1);
        EXPECT_TRUE(selected().empty());
        EXPECT_EQ(Undo_GetPositionCurStep(kernel()), position);
        EXPECT_FALSE(rec.flags & WNDRES_MODIFIED);
        // The file keeps the selection: chosen again, the map is as it was.
        select(chosen);
        EXPECT_EQ(saved(), unchanged);
    }

    // A cutter that separates nothing gives the objects back as they were.
    const OBJHANDLE square = polygon({{0, 0}, {10, 0}, {10, 10}});
    select({square});
    ASSERT_EQ(ToolSingleCut(window, polyline({{500, 500}, {600, 600}})), 1);
    ASSERT_EQ(selected().size(), 1u);
    EXPECT_EQ(points(selected()[0]), (Ring{{0, 0}, {10, 0}, {10, 10}}));

    // A line the user deleted (kept hidden for undo) cuts nothing: across
    // the selection it would split the line by one no longer in the map.
    const OBJHANDLE gone = polyline({{50, 0}, {50, 100}});
    ASSERT_EQ(Undo_DeleteTree(kernel(), gone), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel(), UNDO_OP_DELETE), 1);
    select({a});
    const std::vector<char> withGone = saved();
    EXPECT_EQ(ToolSingleCut(window, gone), 0);
    EXPECT_EQ(saved(), withGone);
}

TEST_F(CuttingToolsTest, TheActiveLayerKeepsItsLookAcrossACut)
{
    // The pieces go into their objects' layer, made active for them; the
    // layer active before is active again afterwards as it was: a hidden or
    // locked active layer stays hidden or locked.
    const OBJHANDLE first = activeLayer();
    const OBJHANDLE root = GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS);
    const OBJHANDLE other = CreateLayerOBJect(kernel(), root, 9, "Other");
    const auto lookOf = [&](OBJHANDLE layer) {
        uint16_t flags = 0;
        map_layer_Get(window, layer, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                      nullptr, &flags, nullptr);
        return uint16_t(flags & (LDF_VISIBLE | LDF_SELECTABLE | LDF_ACTIVE));
    };
    for (const uint16_t look : {uint16_t(0), uint16_t(LDF_SELECTABLE), uint16_t(LDF_VISIBLE)})
        for (const bool multi : {true, false}) {
            ASSERT_EQ(LayersActiveLayerSet(kernel(), root, first), 1);
            const OBJHANDLE a = polyline({{0, 50}, {100, 50}});
            const OBJHANDLE b = polyline({{50, 0}, {50, 100}});
            ASSERT_EQ(map_layer_Set(window, other, nullptr, 0, 9, nullptr, 0xFFFFFFFFu, -1, -1, -1,
                                    uint16_t(look | LDF_ACTIVE), LAYER_FLAGS_KEEP, 0, 0),
                      1);
            ASSERT_EQ(lookOf(other), uint16_t(look | LDF_ACTIVE));
            select({a, b});
            ASSERT_EQ(multi ? ToolMultiselectCut(window) : ToolSingleCut(window, b), 1);
            EXPECT_EQ(selected().size(), multi ? 4u : 3u);
            EXPECT_EQ(activeLayer(), other);
            EXPECT_EQ(lookOf(other), uint16_t(look | LDF_ACTIVE)) << "look " << look << " multi " << multi;
            EXPECT_EQ(lookOf(first), uint16_t(LDF_VISIBLE | LDF_SELECTABLE));
        }
}

TEST_F(CuttingToolsTest, ACutterInsideAPolygonLeavesItsHoleInTheRest)
{
    // The rest of the polygon keeps the cutter's place as a hole (joined to
    // the outline by a bridge), so the two pieces cover the polygon once.
    const OBJHANDLE square = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const OBJHANDLE inner = polygon({{40, 40}, {60, 40}, {60, 60}, {40, 60}});
    select({square});
    ASSERT_EQ(ToolSingleCut(window, inner), 1);
    const std::vector<OBJHANDLE> pieces = selected();
    std::vector<double> areas;
    for (OBJHANDLE piece : pieces)
        areas.push_back(area(piece));
    std::sort(areas.begin(), areas.end());
    EXPECT_EQ(areas, (std::vector<double>{400, 9600}));
}

// Members of one group chosen as entries of their own come back as they
// were chosen, whether no cutter separated anything or another member of
// the group was cut: the selection is put back through the group levels,
// and a member must not take its group's place or another member's.
TEST_F(CuttingToolsTest, MembersOfAGroupChosenApartComeBackApart)
{
    auto entries = [&] { return SelectionHandles(window, 0); };
    const OBJHANDLE list = GetRootOBJKern(kernel(), rec.rootObject, CLASS_SELLIST);
    auto choose = [&](const std::vector<OBJHANDLE> &objects) {
        map_selection_Clear(window, 0);
        for (OBJHANDLE h : objects)
            AddToSelectionWithoutRemoving(kernel(), list, h);
        ASSERT_EQ(entries(), objects);
    };
    const OBJHANDLE left = polyline({{0, 0}, {100, 0}});
    const OBJHANDLE right = polyline({{300, 0}, {400, 0}});
    const OBJHANDLE crossed = polyline({{600, -50}, {600, 50}});
    OBJHANDLE group = 0;
    ASSERT_EQ(map_group_Create(window, &group, std::vector<OBJHANDLE>{left, right, crossed}.data(), 3, 0), 1);

    // Nothing separated: the map and the two entries as they were.
    choose({left, right});
    const std::vector<char> before = saved();
    ASSERT_EQ(ToolMultiselectCut(window), 1);
    EXPECT_EQ(entries(), (std::vector<OBJHANDLE>{left, right}));
    EXPECT_EQ(saved(), before);

    // A line cuts the third member: its pieces join, the other two members
    // stay entries of their own.
    const OBJHANDLE cutter = polyline({{550, 0}, {650, 0}});
    choose({left, right, crossed, cutter});
    ASSERT_EQ(ToolMultiselectCut(window), 1);
    const std::vector<OBJHANDLE> now = entries();
    for (OBJHANDLE kept : {left, right})
        EXPECT_EQ(std::count(now.begin(), now.end(), kept), 1) << kept;
    EXPECT_EQ(std::count(now.begin(), now.end(), group), 0);
    EXPECT_NE(IsOBJectUndoDeleted(kernel(), crossed), 0);
    ASSERT_EQ(Undo_Undo(kernel()), 1);

    // The group chosen whole, one member cut: the other two members stay.
    choose({group, cutter});
    ASSERT_EQ(ToolMultiselectCut(window), 1);
    const std::vector<OBJHANDLE> whole = entries();
    for (OBJHANDLE kept : {left, right})
        EXPECT_EQ(std::count(whole.begin(), whole.end(), kept), 1) << kept;
    ASSERT_EQ(Undo_Undo(kernel()), 1);

    // In an inner group of the group.
    OBJHANDLE inner = 0;
    ASSERT_EQ(map_group_Create(window, &inner, std::vector<OBJHANDLE>{left, right}.data(), 2, 0), 1);
    choose({left, right});
    const std::vector<char> nested = saved();
    ASSERT_EQ(ToolMultiselectCut(window), 1);
    EXPECT_EQ(entries(), (std::vector<OBJHANDLE>{left, right}));
    EXPECT_EQ(saved(), nested);
    choose({left, right, crossed, cutter});
    ASSERT_EQ(ToolMultiselectCut(window), 1);
    const std::vector<OBJHANDLE> deep = entries();
    for (OBJHANDLE kept : {left, right})
        EXPECT_EQ(std::count(deep.begin(), deep.end(), kept), 1) << kept;
}

TEST_F(CuttingToolsTest, PiecesOfALineWithHeightsKeepTheirHeights)
{
    // The line's own vertices keep their heights; a crossing takes the
    // height of its place along the segment it lies on.
    auto heights = [&](OBJHANDLE h) {
        std::vector<MAP3D_COORDPT> out(points(h).size());
        int32_t total = 0;
        map3d_polyline_Get(window, h, &total, out.data(), int32_t(out.size()));
        return out;
    };
    using Line3 = std::vector<MAP3D_COORDPT>;
    const Line3 given{{0, 50, 100}, {100, 50, 300}, {100, 150, 301}};
    const struct {
        const char *cutter;
        bool polygonCutter;
        std::vector<MAP_COORDPT> points;
        std::vector<Line3> pieces;
    } cases[] = {
        {"a line",
         false,
         {{50, 0}, {50, 100}},
         {{{0, 50, 100}, {50, 50, 200}}, {{50, 50, 200}, {100, 50, 300}, {100, 150, 301}}}},
        {"a polygon",
         true,
         {{25, 0}, {75, 0}, {75, 100}, {25, 100}},
         {{{0, 50, 100}, {25, 50, 150}},
          {{25, 50, 150}, {75, 50, 250}},
          {{75, 50, 250}, {100, 50, 300}, {100, 150, 301}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cutter);
        OBJHANDLE line = 0;
        ASSERT_EQ(map3d_polyline_Create(window, &line, given.data(), int32_t(given.size()), 0), 1);
        const OBJHANDLE cutter = c.polygonCutter ? polygon(c.points) : polyline(c.points);
        select({line});
        ASSERT_EQ(ToolSingleCut(window, cutter), 1);
        const std::vector<OBJHANDLE> pieces = selected();
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(map3d_is_object_3d(window, pieces[i]), 1);
            const Line3 got = heights(pieces[i]);
            ASSERT_EQ(got.size(), c.pieces[i].size());
            for (size_t k = 0; k < got.size(); ++k) {
                EXPECT_EQ(got[k].x, c.pieces[i][k].x);
                EXPECT_EQ(got[k].y, c.pieces[i][k].y);
                EXPECT_EQ(got[k].z, c.pieces[i][k].z) << "piece " << i << " vertex " << k;
            }
        }
        // The line's height range is its pieces' own.
        MAP3D_COORDCUBE cube{};
        ASSERT_NE(SetOfLinesegmentCalculate3dBR(kernel(), pieces.front(), &cube), nullptr);
        EXPECT_EQ(cube.zmin, 100);
        EXPECT_EQ(cube.zmax, c.pieces.front().back().z);
    }
}

TEST_F(CuttingToolsTest, CutsThatSeparateNothingKeepTheStepsToRedo)
{
    // A step undone waits to be redone; a cut that separates nothing (lines
    // apart, a line that only touches another at its end, a cutter that
    // misses, a polygon with a line along its edge) changes nothing and
    // leaves no record, so the step can still be redone.
    const OBJHANDLE apart = polyline({{500, 0}, {600, 0}});
    const OBJHANDLE touching = polyline({{600, 0}, {600, 100}});
    const OBJHANDLE far = polyline({{2000, 0}, {2000, 100}});
    const OBJHANDLE square = polygon({{3000, 0}, {3100, 0}, {3100, 100}, {3000, 100}});
    const OBJHANDLE other = polygon({{4000, 0}, {4100, 0}, {4100, 100}, {4000, 100}});
    const OBJHANDLE bottom = polyline({{4000, 0}, {4100, 0}});
    const struct {
        const char *what;
        std::vector<OBJHANDLE> selection;
        OBJHANDLE cutter; // 0: Cut object over the selection
    } cases[] = {
        {"lines apart and touching", {apart, touching, far}, 0},
        {"a line cutter that misses", {apart, touching}, far},
        {"a polygon cutter that misses", {apart, far}, square},
        {"a polygon and a line along its bottom edge", {other, bottom}, 0},
        {"a polygon that a line cutter misses", {other}, far},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const OBJHANDLE a = polyline({{0, 50}, {100, 50}});
        const OBJHANDLE b = polyline({{50, 0}, {50, 100}});
        select({a, b});
        ASSERT_EQ(ToolMultiselectCut(window), 1);
        ASSERT_EQ(Undo_Undo(kernel()), 1);
        ASSERT_TRUE(Undo_HasRedoStep(kernel()));
        select(c.selection);
        rec.flags &= ~WNDRES_MODIFIED;
        const std::vector<char> before = saved();
        ASSERT_EQ(c.cutter ? ToolSingleCut(window, c.cutter) : ToolMultiselectCut(window), 1);
        EXPECT_TRUE(Undo_HasRedoStep(kernel()));
        EXPECT_EQ(selected(), c.selection);
        EXPECT_FALSE(rec.flags & WNDRES_MODIFIED);
        EXPECT_EQ(saved(), before);
        // The step waiting is still the cut of the two crossing lines.
        ASSERT_EQ(Undo_Redo(kernel()), 1);
        EXPECT_EQ(selected().size(), 4u);
    }
}
