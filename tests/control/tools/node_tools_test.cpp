// The node tools at a click: a vertex inserted by dragging an edge's
// midpoint mark, a polyline cut at a vertex, a vertex planed away.
#include "tools_fixture.h"

#include "control/automation/krt_selection.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/settings.h"
#include "engine/editing/window_level/page.h"
#include "platform/window_timer.h"
#include "tests/support/saved_map_difference.h"

#include <QTemporaryDir>

namespace {

class NodeTools : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        if (HasFatalFailure())
            return;
        square = Polygon({{200, 200}, {500, 200}, {500, 500}, {200, 500}});
        line = Polyline({{600, 100}, {700, 300}, {800, 100}, {900, 300}});
        Show();
    }
    void Choose(OBJHANDLE h)
    {
        map_selection_Set(editing(), &h, 1, 0, COLORREF(-1), -1, -1, 1, 0, -1, 1, 0);
        Show();
    }
    OBJHANDLE square = 0;
    OBJHANDLE line = 0;
};

TEST_F(NodeTools, AnEdgesMidpointDraggedInsertsOneVertex)
{
    struct Case {
        bool polygon;
        MAP_COORDPT vertex, midpoint;
        uint16_t step;
    };
    const Case cases[] = {{true, {500, 500}, {500, 350}, 221}, {false, {700, 300}, {650, 200}, 223}};
    for (const Case &c : cases) {
        const OBJHANDLE h = c.polygon ? square : line;
        Choose(h);
        ASSERT_EQ(ctl->Command(mCmdNodeDrag), 1);
        // A click on the vertex picks it; its edges show their midpoints.
        Move(W(c.vertex.x, c.vertex.y));
        Press(W(c.vertex.x, c.vertex.y));
        Release(W(c.vertex.x, c.vertex.y));
        Settle();
        const size_t before = PointsOf(h).size();
        const QPoint mid = W(c.midpoint.x, c.midpoint.y);
        Move(mid);
        Press(mid);
        ASSERT_EQ(ctl->OperationState(), 9) << c.step;
        Move(mid + QPoint(40, 10), Qt::LeftButton);
        Release(mid + QPoint(40, 10));
        EXPECT_EQ(LastStep(), c.step);
        EXPECT_EQ(PointsOf(h).size(), before + 1);
        ExpectCleanSurface();
    }
}

// The host takes the dragged vertex away while the button is down (the line
// loses its last point): the release moves nothing and records nothing, so
// the step undone before is still there to redo.
TEST_F(NodeTools, AVertexGoneBeforeTheReleaseLeavesNoRecord)
{
    Choose(line);
    ASSERT_EQ(ctl->Command(mCmdNodeDrag), 1);
    Move(W(700, 300));
    Press(W(700, 300));
    Move(W(700, 400), Qt::LeftButton);
    Release(W(700, 400));
    ASSERT_EQ(LastStep(), 222);
    const std::vector<MAP_COORDPT> dragged = PointsOf(line);
    ASSERT_EQ(ctl->Command(mCmdUndo), 1);
    Settle();
    const std::vector<MAP_COORDPT> shorter{{600, 100}, {700, 300}, {800, 100}};

    Choose(line);
    ASSERT_EQ(ctl->Command(mCmdNodeDrag), 1);
    const int32_t steps = Steps();
    const int records = Undo_GetPositionCurStep(kernel());
    Move(W(900, 300));
    Press(W(900, 300));
    ASSERT_EQ(ctl->OperationState(), 8);
    Move(W(900, 200), Qt::LeftButton);
    ASSERT_EQ(map_polyline_Set(editing(), line, shorter.data(), int32_t(shorter.size()), 0), 1);
    Move(W(950, 200), Qt::LeftButton);
    Release(W(950, 200));
    Settle();
    EXPECT_EQ(ctl->OperationState(), 0);
    const std::vector<MAP_COORDPT> now = PointsOf(line);
    ASSERT_EQ(now.size(), shorter.size());
    for (size_t i = 0; i < now.size(); ++i)
        EXPECT_TRUE(now[i].x == shorter[i].x && now[i].y == shorter[i].y) << i;
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Undo_GetPositionCurStep(kernel()), records);

    // The vertex move undone before comes back.
    ASSERT_EQ(ctl->Command(mCmdRedo), 1);
    const std::vector<MAP_COORDPT> redone = PointsOf(line);
    ASSERT_EQ(redone.size(), dragged.size());
    for (size_t i = 0; i < redone.size(); ++i)
        EXPECT_TRUE(redone[i].x == dragged[i].x && redone[i].y == dragged[i].y) << i;
}

