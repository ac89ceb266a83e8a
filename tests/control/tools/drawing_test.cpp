// The drawing tools: figures by clicks, snapping, axis locks, tracing and
// the running measures; each finished figure is one undo step and reaches
// the host as its events, and nothing of the rubber lines stays.
#include "tools_fixture.h"

#include "engine/editing/window_level/window_objects.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/references.h"
#include "engine/presentation/pres_records.h"
#include "engine/view/projection/unit_table.h"
#include "engine/view/viewrecord/view_zoom.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/mouse_capture.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTemporaryDir>

#include <functional>

namespace {

using Events = std::vector<RecordedEvent>;

TEST_F(ToolsTest, APolygonByClicksAndADoubleClick)
{
    ASSERT_EQ(ctl->Command(mCmdPolygon), 1);
    sink->events.clear();
    const int32_t before = Steps();
    // A drawing pass is under way when the first press comes: it is stopped
    // first and its area drawn under the rubber lines.
    ctl->FullRepaint();
    UpdateWindow(hwnd());
    sink->events.clear();
    Click(W(100, 100));
    EXPECT_FALSE(ctl->DrawingThreadRunning());
    Click(W(400, 100));
    Move(W(300, 300));
    EXPECT_EQ(ctl->OperationState(), 2);
    DoubleClick(W(300, 300));

    const OBJHANDLE made = FirstSelected();
    ASSERT_NE(made, 0u);
    EXPECT_EQ(PointsOf(made).size(), 3u) << "two clicks and the double click's first press";
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(LastStep(), UNDO_OP_CREATE_POLYGON);
    EXPECT_TRUE(ctl->GetIsModified());
    EXPECT_EQ(ctl->CurrentTool(), mCmdPolygon) << "the tool stays";
    // Mouse events first, then the selection and the new object.
    Events tail;
    for (const RecordedEvent &e : sink->events)
        if (e.id == EVENT_SELECTIONCHANGED || e.id == EVENT_OBJECTADD)
            tail.push_back(e);
    EXPECT_EQ(tail, (Events{{EVENT_SELECTIONCHANGED, {1}}, {EVENT_OBJECTADD, {double(made)}}}));
    const Events mouse = sink->Of(EVENT_MOUSEEVENT);
    ASSERT_FALSE(mouse.empty());
    EXPECT_EQ(mouse.front().args[2], 512);
    EXPECT_EQ(mouse.back().args[2], 514);
    int doubles = 0;
    for (const RecordedEvent &e : mouse)
        doubles += e.args[2] == 515;
    EXPECT_EQ(doubles, 1);
    ExpectCleanSurface();
}

// A figure belongs to the document it was begun on: when the host closes
// that document or opens another, the figure goes with it and the next
// clicks begin afresh; the tool stays.
TEST_F(ToolsTest, ReplacingTheDocumentAbandonsTheFigureBeingDrawn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string other = dir.filePath("other.mpd").toStdString();
    ASSERT_EQ(MapSave(hwnd(), other.c_str()), 1);
    struct Case {
        const char *name;
        std::function<int32_t()> replace;
    };
    const Case cases[] = {
        {"Close", [&] { return ctl->Close(); }},
        {"Open", [&] { return ctl->Open(VariantFromString(other)); }},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(ctl->Command(mCmdViewAllObjects), 1);
        ASSERT_EQ(ctl->Command(mCmdPolygon), 1);
        Settle();
        const QPoint a = W(100, 100), b = W(400, 100), d = W(300, 300);
        Click(a);
        Click(b);
        Move(d);
        ASSERT_EQ(ctl->OperationState(), 2) << c.name;
        ASSERT_EQ(c.replace(), 1) << c.name;
        EXPECT_EQ(ctl->OperationState(), 0) << c.name;
        EXPECT_EQ(ctl->CurrentTool(), mCmdPolygon) << c.name << ": the tool keeps its value";
        Settle();
        const int32_t before = Steps();
        // One click and a double click: two points, no polygon of the new
        // document's own; the old figure's points would have made one.
        DoubleClick(d);
        EXPECT_EQ(Steps(), before) << c.name;
        EXPECT_TRUE(sink->Of(EVENT_OBJECTADD).empty()) << c.name;
        EXPECT_EQ(ctl->OperationState(), 0) << c.name;
        ExpectCleanSurface();
    }
}

TEST_F(ToolsTest, TheSegmentBeingDrawnGivesTheSelectionItsDirection)
{
    double dx = 0, dy = 0;
    EXPECT_FALSE(ctl->SelectionSegment(&dx, &dy)) << "no operation";
    ASSERT_EQ(ctl->Command(mCmdPolyline), 1);
    Click(W(100, 100));
    Move(W(300, 100));
    ASSERT_EQ(ctl->OperationState(), 2);
    ASSERT_TRUE(ctl->SelectionSegment(&dx, &dy));
    EXPECT_GT(dx, 0);
    EXPECT_EQ(dy, 0);
    Move(W(100, 300));
    ASSERT_TRUE(ctl->SelectionSegment(&dx, &dy));
    EXPECT_EQ(dx, 0);
    EXPECT_GT(dy, 0) << "map y grows upward";
    DoubleClick(W(100, 300));
    EXPECT_NE(ctl->OperationState(), 2);
    EXPECT_FALSE(ctl->SelectionSegment(&dx, &dy));
}

TEST_F(ToolsTest, PolygonClickCounts)
{
    struct Case {
        int clicks;
        size_t points; // 0: nothing made
    };
    for (const Case c : {Case{1, 0}, Case{2, 3}}) {
        ASSERT_EQ(ctl->Command(mCmdPolygon), 1);
        Settle();
        const int32_t before = Steps();
        for (int i = 0; i < c.clicks; ++i)
            Click(W(100 + 200 * i, 100 + 50 * i));
        DoubleClick(W(150, 500));
        if (c.points == 0) {
            EXPECT_EQ(Steps(), before) << c.clicks;
            EXPECT_TRUE(sink->Of(EVENT_OBJECTADD).empty());
        } else {
            EXPECT_EQ(Steps(), before + 1);
            EXPECT_EQ(PointsOf(FirstSelected()).size(), c.points);
        }
        EXPECT_EQ(ctl->CurrentTool(), mCmdPolygon);
        ExpectCleanSurface();
    }
}

// The selection list names the finished line as its current object with its
// last point picked (the host's SelectedPoint and the searches that step on
// from the current object rely on it), after drawing and after extending.
void ExpectPickedOn(HWND window, OBJectKernel *kernel, OBJHANDLE line, MAP_COORDPT end)
{
    const OBJHANDLE list = GetRootOBJect(window, CLASS_SELLIST);
    _COORDPT picked{};
    EXPECT_EQ(SendOBJectMessage(kernel, list, list, 0, GRM_GETSELECTED, 0, LPARAM(&picked)), LRESULT(line));
    EXPECT_EQ(picked.x, end.x);
    EXPECT_EQ(picked.y, end.y);
}

TEST_F(ToolsTest, APolylineStartedOnTheEndOfTheLastOneExtendsIt)
{
    const OBJHANDLE first = DrawShortLine();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(LastStep(), UNDO_OP_CREATE_POLYLINE);
    ExpectPickedOn(hwnd(), kernel(), first, PointsOf(first).back());

    // The end vertex is drawn and selected: the next figure starts on it.
    const MAP_COORDPT end = PointsOf(first).back();
    Click(W(end.x, end.y));
    DoubleClick(W(300, 400));
    EXPECT_EQ(LastStep(), 330);
    EXPECT_EQ(FirstSelected(), first);
    EXPECT_EQ(PointsOf(first).size(), 3u);
    ExpectPickedOn(hwnd(), kernel(), first, PointsOf(first).back());
    EXPECT_TRUE(sink->Of(EVENT_OBJECTADD).empty()) << "no new object";
    EXPECT_EQ(sink->Of(EVENT_SELECTIONCHANGED), (Events{{EVENT_SELECTIONCHANGED, {1}}}));
    ExpectCleanSurface();
}

// A line picked by a click on its first vertex keeps that point as the
// selection's: a figure started on the line's other end is a line of its
// own.
TEST_F(ToolsTest, APolylineStartedOnTheEndOfALinePickedElsewhereIsANewOne)
{
    const OBJHANDLE first = DrawShortLine();
    ASSERT_NE(first, 0u);
    ASSERT_EQ(ctl->Command(mCmdDeselect), 1);
    Settle();
    const std::vector<MAP_COORDPT> line = PointsOf(first);
    Click(W(line.front().x, line.front().y));
    ASSERT_EQ(FirstSelected(), first);
    Settle();

    const int32_t before = Steps();
    ASSERT_EQ(ctl->Command(mCmdPolyline), 1);
    Click(W(line.back().x, line.back().y));
    DoubleClick(W(300, 400));
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(LastStep(), UNDO_OP_CREATE_POLYLINE);
    EXPECT_NE(FirstSelected(), first);
    const std::vector<MAP_COORDPT> after = PointsOf(first);
    ASSERT_EQ(after.size(), line.size()) << "the picked line is left as it was";
    for (size_t i = 0; i < line.size(); ++i)
        EXPECT_TRUE(after[i].x == line[i].x && after[i].y == line[i].y) << i;
    ExpectCleanSurface();
}

TEST_F(ToolsTest, ARectangleByThreeClicksOnThePerpendicularOrFreeWithF)
{
    for (bool free : {false, true}) {
        ASSERT_EQ(ctl->Command(mCmdRectangle), 1);
        Settle();
        Click(W(200, 200));
        Click(W(500, 200));
        if (free)
            Key(Qt::Key_F, true);
        Move(W(520, 450));
        Click(W(520, 450));
        if (free)
            Key(Qt::Key_F, false);
        const std::vector<MAP_COORDPT> p = PointsOf(FirstSelected());
        ASSERT_EQ(p.size(), 4u) << free;
        EXPECT_EQ(LastStep(), UNDO_OP_CREATE_POLYGON);
        // q, A, B, C: C on the perpendicular through B unless free.
        const MAP_COORDPT a = p[1], b = p[2], c = p[3];
        EXPECT_EQ(b.y, a.y);
        if (free)
            EXPECT_NE(c.x, b.x);
        else
            EXPECT_EQ(c.x, b.x);
        EXPECT_EQ(p[0].x - a.x, c.x - b.x);
        EXPECT_EQ(p[0].y - a.y, c.y - b.y);
        EXPECT_EQ(ctl->CurrentTool(), mCmdRectangle);
        ExpectCleanSurface();
    }
}

// A full paint while the rectangle's third corner moves draws the map anew
// and the rectangle as it stands: the sides of the step before are gone
// with the old picture and are not drawn back.
TEST_F(ToolsTest, AFullPaintShowsOnlyTheRectangleAsItStands)
{
    ASSERT_EQ(ctl->Command(mCmdRectangle), 1);
    Settle();
    Click(W(200, 200));
    Click(W(500, 200));
    Move(W(500, 300));
    Move(W(500, 450));
    ASSERT_EQ(ctl->OperationState(), 2);
    ctl->FullRepaint();
    Settle();
    const QImage s = Surface();
    const QImage r = Reference();
    // Pixels that differ from the bare map along a side parallel to the
    // first one, away from the corners.
    const auto marked = [&](int32_t y) {
        int n = 0;
        const int row = W(0, y).y();
        for (int dy = -1; dy <= 1; ++dy)
            for (int x = W(250, y).x(); x <= W(450, y).x(); ++x)
                n += s.pixel(x, row + dy) != r.pixel(x, row + dy);
        return n;
    };
    EXPECT_GT(marked(450), 0) << "the far side as it stands";
    EXPECT_EQ(marked(300), 0) << "the far side of the step before";
    ASSERT_EQ(ctl->Command(mCmdDeselect), 1);
    ExpectCleanSurface();
}

// The end marks of the rectangle's first side stay on through the partial
// paints that follow the moving corner: each paint shows them as a full
// paint does, not every other one.
TEST_F(ToolsTest, TheFirstSideKeepsItsEndMarksWhileTheCornerMoves)
{
    ASSERT_EQ(ctl->Command(mCmdRectangle), 1);
    Settle();
    Click(W(200, 200));
    Click(W(500, 200));
    // The mark pixels on the side of the first side away from the moving
    // sides: none of the rubber lines passes there.
    const auto marks = [&](const QImage &image) {
        std::vector<QRgb> out;
        for (const QPoint end : {W(200, 200), W(500, 200)})
            for (int dy = 1; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx)
                    out.push_back(image.pixel(end.x() + dx, end.y() + dy));
        return out;
    };
    const std::vector<QRgb> bare = marks(Reference());
    std::vector<std::vector<QRgb>> seen{marks(Surface())};
    for (int32_t y : {300, 350, 400, 450}) {
        Move(W(500, y));
        ASSERT_EQ(ctl->OperationState(), 2);
        seen.push_back(marks(Surface()));
    }
    ctl->FullRepaint();
    Settle();
    const std::vector<QRgb> full = marks(Surface());
    ASSERT_NE(full, bare) << "a full paint shows the marks";
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], full) << "after step " << i;
    ASSERT_EQ(ctl->Command(mCmdDeselect), 1);
    ExpectCleanSurface();
}

