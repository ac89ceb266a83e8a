/*
 * Networks of polylines are turned into the polygons they enclose, and a polygon is cut along a
 * polyline. The first tests need no window: point lists become edges in a CPolylineList, and
 * FindFaceRings or TraceFaces returns the rings. The later ones run ClosePolygons and
 * PolylineCutPolygon on real map objects and check the new polygons, the undo step and which
 * inputs and groups are left. Faces are compared by sorted absolute area, so neither the direction
 * of a ring nor the order in which rings are found matters.
 */
#include "engine/editing/operations/polygon_building.h"

#include "engine/editing/set_geometry.h"
#include "engine/kernel/map_obj_arr.h"
#include "engine/kernel/settings.h"
#include "engine/editing/window_level/window_groups.h"
#include "tests/engine/editing/operations/operations_fixture.h"

#include <algorithm>
#include <cmath>

namespace {

using Points = std::vector<MAP_COORDPT>;

double AbsArea(const Points &p) { return std::fabs(SetOfLinesegmentArea(uint32_t(p.size()), p.data())); }

// One area is returned for each ring, so comparing the result with an expected list checks the
// number of faces as well as their sizes.
std::vector<double> SortedAreas(const std::vector<Points> &rings)
{
    std::vector<double> out;
    for (const Points &r : rings)
        out.push_back(AbsArea(r));
    std::sort(out.begin(), out.end());
    return out;
}

// Each point list becomes a single edge, however many points it has, and its two ends are what can
// join it to others. Points in between do not connect to anything.
std::vector<Points> Faces(const std::vector<Points> &lines)
{
    CPolylineList edges;
    for (const Points &l : lines)
        edges.Add(l, 0);
    return FindFaceRings(edges);
}

TEST(PolygonBuilding, VectorAnglesAreSignedLeftTurns)
{
    // Angles run from -pi to pi. A left turn is positive and a right turn negative, and the exact
    // reversal from east to west comes out as +pi, not -pi.
    const CVector2D east{1, 0}, north{0, 1}, south{0, -1}, west{-1, 0}, none{0, 0};
    EXPECT_DOUBLE_EQ(east.AngleTo(north), M_PI / 2);
    EXPECT_DOUBLE_EQ(east.AngleTo(south), -M_PI / 2);
    EXPECT_DOUBLE_EQ(east.AngleTo(east), 0.0);
    EXPECT_DOUBLE_EQ(east.AngleTo(west), M_PI);
    EXPECT_DOUBLE_EQ(none.AngleTo(east), M_PI / 2) << "a zero vector gives acos(0)";
    EXPECT_DOUBLE_EQ((CVector2D{3, 4}).Length(), 5.0);
}

TEST(PolygonBuilding, NetworksGiveTheirFaces)
{
    struct Case {
        const char *name;
        std::vector<Points> lines;
        std::vector<double> areas;
    };
    // Only the smallest enclosed faces are expected: two squares sharing a side give 100 and 100,
    // never the outline of 200. Ends must match exactly, so a gap of one unit between (1,0) and
    // (0,0) leaves the ring open. An edge and its reversed copy do form a closed walk, but one
    // without area, which gives no face.
    const std::vector<Case> cases = {
        {"four sides of a square",
         {{{0, 0}, {0, 10}}, {{0, 10}, {10, 10}}, {{10, 10}, {10, 0}}, {{10, 0}, {0, 0}}},
         {100}},
        {"sides in mixed directions",
         {{{0, 10}, {0, 0}}, {{0, 10}, {10, 10}}, {{10, 0}, {10, 10}}, {{10, 0}, {0, 0}}},
         {100}},
        {"two squares sharing a side",
         {{{0, 0}, {0, 10}},
          {{0, 10}, {10, 10}},
          {{10, 10}, {20, 10}},
          {{20, 10}, {20, 0}},
          {{20, 0}, {10, 0}},
          {{10, 0}, {0, 0}},
          {{10, 0}, {10, 10}}},
         {100, 100}},
        {"one closed polyline", {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}}, {100}},
        {"a copy, even reversed, counts once",
         {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
         {100}},
        {"a dangling edge adds nothing",
         {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, {{10, 10}, {20, 20}}, {{5, 5}, {20, 20}}},
         {100}},
        {"ends one unit apart do not close", {{{0, 0}, {0, 10}, {10, 10}}, {{10, 10}, {10, 0}, {1, 0}}}, {}},
        {"a duplicated two-point edge", {{{0, 0}, {10, 0}}, {{10, 0}, {0, 0}}}, {}},
        {"no edges", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SortedAreas(Faces(c.lines)), c.areas);
    }
}

// A traced ring whose edges do not join up is left unmade and reported,
// not shown; a whole network reports nothing.
TEST(PolygonBuilding, EdgesThatDoNotJoinUpAreReportedNotShown)
{
    std::vector<MessageBoxRequest> shown;
    // The hook records any message box and answers it at once, so the test can prove that none was
    // asked for. It refers to the local list and is taken out again before the checks.
    const MessageBoxHook previous = SetMessageBoxHook([&](const MessageBoxRequest &r) {
        shown.push_back(r);
        return IDOK;
    });
    const std::vector<Points> square = {
        {{0, 0}, {0, 10}}, {{0, 10}, {10, 10}}, {{10, 10}, {10, 0}}, {{10, 0}, {0, 0}}};
    FailureReport failure;
    CPolylineList whole;
    for (const Points &l : square)
        whole.Add(l, 0);
    // The same failure object serves both runs. It is checked to be empty after the intact
    // network, so the text found later can only come from the broken one.
    EXPECT_EQ(SortedAreas(FindFaceRings(whole, &failure)), std::vector<double>{100});
    EXPECT_FALSE(failure) << failure.text;
    CPolylineList edges;
    for (const Points &l : square)
        edges.Add(l, 0);
    // The top side's points move a unit up after its nodes were taken: the
    // path still closes through the nodes, the points no longer meet.
    edges[1].points = {{0, 11}, {10, 11}};
    int accepted = 0;
    TraceFaces(
        edges, [&](const Points &) { return ++accepted > 0; }, &failure);
    SetMessageBoxHook(previous);
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(failure.text, "Could Not Concatenate edges !!!");
    EXPECT_EQ(failure.caption, std::nullopt);
    EXPECT_EQ(failure.style, UINT(MB_OK));
    EXPECT_TRUE(shown.empty());
}

TEST(PolygonBuilding, GridOfTenThousandEdgesRunsOnExplicitStacks)
{
    // 70 x 70 cells with every cell side its own polyline: 9940 edges. The
    // outer boundary closes too but is no face.
    const int n = 70, side = 10;
    std::vector<Points> lines;
    // The 71 grid lines in each direction are cut into 70 pieces, which gives 2 x 71 x 70 = 9940
    // edges. Their ends are shared integer points, so neighbouring pieces join exactly.
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j < n; ++j) {
            lines.push_back({{j * side, i * side}, {(j + 1) * side, i * side}});
            lines.push_back({{i * side, j * side}, {i * side, (j + 1) * side}});
        }
    ASSERT_GE(lines.size(), 9900u);
    const std::vector<Points> faces = Faces(lines);
    // There must be 70 x 70 = 4900 faces. If the outer boundary were taken for one, the count
    // would be 4901.
    ASSERT_EQ(faces.size(), size_t(n * n));
    for (const Points &f : faces)
        ASSERT_EQ(AbsArea(f), double(side * side));
}