// A paint between the steps of a vertex or edge drag leaves the dragged
// lines as they stand.
TEST_F(NodeTools, APaintBetweenDragStepsLeavesTheLinesAsTheyStand)
{
    Choose(square);
    ASSERT_EQ(ctl->Command(mCmdNodeDrag), 1);
    struct Case {
        MAP_COORDPT picked; // a click there first shows its edges' midpoints
        MAP_COORDPT press;
        int32_t state;
    };
    for (const Case c : {Case{{500, 500}, {500, 500}, 8}, Case{{200, 200}, {350, 200}, 9}}) {
        SCOPED_TRACE(c.state);
        Click(W(c.picked.x, c.picked.y));
        Settle();
        const QPoint from = W(c.press.x, c.press.y);
        Move(from);
        Press(from);
        ASSERT_EQ(ctl->OperationState(), c.state);
        Move(from + QPoint(40, 20), Qt::LeftButton);
        Move(from + QPoint(60, 50), Qt::LeftButton);
        ExpectAPaintWithoutAStepChangesNothing();
        Release(from + QPoint(60, 50));
        ASSERT_EQ(ctl->OperationState(), 0);
        ExpectCleanSurface();
    }
}

// With two objects selected, the vertex the drag left picked is the
// selection's: the midpoint marks of its edges drag out a new vertex of that
// object (not of the other selected one), and the host's SelectedPoint moves
// that vertex on.
TEST_F(NodeTools, TheDraggedVertexStaysTheSelectionsPickedOne)
{
    const OBJHANDLE both[] = {square, line};
    map_selection_Set(editing(), both, 2, 0, COLORREF(-1), -1, -1, 1, 0, -1, 1, 0);
    Show();
    ASSERT_EQ(ctl->Command(mCmdNodeDrag), 1);
    const QPoint from = W(700, 300), to = W(700, 400);
    Move(from);
    Press(from);
    ASSERT_EQ(ctl->OperationState(), 8);
    Move(to, Qt::LeftButton);
    Release(to);
    ASSERT_EQ(LastStep(), 222);
    Settle();
    const MAP_COORDPT moved = M(to);
    const OBJHANDLE list = GetRootOBJect(hwnd(), CLASS_SELLIST);
    _COORDPT picked{};
    EXPECT_EQ(SendOBJectMessage(kernel(), list, list, 0, GRM_GETSELECTED, 0, LPARAM(&picked)), LRESULT(line));
    EXPECT_EQ(picked.x, moved.x);
    EXPECT_EQ(picked.y, moved.y);

    // The midpoint of the edge from (600, 100) to the moved vertex.
    const size_t lineBefore = PointsOf(line).size(), squareBefore = PointsOf(square).size();
    const QPoint mid = W((600 + moved.x) / 2, (100 + moved.y) / 2);
    Move(mid);
    Press(mid);
    ASSERT_EQ(ctl->OperationState(), 9);
    Move(mid + QPoint(-30, 10), Qt::LeftButton);
    Release(mid + QPoint(-30, 10));
    EXPECT_EQ(LastStep(), 223);
    EXPECT_EQ(PointsOf(line).size(), lineBefore + 1);
    EXPECT_EQ(PointsOf(square).size(), squareBefore);
    Settle();

    // The press and release on a vertex picks it again; the host moves it.
    Move(W(800, 100));
    Press(W(800, 100));
    Release(W(800, 100));
    Settle();
    auto selection = ComPtr<KrtSelection>::Adopt(new KrtSelection(ctl));
    EXPECT_TRUE(selection->MoveSelectedPoint({820, 120}));
    const std::vector<MAP_COORDPT> now = PointsOf(line);
    EXPECT_TRUE(std::any_of(now.begin(), now.end(), [](MAP_COORDPT p) { return p.x == 820 && p.y == 120; }));
    ExpectCleanSurface();
}