// A paint that comes between the steps of a figure (the window invalidated
// from elsewhere) leaves the figure as it stands: the erased rubber lines of
// the step before do not come back, and the current ones stay.
TEST_F(ToolsTest, APaintBetweenStepsLeavesTheFigureAsItStands)
{
    struct Case {
        const char *name;
        int32_t tool;
        std::vector<MAP_COORDPT> clicks;
    };
    const Case cases[] = {
        {"polyline", mCmdPolyline, {{200, 200}, {400, 200}}},
        {"polygon", mCmdPolygon, {{200, 200}, {400, 200}}},
        {"rectangle, first side", mCmdRectangle, {{200, 200}}},
        {"rectangle, moving corner", mCmdRectangle, {{200, 200}, {500, 200}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ctl->Command(c.tool), 1);
        Settle();
        for (const MAP_COORDPT p : c.clicks)
            Click(W(p.x, p.y));
        Move(W(450, 300));
        Move(W(500, 400));
        ASSERT_EQ(ctl->OperationState(), 2);
        ExpectAPaintWithoutAStepChangesNothing();
        ASSERT_EQ(ctl->Command(mCmdDeselect), 1);
        ExpectCleanSurface();
    }
}

// Numbers that name no command, given while a figure is drawn, are taken
// and change nothing: the figure goes on and the next clicks finish it.
TEST_F(ToolsTest, NumbersThatAreNotCommandsLeaveTheFigureBeingDrawn)
{
    const int32_t notCommands[] = {417, 437, 438, 439, 440, 442, 443, 450, 451,
                                   452, 453, 454, 456, 457, 468, 399, 477, 4002};
    ASSERT_EQ(ctl->Command(mCmdPolygon), 1);
    Click(W(100, 100));
    Click(W(400, 100));
    Move(W(300, 300));
    ASSERT_EQ(ctl->OperationState(), 2);
    sink->events.clear();
    for (const int32_t id : notCommands) {
        EXPECT_EQ(ctl->Command(id), 1) << id;
        EXPECT_EQ(ctl->OperationState(), 2) << id;
        EXPECT_EQ(ctl->CurrentTool(), mCmdPolygon) << id;
    }
    EXPECT_TRUE(sink->events.empty());
    const int32_t before = Steps();
    DoubleClick(W(300, 300));
    const OBJHANDLE made = FirstSelected();
    ASSERT_NE(made, 0u);
    EXPECT_EQ(PointsOf(made).size(), 3u) << "the figure begun before the numbers";
    EXPECT_EQ(Steps(), before + 1);
    // With no operation running they are refused.
    for (const int32_t id : notCommands)
        EXPECT_EQ(ctl->Command(id), 0) << id;
    ExpectCleanSurface();
}

TEST_F(ToolsTest, TheThirdCornerOnTheFirstSideIsDropped)
{
    ASSERT_EQ(ctl->Command(mCmdRectangle), 1);
    Click(W(200, 200));
    Click(W(500, 200));
    const int32_t before = Steps();
    Click(W(600, 200)); // projected onto B itself
    EXPECT_EQ(Steps(), before);
    EXPECT_EQ(ctl->OperationState(), 2) << "drawing goes on";
    ASSERT_EQ(ctl->Command(mCmdDeselect), 1);
    ExpectCleanSurface();
}

// At the plane's end a free third corner whose fourth corner would lie
// beyond the end makes no rectangle (the corner would be pulled back onto
// the end, out of square): the click is dropped and drawing goes on; a
// corner that keeps the fourth within the plane makes it.
TEST_F(ToolsTest, ARectangleWhoseFourthCornerWouldLeaveThePlaneIsNotMade)
{
    constexpr int32_t kEnd = 2147483647;
    map_objects_Delete(editing(), &frame, 1, 0);
    Polyline({{kEnd - 1000, kEnd - 750}, {kEnd, kEnd - 750}, {kEnd, kEnd}, {kEnd - 1000, kEnd}});
    ASSERT_EQ(ctl->Command(mCmdViewAllObjects), 1);
    Show();
    ASSERT_EQ(ctl->Command(mCmdRectangle), 1);
    const int32_t before = Steps();
    Click(W(kEnd - 300, kEnd - 500));
    Click(W(kEnd - 600, kEnd - 500));
    Key(Qt::Key_F, true);
    Move(W(kEnd - 100, kEnd - 300));
    Click(W(kEnd - 100, kEnd - 300));
    EXPECT_EQ(Steps(), before);
    EXPECT_EQ(ctl->OperationState(), 2) << "drawing goes on";
    Move(W(kEnd - 700, kEnd - 300));
    Click(W(kEnd - 700, kEnd - 300));
    Key(Qt::Key_F, false);
    EXPECT_EQ(Steps(), before + 1);
    const std::vector<MAP_COORDPT> p = PointsOf(FirstSelected());
    ASSERT_EQ(p.size(), 4u);
    // q, A, B, C with q = A + (C - B).
    EXPECT_EQ(int64_t(p[0].x) - p[1].x, int64_t(p[3].x) - p[2].x);
    EXPECT_EQ(int64_t(p[0].y) - p[1].y, int64_t(p[3].y) - p[2].y);
    ExpectCleanSurface();
}

// At the plane's end an arrow whose barb would lie beyond the end is not
// made (its head would be bent onto the end); one a little further in is.
TEST_F(ToolsTest, AnArrowWhoseBarbWouldLeaveThePlaneIsNotMade)
{
    constexpr int32_t kEnd = 2147483647;
    map_objects_Delete(editing(), &frame, 1, 0);
    Polyline({{kEnd - 1000, kEnd - 750}, {kEnd, kEnd - 750}, {kEnd, kEnd}, {kEnd - 1000, kEnd}});
    ASSERT_EQ(ctl->Command(mCmdViewAllObjects), 1);
    Show();
    const struct {
        int32_t x;
        bool made;
    } cases[] = {{kEnd - 20, false}, {kEnd - 120, true}};
    for (const auto &c : cases) {
        ASSERT_EQ(ctl->Command(mCmdArrow), 1);
        const int32_t before = Steps();
        // A shaft of 400 units south: barbs 50 units east and west of it.
        Click(W(c.x, kEnd - 300));
        Move(W(c.x, kEnd - 700));
        Click(W(c.x, kEnd - 700));
        EXPECT_EQ(Steps(), before + (c.made ? 1 : 0)) << c.x;
        EXPECT_EQ(ctl->OperationState(), 0);
        if (c.made) {
            const std::vector<MAP_COORDPT> p = PointsOf(FirstSelected());
            ASSERT_EQ(p.size(), 5u);
            // The barbs stand on either side of the shaft, as far out.
            EXPECT_EQ(int64_t(p[2].x) - p[1].x, int64_t(p[1].x) - p[4].x);
            EXPECT_EQ(p[2].y, p[4].y);
        }
        ExpectCleanSurface();
    }
}

TEST_F(ToolsTest, AnArrowOfFivePointsIsOneStepAndEndsTheTool)
{
    ASSERT_EQ(ctl->Command(mCmdArrow), 1);
    ctl->SetIsModified(false);
    sink->events.clear();
    const int32_t before = Steps();
    Click(W(100, 100));
    Move(W(500, 300));
    Click(W(500, 300));
    const OBJHANDLE arrow = FirstSelected();
    const std::vector<MAP_COORDPT> p = PointsOf(arrow);
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[1].x, p[3].x);
    EXPECT_EQ(p[1].y, p[3].y);
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(LastStep(), UNDO_OP_CREATE_POLYLINE);
    EXPECT_TRUE(ctl->GetIsModified());
    EXPECT_TRUE(sink->Of(EVENT_OBJECTADD).empty());
    EXPECT_EQ(ctl->CurrentTool(), mCmdDeselect);
    ExpectCleanSurface();

    // Both clicks on one point: no arrow, and the tool ends.
    ASSERT_EQ(ctl->Command(mCmdArrow), 1);
    const int32_t now = Steps();
    Click(W(700, 500));
    Click(W(700, 500));
    EXPECT_EQ(Steps(), now);
    EXPECT_EQ(ctl->CurrentTool(), mCmdDeselect);
    ExpectCleanSurface();
}

