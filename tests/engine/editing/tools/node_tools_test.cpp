#include "engine/editing/tools/node_tools.h"

#include "engine/editing/window_level/window_heights.h"
#include "engine/editing/window_level/window_groups.h"
#include "engine/kernel/groups.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_services.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "tests/engine/editing/tools/tools_fixture.h"

#include <algorithm>
#include <array>

namespace {

using Points = std::vector<MAP_COORDPT>;

class NodeToolsTest : public ToolsTest {
protected:
    void selectAt(OBJHANDLE h, MAP_COORDPT p)
    {
        SetSelection(window, &h, 1, 0, 0);
        const OBJHANDLE list = GetRootOBJect(window, CLASS_SELLIST);
        SendOBJectMessage(kernel(), list, list, 0, GRM_SETSELECTED, WPARAM(-2), LPARAM(&p));
    }

    enum class Tool { CUT, JOIN };
    // The cut (its step closed here, as its caller does) or the join at the
    // map point; both must act.
    void use(Tool tool, MAP_COORDPT at)
    {
        if (tool == Tool::CUT) {
            ASSERT_EQ(ToolNodeCut(window, pixel(at)), 1);
            Undo_SetNewStep(window, kernel(), 0);
        } else {
            ASSERT_EQ(ToolNodeJoin(window, pixel(at), 1), 1);
        }
    }
    // After expectUndoRule: back to before the tool, and a case's objects
    // (with what they hold) out of the next case's way.
    void clearCase(const std::vector<OBJHANDLE> &objects)
    {
        ASSERT_EQ(Undo_Undo(kernel()), 1);
        for (const OBJHANDLE h : objects)
            Undo_DeleteTree(kernel(), h);
        Undo_SetNewStep(window, kernel(), 0);
        ASSERT_TRUE(layerObjects().empty());
    }
};

TEST_F(NodeToolsTest, DeletingANodeIsOneStepAndUndoes)
{
    const OBJHANDLE p = polygon({{100, 100}, {1000, 100}, {1000, 1000}, {100, 1000}});
    expectUndoRule([&] {
        ASSERT_EQ(ToolNodePlane(window, pixel({1000, 100}), 1), 1);
        EXPECT_EQ(points(p), (Points{{100, 100}, {1000, 1000}, {100, 1000}}));
        EXPECT_EQ(bound(p), (MAP_COORDRECT{100, 100, 1000, 1000}));
        EXPECT_EQ(lastStepCode(), UNDO_OP_DELETING_NODE);
        EXPECT_TRUE(modified());
    });
}

// A square of 3000 with a hole of 1000 in its middle, joined by a bridge
// from the outer corner (0, 0) to the hole's corner (1000, 1000).
const std::vector<MAP_COORDPT> kBridged{{0, 0},       {3000, 0},    {3000, 3000}, {0, 3000},    {0, 0},
                                        {1000, 1000}, {1000, 2000}, {2000, 2000}, {2000, 1000}, {1000, 1000}};

// A refused removal closes no step and leaves the map unmodified.
TEST_F(NodeToolsTest, RefusedRemovalsChangeNothing)
{
    struct Case {
        const char *what;
        uint16_t cls;
        Points pts;
        MAP_COORDPT click;
    };
    const Case cases[] = {
        {"three-point polygon", CLASS_POLYGON, {{100, 100}, {1000, 100}, {500, 900}}, {1000, 100}},
        {"end of a polyline", CLASS_POLYLINE, {{100, 100}, {1000, 100}, {1000, 900}}, {100, 100}},
        {"no vertex there", CLASS_POLYLINE, {{100, 100}, {1000, 100}, {1000, 900}}, {2500, 2500}},
        // A polygon with a hole joined to its outer ring by a bridge: the
        // bridge's ends stand twice in the ring. Taking one place away
        // opened the bridge into a wedge (the polygon lost a notch and the
        // hole kept its corner).
        {"a hole's corner at the bridge's end", CLASS_POLYGON, kBridged, {1000, 1000}},
        {"the outer corner the bridge leaves from", CLASS_POLYGON, kBridged, {0, 0}},
        {"the corner where a ring touches itself",
         CLASS_POLYGON,
         {{0, 0}, {1000, 0}, {1000, 1000}, {2000, 1000}, {2000, 2000}, {1000, 2000}, {1000, 1000}, {0, 1000}},
         {1000, 1000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const OBJHANDLE h = make(c.cls, c.pts);
        rec.flags = 0;
        const int32_t steps = Undo_KernelUndoStepsCount(kernel());
        const std::vector<char> before = saved();
        EXPECT_EQ(ToolNodePlane(window, pixel(c.click), 1), 0);
        EXPECT_EQ(points(h), c.pts);
        EXPECT_FALSE(modified());
        EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps);
        EXPECT_FALSE(Undo_HasRedoStep(kernel()));
        EXPECT_EQ(saved(), before);
        OBJectDelete(kernel(), h);
    }
}

// A vertex repeated next to itself gives a zero-length edge at the click:
// the repeated point goes, nothing is written outside the points.
TEST_F(NodeToolsTest, ZeroLengthEdgeAtTheVertex)
{
    const OBJHANDLE p = polygon({{100, 100}, {100, 100}, {1000, 100}, {1000, 1000}, {100, 1000}});
    expectUndoRule([&] { ASSERT_EQ(ToolNodePlane(window, pixel({100, 100}), 1), 1); });
    EXPECT_EQ(points(p), (Points{{100, 100}, {1000, 100}, {1000, 1000}, {100, 1000}}));
}

TEST_F(NodeToolsTest, JoiningTwoPolylinesEndToEnd)
{
    const OBJHANDLE a = polyline({{0, 0}, {1000, 0}});
    const OBJHANDLE b = polyline({{2000, 0}, {3000, 0}});
    selectAt(a, {1000, 0});
    expectUndoRule([&] {
        ASSERT_EQ(ToolNodeJoin(window, pixel({2000, 0}), 1), 1);
        const std::vector<OBJHANDLE> now = layerObjects();
        ASSERT_EQ(now.size(), 1u);
        EXPECT_EQ(points(now[0]), (Points{{0, 0}, {1000, 0}, {2000, 0}, {3000, 0}}));
        EXPECT_EQ(lastStepCode(), UNDO_OP_JOINING_POLYLINES);
    });
    EXPECT_NE(a, b);
}

TEST_F(NodeToolsTest, ConcatenationFollowsTheSharedEnds)
{
    struct Case {
        Points a, b, joined;
    };
    const Case cases[] = {
        {{{0, 0}, {10, 0}}, {{0, 0}, {0, 10}}, {{10, 0}, {0, 0}, {0, 10}}},
        {{{0, 0}, {10, 0}}, {{20, 0}, {10, 0}}, {{0, 0}, {10, 0}, {20, 0}}},
        {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {{0, 0}, {10, 0}, {20, 0}}},
        {{{0, 0}, {10, 0}}, {{0, 10}, {0, 0}}, {{10, 0}, {0, 0}, {0, 10}}},
        {{{0, 0}, {10, 0}}, {{5, 5}, {6, 6}}, {}},
    };
    for (const Case &c : cases) {
        const OBJHANDLE a = polyline(c.a), b = polyline(c.b);
        OBJHANDLE r = 0;
        EXPECT_EQ(PolylinesConcatenate(kernel(), a, b, &r), c.joined.empty() ? 0 : 1);
        if (r) {
            EXPECT_EQ(points(r), c.joined);
            OBJectDelete(kernel(), r);
        }
    }
}

TEST_F(NodeToolsTest, JoiningAPolylineToItselfClosesIt)
{
    const OBJHANDLE a = polyline({{0, 0}, {1000, 0}, {1000, 1000}, {0, 0}});
    selectAt(a, {0, 0});
    expectUndoRule([&] {
        ASSERT_EQ(ToolNodeJoin(window, pixel({1000, 0}), 1), 1);
        const std::vector<OBJHANDLE> now = layerObjects();
        ASSERT_EQ(now.size(), 1u);
        EXPECT_EQ(GetOBJectClassID(kernel(), now[0]), CLASS_POLYGON);
        EXPECT_EQ(points(now[0]), (Points{{0, 0}, {1000, 0}, {1000, 1000}}));
        EXPECT_EQ(lastStepCode(), UNDO_OP_POLYLINE_TO_POLYGON);
    });
    // Two points cannot close.
    const OBJHANDLE two = polyline({{2000, 2000}, {3000, 2000}});
    selectAt(two, {2000, 2000});
    EXPECT_EQ(ToolNodeJoin(window, pixel({3000, 2000}), 1), 0);
    EXPECT_EQ(points(two), (Points{{2000, 2000}, {3000, 2000}}));
}

TEST_F(NodeToolsTest, JoinRefusals)
{
    const OBJHANDLE a = polyline({{0, 0}, {1000, 0}, {1000, 500}});
    const OBJHANDLE b = polyline({{2000, 0}, {3000, 0}, {3000, 500}});
    // The picked point is not an end of the first polyline.
    selectAt(a, {1000, 0});
    EXPECT_EQ(ToolNodeJoin(window, pixel({2000, 0}), 1), 0);
    // The clicked vertex is not an end of the second.
    selectAt(a, {1000, 500});
    EXPECT_EQ(ToolNodeJoin(window, pixel({3000, 0}), 1), 0);
    // Nothing selected.
    SetSelection(window, nullptr, 0, 0, 0);
    EXPECT_EQ(ToolNodeJoin(window, pixel({2000, 0}), 1), 0);
    EXPECT_NE(a, b);
    EXPECT_FALSE(modified());
}

TEST_F(NodeToolsTest, CuttingAPolylineAtAVertex)
{
    const Points line{{0, 0}, {500, 0}, {1000, 0}, {1500, 0}, {2000, 0}};
    const OBJHANDLE l = polyline(line);
    // At an end: nothing.
    EXPECT_EQ(ToolNodeCut(window, pixel({0, 0})), 0);
    EXPECT_EQ(ToolNodeCut(window, pixel({2000, 0})), 0);
    EXPECT_EQ(layerObjects(), std::vector<OBJHANDLE>{l});
    expectUndoRule([&] {
        ASSERT_EQ(ToolNodeCut(window, pixel({1000, 0})), 1);
        Undo_SetNewStep(window, kernel(), 0);
        const std::vector<OBJHANDLE> now = layerObjects();
        ASSERT_EQ(now.size(), 2u);
        EXPECT_EQ(points(now[0]), (Points{{1000, 0}, {1500, 0}, {2000, 0}}));
        EXPECT_EQ(points(now[1]), (Points{{0, 0}, {500, 0}, {1000, 0}}));
    });
}

// A vertex that is also an end (a line that passes through its start or
// its end again) is cut where the line passes it; repeated points at an end
// are no place to cut.
TEST_F(NodeToolsTest, SplitsWhereTheLinePassesItsEnd)
{
    struct Case {
        const char *what;
        Points line;
        MAP_COORDPT at;
        Points first, second; // none when no split
    };
    const Case cases[] = {
        {"through its start",
         {{0, 0}, {1000, 0}, {1000, 1000}, {0, 0}, {0, 2000}},
         {0, 0},
         {{0, 0}, {1000, 0}, {1000, 1000}, {0, 0}},
         {{0, 0}, {0, 2000}}},
        {"through its end",
         {{0, 2000}, {0, 0}, {1000, 0}, {1000, 1000}, {0, 0}},
         {0, 0},
         {{0, 2000}, {0, 0}},
         {{0, 0}, {1000, 0}, {1000, 1000}, {0, 0}}},
        {"its start repeated", {{0, 0}, {0, 0}, {1000, 0}, {2000, 0}}, {0, 0}, {}, {}},
        {"its end repeated", {{0, 0}, {1000, 0}, {2000, 0}, {2000, 0}}, {2000, 0}, {}, {}},
        {"a line of one point repeated", {{5, 5}, {5, 5}, {5, 5}}, {5, 5}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const OBJHANDLE line = polyline(c.line);
        OBJHANDLE first = 0, second = 0;
        EXPECT_EQ(PolylineSplitAtVertex(kernel(), line, &c.at, &first, &second), c.first.empty() ? 0 : 1);
        EXPECT_EQ(points(first), c.first);
        EXPECT_EQ(points(second), c.second);
        for (const OBJHANDLE h : {line, first, second})
            if (h)
                OBJectDelete(kernel(), h);
    }
}

TEST_F(NodeToolsTest, OpeningAPolygonAtAVertex)
{
    polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
    expectUndoRule([&] {
        ASSERT_EQ(ToolNodeCut(window, pixel({1000, 0})), 1);
        Undo_SetNewStep(window, kernel(), 0);
        const std::vector<OBJHANDLE> now = layerObjects();
        ASSERT_EQ(now.size(), 1u);
        EXPECT_EQ(GetOBJectClassID(kernel(), now[0]), CLASS_POLYLINE);
        EXPECT_EQ(points(now[0]), (Points{{1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}, {1000, 0}}));
    });
}

// The new objects of a cut, an opening, a join and a closing are made of
// the vertices as they stood: on an object with heights every vertex keeps
// its height, and the layer's height range holds them; undo and redo give
// the document back byte for byte.
TEST_F(NodeToolsTest, NewObjectsKeepTheVerticesHeights)
{
    using Vertex = std::array<int32_t, 3>;
    using Vertices = std::vector<Vertex>;
    struct Input {
        uint16_t cls;
        Vertices vertices;
    };
    struct Case {
        const char *what;
        std::vector<Input> inputs;
        MAP_COORDPT picked; // the end picked on the first input (join only)
        Tool tool;
        MAP_COORDPT click;
        uint16_t resultClass;
        std::vector<Vertices> results; // in the layer's order
    };
    const Case cases[] = {
        {"a line cut at a vertex",
         {{CLASS_POLYLINE, {{0, 0, 5}, {500, 0, 6}, {1000, 0, 7}, {1500, 0, 8}, {2000, 0, 9}}}},
         {},
         Tool::CUT,
         {1000, 0},
         CLASS_POLYLINE,
         {{{1000, 0, 7}, {1500, 0, 8}, {2000, 0, 9}}, {{0, 0, 5}, {500, 0, 6}, {1000, 0, 7}}}},
        {"a polygon opened at a vertex",
         {{CLASS_POLYGON, {{0, 0, 1}, {1000, 0, 2}, {1000, 1000, 3}, {0, 1000, 4}}}},
         {},
         Tool::CUT,
         {1000, 0},
         CLASS_POLYLINE,
         {{{1000, 0, 2}, {1000, 1000, 3}, {0, 1000, 4}, {0, 0, 1}, {1000, 0, 2}}}},
        {"two lines joined across a gap",
         {{CLASS_POLYLINE, {{0, 0, 10}, {1000, 0, 20}}}, {CLASS_POLYLINE, {{2000, 0, 30}, {3000, 0, -40}}}},
         {1000, 0},
         Tool::JOIN,
         {2000, 0},
         CLASS_POLYLINE,
         {{{0, 0, 10}, {1000, 0, 20}, {2000, 0, 30}, {3000, 0, -40}}}},
        {"a line closed into a polygon",
         {{CLASS_POLYLINE, {{0, 0, 7}, {1000, 0, 8}, {1000, 1000, 9}, {0, 0, 7}}}},
         {0, 0},
         Tool::JOIN,
         {1000, 0},
         CLASS_POLYGON,
         {{{0, 0, 7}, {1000, 0, 8}, {1000, 1000, 9}}}},
    };
    auto vertices = [&](OBJHANDLE h) {
        int32_t total = 0;
        map3d_poly_Get(window, h, &total, nullptr, 0);
        std::vector<MAP3D_COORDPT> read(size_t(std::max(total, 0)));
        map3d_poly_Get(window, h, &total, read.data(), total);
        Vertices out;
        for (const MAP3D_COORDPT &p : read)
            out.push_back({p.x, p.y, p.z});
        return out;
    };
    const OBJHANDLE layer = GetActiveLayer(kernel(), GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<OBJHANDLE> made;
        for (const Input &in : c.inputs) {
            std::vector<MAP3D_COORDPT> points;
            for (const Vertex &v : in.vertices)
                points.push_back({v[0], v[1], v[2]});
            OBJHANDLE h = 0;
            ASSERT_EQ((in.cls == CLASS_POLYGON ? map3d_polygon_Create : map3d_polyline_Create)(
                          window, &h, points.data(), int32_t(points.size()), 0),
                      1);
            made.push_back(h);
        }
        if (c.tool == Tool::JOIN)
            selectAt(made.front(), c.picked);
        Z_BOUNDS before;
        InitZB(&before);
        SendOBJectMessage(kernel(), layer, layer, 0, GRM_GETZRANGE, 0, LPARAM(&before));
        expectUndoRule([&] {
            use(c.tool, c.click);
            if (HasFatalFailure())
                return;
            const std::vector<OBJHANDLE> now = layerObjects();
            ASSERT_EQ(now.size(), c.results.size());
            for (size_t i = 0; i < now.size(); ++i) {
                EXPECT_EQ(GetOBJectClassID(kernel(), now[i]), c.resultClass);
                EXPECT_EQ(map3d_is_object_3d(window, now[i]), 1);
                EXPECT_EQ(vertices(now[i]), c.results[i]);
                Z_BOUNDS own, held;
                InitZB(&own);
                InitZB(&held);
                for (const Vertex &v : c.results[i])
                    z_ToBounds(&held, v[2]);
                SendOBJectMessage(kernel(), now[i], now[i], 0, GRM_GETZRANGE, 0, LPARAM(&own));
                EXPECT_EQ(own.low, held.low);
                EXPECT_EQ(own.high, held.high);
            }
            // The layer still holds the same heights.
            Z_BOUNDS range;
            InitZB(&range);
            SendOBJectMessage(kernel(), layer, layer, 0, GRM_GETZRANGE, 0, LPARAM(&range));
            EXPECT_EQ(range.low, before.low);
            EXPECT_EQ(range.high, before.high);
        });
        clearCase(made);
    }
}
// The new objects of the tools take the place of the objects they replace
// in their group, and a group the tools leave without members goes in the
// same step (the map's check counts an empty group as damage).
TEST_F(NodeToolsTest, NewObjectsStayInTheGroup)
{
    struct Case {
        const char *what;
        std::vector<std::pair<uint16_t, Points>> objects;
        std::vector<std::vector<int>> groups; // members by their index in objects
        MAP_COORDPT picked;                   // the end picked on object 0 (join only)
        Tool tool;
        MAP_COORDPT click;
        size_t home; // the group the new objects are in
        int emptied; // the group that goes, -1 none
    };
    const Points far{{3500, 2500}, {3900, 2500}};
    const Case cases[] = {
        {"a line cut in its group",
         {{CLASS_POLYLINE, {{0, 0}, {1000, 0}, {2000, 0}}}, {CLASS_POLYLINE, far}},
         {{0, 1}},
         {},
         Tool::CUT,
         {1000, 0},
         0,
         -1},
        {"a polygon opened in its group",
         {{CLASS_POLYGON, {{0, 0}, {1000, 0}, {1000, 1000}}}, {CLASS_POLYLINE, far}},
         {{0, 1}},
         {},
         Tool::CUT,
         {1000, 0},
         0,
         -1},
        {"the two members of a group joined",
         {{CLASS_POLYLINE, {{0, 0}, {1000, 0}}}, {CLASS_POLYLINE, {{2000, 0}, {3000, 0}}}},
         {{0, 1}},
         {1000, 0},
         Tool::JOIN,
         {2000, 0},
         0,
         -1},
        {"a line closed in its group",
         {{CLASS_POLYLINE, {{0, 0}, {1000, 0}, {1000, 1000}}}, {CLASS_POLYLINE, far}},
         {{0, 1}},
         {0, 0},
         Tool::JOIN,
         {1000, 1000},
         0,
         -1},
        {"a group's only member joined to a line of another group",
         {{CLASS_POLYLINE, {{0, 0}, {1000, 0}}},
          {CLASS_POLYLINE, {{2000, 0}, {3000, 0}}},
          {CLASS_POLYLINE, far}},
         {{0}, {1, 2}},
         {1000, 0},
         Tool::JOIN,
         {2000, 0},
         1,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<OBJHANDLE> objects;
        for (const auto &[cls, pts] : c.objects)
            objects.push_back(make(cls, pts));
        std::vector<OBJHANDLE> groups;
        for (const std::vector<int> &members : c.groups) {
            std::vector<OBJHANDLE> handles;
            for (const int i : members)
                handles.push_back(objects[size_t(i)]);
            OBJHANDLE g = 0;
            ASSERT_EQ(map_group_Create(window, &g, handles.data(), int32_t(handles.size()), 0), 1);
            groups.push_back(g);
        }
        if (c.tool == Tool::JOIN)
            selectAt(objects.front(), c.picked);
        const std::vector<OBJHANDLE> before = layerObjects();
        expectUndoRule([&] {
            use(c.tool, c.click);
            if (HasFatalFailure())
                return;
            size_t made = 0;
            for (const OBJHANDLE h : layerObjects())
                if (std::find(before.begin(), before.end(), h) == before.end()) {
                    EXPECT_EQ(GroupParentGet(kernel(), h), groups[c.home]);
                    ++made;
                }
            EXPECT_GT(made, 0u);
            for (size_t g = 0; g < groups.size(); ++g) {
                EXPECT_EQ(IsOBJectInDocument(kernel(), groups[g]), int(g) == c.emptied ? 0 : 1);
                if (IsOBJectInDocument(kernel(), groups[g]))
                    EXPECT_FALSE(ReferenceTargets(kernel(), groups[g], REF_GROUP_MEMBER).empty());
            }
        });
        clearCase(groups);
    }
}
// Groups inside groups, and a group chosen as a whole: the tools reach the
// members, keep every enclosing group's rectangle up to date and undo whole.
TEST_F(NodeToolsTest, MembersOfNestedGroups)
{
    enum class Act { PLANE, CUT, JOIN };
    enum class Chosen { NONE, INNER, OUTER }; // the group chosen as a whole first
    struct Case {
        const char *what;
        Act act;
        MAP_COORDPT click;
        Chosen chosen;
    };
    const Case cases[] = {
        {"a node of a polygon deleted", Act::PLANE, {1000, 1000}, Chosen::NONE},
        {"a line in the inner group cut", Act::CUT, {1000, 0}, Chosen::NONE},
        {"a line cut while its inner group is chosen", Act::CUT, {1000, 0}, Chosen::INNER},
        {"a line cut while its outer group is chosen", Act::CUT, {1000, 0}, Chosen::OUTER},
        {"a polygon opened while its outer group is chosen", Act::CUT, {1000, 500}, Chosen::OUTER},
        {"a line of the inner group closed", Act::JOIN, {2000, 0}, Chosen::NONE},
    };
    const auto groupBound = [&](OBJHANDLE g) {
        MAP_COORDRECT r{2147483647, 2147483647, -2147483647, -2147483647};
        SendOBJectMessage(kernel(), 0, g, 0, GRM_GETBOUNDRECT, 0, LPARAM(&r));
        return r;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SelListClear(kernel(), GetRootOBJect(window, CLASS_SELLIST));
        // The inner group: a line and a polygon; the outer one: the inner
        // group and a far line.
        const OBJHANDLE line = polyline({{0, 0}, {1000, 0}, {2000, 0}});
        const OBJHANDLE square = polygon({{0, 500}, {1000, 500}, {1000, 1000}, {0, 1000}});
        const OBJHANDLE far = polyline({{3500, 2500}, {3900, 2500}});
        OBJHANDLE inner = 0, outer = 0;
        const OBJHANDLE innerMembers[] = {line, square};
        ASSERT_EQ(map_group_Create(window, &inner, innerMembers, 2, 0), 1);
        const OBJHANDLE outerMembers[] = {inner, far};
        ASSERT_EQ(map_group_Create(window, &outer, outerMembers, 2, 0), 1);
        ASSERT_EQ(GroupParentGet(kernel(), inner), outer);
        if (c.chosen != Chosen::NONE) {
            const OBJHANDLE group = c.chosen == Chosen::INNER ? inner : outer;
            ASSERT_EQ(SetSelection(window, &group, 1, 0, 0), 1u);
        }
        if (c.act == Act::JOIN)
            selectAt(line, {0, 0});
        const std::vector<OBJHANDLE> before = layerObjects();
        expectUndoRule([&] {
            switch (c.act) {
            case Act::PLANE:
                ASSERT_EQ(ToolNodePlane(window, pixel(c.click), 1), 1);
                EXPECT_EQ(points(square), (Points{{0, 500}, {1000, 500}, {0, 1000}}));
                break;
            case Act::CUT:
                use(Tool::CUT, c.click);
                break;
            case Act::JOIN:
                use(Tool::JOIN, c.click);
                break;
            }
            if (HasFatalFailure())
                return;
            // Whatever replaced the line sits in the inner group, and both
            // groups span exactly what they hold now.
            MAP_COORDRECT members{2147483647, 2147483647, -2147483647, -2147483647};
            for (const OBJHANDLE h : layerObjects()) {
                if (std::find(before.begin(), before.end(), h) == before.end())
                    EXPECT_EQ(GroupParentGet(kernel(), h), inner);
                if (GroupParentGet(kernel(), h) == inner) {
                    const MAP_COORDRECT b = bound(h);
                    members = {std::min(members.x1, b.x1), std::min(members.y1, b.y1),
                               std::max(members.x2, b.x2), std::max(members.y2, b.y2)};
                }
            }
            EXPECT_EQ(groupBound(inner), members);
            EXPECT_EQ(groupBound(outer), (MAP_COORDRECT{members.x1, members.y1, 3900, 2500}));
            EXPECT_EQ(IsOBJectInDocument(kernel(), inner), 1);
            EXPECT_EQ(IsOBJectInDocument(kernel(), outer), 1);
        });
        clearCase({outer});
    }
}

TEST_F(NodeToolsTest, BadWindowsAndHandles)
{
    EXPECT_EQ(ToolNodePlane(0, POINT{1, 1}, 1), 0);
    EXPECT_EQ(ToolNodeJoin(0, POINT{1, 1}, 1), 0);
    EXPECT_EQ(ToolNodeCut(0, POINT{1, 1}), 0);
    OBJHANDLE out = 0;
    EXPECT_EQ(PolylineToPolygon(kernel(), 0, &out), 0);
    EXPECT_EQ(PolylineToPolygon(kernel(), 123456, &out), 0);
    const MAP_COORDPT v{0, 0};
    EXPECT_EQ(PolygonOpenAtVertex(kernel(), 0, &v, &out), 0);
    OBJHANDLE a = 0, b = 0;
    EXPECT_EQ(PolylineSplitAtVertex(kernel(), 99999, &v, &a, &b), 0);
}

} // namespace