TEST_F(NodeTools, ACutAtAVertexIsOneStepAndEndsTheTool)
{
    Choose(line);
    ASSERT_EQ(ctl->Command(mCmdNodeCut), 1);
    ASSERT_EQ(ctl->CurrentTool(), mCmdNodeCut);
    const int32_t before = Steps();
    Click(W(700, 300));
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(LastStep(), 215);
    EXPECT_EQ(ctl->CurrentTool(), mCmdDeselect);
    ExpectCleanSurface();
}

// The plane and the cut clicked on a vertex of a line inside a group chosen
// as a whole work on that line, a selected one: one step each, which undo
// takes back and redo gives again to the saved byte; the plane stays the
// tool, the cut ends. (The cut took the group for a cutting line and did
// nothing.)
TEST_F(NodeTools, PlaneAndCutInAGroupChosenWholeAreOneStepUndoneExactly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<OBJHANDLE> members{square, line};
    map_selection_Set(editing(), members.data(), 2, 0, COLORREF(-1), -1, -1, 1, 0, -1, 1, 0);
    Settle();
    ASSERT_EQ(ctl->Command(mCmdMultiselectionGroup), 1);
    const OBJHANDLE group = map_object_group_Get(hwnd(), line);
    ASSERT_NE(group, 0u);
    struct Case {
        const char *what;
        int32_t command;
        int32_t toolAfter;
    };
    for (const Case &c :
         {Case{"plane", mCmdNodePlane, mCmdNodePlane}, Case{"cut", mCmdNodeCut, mCmdDeselect}}) {
        SCOPED_TRACE(c.what);
        Choose(group);
        const QByteArray before = SavedTo(dir.filePath(QString(c.what) + "-before.map"));
        const int32_t steps = Steps();
        ASSERT_EQ(ctl->Command(c.command), 1);
        Click(W(700, 300));
        Settle();
        EXPECT_EQ(Steps(), steps + 1);
        EXPECT_EQ(ctl->CurrentTool(), c.toolAfter);
        // The cut line gives way to its pieces, which take its place in the
        // group; the first is selected.
        if (c.command == mCmdNodeCut) {
            const OBJHANDLE piece = FirstSelected();
            EXPECT_NE(piece, line);
            EXPECT_EQ(PointsOf(piece).size(), 2u);
            EXPECT_EQ(map_object_group_Get(hwnd(), piece), group);
        }
        const QByteArray after = SavedTo(dir.filePath(QString(c.what) + "-after.map"));
        EXPECT_NE(SavedMapDifference(before, after), "");
        ASSERT_EQ(ctl->Command(mCmdUndo), 1);
        EXPECT_EQ(SavedMapDifference(before, SavedTo(dir.filePath(QString(c.what) + "-undone.map"))), "");
        ASSERT_EQ(ctl->Command(mCmdRedo), 1);
        EXPECT_EQ(SavedMapDifference(after, SavedTo(dir.filePath(QString(c.what) + "-redone.map"))), "");
        ASSERT_EQ(ctl->Command(mCmdUndo), 1);
        ExpectCleanSurface();
    }
}

TEST_F(NodeTools, APlanedVertexGoesAndTheToolStays)
{
    Choose(line);
    ASSERT_EQ(ctl->Command(mCmdNodePlane), 1);
    Click(W(800, 100));
    EXPECT_EQ(PointsOf(line).size(), 3u);
    EXPECT_EQ(ctl->CurrentTool(), mCmdNodePlane);
    ExpectCleanSurface();
}