// The tools that work through a dialog tell the host of the selection and
// of a new object only when the dialog made one: a cancelled text or
// circle dialog, or a legend wizard cancelled on its first page, leave the
// selection as it was and fire neither event.
TEST_F(ToolsTest, DialogToolsThatMakeNothingTellNothing)
{
    const ModalDialogHook previousDialog = SetModalDialogHook([](QDialog &, int) { return int(IDCANCEL); });
    const MessageBoxHook previousBox = SetMessageBoxHook([](const MessageBoxRequest &) { return IDOK; });
    const OBJHANDLE box = Polygon({{300, 300}, {400, 300}, {400, 400}});
    // A presentation to explain, so that the legend tool is taken.
    OBJectKernel *kernel = GetWndRes(editing())->kernel;
    const OBJHANDLE presentation = CreatePresDescr(kernel, PRES_RANGES, "Sales");
    ASSERT_NE(presentation, 0u);
    InsertRefInPos(kernel, GetRootOBJect(editing(), CLASS_PRESLIST), REF_PRES_DESCR, presentation, -1, -1);
    Show();
    for (const int32_t tool : {mCmdText, mCmdCircle, mCmdLegend}) {
        map_selection_Set(editing(), &box, 1, 0, COLORREF(-1), -1, -1, 1, 0, -1, 1, 0);
        ASSERT_EQ(ctl->Command(tool), 1) << tool;
        ASSERT_EQ(ctl->CurrentTool(), tool);
        Settle();
        const int32_t before = Steps();
        sink->events.clear();
        Click(W(600, 600));
        EXPECT_EQ(Steps(), before) << tool;
        EXPECT_TRUE(sink->Of(EVENT_SELECTIONCHANGED).empty()) << tool;
        EXPECT_TRUE(sink->Of(EVENT_OBJECTADD).empty()) << tool;
        EXPECT_EQ(FirstSelected(), box) << tool;
        EXPECT_EQ(ctl->OperationState(), 0) << tool;
        ctl->Command(mCmdDeselect);
    }
    SetMessageBoxHook(previousBox);
    SetModalDialogHook(previousDialog);
}

