#include "engine/editing/operations/line_length.h"

#include "engine/kernel/graph_object.h"
#include "engine/editing/tools/map_expert.h"
#include "engine/editing/window_level/window_groups.h"
#include "engine/kernel/groups.h"
#include "tests/engine/editing/operations/operations_fixture.h"

namespace {

using Points = std::vector<MAP_COORDPT>;

class LineLengthTest : public OperationsTest {
protected:
    // The point the user picked on a selected polyline.
    void pick(OBJHANDLE line, MAP_COORDPT at)
    {
        PointSetAccess access;
        ASSERT_TRUE(LockPointSet(kernel(), line, access));
        StoreField(access.fixed, GOH_SELPOINT, at);
    }
};

TEST_F(LineLengthTest, SetLineLengthCases)
{
    struct Case {
        const char *name;
        Points line;
        double length;
        int result;
        Points after; // empty: unchanged
    };
    const std::vector<Case> cases = {
        {"lengthening doubles the last segment, then fits", {{0, 0}, {10, 0}}, 35, 1, {{0, 0}, {35, 0}}},
        {"shortening at a vertex keeps it last",
         {{0, 0}, {10, 0}, {10, 10}, {20, 10}},
         20,
         1,
         {{0, 0}, {10, 0}, {10, 10}}},
        {"shortening inside a segment", {{0, 0}, {10, 0}, {10, 10}}, 15, 1, {{0, 0}, {10, 0}, {10, 5}}},
        {"the current length, to hundredths", {{0, 0}, {10, 0}}, 10.004, 1, {}},
        {"below one unit", {{0, 0}, {10, 0}}, 0.5, 0, {}},
        {"not a number", {{0, 0}, {10, 0}}, std::nan(""), 0, {}},
        {"a last segment of no length", {{0, 0}, {10, 0}, {10, 0}}, 50, 0, {}},
        {"an end beyond 32 bits", {{0, 0}, {10, 0}}, 1e12, 0, {}},
        {"a one-point line", {{5, 5}}, 10, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const OBJHANDLE line = polyline(c.line);
        if (c.after.empty()) {
            expectNoChange([&] { EXPECT_EQ(SetLineLength(window, line, c.length, 1), c.result); });
            EXPECT_EQ(points(line), c.line);
        } else {
            expectOneUndoStep([&] { EXPECT_EQ(SetLineLength(window, line, c.length, 1), c.result); },
                              kUndoSettingPolylineLength);
            EXPECT_EQ(points(line), c.after);
        }
    }
    const OBJHANDLE square = polygon(Square(0, 0, 10));
    EXPECT_EQ(SetLineLength(window, square, 5, 1), 0);
    EXPECT_EQ(SetLineLength(window, 0xFFFFF, 5, 1), 0);
    EXPECT_EQ(SetLineLength(0, square, 5, 1), 0);
}

// A polyline the user discarded (kept hidden for undo) is refused before
// anything is recorded: no step, no modified mark, and undoing the discard
// brings back the line as it was.
TEST_F(LineLengthTest, SetLineLengthRefusesADiscardedPolyline)
{
    const Points line = {{0, 0}, {10, 0}};
    const OBJHANDLE gone = polyline(line);
    ASSERT_EQ(Undo_DeleteTree(kernel(), gone), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel(), UNDO_OP_DELETE), 1);
    for (const double length : {35.0, 5.0}) {
        SCOPED_TRACE(length);
        rec.flags &= uint16_t(~WNDRES_MODIFIED);
        expectNoChange([&] { EXPECT_EQ(SetLineLength(window, gone, length, 1), 0); });
        EXPECT_FALSE(rec.flags & WNDRES_MODIFIED) << "the map is not marked modified";
    }
    ASSERT_EQ(Undo_Undo(kernel()), 1);
    EXPECT_EQ(points(gone), line);
}

// A line with heights keeps them: the points kept keep theirs, and the end
// that moves takes the height of its place on its last segment's line.
TEST_F(LineLengthTest, SetLineLengthKeepsTheHeights)
{
    using Points3d = std::vector<MAP3D_COORDPT>;
    struct Case {
        const char *name;
        double length;
        Points3d after;
    };
    const Points3d line = {{0, 0, 5}, {100, 0, 10}, {200, 0, 30}};
    const std::vector<Case> cases = {
        {"shortened inside the last segment", 150, {{0, 0, 5}, {100, 0, 10}, {150, 0, 20}}},
        {"shortened inside the first segment", 50, {{0, 0, 5}, {50, 0, 8}}},
        {"lengthened along the last segment", 250, {{0, 0, 5}, {100, 0, 10}, {250, 0, 40}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const OBJHANDLE h = withHeights(CLASS_POLYLINE, line);
        expectOneStepWithHeights([&] { EXPECT_EQ(SetLineLength(window, h, c.length, 1), 1); },
                                 kUndoSettingPolylineLength);
        EXPECT_EQ(heightPoints(h), c.after);
    }
}

// A change that lowers a line's top and its undo: the layer and the layers
// root follow the line's height range both ways, and undo gives back the
// file saved before the change.
TEST_F(LineLengthTest, UndoGivesTheContainersTheirHeightRangesBack)
{
    const std::vector<MAP3D_COORDPT> line = {{0, 0, 5}, {100, 0, 10}, {200, 0, 30}};
    const std::vector<MAP3D_COORDPT> shorter = {{0, 0, 5}, {100, 0, 10}, {150, 0, 20}};
    struct Case {
        const char *name;
        std::function<void(OBJHANDLE)> change;
    };
    const Case cases[] = {
        {"points set in a recorded step",
         [&](OBJHANDLE h) {
             ASSERT_EQ(Undo_ChangeObject(kernel(), h), 1);
             ASSERT_EQ(map3d_polyline_Set(window, h, shorter.data(), int32_t(shorter.size()), 0), 1);
             ASSERT_EQ(Undo_SetNewStep(window, kernel(), kUndoSettingPolylineLength), 1);
         }},
        {"the line's length set", [&](OBJHANDLE h) { ASSERT_EQ(SetLineLength(window, h, 150, 1), 1); }},
    };
    const OBJHANDLE layers = GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS);
    const OBJHANDLE layer = GetActiveLayer(kernel(), layers);
    const auto range = [&](OBJHANDLE h) {
        Z_BOUNDS r;
        InitZB(&r);
        SendOBJectMessage(kernel(), h, h, 0, GRM_GETZRANGE, 0, LPARAM(&r));
        return std::pair{r.low, r.high};
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const OBJHANDLE h = withHeights(CLASS_POLYLINE, line);
        ASSERT_EQ(Undo_SetNewStep(window, kernel(), 3), 1);
        const auto ranges = [&] { return std::vector{range(h), range(layer), range(layers)}; };
        const auto before = ranges();
        const std::vector<char> file = saved();
        ASSERT_EQ(before[0], std::pair(5, 30));
        c.change(h);
        const auto after = ranges();
        for (const auto &r : after)
            EXPECT_EQ(r.second, 20) << "the holders' top comes down with the line's";
        ASSERT_EQ(Undo_Undo(kernel()), 1);
        EXPECT_EQ(ranges(), before) << "undone";
        EXPECT_EQ(saved(), file) << firstDifference(saved(), file);
        ASSERT_EQ(Undo_Redo(kernel()), 1);
        EXPECT_EQ(ranges(), after) << "redone";
        Undo_DeleteTree(kernel(), h);
        ASSERT_EQ(Undo_SetNewStep(window, kernel(), 100), 1);
    }
}

// Joined lines with heights make a line or polygon with the same heights;
// a line without heights among them makes the result flat.
TEST_F(LineLengthTest, JoiningKeepsTheHeights)
{
    using Points3d = std::vector<MAP3D_COORDPT>;
    const OBJHANDLE a = withHeights(CLASS_POLYLINE, {{10, 0, 2}, {20, 0, 3}});
    const OBJHANDLE b = withHeights(CLASS_POLYLINE, {{0, 0, 1}, {10, 0, 2}});
    select({a, b});
    expectOneStepWithHeights([&] { EXPECT_EQ(SelectedPolylinesJoin(window), 1); }, kUndoJoiningPolylines);
    ASSERT_EQ(selected().size(), 1u);
    EXPECT_EQ(heightPoints(selected()[0]), (Points3d{{0, 0, 1}, {10, 0, 2}, {20, 0, 3}}));

    const OBJHANDLE c = withHeights(CLASS_POLYLINE, {{0, 100, 7}, {10, 100, 8}});
    const OBJHANDLE d = withHeights(CLASS_POLYLINE, {{10, 100, 8}, {5, 108, 9}, {0, 100, 7}});
    select({c, d});
    expectOneStepWithHeights([&] { EXPECT_EQ(SelectedPolylinesJoin(window), 1); }, kUndoJoiningPolylines);
    ASSERT_EQ(selected().size(), 1u);
    EXPECT_EQ(GetOBJectClassID(kernel(), selected()[0]), CLASS_POLYGON);
    EXPECT_EQ(heightPoints(selected()[0]).size(), 3u);

    // A closed line becomes a polygon with its heights.
    const OBJHANDLE ring =
        withHeights(CLASS_POLYLINE, {{0, 200, 4}, {10, 200, 5}, {10, 210, 6}, {0, 200, 4}});
    const OBJHANDLE other = polyline({{500, 500}, {600, 600}});
    select({ring, other});
    expectOneStepWithHeights([&] { EXPECT_EQ(SelectedPolylinesJoin(window), 1); }, kUndoJoiningPolylines);
    ASSERT_EQ(selected().size(), 1u);
    EXPECT_EQ(GetOBJectClassID(kernel(), selected()[0]), CLASS_POLYGON);
    EXPECT_EQ(heightPoints(selected()[0]), (Points3d{{0, 200, 4}, {10, 200, 5}, {10, 210, 6}, {0, 200, 4}}));

    // With a flat line among them the result is flat.
    const OBJHANDLE e = withHeights(CLASS_POLYLINE, {{0, 300, 1}, {10, 300, 2}});
    const OBJHANDLE f = polyline({{10, 300}, {20, 300}});
    select({e, f});
    expectOneStepWithHeights([&] { EXPECT_EQ(SelectedPolylinesJoin(window), 1); }, kUndoJoiningPolylines);
    ASSERT_EQ(selected().size(), 1u);
    EXPECT_EQ(map3d_is_object_3d(window, selected()[0]), 0);
    EXPECT_EQ(points(selected()[0]), (Points{{20, 300}, {10, 300}, {0, 300}}));
}

TEST_F(LineLengthTest, JoiningMakesOnePolylineWithTheSharedPointOnce)
{
    const OBJHANDLE a = polyline({{10, 0}, {20, 0}});
    const OBJHANDLE b = polyline({{0, 0}, {10, 0}});
    const OBJHANDLE lone = polyline({{100, 100}, {200, 200}});
    select({a, b, lone});
    expectOneUndoStep([&] { EXPECT_EQ(SelectedPolylinesJoin(window), 1); }, kUndoJoiningPolylines);
    ASSERT_EQ(selected().size(), 1u) << "the lone polyline is no longer selected";
    EXPECT_EQ(points(selected()[0]), (Points{{0, 0}, {10, 0}, {20, 0}}));
    EXPECT_FALSE(alive(a));
    EXPECT_FALSE(alive(b));
    EXPECT_TRUE(alive(lone));
}

TEST_F(LineLengthTest, TriangleBecomesAPolygonWithoutRepeatedPoint)
{
    const OBJHANDLE a = polyline({{0, 0}, {10, 0}});
    const OBJHANDLE b = polyline({{10, 0}, {5, 8}});
    const OBJHANDLE c = polyline({{0, 0}, {5, 8}});
    OBJHANDLE g = 0;
    ASSERT_EQ(map_group_Create(window, &g, &c, 1, 0), 1);
    select({a, b, g});
    expectOneUndoStep([&] { EXPECT_EQ(SelectedPolylinesJoin(window), 1); }, kUndoJoiningPolylines);
    ASSERT_EQ(selected().size(), 1u);
    const OBJHANDLE made = selected()[0];
    EXPECT_EQ(GetOBJectClassID(kernel(), made), CLASS_POLYGON);
    EXPECT_EQ(points(made).size(), 3u);
    EXPECT_FALSE(alive(g)) << "the group emptied by the join goes";
}

// A group that a join leaves with one member goes: the member moves up into
// the group's enclosing group, or out of any group when there is none, and
// stays where the user sees and selects it.
TEST_F(LineLengthTest, AGroupLeftWithOneMemberGoes)
{
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "in an enclosing group" : "at the top");
        const OBJHANDLE a = polyline({{0, 0}, {10, 0}});
        const OBJHANDLE x = polygon(Square(50, 50, 5));
        const OBJHANDLE b = polyline({{10, 0}, {20, 0}});
        OBJHANDLE inner = 0;
        const OBJHANDLE members[] = {a, x};
        ASSERT_EQ(map_group_Create(window, &inner, members, 2, 0), 1);
        OBJHANDLE outer = 0;
        const OBJHANDLE keep = polygon(Square(80, 80, 5));
        if (nested) {
            const OBJHANDLE outerMembers[] = {inner, keep};
            ASSERT_EQ(map_group_Create(window, &outer, outerMembers, 2, 0), 1);
        }
        select({nested ? outer : inner, b});
        expectOneUndoStep([&] { EXPECT_EQ(SelectedPolylinesJoin(window), 1); }, kUndoJoiningPolylines);
        EXPECT_FALSE(alive(inner)) << "the group of one member goes";
        ASSERT_TRUE(alive(x));
        const OBJHANDLE parent = GroupParentGet(kernel(), x);
        if (nested) {
            EXPECT_EQ(parent, outer);
            const std::vector<OBJHANDLE> left = ReferenceTargets(kernel(), outer, REF_GROUP_MEMBER);
            EXPECT_EQ(left.size(), 2u);
            EXPECT_NE(std::find(left.begin(), left.end(), x), left.end());
        } else {
            EXPECT_TRUE(parent == 0 || GetOBJectClassID(kernel(), parent) != CLASS_GROUP || alive(parent))
                << "the member names no discarded group";
        }
        uint32_t problems = 0;
        std::string report;
        GroupsExpert(window, &report, &problems);
        EXPECT_EQ(problems & EXPERT_EMPTY_GROUPS, 0u) << report;
        select({x});
        EXPECT_EQ(selected(), std::vector<OBJHANDLE>{x});
        select({});
    }
}

