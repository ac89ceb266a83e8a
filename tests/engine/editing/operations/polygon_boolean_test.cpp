/*
 * Small axis-aligned squares are run through union, intersection, exclusive or and complement, so
 * every expected area can be worked out by hand. The operands come from the selection, from the
 * selection plus a click, or from handles passed straight to the exported call. Results are read
 * back from the selection or from a CMapObjArr. Most tests put the call inside expectOneUndoStep
 * or expectNoChange, because a command must record exactly one step or leave nothing behind.
 * Deletion settings have to be stored before the command runs, as they decide which inputs and
 * groups survive.
 */
#include "engine/editing/operations/polygon_boolean.h"

#include "engine/editing/set_geometry.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/map_notify_codes.h"
#include "engine/kernel/map_obj_arr.h"
#include "engine/kernel/references.h"
#include "engine/kernel/settings.h"
#include "engine/editing/window_level/window_groups.h"
#include "platform/beep.h"
#include "tests/engine/editing/operations/operations_fixture.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Adds to the operations fixture what these tests share: reading results from the selection,
// building groups and storing settings. The helpers use EXPECT and not ASSERT because they return
// values, and a fatal assertion can only stand in a function returning void.
class PolygonBooleanTest : public OperationsTest {
protected:
    // The selected polygons' absolute areas, smallest first.
    std::vector<double> selectedAreas()
    {
        std::vector<double> out;
        for (OBJHANDLE h : selected()) {
            const std::vector<MAP_COORDPT> p = points(h);
            EXPECT_EQ(GetOBJectClassID(kernel(), h), CLASS_POLYGON);
            // The sign of the area depends on which way the ring runs, so it is dropped. Sorting
            // afterwards frees the expectations from the order in which results are selected.
            out.push_back(std::fabs(SetOfLinesegmentArea(uint32_t(p.size()), p.data())));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // The handle starts at 0, so a creation call that reports success without filling it in is
    // caught by the second check.
    OBJHANDLE group(const std::vector<OBJHANDLE> &members)
    {
        OBJHANDLE g = 0;
        EXPECT_EQ(map_group_Create(window, &g, members.data(), int32_t(members.size()), 0), 1);
        EXPECT_NE(g, 0u);
        return g;
    }
    void setting(const char *name, int value) { m_RegValueSet("Settings", name, value); }
};

TEST_F(PolygonBooleanTest, UnionOfTwoSquaresIsOneStepAndSelectsTheResult)
{
    const OBJHANDLE a = polygon(Square(0, 0, 10));
    const OBJHANDLE b = polygon(Square(5, 5, 10));
    // The squares overlap in the 5 x 5 corner from (5,5) to (10,10), so the union covers 100 + 100
    // - 25 = 175.
    select({a, b});
    std::vector<ReceivedMessage> progress;
    expectOneUndoStep(
        [&] {
            // Making and selecting the squares may already have sent messages; clearing here
            // leaves only those of the command. The copy is taken before the lambda ends, so
            // whatever expectOneUndoStep does afterwards cannot add to it.
            received.clear();
            EXPECT_EQ(SelectedPolygonsLogicalOper(window, kCommandUnion), 1);
            for (const ReceivedMessage &m : received)
                if (m.msg == MAPN_PROGRESS)
                    progress.push_back(m);
        },
        kUndoUnion);
    EXPECT_EQ(selectedAreas(), (std::vector<double>{175.0}));
    EXPECT_TRUE(alive(a) && alive(b)) << "inputs stay without the settings";
    // Progress: kind 9 announced, then percentages of kind 1 up to the end
    // mark; one combination of two items rises by 2 x 90 / 4.
    ASSERT_EQ(progress.size(), 5u);
    EXPECT_EQ(progress[0].wParam, WPARAM(MAPN_KIND_BUFFER));
    EXPECT_EQ(progress[0].lParam, MAPN_PROGRESS_START);
    std::vector<LPARAM> values;
    for (size_t i = 1; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i].wParam, WPARAM(MAPN_KIND_RUNNING));
        values.push_back(progress[i].lParam);
    }
    // The value 22 is half of 45 in whole numbers. The list is compared complete and in order, so
    // an extra, missing or repeated percentage fails as well.
    EXPECT_EQ(values, (std::vector<LPARAM>{0, 22, 45, MAPN_PROGRESS_END}));
}