TEST_F(ToolsTest, AxisKeysGiveVerticalAndHorizontalSegments)
{
    struct Case {
        Qt::Key key;
        bool sameX;
    };
    for (const Case c : {Case{Qt::Key_X, true}, Case{Qt::Key_Y, false}}) {
        ASSERT_EQ(ctl->Command(mCmdPolyline), 1);
        Click(W(100, 100));
        Key(c.key, true);
        Click(W(300, 420));
        Key(c.key, false);
        DoubleClick(W(300, 420));
        const std::vector<MAP_COORDPT> p = PointsOf(FirstSelected());
        ASSERT_GE(p.size(), 2u);
        if (c.sameX)
            EXPECT_EQ(p[1].x, p[0].x);
        else
            EXPECT_EQ(p[1].y, p[0].y);
        ExpectCleanSurface();
        ctl->Command(mCmdDeselectObjects);
    }
}

TEST_F(ToolsTest, ClicksSnapToDrawnVertices)
{
    const OBJHANDLE target = Polygon({{600, 600}, {800, 600}, {700, 700}});
    // Its vertices are drawn while it is selected.
    map_selection_Set(editing(), &target, 1, 0, COLORREF(-1), -1, -1, 1, 0, -1, 1, 0);
    Show();
    ASSERT_EQ(ctl->Command(mCmdPolyline), 1);
    const QPoint near = W(800, 600) + QPoint(2, 1);
    Click(W(100, 100));
    DoubleClick(near);
    const std::vector<MAP_COORDPT> p = PointsOf(FirstSelected());
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.back().x, 800);
    EXPECT_EQ(p.back().y, 600);
    ExpectCleanSurface();
}