TEST(PolygonBuilding, LongRingIsOneDeepPath)
{
    // A ring of many edges: every trace runs round it, as deep as edges go.
    // (Each edge that leads the wrong way runs round it once more before
    // the search gives up, so the cost grows with the square.)
    std::vector<Points> ring;
    const int m = 500;
    for (int k = 0; k < m; ++k) {
        // The end of one piece and the start of the next come from the same expression, so they
        // round to the same integers. The last piece ends at an angle of 2 pi, where the tiny
        // error in the sine rounds to 0, and so it meets the first point (1000000, 0).
        const double a0 = 2 * M_PI * k / m, a1 = 2 * M_PI * (k + 1) / m;
        ring.push_back(
            {{int32_t(std::lround(1e6 * std::cos(a0))), int32_t(std::lround(1e6 * std::sin(a0)))},
             {int32_t(std::lround(1e6 * std::cos(a1))), int32_t(std::lround(1e6 * std::sin(a1)))}});
    }
    EXPECT_EQ(Faces(ring).size(), 1u);
}

class PolygonBuildingTest : public OperationsTest {
protected:
    // Works on the selection, not on a layer: ClosePolygons leaves its new faces selected, and
    // selected objects of other classes are passed over.
    std::vector<OBJHANDLE> layerPolygons()
    {
        std::vector<OBJHANDLE> out;
        for (OBJHANDLE h : selected())
            if (GetOBJectClassID(kernel(), h) == CLASS_POLYGON)
                out.push_back(h);
        return out;
    }
};