// A press that the snap search moved onto a drawn vertex (the cursor showed
// the cross there) takes that vertex, however far within the radius setting
// it lay from the vertex: the drag moves it, the plane removes it, and a
// selection click picks it.
TEST_F(NodeTools, APressTheSnapMovedOntoAVertexTakesThatVertex)
{
    struct Case {
        int radius;
        MAP_COORDPT vertex;
        QPoint off; // the press, pixels from the vertex
    };
    const Case cases[] = {{2, {500, 500}, {2, -2}}, {6, {200, 500}, {5, 4}}, {10, {200, 200}, {-9, 8}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.radius);
        ctl->wndRes()->gui->pickRadius = c.radius;
        Choose(square);
        ASSERT_EQ(ctl->Command(mCmdNodeDrag), 1);
        const std::vector<MAP_COORDPT> before = PointsOf(square);
        const QPoint press = W(c.vertex.x, c.vertex.y) + c.off;
        const QPoint to = W(c.vertex.x, c.vertex.y) + QPoint(30, 25);
        Move(press);
        Press(press);
        ASSERT_EQ(ctl->OperationState(), 8);
        Move(to, Qt::LeftButton);
        Release(to);
        std::vector<MAP_COORDPT> expected = before;
        for (MAP_COORDPT &p : expected)
            if (p.x == c.vertex.x && p.y == c.vertex.y)
                p = M(to);
        const std::vector<MAP_COORDPT> after = PointsOf(square);
        ASSERT_EQ(after.size(), expected.size());
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].x, expected[i].x) << i;
            EXPECT_EQ(after[i].y, expected[i].y) << i;
        }
        ExpectCleanSurface();
    }

    // The plane tool: a vertex of the line removed by a click 5 pixels off.
    ctl->wndRes()->gui->pickRadius = 6;
    Choose(line);
    ASSERT_EQ(ctl->Command(mCmdNodePlane), 1);
    Click(W(800, 100) + QPoint(5, -4));
    const std::vector<MAP_COORDPT> planed = PointsOf(line);
    EXPECT_EQ(planed.size(), 3u);
    EXPECT_FALSE(std::any_of(planed.begin(), planed.end(), [](MAP_COORDPT p) { return p.x == 800; }));

    // The selection tool: a click 5 pixels off the line's end picks that end.
    ASSERT_EQ(ctl->Command(mCmdDeselect), 1);
    Choose(line);
    Click(W(900, 300) + QPoint(-5, 5));
    Settle();
    const OBJHANDLE list = GetRootOBJect(hwnd(), CLASS_SELLIST);
    _COORDPT picked{};
    EXPECT_EQ(SendOBJectMessage(kernel(), list, list, 0, GRM_GETSELECTED, 0, LPARAM(&picked)), LRESULT(line));
    EXPECT_EQ(picked.x, 900);
    EXPECT_EQ(picked.y, 300);
}

} // namespace

namespace {

TEST_F(ToolsTest, APageCornerDraggedNarrowLeavesAPageFiveUnitsWide)
{
    const OBJHANDLE page = PageGetFromWindow(hwnd());
    ASSERT_NE(page, 0u);
    ASSERT_EQ(ctl->Command(mCmdViewPage), 1);
    map_selection_Set(editing(), &page, 1, 0, COLORREF(-1), -1, -1, 1, 0, -1, 1, 0);
    Show();
    PageRecord before{};
    ASSERT_TRUE(PageRead(kernel(), page, &before));
    const MAP_COORDRECT b = before.bound;
    ASSERT_EQ(ctl->Command(mCmdNodeDrag), 1);
    const QPoint corner = W(b.x2, b.y2);
    Move(corner);
    Press(corner);
    ASSERT_EQ(ctl->OperationState(), 10);
    // Two units from the fixed corner.
    const QPoint narrow = W(b.x1 + 2, b.y1 + 3);
    Move(narrow, Qt::LeftButton);
    Release(narrow);
    EXPECT_EQ(LastStep(), 225);
    PageRecord after{};
    ASSERT_TRUE(PageRead(kernel(), page, &after));
    EXPECT_EQ(after.extension.x, 5);
    EXPECT_GE(after.extension.y, 5);
    ExpectCleanSurface();
}

} // namespace