TEST_F(ToolsTest, CtrlClicksTraceAlongBoundaries)
{
    // A hexagon: from vertex 0 to vertex 5 the short way is one step back.
    const OBJHANDLE ring = Polygon({{200, 200}, {400, 150}, {600, 200}, {600, 500}, {400, 550}, {200, 500}});
    // A polyline: followed in point order whatever the distance.
    const OBJHANDLE line = Polyline({{100, 650}, {300, 700}, {500, 650}, {700, 700}});
    Show();
    struct Case {
        MAP_COORDPT from, to;
        size_t points;
    };
    const Case cases[] = {{{200, 200}, {200, 500}, 2}, {{100, 650}, {700, 700}, 4}};
    for (const Case &c : cases) {
        const OBJHANDLE both[] = {ring, line};
        map_selection_Set(editing(), both, 2, 0, COLORREF(-1), -1, -1, 1, 0, -1, 1, 0);
        Settle();
        ASSERT_EQ(ctl->Command(mCmdPolyline), 1);
        Click(W(c.from.x, c.from.y));
        Key(Qt::Key_Control, true);
        Click(W(c.to.x, c.to.y));
        Key(Qt::Key_Control, false);
        DoubleClick(W(c.to.x, c.to.y));
        const std::vector<MAP_COORDPT> p = PointsOf(FirstSelected());
        // The double click's press adds the end once more.
        ASSERT_EQ(p.size(), c.points + 1) << c.points;
        EXPECT_EQ(p[c.points - 1].x, c.to.x);
        EXPECT_EQ(p[c.points - 1].y, c.to.y);
        ExpectCleanSurface();
    }
}