TEST_F(PolygonBooleanTest, SelectionCommandsAnswerTheirCases)
{
    struct Case {
        const char *name;
        int command;
        uint16_t code;
        std::vector<double> areas;
    };
    // With the same 5 x 5 overlap, the intersection is 25, and the exclusive or leaves two
    // L-shaped parts of 100 - 25 = 75 each. Comparing whole vectors also checks the number of
    // polygons.
    const std::vector<Case> cases = {
        {"intersection", kCommandIntersection, kUndoIntersection, {25.0}},
        // Each square's part outside the other, no polygon over the overlap.
        {"exclusive or", kCommandXor, kUndoXor, {75.0, 75.0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new pair is made for each case. Without a deletion setting the earlier squares stay,
        // which does no harm because the command works on what is selected.
        const OBJHANDLE a = polygon(Square(0, 0, 10));
        const OBJHANDLE b = polygon(Square(5, 5, 10));
        select({a, b});
        expectOneUndoStep([&] { EXPECT_EQ(SelectedPolygonsLogicalOper(window, c.command), 1); }, c.code);
        EXPECT_EQ(selectedAreas(), c.areas);
    }
}

TEST_F(PolygonBooleanTest, RefusedSelectionsChangeNothing)
{
    const OBJHANDLE a = polygon(Square(0, 0, 10));
    const OBJHANDLE b = polygon(Square(5, 5, 10));
    const OBJHANDLE line = polyline({{0, 0}, {20, 20}});
    // The group holds only the polyline, so it counts as a selected object but brings no polygon
    // to the operation.
    const OBJHANDLE empty = group({line});
    struct Case {
        const char *name;
        std::vector<OBJHANDLE> selection;
        int command;
    };
    const std::vector<Case> cases = {
        {"complement over a selection", {a, b}, kCommandComplement},
        {"one polygon", {a}, kCommandUnion},
        {"a polygon and a group without polygons", {a, empty}, kCommandIntersection},
        {"a polygon and a polyline", {b, line}, kCommandXor},
        {"nothing selected", {}, kCommandUnion},
        {"another command", {a, b}, 404},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        select(c.selection);
        // Here 0 means the command was refused. A command that runs and merely has an empty result
        // returns 1, as EmptyResultWithoutDeletionLeavesNoTrace shows, so the two answers must not
        // be mixed up.
        expectNoChange([&] { EXPECT_EQ(SelectedPolygonsLogicalOper(window, c.command), 0); });
    }
    EXPECT_EQ(SelectedPolygonsLogicalOper(0, kCommandUnion), 0);
}

TEST_F(PolygonBooleanTest, UnionWithAGroupCombinesOnceAndDeletesBySettings)
{
    // Plain polygons and polygons inside groups have separate switches. Both are needed here for
    // a, b and c all to go.
    setting("Delete Polygons After Union", 1);
    setting("Delete Polygons In Groups After Union", 1);
    const OBJHANDLE a = polygon(Square(0, 0, 10));
    // Square b touches a along x = 10 without overlapping it, so the two merge into one polygon of
    // 200. Square c lies far away and stays a separate contour of 100.
    const OBJHANDLE b = polygon(Square(10, 0, 10));
    const OBJHANDLE c = polygon(Square(100, 100, 10));
    const OBJHANDLE g = group({b, c});
    PlgOpResult *set = PlgOpResultFromGroup(kernel(), g);
    ASSERT_NE(set, nullptr);
    // Two polygons of four points each give 8 points in one run, and the second polygon starts at
    // index 4. A ring is therefore held without repeating its first point at the end.
    EXPECT_EQ(set->numPolygons, 2);
    EXPECT_EQ(set->totalPoints, 8);
    EXPECT_EQ(set->polygons[1].firstPoint, 4);
    DeletePlgOpResult(set);

    select({a, g});
    // The group counts as one item although it brings two polygons, so {a, g} gives 2 and not 3.
    EXPECT_EQ(CountSelectedPolygonItems(window), 2);
    expectOneUndoStep([&] { EXPECT_EQ(SelectedPolygonsLogicalOper(window, kCommandUnion), 1); }, kUndoUnion);
    EXPECT_EQ(selectedAreas(), (std::vector<double>{100.0, 200.0}));
    EXPECT_FALSE(alive(a));
    EXPECT_FALSE(alive(b));
    EXPECT_FALSE(alive(c));
    EXPECT_FALSE(alive(g)) << "a group whose polygons all went goes too";
}

TEST_F(PolygonBooleanTest, GroupLeftWithOneMemberIsDissolved)
{
    // Only the switch for grouped polygons is set, so a, selected on its own, survives while b, a
    // member of g, is deleted.
    setting("Delete Polygons In Groups After Intersection", 1);
    const OBJHANDLE a = polygon(Square(0, 0, 10));
    const OBJHANDLE b = polygon(Square(5, 5, 10));
    const OBJHANDLE line = polyline({{50, 50}, {60, 60}});
    const OBJHANDLE g = group({b, line});
    select({a, g});
    expectOneUndoStep([&] { EXPECT_EQ(SelectedPolygonsLogicalOper(window, kCommandIntersection), 1); },
                      kUndoIntersection);
    EXPECT_TRUE(alive(a));
    EXPECT_FALSE(alive(b));
    EXPECT_FALSE(alive(g));
    EXPECT_TRUE(alive(line)) << "the other member stays";
    int32_t pos = -1;
    // The line must no longer name g as its parent, or it would point at a group that is gone.
    // Only g is ruled out; the check does not fix what else the call returns.
    EXPECT_EQ(GetReference(kernel(), line, REF_GROUP_PARENT, &pos) == g, false);
}

// Nested groups tidy up from the inside out: an inner group left with one
// member hands it to the group around it, and a top group left with one
// inner group takes that group's members. Undo gives every group back.
TEST_F(PolygonBooleanTest, NestedGroupsAreTidiedFromTheInsideOut)
{
    setting("Delete Polygons In Groups After Union", 1);
    // Members are sorted by handle, as are the expected lists, so the checks cover which objects
    // belong to a group and not the order they are held in.
    const auto members = [&](OBJHANDLE g) {
        std::vector<OBJHANDLE> out = ReferenceTargets(kernel(), g, REF_GROUP_MEMBER);
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto sorted = [](std::vector<OBJHANDLE> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    {
        SCOPED_TRACE("inner group left with one line, inside a group that keeps another");
        const OBJHANDLE a = polygon(Square(0, 0, 10));
        const OBJHANDLE p1 = polygon(Square(5, 0, 10));
        const OBJHANDLE p2 = polygon(Square(0, 5, 10));
        const OBJHANDLE line = polyline({{50, 50}, {60, 60}});
        const OBJHANDLE other = polyline({{70, 50}, {80, 60}});
        const OBJHANDLE inner = group({p2, line});
        // After p1 and p2 are deleted, inner holds one line and is dissolved into outer. Outer
        // then has line and other, two members, so it stays. Working from the outside in would
        // judge outer before it had received the line.
        const OBJHANDLE outer = group({p1, inner, other});
        select({a, outer});
        expectOneUndoStep([&] { EXPECT_EQ(SelectedPolygonsLogicalOper(window, kCommandUnion), 1); },
                          kUndoUnion);
        EXPECT_TRUE(alive(a)) << "no switch for plain polygons";
        EXPECT_FALSE(alive(p1) || alive(p2));
        EXPECT_FALSE(alive(inner)) << "the inner group handed its line up";
        ASSERT_TRUE(alive(outer));
        EXPECT_EQ(members(outer), sorted({line, other}));
        // Undo must bring back both the deleted polygons and the old membership. It is asserted
        // because the checks after it mean nothing if the undo did not happen.
        ASSERT_EQ(Undo_Undo(kernel()), 1);
        EXPECT_EQ(members(outer), sorted({p1, inner, other}));
        EXPECT_EQ(members(inner), sorted({p2, line}));
    }
    {
        SCOPED_TRACE("top group left with one inner group of two lines");
        const OBJHANDLE a = polygon(Square(100, 0, 10));
        const OBJHANDLE p1 = polygon(Square(105, 0, 10));
        const OBJHANDLE l1 = polyline({{150, 50}, {160, 60}});
        const OBJHANDLE l2 = polyline({{170, 50}, {180, 60}});
        const OBJHANDLE inner = group({l1, l2});
        // Losing p1 leaves outer with inner as its only member. Outer keeps its own handle and
        // takes over l1 and l2, while inner is the group that disappears.
        const OBJHANDLE outer = group({p1, inner});
        select({a, outer});
        expectOneUndoStep([&] { EXPECT_EQ(SelectedPolygonsLogicalOper(window, kCommandUnion), 1); },
                          kUndoUnion);
        EXPECT_FALSE(alive(p1));
        EXPECT_FALSE(alive(inner)) << "its members moved up";
        ASSERT_TRUE(alive(outer));
        EXPECT_EQ(members(outer), sorted({l1, l2}));
        ASSERT_EQ(Undo_Undo(kernel()), 1);
        EXPECT_EQ(members(outer), sorted({p1, inner}));
        EXPECT_EQ(members(inner), sorted({l1, l2}));
    }
}

TEST_F(PolygonBooleanTest, EmptyIntersectionMakesNothingButStillDeletes)
{
    setting("Delete Polygons After Intersection", 1);
    const OBJHANDLE a = polygon(Square(0, 0, 10));
    const OBJHANDLE b = polygon(Square(50, 50, 10));
    select({a, b});
    // The squares are disjoint, so no polygon is made, yet deleting the inputs is itself a change.
    // The command must therefore still record its one step, under the intersection code.
    expectOneUndoStep([&] { EXPECT_EQ(SelectedPolygonsLogicalOper(window, kCommandIntersection), 1); },
                      kUndoIntersection);
    EXPECT_TRUE(selected().empty());
    EXPECT_FALSE(alive(a));
    EXPECT_FALSE(alive(b));
}

// Without a deletion switch, a command whose result is empty makes and
// deletes nothing: it leaves no step, no modified mark, and the selection
// as it was.
TEST_F(PolygonBooleanTest, EmptyResultWithoutDeletionLeavesNoTrace)
{
    showWorld({-50, -50, 150, 150});
    const OBJHANDLE a = polygon(Square(0, 0, 10));
    const OBJHANDLE b = polygon(Square(50, 50, 10));
    // The twin has the same corners as a, so each covers the other completely and their exclusive
    // or has no area left.
    const OBJHANDLE twin = polygon(Square(0, 0, 10));
    struct Case {
        const char *name;
        std::vector<OBJHANDLE> selection;
        std::function<int()> run;
    };
    const _COORDPT inB{55, 55};
    const std::vector<Case> cases = {
        {"intersection of disjoint squares",
         {a, b},
         [&] { return SelectedPolygonsLogicalOper(window, kCommandIntersection); }},
        {"exclusive or of a square and its twin",
         {a, twin},
         [&] { return SelectedPolygonsLogicalOper(window, kCommandXor); }},
        {"intersection with a clicked disjoint square",
         {a},
         [&] {
             // The second operand is found at the position stored with SelListPointsSet. The POINT
             // is {0, 0} in every call of these tests, whatever object the click is meant to hit.
             return PolygonOperationInDLL(window, 0, POINT{0, 0}, kCommandIntersection);
         }},
    };
    // The click falls inside b.
    SelListPointsSet(window, &inB, &inB);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        select(c.selection);
        // Making the squares can set the modified mark, so it is cleared before each run;
        // otherwise the check below could not tell who set it. The cast brings the inverted value,
        // widened to int by the ~ operator, back to the width of flags.
        rec.flags &= uint16_t(~WNDRES_MODIFIED);
        expectNoChange([&] { EXPECT_EQ(c.run(), 1); });
        EXPECT_FALSE(rec.flags & WNDRES_MODIFIED) << "nothing to save";
        EXPECT_EQ(selected(), c.selection) << "the selection is given back";
        EXPECT_TRUE(alive(a) && alive(b) && alive(twin));
    }
}

TEST_F(PolygonBooleanTest, ComplementByClickDeletesOnlyTheFirst)
{
    setting("Delete First Polygon After Complement", 1);
    showWorld({-50, -50, 150, 150});
    const OBJHANDLE a = polygon(Square(0, 0, 10));
    const OBJHANDLE b = polygon(Square(5, 5, 10));
    select({a});
    // The point (12,12) lies in b, which reaches from 5 to 15, but outside a, which ends at 10.
    // The selected a is thus the first operand and the clicked b is cut from it, leaving 100 - 25
    // = 75.
    const _COORDPT click{12, 12};
    SelListPointsSet(window, &click, &click);
    std::vector<std::pair<WPARAM, LPARAM>> progress;
    expectOneUndoStep(
        [&] {
            received.clear();
            EXPECT_EQ(PolygonOperationInDLL(window, 0, POINT{0, 0}, kCommandComplement), 1);
            for (const ReceivedMessage &m : received)
                if (m.msg == MAPN_PROGRESS)
                    progress.emplace_back(m.wParam, m.lParam);
        },
        kUndoComplement);
    EXPECT_FALSE(alive(a));
    EXPECT_TRUE(alive(b)) << "the clicked polygon stays";
    EXPECT_EQ(selectedAreas(), (std::vector<double>{75.0}));
    // Progress as the selection commands give it: kind 9 announced, 0, then
    // the steps of the pair up to the end mark.
    const WPARAM running = MAPN_KIND_RUNNING;
    EXPECT_EQ(progress, (std::vector<std::pair<WPARAM, LPARAM>>{{MAPN_KIND_BUFFER, MAPN_PROGRESS_START},
                                                                {running, 0},
                                                                {running, 25},
                                                                {running, 50},
                                                                {running, 80},
                                                                {running, MAPN_PROGRESS_END}}));

    // A click on nothing, or on the first operand itself: a beep only.
    int beeps = 0;
    // The sink holds a reference to the local counter, so the previous sink has to be put back
    // before the test returns.
    const BeepSink previous = SetBeepSink([&beeps](UINT) { ++beeps; });
    select({b});
    // The point (100,100) hits no object, and (12,12) hits b, now the selected operand itself.
    // Both calls still return 1, as the command was handled; only an unknown command such as 404
    // returns 0.
    for (const _COORDPT at : {_COORDPT{100, 100}, _COORDPT{12, 12}}) {
        SelListPointsSet(window, &at, &at);
        expectNoChange([&] { EXPECT_EQ(PolygonOperationInDLL(window, 0, POINT{0, 0}, kCommandUnion), 1); });
    }
    SetBeepSink(previous);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(PolygonOperationInDLL(window, 0, POINT{0, 0}, 404), 0);
}

TEST_F(PolygonBooleanTest, ExportedOperationChecksItsOperands)
{
    const OBJHANDLE a = polygon(Square(0, 0, 10));
    const OBJHANDLE b = polygon(Square(5, 5, 10));
    const OBJHANDLE line = polyline({{0, 0}, {20, 20}});
    // The handle is valid and of the right class but has been given no points, so the refusal must
    // come from a check of the geometry and not of the handle or class.
    OBJHANDLE none = ObjectCreateInActiveLayer(window, CLASS_POLYGON);
    // Discarded by the user: kept hidden for undo.
    const OBJHANDLE gone = polygon(Square(2, 2, 10));
    ASSERT_EQ(Undo_DeleteTree(kernel(), gone), 1);
    // Closing the step gives the deletion an entry of its own, so the refused calls below start
    // with no open changes that could be taken for theirs.
    ASSERT_EQ(Undo_SetNewStep(window, kernel(), UNDO_OP_DELETE), 1);
    struct Case {
        const char *name;
        OBJHANDLE first, second;
        int operation;
    };
    const std::vector<Case> cases = {
        {"null", 0, b, 101},
        {"same", a, a, 101},
        {"polyline", a, line, 102},
        {"no points", none, b, 103},
        {"bad code", a, b, 105},
        {"freed handle", a, 0xFFFFF, 104},
        {"discarded first", gone, b, 101},
        {"discarded second", a, gone, 102},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectNoChange([&] {
            EXPECT_EQ(PolygonBooleanOperation(window, c.first, c.second, nullptr, c.operation, 1, 0, 1, 1),
                      0);
        });
    }

    // Exclusive or with the inputs deleted: both halves in the array; the
    // caller closes the step.
    CMapObjArr result;
    expectOneUndoStep(
        [&] {
            EXPECT_EQ(PolygonBooleanOperation(window, a, b, &result, PLG_EXCLUSIVE_OR, 1, 0, 0, 1), 1);
            // Unlike the selection commands, this call leaves its changes in an open step. The
            // caller has to close it with a code and mark the map modified, in that order here,
            // after the operation has returned.
            Undo_SetNewStep(window, kernel(), kUndoXor);
            SetMapModified(window);
        },
        kUndoXor);
    EXPECT_EQ(result.GetSize(), 2);
    EXPECT_FALSE(alive(a));
    EXPECT_FALSE(alive(b));
}

TEST_F(PolygonBooleanTest, DisplaySelectAndDelPolygonStructMakesOnePolygonPerContour)
{
    const OBJHANDLE a = polygon(Square(0, 0, 10));
    const OBJHANDLE b = polygon(Square(20, 0, 10));
    PlgOpResult *pa = PlgOpResultFromPolygon(kernel(), a);
    PlgOpResult *pb = PlgOpResultFromPolygon(kernel(), b);
    // The joined structure needs storage of its own, since pa and pb are deleted before it is
    // used.
    PlgOpResult *both = PlgOpResultConcat(pa, pb);
    DeletePlgOpResult(pa);
    DeletePlgOpResult(pb);
    CMapObjArr result;
    select({});
    expectOneUndoStep(
        [&] {
            // The structure is handed over to this call: the test neither uses nor deletes it
            // afterwards, unlike pa and pb.
            DisplaySelectAndDelPolygonStruct(window, both, &result, 1, 1);
            Undo_SetNewStep(window, kernel(), 2);
            SetMapModified(window);
        },
        2);
    ASSERT_EQ(result.GetSize(), 2);
    // Contours become objects in the order they were joined, so index 1 is the square that came
    // from b, point for point.
    EXPECT_EQ(points(result[1]), Square(20, 0, 10));
    EXPECT_EQ(selected().size(), 2u);
    // Neither a null structure nor a null window may add to the array or empty it, so its size
    // stays at 2.
    DisplaySelectAndDelPolygonStruct(window, nullptr, &result, 1, 1);
    DisplaySelectAndDelPolygonStruct(0, PlgOpResultCopy(nullptr), &result, 1, 1);
    EXPECT_EQ(result.GetSize(), 2);
}

} // namespace

namespace {

// A click on a member of the selected group finds the group itself as the
// second operand: the operation would take the group with itself and, with
// the group switch set, delete its polygons twice.
TEST_F(PolygonBooleanTest, ClickOnAMemberOfTheSelectedGroupIsAClickOnItself)
{
    setting("Delete Polygons In Groups After Union", 1);
    setting("Delete Polygons In Groups After Intersection", 1);
    showWorld({-50, -50, 150, 150});
    const OBJHANDLE a = polygon(Square(0, 0, 10));
    const OBJHANDLE b = polygon(Square(50, 50, 10));
    const OBJHANDLE g = group({a, b});
    int beeps = 0;
    const BeepSink previous = SetBeepSink([&beeps](UINT) { ++beeps; });
    // The point (5,5) lies in a only, but a belongs to g. The click therefore resolves to the
    // selected group, and each of the four commands answers with one beep and a return of 1.
    const _COORDPT inA{5, 5};
    SelListPointsSet(window, &inA, &inA);
    for (const int command : {kCommandUnion, kCommandIntersection, kCommandComplement, kCommandXor}) {
        SCOPED_TRACE(command);
        select({g});
        rec.flags &= uint16_t(~WNDRES_MODIFIED);
        expectNoChange([&] { EXPECT_EQ(PolygonOperationInDLL(window, 0, POINT{0, 0}, command), 1); });
        EXPECT_FALSE(rec.flags & WNDRES_MODIFIED);
        EXPECT_TRUE(alive(a) && alive(b) && alive(g));
    }
    SetBeepSink(previous);
    EXPECT_EQ(beeps, 4);
}

} // namespace