// Rings of fewer than three points (a closing point equal to the first left
// out) would make polygons without an inside, which the consistency check
// then deletes with the lines they replaced: such polylines stay as they are.
TEST_F(LineLengthTest, RingsOfFewerThanThreePointsMakeNoPolygon)
{
    const std::vector<std::vector<Points>> cases = {
        {{{0, 0}, {10, 0}}, {{10, 0}, {0, 0}}},          // two lines back and forth
        {{{5, 5}, {5, 5}}, {{50, 50}, {60, 60}}},        // a line of one point twice
        {{{0, 0}, {10, 0}, {0, 0}}, {{70, 0}, {80, 0}}}, // there and back in one line
    };
    for (const std::vector<Points> &lines : cases) {
        std::vector<OBJHANDLE> made;
        for (const Points &p : lines)
            made.push_back(polyline(p));
        select(made);
        rec.flags &= uint16_t(~WNDRES_MODIFIED);
        expectNoChange([&] { EXPECT_EQ(SelectedPolylinesJoin(window), 1); });
        EXPECT_FALSE(rec.flags & WNDRES_MODIFIED);
        for (size_t i = 0; i < made.size(); ++i) {
            EXPECT_TRUE(alive(made[i]));
            EXPECT_EQ(points(made[i]), lines[i]);
        }
    }
    // Three points around are a ring: the triangle there and back is still
    // a polygon when it closes through another line.
    const OBJHANDLE a = polyline({{0, 100}, {10, 100}, {5, 108}});
    const OBJHANDLE b = polyline({{5, 108}, {0, 100}});
    select({a, b});
    expectOneUndoStep([&] { EXPECT_EQ(SelectedPolylinesJoin(window), 1); }, kUndoJoiningPolylines);
    ASSERT_EQ(selected().size(), 1u);
    EXPECT_EQ(points(selected()[0]).size(), 3u);
}