TEST_F(PolygonBuildingTest, ClosePolygonsKeepsOuterEdgesByDefault)
{
    const std::vector<Points> sides = {{{0, 0}, {0, 10}},   {{0, 10}, {10, 10}}, {{10, 10}, {20, 10}},
                                       {{20, 10}, {20, 0}}, {{20, 0}, {10, 0}},  {{10, 0}, {0, 0}},
                                       {{10, 0}, {10, 10}}};
    std::vector<OBJHANDLE> lines;
    for (const Points &s : sides)
        lines.push_back(polyline(s));
    // A polygon in the selection is no edge and must come through untouched. It also ends up
    // unselected, since only the two new faces are counted below and not three.
    const OBJHANDLE text = polygon(Square(100, 100, 5));
    lines.push_back(text);
    select(lines);
    expectOneUndoStep([&] { ClosePolygons(window); }, kUndoConvertingToPolygons);
    EXPECT_EQ(layerPolygons().size(), 2u);
    // Index 6 is the side from (10,0) to (10,10), which borders both faces. The loop stops before
    // the last entry, the extra polygon, which has its own check.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(alive(lines[i]), i != 6) << "only the shared side goes, polyline " << i;
    EXPECT_TRUE(alive(text));
    // Progress of kind 11.
    EXPECT_NE(std::find(receivedOf(MAPN_PROGRESS).begin(), receivedOf(MAPN_PROGRESS).end(),
                        WPARAM(MAPN_KIND_POLYGONS)),
              receivedOf(MAPN_PROGRESS).end());
}

TEST_F(PolygonBuildingTest, DeletionSettingChoosesWhichPolylinesGo)
{
    struct Case {
        int setting;
        size_t left;
    };
    // All four sides of a single square are outer edges. Settings 0 and 1 both delete them and 3
    // keeps them all. With nothing stored, outer edges are kept, as the test before shows, so a
    // missing value does not act like 0.
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{3, 4}}) {
        SCOPED_TRACE(c.setting);
        m_RegValueSet("Settings", "Delete PolyLine After Polygon", c.setting);
        std::vector<OBJHANDLE> lines;
        for (const Points &s : std::vector<Points>{
                 {{0, 0}, {0, 10}}, {{0, 10}, {10, 10}}, {{10, 10}, {10, 0}}, {{10, 0}, {0, 0}}})
            lines.push_back(polyline(s));
        select(lines);
        expectOneUndoStep([&] { ClosePolygons(window); }, kUndoConvertingToPolygons);
        EXPECT_EQ(size_t(std::count_if(lines.begin(), lines.end(), [&](OBJHANDLE h) { return alive(h); })),
                  c.left);
    }
}