namespace {

TEST_F(ToolsTest, APolylineMoveShowsThePartsAfterARestAndTheReleaseClosesThem)
{
    uint32_t on = 1;
    ASSERT_TRUE(
        ctl->wndRes()->settingsKey->SetValue("Settings", "Calculate Parts of Dividing Polygon Area", &on, 0));
    Polygon({{200, 200}, {500, 200}, {500, 500}, {200, 500}});
    const OBJHANDLE cutter = Polyline({{100, 300}, {600, 300}});
    map_selection_Set(editing(), &cutter, 1, 0, COLORREF(-1), -1, -1, 1, 0, -1, 1, 0);
    Show();
    ASSERT_EQ(ctl->Command(mCmdObjectMove), 1);
    Move(W(100, 300));
    Press(W(100, 300));
    ASSERT_EQ(ctl->OperationState(), 13);
    const EditFigure &f = ctl->EditFigureRecord();
    ASSERT_NE(f.areaWindows[0], HWND(0)) << "the line cuts the square in two";
    ASSERT_TRUE(GetTimerInterval(hwnd(), 999, nullptr));

    // Moved, then at rest for two ticks: the parts are computed again for
    // the new place.
    Move(W(100, 400), Qt::LeftButton);
    SendMessageA(hwnd(), WM_TIMER, 999, 0);
    EXPECT_EQ(f.movedSinceTick, 1);
    SendMessageA(hwnd(), WM_TIMER, 999, 0);
    EXPECT_EQ(f.movedSinceTick, 0);
    EXPECT_TRUE(f.areaWindows[0] && IsWindow(f.areaWindows[0]));

    Release(W(100, 400));
    EXPECT_EQ(LastStep(), UNDO_OP_MOVING);
    for (HWND label : f.areaWindows)
        EXPECT_FALSE(label && IsWindow(label)) << "the release closes the area windows";
    EXPECT_FALSE(GetTimerInterval(hwnd(), 999, nullptr));
    ExpectCleanSurface();
}

} // namespace

namespace {

// A press on a vertex or an edge's midpoint of a line across a polygon shows
// the parts the line would cut; a release where the press was (a click that
// moves nothing) closes them and stops the rest timer, as a drag's does.
TEST_F(ToolsTest, AStillVertexOrEdgePressClosesThePartsItShowed)
{
    uint32_t on = 1;
    ASSERT_TRUE(
        ctl->wndRes()->settingsKey->SetValue("Settings", "Calculate Parts of Dividing Polygon Area", &on, 0));
    Polygon({{200, 200}, {500, 200}, {500, 500}, {200, 500}});
    const OBJHANDLE cutter = Polyline({{100, 300}, {350, 300}, {600, 300}});
    map_selection_Set(editing(), &cutter, 1, 0, COLORREF(-1), -1, -1, 1, 0, -1, 1, 0);
    Show();
    ASSERT_EQ(ctl->Command(mCmdNodeDrag), 1);
    const EditFigure &f = ctl->EditFigureRecord();
    const int32_t steps = Steps();
    struct Case {
        MAP_COORDPT at;
        int state;
    };
    // The inner vertex first: the click picks it, so that its edges show
    // the midpoint marks the second press takes.
    const Case cases[] = {{{350, 300}, 8}, {{225, 300}, 9}};
    for (const Case &c : cases) {
        const QPoint at = W(c.at.x, c.at.y);
        Move(at);
        Press(at);
        ASSERT_EQ(ctl->OperationState(), c.state);
        ASSERT_TRUE(f.areaWindows[0] && IsWindow(f.areaWindows[0])) << "the line cuts the square in two";
        ASSERT_TRUE(GetTimerInterval(hwnd(), 999, nullptr));
        Release(at);
        Settle();
        EXPECT_EQ(ctl->OperationState(), 0);
        for (HWND label : f.areaWindows)
            EXPECT_FALSE(label && IsWindow(label)) << "state " << c.state << ": the release closes them";
        EXPECT_FALSE(GetTimerInterval(hwnd(), 999, nullptr)) << "state " << c.state;
    }
    EXPECT_EQ(Steps(), steps) << "clicks change nothing";
    EXPECT_EQ(PointsOf(cutter).size(), 3u);
    ExpectCleanSurface();
}

} // namespace