TEST_F(LineLengthTest, JoinRefusalsAndGaps)
{
    const OBJHANDLE closed = polyline({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    select({closed});
    expectNoChange([&] { EXPECT_EQ(SelectedPolylinesJoin(window), 0); });
    select({});
    expectNoChange([&] { EXPECT_EQ(SelectedPolylinesJoin(window), 0); });

    // Ends one unit apart: the plain join leaves them.
    const OBJHANDLE a = polyline({{0, 0}, {10, 0}});
    const OBJHANDLE b = polyline({{11, 0}, {20, 0}});
    select({a, b});
    expectNoChange([&] { EXPECT_EQ(SelectedPolylinesJoin(window), 1); });
    EXPECT_TRUE(alive(a) && alive(b));

    // The extended join bridges from the picked point of the first.
    select({a, b});
    pick(a, {10, 0});
    expectOneUndoStep([&] { EXPECT_EQ(SelectedPolylinesJoinExt(window), 1); }, kUndoJoiningPolylines);
    ASSERT_EQ(selected().size(), 1u);
    EXPECT_EQ(points(selected()[0]), (Points{{20, 0}, {11, 0}, {10, 0}, {0, 0}}));

    // The first selected object must be a polyline.
    const OBJHANDLE square = polygon(Square(50, 50, 5));
    select({square});
    expectNoChange([&] { EXPECT_EQ(SelectedPolylinesJoinExt(window), 0); });
}

// Lines whose ends already meet need no bridge: the extended join gives
// the plain join's line, each shared point once, also where the walk's
// running point reaches a later line's end.
TEST_F(LineLengthTest, TheExtendedJoinBridgesNoEndsThatMeet)
{
    struct Case {
        const char *name;
        std::vector<Points> lines; // in selection order
        MAP_COORDPT picked;        // on the first line
        Points joined;             // either way round
    };
    const Case cases[] = {
        {"the picked end meets the next line",
         {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}},
         {10, 0},
         {{0, 0}, {10, 0}, {20, 0}}},
        {"a gap, then ends that meet",
         {{{0, 0}, {10, 0}}, {{12, 0}, {20, 0}}, {{20, 0}, {30, 5}}},
         {10, 0},
         {{0, 0}, {10, 0}, {12, 0}, {20, 0}, {30, 5}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<OBJHANDLE> made;
        for (const Points &p : c.lines)
            made.push_back(polyline(p));
        select(made);
        pick(made.front(), c.picked);
        expectOneUndoStep([&] { EXPECT_EQ(SelectedPolylinesJoinExt(window), 1); }, kUndoJoiningPolylines);
        ASSERT_EQ(selected().size(), 1u);
        Points got = points(selected()[0]);
        if (!got.empty() && got.front() != c.joined.front())
            std::reverse(got.begin(), got.end());
        EXPECT_EQ(got, c.joined);
    }
}

TEST_F(LineLengthTest, BridgingPassesOverOtherObjects)
{
    // Objects between the polylines are passed over; the bridge goes from
    // the picked end to the nearer end of the next polyline, which the join
    // then takes.
    const OBJHANDLE a = polyline({{0, 0}, {10, 0}});
    const OBJHANDLE text = polygon(Square(50, 50, 5));
    const OBJHANDLE b = polyline({{30, 0}, {40, 0}});
    select({a, text, b});
    pick(a, {10, 0});
    expectOneUndoStep([&] { EXPECT_EQ(SelectedPolylinesJoinExt(window), 1); }, kUndoJoiningPolylines);
    ASSERT_EQ(selected().size(), 1u);
    EXPECT_EQ(points(selected()[0]), (Points{{40, 0}, {30, 0}, {10, 0}, {0, 0}}));
    EXPECT_FALSE(alive(a) || alive(b));
}

} // namespace