// Tracing answers how far apart the two vertices stand in the point order,
// whichever way round a polygon's ring the figure was carried, and 0 when
// nothing was traced.
TEST_F(ToolsTest, TracingAnswersTheVerticesBetweenItsEnds)
{
    Polygon({{200, 200}, {400, 150}, {600, 200}, {600, 500}, {400, 550}, {200, 500}});
    Polyline({{100, 650}, {300, 700}, {500, 650}, {700, 700}});
    Show();
    const struct {
        MAP_COORDPT from, to;
        int32_t answer;
        size_t appended;
    } cases[] = {
        {{200, 200}, {200, 500}, 5, 1},                                 // the short way back round the ring
        {{200, 500}, {200, 200}, 5, 1}, {{200, 200}, {600, 200}, 2, 2}, // the direct way
        {{100, 650}, {700, 700}, 3, 3}, {{700, 700}, {100, 650}, 3, 3},
        {{200, 200}, {700, 700}, 0, 0}, // on no one object
        {{200, 200}, {200, 200}, 0, 0},
    };
    ASSERT_EQ(ctl->Command(mCmdPolyline), 1);
    Click(W(100, 100));
    for (const auto &c : cases) {
        const size_t before = ctl->EditFigureRecord().points.size();
        EXPECT_EQ(ctl->ToolTraceAlongObject(c.from, c.to), c.answer) << c.from.x << "," << c.to.x;
        const auto &points = ctl->EditFigureRecord().points;
        ASSERT_EQ(points.size(), before + c.appended) << c.from.x << "," << c.to.x;
        if (c.appended)
            EXPECT_TRUE(points.back().x == c.to.x && points.back().y == c.to.y);
    }
    ctl->CancelOperation(0, POINT{});
}