TEST_F(PolygonBuildingTest, APolylineAloneInItsGroupTakesTheGroupWithIt)
{
    // With setting 1 all four sides go, which empties the group alone and takes one member from
    // shared.
    m_RegValueSet("Settings", "Delete PolyLine After Polygon", 1);
    std::vector<OBJHANDLE> lines;
    for (const Points &s :
         std::vector<Points>{{{0, 0}, {0, 10}}, {{0, 10}, {10, 10}}, {{10, 10}, {10, 0}}, {{10, 0}, {0, 0}}})
        lines.push_back(polyline(s));
    // The left side alone in a group that is alone in an enclosing group,
    // the top side with a square that is not closed in another.
    OBJHANDLE alone = 0, enclosing = 0, shared = 0;
    ASSERT_EQ(map_group_Create(window, &alone, &lines[0], 1, 0), 1);
    ASSERT_EQ(map_group_Create(window, &enclosing, &alone, 1, 0), 1);
    const OBJHANDLE other = polygon(Square(100, 100, 5));
    const OBJHANDLE members[] = {lines[1], other};
    ASSERT_EQ(map_group_Create(window, &shared, members, 2, 0), 1);
    ASSERT_NE(alone, 0u);
    ASSERT_NE(shared, 0u);
    select(lines);
    expectOneUndoStep([&] { ClosePolygons(window); }, kUndoConvertingToPolygons);
    EXPECT_EQ(layerPolygons().size(), 1u); // the new face, selected
    for (OBJHANDLE h : lines)
        EXPECT_FALSE(alive(h));
    EXPECT_FALSE(alive(alone)) << "its only member went";
    EXPECT_FALSE(alive(enclosing)) << "the group it held went, no empty group is left";
    // A single remaining member is enough to keep the group here. The boolean commands behave
    // differently and dissolve a group left with one member.
    EXPECT_TRUE(alive(shared)) << "it keeps a member";
    EXPECT_TRUE(alive(other));
}

// Only the polylines the selection names are edges: a selected group is
// passed over with its members, even when they would close a face.
TEST_F(PolygonBuildingTest, ASelectedGroupIsPassedOver)
{
    std::vector<OBJHANDLE> lines;
    for (const Points &s :
         std::vector<Points>{{{0, 0}, {0, 10}}, {{0, 10}, {10, 10}}, {{10, 10}, {10, 0}}, {{10, 0}, {0, 0}}})
        lines.push_back(polyline(s));
    OBJHANDLE group = 0;
    ASSERT_EQ(map_group_Create(window, &group, lines.data(), int32_t(lines.size()), 0), 1);
    select({group});
    expectNoChange([&] { ClosePolygons(window); });
    for (OBJHANDLE h : lines)
        EXPECT_TRUE(alive(h));
    EXPECT_TRUE(layerPolygons().empty());
}

TEST_F(PolygonBuildingTest, NothingToCloseRecordsNothing)
{
    // The two polylines meet at (10,10), but their other ends are (0,0) and (1,0), so the path
    // does not close.
    const OBJHANDLE a = polyline({{0, 0}, {0, 10}, {10, 10}});
    const OBJHANDLE b = polyline({{10, 10}, {10, 0}, {1, 0}});
    const OBJHANDLE g = polygon(Square(0, 0, 3));
    for (const std::vector<OBJHANDLE> &selection :
         {std::vector<OBJHANDLE>{a, b}, std::vector<OBJHANDLE>{g}, std::vector<OBJHANDLE>{}}) {
        select(selection);
        // Each run starts with an empty report.
        FailureReport failure{"Could Not Concatenate edges !!!", std::nullopt, MB_OK};
        expectNoChange([&] { ClosePolygonsReporting(window, &failure); });
        EXPECT_FALSE(failure);
    }
    ClosePolygons(0);
}

TEST_F(PolygonBuildingTest, PolylineCutsAPolygonIntoItsFaces)
{
    const OBJHANDLE square = polygon(Square(0, 0, 100));
    struct Case {
        const char *name;
        Points line;
        std::vector<double> areas;
    };
    // The bent line cuts off the upper left quarter, 50 x 50 = 2500. The line from the corner to
    // (100,50) cuts off a triangle of 100 x 50 / 2 = 2500. A line that does not part the square
    // still yields one polygon of the full 10000.
    const std::vector<Case> cases = {
        {"straight across", {{50, -10}, {50, 110}}, {5000, 5000}},
        {"bent across", {{-10, 50}, {50, 50}, {50, 110}}, {2500, 7500}},
        {"inside without crossing", {{20, 20}, {80, 80}}, {10000}},
        {"from a corner to the middle of a side", {{0, 0}, {100, 50}}, {2500, 7500}},
        {"outside", {{200, 0}, {300, 0}}, {10000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const OBJHANDLE cutter = polyline(c.line);
        CMapObjArr result;
        select({});
        expectOneUndoStep(
            [&] {
                // The cut leaves its changes in an open step, which the caller closes with its own
                // code. Even when nothing is parted there is a step, because a new polygon is made
                // beside the original.
                PolylineCutPolygon(window, square, cutter, &result, 1);
                Undo_SetNewStep(window, kernel(), 305);
                SetMapModified(window);
            },
            305);
        std::vector<Points> pieces;
        for (int32_t i = 0; i < result.GetSize(); ++i)
            pieces.push_back(points(result[i]));
        EXPECT_EQ(SortedAreas(pieces), c.areas);
        EXPECT_TRUE(alive(square) && alive(cutter)) << "both are left to the caller";
    }
    // A square with a hole at its middle, the hole joined to the top side
    // by a bridge the ring runs down and back up: the bridge parts nothing,
    // so a line across it (or across the hole) gives one piece each side,
    // and a line along it parts the square there.
    const OBJHANDLE holed = polygon({{0, 0},
                                     {0, 100},
                                     {50, 100},
                                     {50, 60},
                                     {40, 60},
                                     {40, 40},
                                     {60, 40},
                                     {60, 60},
                                     {50, 60},
                                     {50, 100},
                                     {100, 100},
                                     {100, 0}});
    // The line at y = 80 leaves 20 x 100 = 2000 above and 8000 - 400 = 7600 below. Lines through
    // the middle halve both the square and the hole, 5000 - 200 = 4800 on each side. The last line
    // stops at x = 70, so it crosses the bridge but parts nothing.
    const std::vector<Case> holedCases = {
        {"across the bridge", {{-10, 80}, {110, 80}}, {2000, 7600}},
        {"across the hole", {{-10, 50}, {110, 50}}, {4800, 4800}},
        {"along the bridge and through the hole", {{50, -10}, {50, 110}}, {4800, 4800}},
        {"across the bridge, ending inside", {{-10, 80}, {70, 80}}, {9600}},
    };
    for (const Case &c : holedCases) {
        SCOPED_TRACE(c.name);
        const OBJHANDLE cutter = polyline(c.line);
        CMapObjArr result;
        PolylineCutPolygon(window, holed, cutter, &result, 0);
        std::vector<Points> pieces;
        for (int32_t i = 0; i < result.GetSize(); ++i)
            pieces.push_back(points(result[i]));
        EXPECT_EQ(SortedAreas(pieces), c.areas);
    }
    // Bad handles, and a polygon or line the user discarded (kept hidden
    // for undo): nothing.
    const OBJHANDLE goneSquare = polygon(Square(0, 0, 100));
    const OBJHANDLE goneLine = polyline({{50, -10}, {50, 110}});
    // This line is still alive and would cut the square in two, so a refusal in the call with
    // goneSquare can only be due to the discarded polygon.
    const OBJHANDLE across = polyline({{50, -10}, {50, 110}});
    for (const OBJHANDLE h : {goneSquare, goneLine})
        ASSERT_EQ(Undo_DeleteTree(kernel(), h), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel(), UNDO_OP_DELETE), 1);
    CMapObjArr result;
    expectNoChange([&] {
        PolylineCutPolygon(window, 0, square, &result, 1);
        // The square given as its own cutter is a live object but not a polyline, so it must be
        // refused by its class.
        PolylineCutPolygon(window, square, square, &result, 1);
        PolylineCutPolygon(window, goneSquare, across, &result, 1);
        PolylineCutPolygon(window, square, goneLine, &result, 1);
    });
    EXPECT_EQ(result.GetSize(), 0);
}

} // namespace