// Tracing along a polygon with a hole, whose ring goes down a bridge to the
// hole and back, follows the outer boundary: the bridge and the hole's ring
// between the two clicks are left out of the figure.
TEST_F(ToolsTest, TracingPastABridgeFollowsTheBoundary)
{
    // The bridge leaves from the south-west corner; the north and east
    // sides have many vertices, so the shorter way in the point order
    // from P to Q runs over the bridge and round the hole.
    const MAP_COORDPT a{200, 200}, p{260, 200}, q{200, 260};
    const std::vector<MAP_COORDPT> ring = {a,          {300, 300}, {400, 300}, {400, 400}, {300, 400},
                                           {300, 300}, a,          q,          {200, 500}, {260, 500},
                                           {320, 500}, {380, 500}, {440, 500}, {500, 500}, {500, 440},
                                           {500, 380}, {500, 320}, {500, 260}, {500, 200}, p};
    OBJHANDLE holed = 0;
    ASSERT_EQ(map_polygon_Create(editing(), &holed, ring.data(), int32_t(ring.size()), 0), 1);
    map_selection_Set(editing(), &holed, 1, 0, COLORREF(-1), -1, -1, 1, 0, -1, 1, 0);
    Show();
    ASSERT_EQ(ctl->Command(mCmdPolyline), 1);
    Click(W(p.x, p.y));
    Key(Qt::Key_Control, true);
    Click(W(q.x, q.y));
    Key(Qt::Key_Control, false);
    DoubleClick(W(q.x, q.y));
    const std::vector<MAP_COORDPT> got = PointsOf(FirstSelected());
    // The double click's press adds the end once more.
    const std::vector<MAP_COORDPT> expected = {p, a, q, q};
    ASSERT_EQ(got.size(), expected.size());
    for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].x, expected[k].x) << k;
        EXPECT_EQ(got[k].y, expected[k].y) << k;
    }
    ExpectCleanSurface();
}

TEST_F(ToolsTest, TheRunningLengthAndAreaThroughTheServices)
{
    ASSERT_EQ(ctl->Command(mCmdPolygon), 1);
    Click(W(0, 0));
    Click(W(400, 0));
    Move(W(400, 300));
    const EditFigure &f = ctl->EditFigureRecord();
    // Within a pixel of the figure clicked: the clicks fall on whole pixels.
    EXPECT_NEAR(f.length, 400 + 300 + 500, ctl->view()->inverseScale);
    EXPECT_NEAR(f.area, 400 * 300 / 2, 600);
    EXPECT_DOUBLE_EQ(ctl->figureLength, f.length);

    // Geographic coordinates: square metres on the sphere.
    const ProjectionTag kept = ctl->view()->projection;
    ctl->view()->projection.baseKind = 4;
    ctl->view()->projection.baseUnit = 6; // 36000 units a degree
    Move(W(400, 301));
    Move(W(400, 300));
    const double radians = 0.017453292519943278 / 36000.0;
    const double expected = (400.0 * 300 / 2) * radians * radians * 6378137.0 * 6378137.0;
    EXPECT_NEAR(f.area, expected, expected * 0.01);
    ctl->view()->projection.baseKind = kept.baseKind;
    ctl->view()->projection.baseUnit = kept.baseUnit;
    ASSERT_EQ(ctl->Command(mCmdDeselect), 1);
    ExpectCleanSurface();
}

} // namespace

namespace {

// Tracing over a very long boundary takes its first 10,000 points, and over
// a stack of equal objects follows one of them: no hang, a sane figure.
TEST_F(ToolsTest, TracingOverHugeOrStackedObjectsStaysBounded)
{
    std::vector<MAP_COORDPT> zigzag;
    for (int32_t i = 0; i < 20000; ++i)
        zigzag.push_back({100 + i * 800 / 20000, i % 2 ? 120 : 100});
    // A polygon, so that starting on its vertex cannot continue it.
    OBJHANDLE huge = 0;
    ASSERT_EQ(map_polygon_Create(editing(), &huge, zigzag.data(), int32_t(zigzag.size()), 0), 1);
    std::vector<OBJHANDLE> stack;
    for (int i = 0; i < 20; ++i)
        stack.push_back(Polygon({{200, 400}, {500, 400}, {500, 600}, {200, 600}}));
    Show();

    struct Case {
        const char *what;
        std::vector<OBJHANDLE> selected;
        MAP_COORDPT from, to;
        size_t most;
    };
    const Case cases[] = {
        {"a polygon of 2 x 10^4 points", {huge}, zigzag.front(), zigzag.back(), 10002},
        {"20 stacked squares", stack, {200, 400}, {500, 600}, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        map_selection_Set(editing(), c.selected.data(), int32_t(c.selected.size()), 0, COLORREF(-1), -1, -1,
                          1, 0, -1, 1, 0);
        Settle();
        const int32_t before = Steps();
        ASSERT_EQ(ctl->Command(mCmdPolyline), 1);
        Click(W(c.from.x, c.from.y));
        Key(Qt::Key_Control, true);
        Click(W(c.to.x, c.to.y));
        Key(Qt::Key_Control, false);
        DoubleClick(W(c.to.x, c.to.y));
        EXPECT_EQ(Steps(), before + 1);
        const std::vector<MAP_COORDPT> p = PointsOf(FirstSelected());
        EXPECT_GE(p.size(), 3u);
        EXPECT_LE(p.size(), c.most);
        ExpectCleanSurface();
    }
}

TEST_F(ToolsTest, LosingTheFocusWhilePanningDoesNotJump)
{
    ASSERT_EQ(ctl->Command(mCmdPan), 1);
    Settle();
    const MAP_COORDPT before = M(QPoint(200, 150));
    Move(QPoint(200, 150));
    Press(QPoint(200, 150));
    Move(QPoint(240, 170), Qt::LeftButton);
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(ctl, &out);
    EXPECT_EQ(GetCapture(), HWND(0));
    // The view moved as far as it was shown, not to a corner.
    const MAP_COORDPT after = M(QPoint(240, 170));
    EXPECT_NEAR(after.x, before.x, 3);
    EXPECT_NEAR(after.y, before.y, 3);
    ExpectCleanSurface();
}

} // namespace
namespace {

// A figure begun in one view and finished after the view went deep in far
// away: its first point lies beyond the window coordinates' ends. Its rubber
// lines and marks are drawn and erased there, only the window's own area is
// drawn again, and the figure is made.
TEST_F(ToolsTest, AFigureReachingFarBeyondTheWindowIsFinished)
{
    struct Case {
        const char *what;
        int32_t tool;
        size_t points;
    };
    for (const Case &c :
         {Case{"polygon", mCmdPolygon, 3}, Case{"polyline", mCmdPolyline, 3}, Case{"arrow", mCmdArrow, 5}}) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ctl->Command(mCmdViewPage), 1);
        Settle();
        ASSERT_EQ(ctl->Command(c.tool), 1);
        const int32_t before = Steps();
        Click(W(100, 100));
        if (c.tool != mCmdArrow)
            Click(W(400, 100));
        MAP_COORDRECT far{2000000000, 2000000000, 2000000100, 2000000080};
        ctl->StopDrawingThread();
        ASSERT_EQ(PM_ZoomWorld(ctl->view(), hwnd(), &far, 1), 1);
        Settle();
        ASSERT_EQ(W(100, 100).x(), INT32_MIN) << "the first point lies beyond the window coordinates";
        const QPoint end = W(2000000050, 2000000040);
        Move(end);
        if (c.tool == mCmdArrow)
            Click(end);
        else
            DoubleClick(end);
        RECT client{};
        GetClientRect(hwnd(), &client);
        const RECT pending = ctl->view()->erasedRect;
        EXPECT_TRUE(pending.left >= client.left && pending.top >= client.top &&
                    pending.right <= client.right && pending.bottom <= client.bottom)
            << pending.left << "," << pending.top << " " << pending.right << "," << pending.bottom;
        Settle();
        EXPECT_EQ(ctl->OperationState(), 0);
        EXPECT_EQ(Steps(), before + 1);
        const OBJHANDLE made = FirstSelected();
        ASSERT_NE(made, 0u);
        EXPECT_EQ(PointsOf(made).size(), c.points);
        ExpectCleanSurface();
    }
}

} // namespace
