// The editing tools: vertex and edge drags, the move of the selection with
// its outline (and about the nail), the rest timer's time-out, the ends
// of operations by a lost focus and by bad input, and the modified mark
// the commands leave.
#include "tools_fixture.h"

#include "control/control_registry.h"
#include "engine/editing/tools/nail.h"
#include "engine/editing/tools/transform.h"
#include "engine/editing/window_level/page.h"
#include "engine/kernel/settings.h"
#include "engine/polygon/buffer/buffer_outline.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/editing/window_level/window_identifiers.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/editing/window_level/window_objects.h"
#include "engine/window/undo_window.h"
#include "engine/window/converters/converter_dialog.h"
#include "platform/mouse_capture.h"
#include "platform/modal_dialog.h"
#include "platform/message_box.h"
#include "platform/window_timer.h"
#include "tests/support/saved_map_difference.h"
#include "tests/engine/presentation/clipboard_fixture.h"
#include "tests/engine/window/converters/converter_fixture.h"

#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QDialog>
#include <QAbstractButton>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

class EditTools : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        if (HasFatalFailure())
            return;
        square = Polygon({{200, 200}, {500, 200}, {500, 500}, {200, 500}});
        line = Polyline({{600, 100}, {700, 300}, {800, 100}});
        Show();
    }
    void Choose(OBJHANDLE h)
    {
        map_selection_Set(editing(), &h, 1, 0, COLORREF(-1), -1, -1, 1, 0, -1, 1, 0);
        Settle();
    }
    void LoseFocus()
    {
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(ctl, &out);
    }
    OBJHANDLE square = 0;
    OBJHANDLE line = 0;
};

TEST_F(EditTools, VertexDragsShowTheirNeighboursAndCloseOneStep)
{
    struct Case {
        MAP_COORDPT vertex;
        bool polygon;
        size_t neighbours;
        uint16_t step;
    };
    const Case cases[] = {
        {{500, 500}, true, 2, 220}, {{600, 100}, false, 1, 222}, {{700, 300}, false, 2, 222}};
    for (const Case &c : cases) {
        const OBJHANDLE h = c.polygon ? square : line;
        Choose(h);
        ASSERT_EQ(ctl->Command(mCmdNodeDrag), 1);
        const int32_t before = Steps();
        Move(W(c.vertex.x, c.vertex.y));
        Press(W(c.vertex.x, c.vertex.y));
        ASSERT_EQ(ctl->OperationState(), 8) << c.vertex.x;
        EXPECT_EQ(GetCapture(), hwnd());
        const QPoint to = W(c.vertex.x - 50, c.vertex.y + 40);
        Move(to, Qt::LeftButton);
        EXPECT_EQ(ctl->EditFigureRecord().points.size(), c.neighbours);
        Release(to);
        EXPECT_EQ(Steps(), before + 1);
        EXPECT_EQ(LastStep(), c.step);
        const std::vector<MAP_COORDPT> p = PointsOf(h);
        const MAP_COORDPT expected = M(to);
        EXPECT_TRUE(std::any_of(p.begin(), p.end(), [&](const MAP_COORDPT &q) {
            return q.x == expected.x && q.y == expected.y;
        }));
        EXPECT_EQ(ctl->CurrentTool(), mCmdNodeDrag);
        ExpectCleanSurface();
    }
}

// A vertex of a polygon inside a group chosen as a whole is dragged like
// any other: the polygon alone changes, in one step that undo takes back
// and redo gives again to the saved byte, and the group stays as it was.
TEST_F(EditTools, AVertexDraggedInAGroupChosenWholeIsOneStepUndoneExactly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<OBJHANDLE> members{square, line};
    map_selection_Set(editing(), members.data(), 2, 0, COLORREF(-1), -1, -1, 1, 0, -1, 1, 0);
    Settle();
    ASSERT_EQ(ctl->Command(mCmdMultiselectionGroup), 1);
    const OBJHANDLE group = map_object_group_Get(hwnd(), square);
    ASSERT_NE(group, 0u);
    ctl->Command(mCmdDeselectObjects);
    ASSERT_EQ(ctl->Command(mCmdDeselect), 1);
    Click(W(350, 350));
    ASSERT_EQ(FirstSelected(), group);
    // The press takes a vertex the last paint drew.
    Show();
    const std::vector<MAP_COORDPT> lineWas = PointsOf(line);
    const QByteArray before = SavedTo(dir.filePath("before.map"));
    const int32_t steps = Steps();

    ASSERT_EQ(ctl->Command(mCmdNodeDrag), 1);
    Move(W(500, 500));
    Press(W(500, 500));
    ASSERT_EQ(ctl->OperationState(), 8);
    const QPoint to = W(450, 540);
    Move(to, Qt::LeftButton);
    Release(to);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(LastStep(), 220);
    const std::vector<MAP_COORDPT> p = PointsOf(square);
    const MAP_COORDPT expected = M(to);
    EXPECT_TRUE(std::any_of(p.begin(), p.end(),
                            [&](const MAP_COORDPT &q) { return q.x == expected.x && q.y == expected.y; }));
    EXPECT_FALSE(
        std::any_of(p.begin(), p.end(), [](const MAP_COORDPT &q) { return q.x == 500 && q.y == 500; }));
    const std::vector<MAP_COORDPT> lineNow = PointsOf(line);
    EXPECT_TRUE(
        std::equal(lineNow.begin(), lineNow.end(), lineWas.begin(), lineWas.end(),
                   [](const MAP_COORDPT &a, const MAP_COORDPT &b) { return a.x == b.x && a.y == b.y; }));
    EXPECT_EQ(map_object_group_Get(hwnd(), square), group);
    EXPECT_EQ(map_object_group_Get(hwnd(), line), group);
    const QByteArray after = SavedTo(dir.filePath("after.map"));

    ASSERT_EQ(ctl->Command(mCmdUndo), 1);
    EXPECT_EQ(SavedMapDifference(before, SavedTo(dir.filePath("undone.map"))), "");
    ASSERT_EQ(ctl->Command(mCmdRedo), 1);
    EXPECT_EQ(SavedMapDifference(after, SavedTo(dir.filePath("redone.map"))), "");
    ExpectCleanSurface();
}

// The host's Undo or Redo while the user drags a vertex: the drag ends
// first, as the control's own Undo command ends it. Left running, the drag
// wrote into the object the Undo had just taken away and closed a step over
// it, and the Redo that would have brought the object back was gone.
TEST_F(EditTools, TheHostsUndoOrRedoDuringADragEndsTheDragFirst)
{
    ASSERT_EQ(ctl->Command(mCmdPolygon), 1);
    Click(W(100, 600));
    Click(W(300, 600));
    DoubleClick(W(200, 700));
    const OBJHANDLE made = FirstSelected();
    ASSERT_NE(made, 0u);
    const std::vector<MAP_COORDPT> drawn = PointsOf(made);
    const Variant undo = Get("UndoRedo");
    ASSERT_EQ(undo.vt, VT_DISPATCH);
    // The Undo takes the drag back (its step, not the polygon's); the Redo
    // then finds nothing to redo, as the second drag's step has just closed.
    for (const char *member : {"Undo", "Redo"}) {
        ASSERT_EQ(ctl->Command(mCmdNodeDrag), 1);
        Settle();
        const int32_t steps = Steps();
        Move(W(300, 600));
        Press(W(300, 600));
        ASSERT_EQ(ctl->OperationState(), 8) << member;
        const QPoint to = W(350, 650);
        Move(to, Qt::LeftButton);
        HRESULT hr = E_FAIL;
        const Variant one[] = {VariantFromLong(1)};
        CallByName(undo.pdispVal, member, DISPATCH_METHOD, one, &hr);
        ASSERT_EQ(hr, S_OK) << member;
        EXPECT_EQ(ctl->OperationState(), 0) << member;
        Release(to);
        EXPECT_NE(ctl->GetObjectType(made), 0) << member << ": the polygon is still in the map";
        const std::vector<MAP_COORDPT> now = PointsOf(made);
        if (std::string_view(member) == "Undo") {
            EXPECT_TRUE(std::equal(
                now.begin(), now.end(), drawn.begin(), drawn.end(),
                [](const MAP_COORDPT &a, const MAP_COORDPT &b) { return a.x == b.x && a.y == b.y; }))
                << "the drag went back";
            EXPECT_EQ(Steps(), steps);
        } else {
            const MAP_COORDPT dragged = M(to);
            EXPECT_TRUE(std::any_of(now.begin(), now.end(), [&](const MAP_COORDPT &q) {
                return q.x == dragged.x && q.y == dragged.y;
            })) << "the drag stands";
            EXPECT_EQ(Steps(), steps + 1);
        }
        ExpectCleanSurface();
    }
}

// The host's writes to the map while the user drags a vertex: the drag
// ends first and the write lands after it. Left running, the release wrote
// into the object the host had just removed or rewritten.
TEST_F(EditTools, TheHostsWritesDuringADragEndTheDragFirst)
{
    struct Case {
        const char *write;
        bool kept;
        size_t points;
    };
    const Case cases[] = {{"Remove", false, 0}, {"Poly", true, 5}, {"Move", true, 4}};
    for (const Case &c : cases) {
        const OBJHANDLE h = Polygon({{200, 200}, {500, 200}, {500, 500}, {200, 500}});
        Choose(h);
        ASSERT_EQ(ctl->Command(mCmdNodeDrag), 1);
        Move(W(500, 500));
        Press(W(500, 500));
        ASSERT_EQ(ctl->OperationState(), 8) << c.write;
        const QPoint to = W(560, 600);
        Move(to, Qt::LeftButton);
        const Variant objects = Get("MapObjects");
        ASSERT_EQ(objects.vt, VT_DISPATCH);
        const Variant key[] = {VariantFromLong(int32_t(h))};
        HRESULT hr = E_FAIL;
        if (std::string_view(c.write) == "Remove") {
            CallByName(objects.pdispVal, "Remove", DISPATCH_METHOD, key, &hr);
        } else {
            const Variant object = CallByName(objects.pdispVal, "Item", DISPATCH_METHOD, key, &hr);
            ASSERT_EQ(object.vt, VT_DISPATCH);
            if (std::string_view(c.write) == "Move") {
                const Variant by[] = {VariantFromLong(10), VariantFromLong(10)};
                CallByName(object.pdispVal, "Move", DISPATCH_METHOD, by, &hr);
            } else {
                const Variant copy = CallByName(object.pdispVal, "Poly", DISPATCH_PROPERTYGET, {}, &hr);
                ASSERT_EQ(copy.vt, VT_DISPATCH);
                const Variant points = CallByName(copy.pdispVal, "Points", DISPATCH_PROPERTYGET, {}, &hr);
                ASSERT_EQ(points.vt, VT_DISPATCH);
                const Variant xy[] = {VariantFromLong(350), VariantFromLong(150)};
                CallByName(points.pdispVal, "AddXY", DISPATCH_METHOD, xy, &hr);
                hr = PutByName(object.pdispVal, "Poly", copy);
            }
        }
        ASSERT_EQ(hr, S_OK) << c.write;
        EXPECT_EQ(ctl->OperationState(), 0) << c.write << ": the drag ended before the write";
        Release(to);
        EXPECT_EQ(ctl->GetObjectType(h) != 0, c.kept) << c.write;
        if (c.kept)
            EXPECT_EQ(PointsOf(h).size(), c.points) << c.write;
        ExpectCleanSurface();
    }
}

// The host's writes from its own handler of the mouse move the control
// fires during a vertex drag: ending the drag there would run its release
// inside the move; the drag is dropped when the handler returns instead,
// and the release writes nothing (no step closes over the removed object,
// the step undone stays to redo).
TEST_F(EditTools, TheHostsWritesFromItsHandlerDuringADragDropTheDrag)
{
    ASSERT_EQ(ctl->Command(mCmdPolygon), 1);
    Click(W(100, 600));
    Click(W(300, 600));
    DoubleClick(W(200, 700));
    ASSERT_NE(FirstSelected(), 0u);
    const Variant undo = Get("UndoRedo");
    const Variant objects = Get("MapObjects");
    ASSERT_EQ(undo.vt, VT_DISPATCH);
    ASSERT_EQ(objects.vt, VT_DISPATCH);
    struct Case {
        const char *write;
        int32_t stepsTakenBack; // by the write itself
    };
    for (const Case &c : {Case{"Remove", 0}, Case{"Undo", 1}}) {
        SCOPED_TRACE(c.write);
        const OBJHANDLE h = Polygon({{500, 200}, {800, 200}, {800, 500}, {500, 500}});
        Choose(h);
        ASSERT_EQ(ctl->Command(mCmdNodeDrag), 1);
        Settle();
        const int32_t steps = Steps();
        const uint16_t last = LastStep();
        Move(W(800, 500));
        Press(W(800, 500));
        ASSERT_EQ(ctl->OperationState(), 8);
        HRESULT hr = E_FAIL;
        bool written = false;
        int moves = 0;
        // At the drag's second move: the vertex has moved, so a release
        // would write it and close a step.
        sink->onEvent = [&](const RecordedEvent &e) {
            if (written || e.id != EVENT_MOUSEEVENT || e.args[2] != WM_MOUSEMOVE || ++moves < 2)
                return;
            written = true;
            if (std::string_view(c.write) == "Remove") {
                const Variant key[] = {VariantFromLong(int32_t(h))};
                CallByName(objects.pdispVal, "Remove", DISPATCH_METHOD, key, &hr);
            } else {
                const Variant one[] = {VariantFromLong(1)};
                CallByName(undo.pdispVal, "Undo", DISPATCH_METHOD, one, &hr);
            }
        };
        const QPoint to = W(860, 600);
        Move(W(830, 550), Qt::LeftButton);
        Move(to, Qt::LeftButton);
        sink->onEvent = nullptr;
        ASSERT_TRUE(written);
        ASSERT_EQ(hr, S_OK);
        EXPECT_EQ(ctl->OperationState(), 0) << "the drag went with the write";
        Release(to);
        EXPECT_EQ(Steps(), steps - c.stepsTakenBack) << "no step of the drag";
        if (std::string_view(c.write) == "Remove") {
            EXPECT_EQ(ctl->GetObjectType(h), 0);
        } else {
            ASSERT_EQ(map_Redo(hwnd()), 1);
            EXPECT_EQ(LastStep(), last) << "the step undone was the one to redo";
            EXPECT_EQ(Steps(), steps);
        }
        ExpectCleanSurface();
    }
}

// The host's runs that make objects (a buffer zone, which it selects, an
// import) while the user drags the selection: the drag ends first, moving
// what it took, and what the run made stays where the run made it. Left
// running, the release moved the buffer zone instead of the polygon.
TEST_F(EditTools, TheHostsRunsThatMakeObjectsDuringAMoveEndTheMoveFirst)
{
    ConverterFolders conv;
    conv.Install("plain", "plain.cnv");
    ConverterFolders::Register(ConverterKind::Import, "PLAIN", "Plain files,*.pla,plain.cnv");
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const std::string imported = files.filePath("one.pla").toStdString();
    const struct {
        const char *member;
        std::vector<Variant> args;
        bool selectsWhatItMade;
    } cases[] = {
        {"Buffering",
         {VariantFromLong(20), VariantFromLong(8), VariantFromLong(mc_EndingsRounded),
          VariantFromLong(mc_CornerRounded), VariantFromLong(mc_BufferOuter), VariantFromLong(4),
          VariantFromLong(mc_CalculationDefault)},
         true},
        {"ImportEx",
         {VariantFromString("plain"), VariantFromString(imported), VariantFromBool(false)},
         false},
        // The file chosen in the converter dialog.
        {"Import", {VariantFromLong(0)}, false},
    };
    SetModalDialogHook([&](QDialog &dialog, int) {
        auto *converterDialog = dynamic_cast<ConverterFileDialog *>(&dialog);
        if (!converterDialog)
            return int(IDCANCEL);
        converterDialog->Model().SelectType(0);
        converterDialog->Model().SetFileNames({imported});
        return int(IDOK);
    });
    const auto noDialogHook = qScopeGuard([] { SetModalDialogHook({}); });
    const auto coordinates = [&](OBJHANDLE object) {
        std::vector<int32_t> xy;
        for (const MAP_COORDPT &p : PointsOf(object))
            xy.insert(xy.end(), {p.x, p.y});
        return xy;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.member);
        const OBJHANDLE h = Polygon({{200, 200}, {400, 200}, {400, 400}, {200, 400}});
        Choose(h);
        ASSERT_EQ(ctl->Command(mCmdObjectMove), 1);
        const QPoint from = W(300, 300), to = W(330, 340);
        Move(from);
        Press(from);
        ASSERT_EQ(ctl->OperationState(), 6);
        Move(from + QPoint(4, 4), Qt::LeftButton);
        Move(to, Qt::LeftButton);
        const uint32_t objects = KernelGetHandlesCount(kernel());
        HRESULT hr = E_FAIL;
        CallByName(disp(), c.member, DISPATCH_METHOD, c.args, &hr);
        ASSERT_EQ(hr, S_OK);
        ASSERT_GT(KernelGetHandlesCount(kernel()), objects) << "the run made something";
        EXPECT_EQ(ctl->OperationState(), 0) << "the move ended before the run";
        const OBJHANDLE made = c.selectsWhatItMade ? FirstSelected() : 0;
        if (c.selectsWhatItMade)
            ASSERT_NE(made, h);
        const std::vector<int32_t> madeAt = made ? coordinates(made) : std::vector<int32_t>{};
        Release(to);
        Settle();
        if (made)
            EXPECT_EQ(coordinates(made), madeAt) << "the release moved what the run made";
        const MAP_COORDPT d = M(to), s = M(from);
        ASSERT_EQ(PointsOf(h).size(), 4u);
        EXPECT_EQ(PointsOf(h)[0].x, 200 + d.x - s.x) << "the move took the polygon it was pressed on";
        EXPECT_EQ(PointsOf(h)[0].y, 200 + d.y - s.y);
        ExpectCleanSurface();
    }
}

TEST_F(EditTools, HoldingXKeepsTheVertexsX)
{
    Choose(square);
    ASSERT_EQ(ctl->Command(mCmdNodeDrag), 1);
    Move(W(500, 500));
    Press(W(500, 500));
    Key(Qt::Key_X, true);
    Move(W(560, 600), Qt::LeftButton);
    Release(W(560, 600));
    Key(Qt::Key_X, false);
    const std::vector<MAP_COORDPT> p = PointsOf(square);
    EXPECT_EQ(p[2].x, 500);
    EXPECT_NE(p[2].y, 500);
    ExpectCleanSurface();
}

TEST_F(EditTools, AMoveOfTheSelection)
{
    Choose(square);
    ASSERT_EQ(ctl->Command(mCmdObjectMove), 1);
    const int32_t before = Steps();
    ctl->SetIsModified(false);
    // No displacement: no step, and the map stays unmodified.
    Move(W(300, 300));
    Press(W(300, 300));
    Release(W(300, 300));
    EXPECT_EQ(Steps(), before);
    EXPECT_FALSE(ctl->GetIsModified());
    ExpectCleanSurface();

    // A move is a change that closing the map asks to save.
    sink->events.clear();
    Drag(W(300, 300), W(400, 350));
    EXPECT_TRUE(ctl->GetIsModified());
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(LastStep(), UNDO_OP_MOVING);
    const MAP_COORDPT d = M(W(400, 350)), s = M(W(300, 300));
    EXPECT_EQ(PointsOf(square)[0].x, 200 + d.x - s.x);
    EXPECT_EQ(ctl->CurrentTool(), mCmdObjectMove);
    ExpectCleanSurface();
}

// The axis locks of a move follow the keys during the drag: X going down
// keeps the selection's x where the drag stood then, and X let go frees it.
TEST_F(EditTools, AMoveFollowsTheAxisKeysDuringTheDrag)
{
    struct Case {
        bool downAtPress;
        bool polyline;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        const OBJHANDLE h = c.polyline ? line : square;
        const std::vector<MAP_COORDPT> pts = PointsOf(h);
        const MAP_COORDPT was = pts[0];
        Choose(h);
        ASSERT_EQ(ctl->Command(mCmdObjectMove), 1);
        // Pressed inside the square, or on the line's middle vertex, where
        // the press snaps.
        const MAP_COORDPT at =
            c.polyline ? pts[1] : MAP_COORDPT{(pts[0].x + pts[2].x) / 2, (pts[0].y + pts[2].y) / 2};
        const QPoint from = W(at.x, at.y);
        const QPoint mid = from + QPoint(40, 30), to = from + QPoint(120, 90);
        Move(from);
        if (c.downAtPress)
            Key(Qt::Key_X, true);
        Press(from);
        ASSERT_EQ(ctl->OperationState(), c.polyline ? 13 : 6);
        Move(mid, Qt::LeftButton);
        Key(Qt::Key_X, !c.downAtPress);
        Move(to, Qt::LeftButton);
        Release(to);
        Key(Qt::Key_X, false);
        const MAP_COORDPT s = c.polyline ? at : M(from), m = M(mid), e = M(to);
        // Locked from the middle on: the x of the middle; freed there: the
        // x of the end.
        const int32_t dx = c.downAtPress ? e.x - s.x : m.x - s.x;
        const MAP_COORDPT now = PointsOf(h)[0];
        EXPECT_EQ(now.x, was.x + dx) << c.downAtPress << c.polyline;
        EXPECT_EQ(now.y, was.y + e.y - s.y) << c.downAtPress << c.polyline;
        ExpectCleanSurface();
    }
}

TEST_F(EditTools, AScalingDragPressedOnTheNailsCentreKeepsTheScale)
{
    const MAP_COORDPT centre{350, 350};
    SetNailObj2(hwnd(), &centre);
    NailScalfree(hwnd());
    Choose(square);
    ASSERT_EQ(ctl->Command(mCmdObjectMove), 1);
    Move(W(350, 350));
    Press(W(350, 350));
    Move(W(380, 380), Qt::LeftButton);
    NailRecord n{};
    ASSERT_TRUE(NailRead(kernel(), GetNailOBJFromPage(hwnd()), &n));
    EXPECT_EQ(n.scale, 1.0);
    Release(W(380, 380));
    ExpectCleanSurface();
}

// A drag about the nail that ends where the nail gives no turn (straight
// out from the centre) or a scale of 1 (across the axis) changes nothing:
// no undo step, no modified mark, the same saved bytes. A real turn is one
// step that marks the map.
TEST_F(EditTools, ADragAboutTheNailThatTurnsAndScalesNothingChangesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const MAP_COORDPT centre{350, 350};
    const struct {
        const char *what;
        bool rotation;
        QPoint to;
        bool changes;
    } cases[] = {
        {"turned straight out from the centre", true, W(550, 350), false},
        {"scaled across the axis", false, W(450, 450), false},
        {"turned a quarter", true, W(350, 450), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new nail turns and scales: one switch goes off.
        NailDelete(hwnd());
        SetNailObj2(hwnd(), &centre);
        if (c.rotation)
            NailScalfree(hwnd());
        else
            NailRotfree(hwnd());
        NailRecord n{};
        ASSERT_TRUE(NailRead(kernel(), GetNailOBJFromPage(hwnd()), &n));
        ASSERT_EQ(n.rotationFree != 0, c.rotation);
        ASSERT_EQ(n.scalingFree != 0, !c.rotation);
        Choose(square);
        ASSERT_EQ(ctl->Command(mCmdObjectMove), 1);
        const QPoint from = W(450, 350);
        // Straight out from the centre: on the press point's map row.
        if (c.rotation && !c.changes)
            ASSERT_EQ(M(from).y, M(c.to).y);
        // The press notes its point in the nail, which is saved with it: a
        // first press and release there goes before the document compared.
        Move(from);
        Press(from);
        Release(from);
        Settle();
        const QByteArray before = SavedTo(dir.filePath("before.map"));
        ASSERT_FALSE(before.isEmpty());
        ctl->SetIsModified(false);
        const int32_t steps = Steps();
        const std::vector<MAP_COORDPT> was = PointsOf(square);
        Move(from);
        Press(from);
        ASSERT_EQ(ctl->OperationState(), 6);
        Move(from + QPoint(7, 3), Qt::LeftButton);
        Move(c.to, Qt::LeftButton);
        Release(c.to);
        Settle();
        EXPECT_EQ(ctl->OperationState(), 0);
        EXPECT_EQ(Steps(), steps + (c.changes ? 1 : 0));
        EXPECT_EQ(ctl->GetIsModified(), c.changes);
        const auto same = [&was](const std::vector<MAP_COORDPT> &now) {
            return std::equal(now.begin(), now.end(), was.begin(), was.end(),
                              [](MAP_COORDPT a, MAP_COORDPT b) { return a.x == b.x && a.y == b.y; });
        };
        EXPECT_EQ(same(PointsOf(square)), !c.changes);
        if (c.changes) {
            // The step takes the turn back (the nail keeps the angle it
            // showed last).
            EXPECT_EQ(LastStep(), UNDO_OP_NAIL_OPERATIONS);
            ASSERT_EQ(ctl->Command(mCmdUndo), 1);
            EXPECT_TRUE(same(PointsOf(square)));
        } else {
            EXPECT_EQ(SavedMapDifference(before, SavedTo(dir.filePath("after.map"))), "");
        }
        ExpectCleanSurface();
    }
}

// A drag of the move tool cancelled with the right button, straight or
// about the nail, leaves the nail as the press found it (the drag wrote its
// point, angle and scale into it, and the nail is saved with the map): no
// step, no mark, the same saved bytes.
TEST_F(EditTools, ACancelledMoveDragLeavesTheNailAsThePressFoundIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const MAP_COORDPT centre{350, 350};
    for (const bool turning : {true, false}) {
        SCOPED_TRACE(turning ? "about the nail" : "straight");
        NailDelete(hwnd());
        SetNailObj2(hwnd(), &centre);
        // A new nail turns and scales; both switches off, the drag shifts.
        if (!turning) {
            NailRotfree(hwnd());
            NailScalfree(hwnd());
        }
        Choose(square);
        Settle();
        // The press's own point and flag in the nail go with the cancel too.
        const QByteArray before = SavedTo(dir.filePath("before.map"));
        ASSERT_FALSE(before.isEmpty());
        ctl->SetIsModified(false);
        const int32_t steps = Steps();
        ASSERT_EQ(ctl->Command(mCmdObjectMove), 1);
        const QPoint from = W(450, 350);
        Move(from);
        Press(from);
        ASSERT_EQ(ctl->OperationState(), 6);
        Move(from + QPoint(7, 3), Qt::LeftButton);
        Move(W(350, 450), Qt::LeftButton);
        Press(W(350, 450), Qt::RightButton);
        Release(W(350, 450), Qt::RightButton);
        Release(W(350, 450));
        Settle();
        EXPECT_EQ(ctl->OperationState(), 0);
        EXPECT_EQ(Steps(), steps);
        EXPECT_FALSE(ctl->GetIsModified());
        EXPECT_EQ(SavedMapDifference(before, SavedTo(dir.filePath("after.map"))), "");
        ExpectCleanSurface();
    }
    NailDelete(hwnd());
}

// With the page or the nail selected alone, a drag of the move tool moves
// it: one step that undo takes back, and the map marked.
TEST_F(EditTools, AMoveOfThePageOrTheNailMovesIt)
{
    const OBJHANDLE page = PageGetFromWindow(hwnd());
    ASSERT_NE(page, 0u);
    const MAP_COORDPT centre{350, 350};
    SetNailObj2(hwnd(), &centre);
    const OBJHANDLE nail = GetNailOBJFromPage(hwnd());
    ASSERT_NE(nail, 0u);
    ASSERT_EQ(ctl->Command(mCmdViewPage), 1);
    Settle();
    // Where each stands: the page's origin, the nail's centre.
    const auto placeOf = [&](OBJHANDLE h) {
        if (h == page) {
            PageRecord r{};
            EXPECT_TRUE(PageRead(kernel(), page, &r));
            return r.origin;
        }
        NailRecord n{};
        EXPECT_TRUE(NailRead(kernel(), nail, &n));
        return n.centre;
    };
    const auto pressPoint = [&](OBJHANDLE h) {
        if (h == nail)
            return W(centre.x, centre.y);
        PageRecord r{};
        EXPECT_TRUE(PageRead(kernel(), page, &r));
        return W(r.bound.x2, r.bound.y2);
    };
    // Pressed on the object, dragged right and up, let go: a move began.
    const auto dragFrom = [&](QPoint from) {
        Move(from);
        Press(from);
        EXPECT_EQ(ctl->OperationState(), 6);
        Move(from + QPoint(20, -15), Qt::LeftButton);
        Move(from + QPoint(40, -30), Qt::LeftButton);
        Release(from + QPoint(40, -30));
        Settle();
    };
    for (const OBJHANDLE h : {page, nail}) {
        SCOPED_TRACE(h == page ? "the page" : "the nail");
        Choose(h);
        ASSERT_EQ(ctl->Command(mCmdObjectMove), 1);
        const MAP_COORDPT was = placeOf(h);
        const int32_t steps = Steps();
        ctl->SetIsModified(false);
        dragFrom(pressPoint(h));
        const MAP_COORDPT now = placeOf(h);
        EXPECT_GT(now.x, was.x);
        EXPECT_GT(now.y, was.y);
        EXPECT_EQ(Steps(), steps + 1);
        EXPECT_EQ(LastStep(), UNDO_OP_MOVING);
        EXPECT_TRUE(ctl->GetIsModified());
        ASSERT_EQ(ctl->Command(mCmdUndo), 1);
        EXPECT_EQ(placeOf(h).x, was.x);
        EXPECT_EQ(placeOf(h).y, was.y);
    }

    // Both chosen, dragged by the nail (its turning and scaling off, so the
    // drag moves): the page moves with it, by the drag's vector taken into
    // the page's world units.
    NailRotfree(hwnd());
    NailScalfree(hwnd());
    const OBJHANDLE both[] = {page, nail};
    map_selection_Set(editing(), both, 2, 0, COLORREF(-1), -1, -1, 1, 0, -1, 1, 0);
    Settle();
    ASSERT_EQ(ctl->Command(mCmdObjectMove), 1);
    const MAP_COORDPT pageWas = placeOf(page), nailWas = placeOf(nail);
    dragFrom(pressPoint(nail));
    const MAP_COORDPT nailNow = placeOf(nail), pageNow = placeOf(page);
    ASSERT_GT(nailNow.x, nailWas.x);
    MAP_COORDPT a{}, b{};
    ASSERT_EQ(PM_MapToWorld(ctl->view(), &nailWas, &a, 1), 1);
    ASSERT_EQ(PM_MapToWorld(ctl->view(), &nailNow, &b, 1), 1);
    EXPECT_EQ(pageNow.x - pageWas.x, b.x - a.x);
    EXPECT_EQ(pageNow.y - pageWas.y, b.y - a.y);
    EXPECT_EQ(LastStep(), UNDO_OP_MOVING);
}

// A pie, a scaled symbol and a text presentation chosen alone move with
// the drag, their figure and anchor by the drag's vector: one step that
// undo takes back.
TEST_F(EditTools, AMoveOfAPresentationMovesIt)
{
    ASSERT_EQ(map_object_id_Set(editing(), square, "S", "", 0, 0, 0), 1);
    ctl->StopDrawingThread();
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("S\t300\t2\r\n"));
    OBJectKernel *k = kernel();
    struct Place {
        MAP_COORDRECT bound;
        MAP_COORDPT anchor;
    };
    const auto placeOf = [&](OBJHANDLE p) {
        Place at{};
        PresentRecord r{};
        std::memcpy(&r, OBJectLock(k, p), sizeof r);
        at.bound = {r.bound[0], r.bound[1], r.bound[2], r.bound[3]};
        EXPECT_TRUE(PresDataRead(k, p, CLASS_PRESENT, 0, &at.anchor, sizeof at.anchor));
        return at;
    };
    for (const uint16_t kind : {PRES_PIE, PRES_SYMBOLS, PRES_TEXT}) {
        SCOPED_TRACE(kind);
        const OBJHANDLE d = CreatePresDescr(k, PRES_NONE, "kind");
        const int columns = kind == PRES_SYMBOLS ? 1 : 2;
        for (int c = 0; c < columns; ++c)
            FillPresCol(k, CreatePresCol(k, d), c + 1, "v", 0, LINK_CLIPBOARD, "Clipboard", 0);
        ReDefPresentation(hwnd(), d, kind);
        const std::vector<OBJHANDLE> earlier = PresReferenced(k, square, REF_PRES_OBJECT);
        ASSERT_EQ(MakePresentation(hwnd(), d), 1);
        OBJHANDLE p = 0;
        for (const OBJHANDLE h : PresReferenced(k, square, REF_PRES_OBJECT))
            if (std::find(earlier.begin(), earlier.end(), h) == earlier.end())
                p = h;
        ASSERT_NE(p, 0u);
        ASSERT_TRUE(PresObjectMoves(k, p));
        Show();
        Choose(p);
        ASSERT_EQ(ctl->Command(mCmdObjectMove), 1);
        const Place was = placeOf(p);
        const int32_t steps = Steps();
        ctl->SetIsModified(false);
        const QPoint from = W(was.anchor.x, was.anchor.y), to = from + QPoint(40, -30);
        Move(from);
        Press(from);
        ASSERT_EQ(ctl->OperationState(), 6);
        Move(from + QPoint(20, -15), Qt::LeftButton);
        Move(to, Qt::LeftButton);
        Release(to);
        Settle();
        const MAP_COORDPT s = M(from), e = M(to);
        const int32_t dx = e.x - s.x, dy = e.y - s.y;
        ASSERT_NE(dx, 0);
        const Place now = placeOf(p);
        EXPECT_EQ(now.anchor.x, was.anchor.x + dx);
        EXPECT_EQ(now.anchor.y, was.anchor.y + dy);
        // A text's box is measured again when it is drawn at its new place.
        EXPECT_NEAR(now.bound.x1, was.bound.x1 + dx, 1);
        EXPECT_NEAR(now.bound.y2, was.bound.y2 + dy, 1);
        EXPECT_EQ(PointsOf(square)[0].x, 200) << "the polygon under it stays";
        EXPECT_EQ(Steps(), steps + 1);
        EXPECT_EQ(LastStep(), UNDO_OP_MOVING);
        EXPECT_TRUE(ctl->GetIsModified());
        ASSERT_EQ(ctl->Command(mCmdUndo), 1);
        const Place back = placeOf(p);
        EXPECT_EQ(back.anchor.x, was.anchor.x);
        EXPECT_EQ(back.anchor.y, was.anchor.y);
        EXPECT_NEAR(back.bound.x1, was.bound.x1, 1);
        EXPECT_NEAR(back.bound.y2, was.bound.y2, 1);
    }
}

// A pie grouped with a line moves with the group chosen whole: the drag
// carries every member, the presentation as well as the figure, in one step.
TEST_F(EditTools, AMoveOfAGroupCarriesItsPresentation)
{
    ASSERT_EQ(map_object_id_Set(editing(), square, "S", "", 0, 0, 0), 1);
    ctl->StopDrawingThread();
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("S\t300\t2\r\n"));
    OBJectKernel *k = kernel();
    const OBJHANDLE d = CreatePresDescr(k, PRES_NONE, "pie");
    for (int c = 0; c < 2; ++c)
        FillPresCol(k, CreatePresCol(k, d), c + 1, "v", 0, LINK_CLIPBOARD, "Clipboard", 0);
    ReDefPresentation(hwnd(), d, PRES_PIE);
    ASSERT_EQ(MakePresentation(hwnd(), d), 1);
    const std::vector<OBJHANDLE> made = PresReferenced(k, square, REF_PRES_OBJECT);
    ASSERT_EQ(made.size(), 1u);
    const OBJHANDLE pie = made[0];
    ASSERT_TRUE(PresObjectMoves(k, pie));
    const auto anchorOf = [&] {
        MAP_COORDPT at{};
        EXPECT_TRUE(PresDataRead(k, pie, CLASS_PRESENT, 0, &at, sizeof at));
        return at;
    };
    const std::vector<OBJHANDLE> members{line, pie};
    map_selection_Set(editing(), members.data(), 2, 0, COLORREF(-1), -1, -1, 1, 0, -1, 1, 0);
    Settle();
    ASSERT_EQ(ctl->Command(mCmdMultiselectionGroup), 1);
    const OBJHANDLE group = map_object_group_Get(hwnd(), pie);
    ASSERT_NE(group, 0u);
    ASSERT_EQ(map_object_group_Get(hwnd(), line), group);
    Show();
    Choose(group);
    ASSERT_EQ(FirstSelected(), group);
    ASSERT_EQ(ctl->Command(mCmdObjectMove), 1);
    const MAP_COORDPT was = anchorOf();
    const std::vector<MAP_COORDPT> lineWas = PointsOf(line);
    const int32_t steps = Steps();
    const QPoint from = W(was.x, was.y), to = from + QPoint(40, -30);
    Move(from);
    Press(from);
    ASSERT_EQ(ctl->OperationState(), 6);
    Move(from + QPoint(20, -15), Qt::LeftButton);
    Move(to, Qt::LeftButton);
    Release(to);
    Settle();
    const MAP_COORDPT s = M(from), e = M(to);
    const int32_t dx = e.x - s.x, dy = e.y - s.y;
    ASSERT_NE(dx, 0);
    const MAP_COORDPT now = anchorOf();
    EXPECT_EQ(now.x, was.x + dx) << "the pie went with its group";
    EXPECT_EQ(now.y, was.y + dy);
    ASSERT_FALSE(lineWas.empty());
    EXPECT_EQ(PointsOf(line)[0].x, lineWas[0].x + dx);
    EXPECT_EQ(PointsOf(line)[0].y, lineWas[0].y + dy);
    EXPECT_EQ(PointsOf(square)[0].x, 200) << "the polygon outside the group stays";
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(LastStep(), UNDO_OP_MOVING);
    ASSERT_EQ(ctl->Command(mCmdUndo), 1);
    const MAP_COORDPT back = anchorOf();
    EXPECT_EQ(back.x, was.x);
    EXPECT_EQ(back.y, was.y);
    EXPECT_EQ(PointsOf(line)[0].x, lineWas[0].x);
}

// A paint between the steps of a drag (the window invalidated from
// elsewhere) leaves its lines as they stand: the selection box, the outline
// of a moved object and a moved polyline.
TEST_F(EditTools, APaintBetweenDragStepsLeavesTheLinesAsTheyStand)
{
    struct Case {
        const char *name;
        int32_t tool;
        OBJHANDLE chosen;
        MAP_COORDPT press;
        int32_t state;
    };
    const Case cases[] = {
        {"selection box", mCmdDeselect, 0, {100, 650}, 1},
        {"object move", mCmdObjectMove, square, {300, 300}, 6},
        {"polyline move", mCmdObjectMove, line, {700, 300}, 13},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.chosen)
            Choose(c.chosen);
        ASSERT_EQ(ctl->Command(c.tool), 1);
        const QPoint from = W(c.press.x, c.press.y);
        Move(from);
        Press(from);
        ASSERT_EQ(ctl->OperationState(), c.state);
        Move(from + QPoint(20, 30), Qt::LeftButton);
        Move(from + QPoint(50, 40), Qt::LeftButton);
        ExpectAPaintWithoutAStepChangesNothing();
        Release(from + QPoint(50, 40));
        ASSERT_EQ(ctl->OperationState(), 0);
        if (c.state != 1)
            ASSERT_EQ(ctl->Command(mCmdUndo), 1);
        ExpectCleanSurface();
    }
}

TEST_F(EditTools, TheRestTimeOutIsClampedAndWrittenBack)
{
    struct Case {
        uint32_t stored, used;
    };
    for (const Case c : {Case{20, 50}, Case{5000, 1000}, Case{300, 300}}) {
        uint32_t v = c.stored;
        ASSERT_EQ(ControlRegValueSet(ctl->wndRes()->settingsKey, "Settings", "Polygon cut time_out", &v, 0),
                  1);
        Choose(line);
        ASSERT_EQ(ctl->Command(mCmdObjectMove), 1);
        Move(W(700, 300));
        Press(W(700, 300));
        ASSERT_EQ(ctl->OperationState(), 13);
        UINT interval = 0;
        if (GetTimerInterval(hwnd(), 999, &interval)) {
            EXPECT_EQ(interval, c.used);
            uint32_t back = 0;
            ControlRegValueGet(ctl->wndRes()->settingsKey, "Settings", "Polygon cut time_out", &back, 0);
            EXPECT_EQ(back, c.used);
        }
        Release(W(700, 300));
        EXPECT_FALSE(GetTimerInterval(hwnd(), 999, nullptr)) << "the release kills the timer";
        ExpectCleanSurface();
    }
}

TEST_F(EditTools, LosingTheFocusFinishesEachOperation)
{
    // A vertex drag: the vertex stays where it was shown, one step.
    Choose(square);
    ASSERT_EQ(ctl->Command(mCmdNodeDrag), 1);
    int32_t before = Steps();
    Move(W(500, 500));
    Press(W(500, 500));
    Move(W(560, 560), Qt::LeftButton);
    const MAP_COORDPT shown = ctl->EditFigureRecord().current;
    LoseFocus();
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(LastStep(), 220);
    EXPECT_EQ(PointsOf(square)[2].x, shown.x);
    EXPECT_EQ(PointsOf(square)[2].y, shown.y);
    EXPECT_EQ(GetCapture(), HWND(0));
    ExpectCleanSurface();

    // Three polygon points make the polygon.
    ASSERT_EQ(ctl->Command(mCmdPolygon), 1);
    before = Steps();
    Click(W(100, 600));
    Click(W(300, 600));
    Click(W(200, 700));
    LoseFocus();
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(LastStep(), UNDO_OP_CREATE_POLYGON);
    ExpectCleanSurface();

    // A rubber band still selects; keys held count as released.
    ASSERT_EQ(ctl->Command(mCmdDeselect), 1);
    Key(Qt::Key_X, true);
    Move(W(150, 150));
    Press(W(150, 150));
    Move(W(600, 600), Qt::LeftButton);
    LoseFocus();
    EXPECT_GE(Selected(), 1);
    EXPECT_EQ(GetKeyState('X') & 0x8000, 0);
    ExpectCleanSurface();
}

TEST_F(EditTools, BadInputChangesNothingHalfway)
{
    // A release outside the window, a double click with no point, presses
    // with nothing under them.
    ASSERT_EQ(ctl->Command(mCmdPolygon), 1);
    const int32_t before = Steps();
    QTest::mouseDClick(ctl, Qt::LeftButton, {}, QPoint(50, 50));
    Release(QPoint(50, 50));
    EXPECT_EQ(Steps(), before);
    Click(QPoint(50, 50));
    Move(QPoint(-300, 900));
    Release(QPoint(-300, 900));
    ASSERT_EQ(ctl->Command(mCmdDeselect), 1);
    ExpectCleanSurface();
    for (int32_t tool : {mCmdNodeDrag, mCmdNodePlane, mCmdNodeCut, mCmdNodeJoin, mCmdObjectMove}) {
        ctl->Command(mCmdDeselectObjects);
        ASSERT_EQ(ctl->Command(tool), 1);
        const int32_t now = Steps();
        Drag(W(900, 700), W(950, 720));
        EXPECT_EQ(Steps(), now) << tool;
        EXPECT_EQ(ctl->OperationState(), 0);
        ctl->Command(mCmdDeselect);
        ExpectCleanSurface();
    }
}

TEST_F(EditTools, APolylineOfTenThousandClicks)
{
    ASSERT_EQ(ctl->Command(mCmdPolyline), 1);
    for (int i = 0; i < 10000; ++i) {
        const LPARAM at = MakePointLParam(20 + i % 300, 20 + (i / 300) % 200);
        SendMessageA(hwnd(), WM_MOUSEMOVE, 0, at);
        SendMessageA(hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(hwnd(), WM_LBUTTONUP, 0, at);
    }
    SendMessageA(hwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MakePointLParam(30, 30));
    EXPECT_EQ(PointsOf(FirstSelected()).size(), 10000u);
    ExpectCleanSurface();
}

// A group inside a group, chosen with a second click (the first chooses
// the outer group): Ungroup dissolves it alone, its members joining the
// outer group, in one step that Undo takes back to the saved bytes before
// and Redo to those after.
TEST_F(EditTools, UngroupingAGroupInAGroupMovesItsMembersUp)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const OBJHANDLE other = Polyline({{600, 600}, {700, 650}});
    const auto group = [&](std::vector<OBJHANDLE> members) {
        map_selection_Set(editing(), members.data(), int32_t(members.size()), 0, COLORREF(-1), -1, -1, 1, 0,
                          -1, 1, 0);
        Settle();
        EXPECT_EQ(ctl->Command(mCmdMultiselectionGroup), 1);
        return map_object_group_Get(hwnd(), members[0]);
    };
    const OBJHANDLE inner = group({square, line});
    ASSERT_NE(inner, 0u);
    const OBJHANDLE outer = group({inner, other});
    ASSERT_NE(outer, 0u);
    ASSERT_EQ(map_object_group_Get(hwnd(), inner), outer);
    ctl->Command(mCmdDeselectObjects);
    ASSERT_EQ(ctl->Command(mCmdDeselect), 1);
    Click(W(350, 350));
    ASSERT_EQ(FirstSelected(), outer);
    Click(W(350, 350));
    ASSERT_EQ(FirstSelected(), inner);
    ASSERT_EQ(Selected(), 1);
    const QByteArray before = SavedTo(dir.filePath("before.map"));
    const int32_t steps = Steps();

    EXPECT_EQ(ctl->Command(mCmdMultiselectionUngroup), 1);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(LastStep(), UNDO_OP_UNGROUPING);
    for (const OBJHANDLE h : {square, line, other})
        EXPECT_EQ(map_object_group_Get(hwnd(), h), outer) << h;
    EXPECT_EQ(Selected(), 2);
    const QByteArray after = SavedTo(dir.filePath("after.map"));

    ASSERT_EQ(ctl->Command(mCmdUndo), 1);
    EXPECT_EQ(map_object_group_Get(hwnd(), square), inner);
    EXPECT_EQ(map_object_group_Get(hwnd(), inner), outer);
    EXPECT_EQ(SavedMapDifference(before, SavedTo(dir.filePath("undone.map"))), "");
    ASSERT_EQ(ctl->Command(mCmdRedo), 1);
    EXPECT_EQ(map_object_group_Get(hwnd(), line), outer);
    EXPECT_EQ(SavedMapDifference(after, SavedTo(dir.filePath("redone.map"))), "");
    ExpectCleanSurface();
}

// A group chosen as a whole, with a group inside it, is moved by a drag of
// the move tool: every member by the drag's vector in one step, which undo
// takes back and redo gives again to the saved byte.
TEST_F(EditTools, AMovedGroupWithAGroupInsideIsUndoneAndRedoneWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const OBJHANDLE other = Polyline({{600, 600}, {700, 650}});
    const auto group = [&](std::vector<OBJHANDLE> members) {
        map_selection_Set(editing(), members.data(), int32_t(members.size()), 0, COLORREF(-1), -1, -1, 1, 0,
                          -1, 1, 0);
        Settle();
        EXPECT_EQ(ctl->Command(mCmdMultiselectionGroup), 1);
        return map_object_group_Get(hwnd(), members[0]);
    };
    const OBJHANDLE inner = group({square, line});
    ASSERT_NE(inner, 0u);
    const OBJHANDLE outer = group({inner, other});
    ASSERT_NE(outer, 0u);
    ctl->Command(mCmdDeselectObjects);
    ASSERT_EQ(ctl->Command(mCmdDeselect), 1);
    Click(W(350, 350));
    ASSERT_EQ(FirstSelected(), outer);
    ASSERT_EQ(Selected(), 1);
    std::vector<std::vector<MAP_COORDPT>> was;
    for (const OBJHANDLE h : {square, line, other})
        was.push_back(PointsOf(h));
    const QByteArray before = SavedTo(dir.filePath("before.map"));
    const int32_t steps = Steps();

    ASSERT_EQ(ctl->Command(mCmdObjectMove), 1);
    Drag(W(300, 300), W(380, 260));
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(LastStep(), UNDO_OP_MOVING);
    const MAP_COORDPT s = M(W(300, 300)), e = M(W(380, 260));
    ASSERT_NE(s.x, e.x);
    size_t k = 0;
    for (const OBJHANDLE h : {square, line, other}) {
        const std::vector<MAP_COORDPT> now = PointsOf(h);
        ASSERT_EQ(now.size(), was[k].size()) << h;
        for (size_t i = 0; i < now.size(); ++i) {
            EXPECT_EQ(now[i].x, was[k][i].x + e.x - s.x) << h << " point " << i;
            EXPECT_EQ(now[i].y, was[k][i].y + e.y - s.y) << h << " point " << i;
        }
        ++k;
    }
    EXPECT_EQ(map_object_group_Get(hwnd(), inner), outer);
    const QByteArray after = SavedTo(dir.filePath("after.map"));

    ASSERT_EQ(ctl->Command(mCmdUndo), 1);
    EXPECT_EQ(SavedMapDifference(before, SavedTo(dir.filePath("undone.map"))), "");
    ASSERT_EQ(ctl->Command(mCmdRedo), 1);
    EXPECT_EQ(SavedMapDifference(after, SavedTo(dir.filePath("redone.map"))), "");
    ExpectCleanSurface();
}

// Clicks with and without Ctrl on a group and beside it: each click that
// changes the selection tells the host how many objects it holds, a Ctrl
// click that steps to another level of the group as well.
TEST_F(EditTools, ClicksThroughGroupLevelsTellTheSelectionsCount)
{
    ASSERT_NE(Polyline({{600, 600}, {700, 650}}), 0u);
    const OBJHANDLE both[] = {square, line};
    map_selection_Set(editing(), both, 2, 0, COLORREF(-1), -1, -1, 1, 0, -1, 1, 0);
    Settle();
    ASSERT_EQ(ctl->Command(mCmdMultiselectionGroup), 1);
    const OBJHANDLE group = map_object_group_Get(hwnd(), square);
    ASSERT_NE(group, 0u);
    ctl->Command(mCmdDeselectObjects);
    ASSERT_EQ(ctl->Command(mCmdDeselect), 1);
    Settle();
    struct Step {
        bool ctrl;
        MAP_COORDPT at;
    };
    const Step steps[] = {{false, {600, 600}}, {true, {350, 350}}, {true, {350, 350}},
                          {true, {350, 350}},  {true, {350, 350}}, {false, {350, 350}},
                          {false, {350, 350}}, {true, {600, 600}}, {true, {350, 350}}};
    // Per click: the objects selected after it and the count the host heard.
    std::string heard;
    for (const Step &step : steps) {
        sink->events.clear();
        const QPoint at = W(step.at.x, step.at.y);
        Move(at);
        if (step.ctrl)
            Key(Qt::Key_Control, true);
        QTest::mouseClick(ctl, Qt::LeftButton, step.ctrl ? Qt::ControlModifier : Qt::NoModifier, at);
        if (step.ctrl)
            Key(Qt::Key_Control, false);
        const auto fired = sink->Of(EVENT_SELECTIONCHANGED);
        Settle();
        heard += std::to_string(Selected()) + ":";
        for (const RecordedEvent &e : fired)
            heard += std::to_string(int(e.args.at(0)));
        heard += " ";
    }
    // The third click steps into the group, the other line still selected:
    // two objects, where the engine answers 1 for the step.
    EXPECT_EQ(heard, "1:1 2:2 2:2 1:1 2:2 1:1 1:1 2:2 1:1 ");
}

// Move to Layer takes the selection into the active layer, marks the map
// and drops the history, whose steps no longer fit; asked again, with
// nothing left to move, it leaves the map and its history alone.
TEST_F(EditTools, MoveToLayerMarksTheMapOnlyWhenAnObjectMoves)
{
    OBJHANDLE other = 0;
    ASSERT_EQ(map_layer_Create(editing(), &other, nullptr, 0, 7, "Other", COLORREF(-1), -1, -1, -1,
                               LDF_VISIBLE | LDF_SELECTABLE | LDF_ACTIVE, 0xFFFF, 0),
              1);
    ASSERT_EQ(ctl->GetObjectLayer(0), other);
    // A figure drawn with its tool: a step of the history.
    const auto drawn = [&](int y) {
        ctl->Command(mCmdPolyline);
        Click(W(100, y));
        DoubleClick(W(300, y + 50));
        ASSERT_TRUE(HandlePendingInput());
        ctl->Command(mCmdDeselect);
    };
    drawn(600);
    Choose(square);
    ctl->SetIsModified(false);
    ASSERT_GT(Undo_UndoStepsCount(hwnd()), 0);
    EXPECT_EQ(ctl->Command(mCmdMultiselectionMoveToLayer), 1);
    EXPECT_EQ(ctl->GetObjectLayer(square), other);
    EXPECT_TRUE(ctl->GetIsModified());
    EXPECT_EQ(Undo_UndoStepsCount(hwnd()), 0);

    // Again: the square is in the layer already.
    drawn(650);
    const int32_t steps = Undo_UndoStepsCount(hwnd());
    ASSERT_GT(steps, 0);
    ctl->SetIsModified(false);
    Choose(square);
    EXPECT_EQ(ctl->Command(mCmdMultiselectionMoveToLayer), 1);
    EXPECT_EQ(ctl->GetObjectLayer(square), other);
    EXPECT_FALSE(ctl->GetIsModified());
    EXPECT_EQ(Undo_UndoStepsCount(hwnd()), steps);
}

// The map's modified mark after each command and tool: a command that
// changes the document marks it, so that closing asks to save; one that
// only looks, selects or copies leaves it as it was. The cases run in
// order on the same square and line: the undo takes back the grouping
// before it, and the line is not chosen again once discarded.
TEST_F(EditTools, CommandsThatChangeTheDocumentMarkItAndOthersLeaveIt)
{
    // A dialog a tool opens is confirmed with a text typed where there is a
    // field for one.
    const ModalDialogHook previousDialog = SetModalDialogHook([](QDialog &d, int) {
        for (QPlainTextEdit *edit : d.findChildren<QPlainTextEdit *>())
            if (edit->isEnabled() && edit->toPlainText().isEmpty())
                edit->setPlainText(QStringLiteral("typed"));
        if (auto *ok = DialogItemAs<QAbstractButton>(&d, IDOK)) {
            ok->click();
            return d.result() == 0 ? int(IDCANCEL) : d.result();
        }
        return int(IDCANCEL);
    });
    const MessageBoxHook previousBox = SetMessageBoxHook([](const MessageBoxRequest &) { return IDOK; });
    struct Case {
        const char *what;
        std::function<void()> act;
        bool marks;
    } cases[] = {
        {"a polyline drawn",
         [&] {
             ctl->Command(mCmdPolyline);
             Click(W(100, 600));
             DoubleClick(W(300, 650));
         },
         true},
        {"a polygon drawn",
         [&] {
             ctl->Command(mCmdPolygon);
             Click(W(100, 600));
             Click(W(300, 600));
             DoubleClick(W(200, 700));
         },
         true},
        {"a nail placed",
         [&] {
             ctl->Command(mCmdNail);
             Click(W(600, 600));
         },
         true},
        {"the nail placed again where it stands",
         [&] {
             ctl->Command(mCmdNail);
             Click(W(600, 600));
         },
         false},
        {"a text placed",
         [&] {
             ctl->Command(mCmdText);
             Click(W(600, 650));
         },
         true},
        {"the selection copied",
         [&] {
             Choose(square);
             ctl->Command(mCmdObjectCopy);
         },
         false},
        {"the selection moved",
         [&] {
             Choose(square);
             ctl->Command(mCmdObjectMove);
             Drag(W(350, 350), W(400, 400));
         },
         true},
        {"the selection grouped",
         [&] {
             const OBJHANDLE both[] = {square, line};
             map_selection_Set(editing(), both, 2, 0, COLORREF(-1), -1, -1, 1, 0, -1, 1, 0);
             Settle();
             ctl->Command(mCmdMultiselectionGroup);
         },
         true},
        {"the grouping undone", [&] { ctl->Command(mCmdUndo); }, true},
        {"the selection discarded",
         [&] {
             Choose(line);
             ctl->Command(mCmdObjectDiscard);
         },
         true},
        {"nothing selected discarded",
         [&] {
             ctl->Command(mCmdDeselectObjects);
             ctl->Command(mCmdObjectDiscard);
         },
         false},
        {"nothing selected grouped",
         [&] {
             ctl->Command(mCmdDeselectObjects);
             ctl->Command(mCmdMultiselectionGroup);
             ctl->Command(mCmdMultiselectionUngroup);
         },
         false},
        {"nothing selected moved to the active layer",
         [&] {
             ctl->Command(mCmdDeselectObjects);
             ctl->Command(mCmdMultiselectionMoveToLayer);
         },
         false},
        {"the selection moved to the layer it is in",
         [&] {
             Choose(square);
             EXPECT_EQ(ctl->GetObjectLayer(square), ctl->GetObjectLayer(0));
             // Nothing changes layer: the history stays too.
             const int32_t steps = Undo_UndoStepsCount(hwnd());
             EXPECT_GT(steps, 0);
             ctl->Command(mCmdMultiselectionMoveToLayer);
             EXPECT_EQ(Undo_UndoStepsCount(hwnd()), steps);
         },
         false},
        {"zoomed in",
         [&] {
             ctl->Command(mCmdZoomIn);
             Click(W(500, 400));
         },
         false},
        {"panned",
         [&] {
             ctl->Command(mCmdPan);
             Drag(W(500, 400), W(450, 350));
         },
         false},
        {"every object viewed", [&] { ctl->Command(mCmdViewAllObjects); }, false},
        {"the page viewed", [&] { ctl->Command(mCmdViewPage); }, false},
        {"redrawn", [&] { ctl->Command(mCmdViewRefresh); }, false},
        {"the tool deselected", [&] { ctl->Command(mCmdDeselectTool); }, false},
        {"the objects deselected",
         [&] {
             Choose(square);
             ctl->Command(mCmdDeselectObjects);
         },
         false},
        {"the selection viewed",
         [&] {
             Choose(square);
             ctl->Command(mCmdViewSelectedObjects);
         },
         false},
        {"nothing to undo",
         [&] {
             map_UndoReset(editing());
             ctl->Command(mCmdUndo);
         },
         false},
        {"the page fitted to the selection",
         [&] {
             Choose(square);
             ctl->Command(mCmdFitPage);
         },
         true},
        {"the page centred on the view",
         [&] {
             ctl->Command(mCmdZoomIn);
             Click(W(900, 700));
             ctl->Command(mCmdCentrePage);
         },
         true},
        {"the page centred where it is",
         [&] {
             ctl->Command(mCmdViewPage);
             ctl->Command(mCmdCentrePage);
         },
         false},
    };
    for (const Case &c : cases) {
        ctl->Command(mCmdDeselect);
        Settle();
        ctl->SetIsModified(false);
        c.act();
        ASSERT_TRUE(HandlePendingInput()) << c.what;
        EXPECT_EQ(ctl->GetIsModified(), c.marks) << c.what;
        ctl->Command(mCmdDeselect);
    }
    SetMessageBoxHook(previousBox);
    SetModalDialogHook(previousDialog);
}

// A drag of the move tool that would carry one of the selected objects off
// the 32-bit plane (shifted past its end, with or without a nail whose
// switches are off, or turned about the nail beyond it) moves nothing and
// says why: moving the others alone left that one behind. The nail, saved
// with the map, keeps what it held before the press (the drag writes its
// points into it). The same drag with the far object not selected moves the
// square.
TEST_F(EditTools, ADragThatWouldCarryAnObjectOffThePlaneMovesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int32_t kEnd = 2147483647;
    const OBJHANDLE far = Polyline({{kEnd - 60, kEnd - 60}, {kEnd - 10, kEnd - 10}});
    const MAP_COORDPT centre{350, 350};
    enum class Nail { none, still, turning };
    const struct {
        const char *what;
        Nail nail;
        QPoint to;
    } cases[] = {
        {"shifted right past the end", Nail::none, W(550, 350)},
        {"shifted past the end beside a nail that turns nothing", Nail::still, W(550, 350)},
        {"turned about the nail by an eighth", Nail::turning, W(450, 450)},
    };
    std::vector<MessageBoxRequest> boxes;
    const MessageBoxHook previous = SetMessageBoxHook([&boxes](const MessageBoxRequest &r) {
        boxes.push_back(r);
        return IDOK;
    });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        NailDelete(hwnd());
        if (c.nail != Nail::none) {
            SetNailObj2(hwnd(), &centre);
            NailScalfree(hwnd());
            if (c.nail == Nail::still)
                NailRotfree(hwnd());
            NailRecord n{};
            ASSERT_TRUE(NailRead(kernel(), GetNailOBJFromPage(hwnd()), &n));
            ASSERT_EQ(n.rotationFree != 0, c.nail == Nail::turning);
            ASSERT_EQ(n.scalingFree, 0u);
        }
        const OBJHANDLE both[] = {square, far};
        map_selection_Set(editing(), both, 2, 0, COLORREF(-1), -1, -1, 1, 0, -1, 1, 0);
        Settle();
        ASSERT_EQ(Selected(), 2);
        ASSERT_EQ(ctl->Command(mCmdObjectMove), 1);
        const QPoint from = W(450, 350);
        const QByteArray before = SavedTo(dir.filePath("before.map"));
        ctl->SetIsModified(false);
        const int32_t steps = Steps();
        const std::vector<MAP_COORDPT> squareWas = PointsOf(square), farWas = PointsOf(far);
        boxes.clear();
        Drag(from, c.to);
        Settle();
        EXPECT_EQ(ctl->OperationState(), 0);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  "The selected objects cannot be moved so: they would leave the map's coordinate range.");
        EXPECT_EQ(Steps(), steps);
        EXPECT_FALSE(ctl->GetIsModified());
        const auto same = [](const std::vector<MAP_COORDPT> &a, const std::vector<MAP_COORDPT> &b) {
            return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                              [](MAP_COORDPT p, MAP_COORDPT q) { return p.x == q.x && p.y == q.y; });
        };
        EXPECT_TRUE(same(PointsOf(square), squareWas));
        EXPECT_TRUE(same(PointsOf(far), farWas));
        EXPECT_EQ(SavedMapDifference(before, SavedTo(dir.filePath("after.map"))), "");
        EXPECT_EQ(ctl->CurrentTool(), mCmdObjectMove);
        ExpectCleanSurface();

        // The square alone goes where the drag takes it.
        Choose(square);
        boxes.clear();
        Drag(from, c.to);
        Settle();
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(Steps(), steps + 1);
        EXPECT_TRUE(ctl->GetIsModified());
        EXPECT_FALSE(same(PointsOf(square), squareWas));
        ASSERT_EQ(ctl->Command(mCmdUndo), 1);
        EXPECT_TRUE(same(PointsOf(square), squareWas));
    }
    SetMessageBoxHook(previous);
    NailDelete(hwnd());
}

// The selected nail is moved by the drag too: one that would leave the plane
// keeps the square where it is (moving it alone left the nail behind).
TEST_F(EditTools, ADragThatWouldCarryTheNailOffThePlaneMovesNothing)
{
    constexpr int32_t kEnd = 2147483647;
    const MAP_COORDPT at{kEnd - 10, 350};
    SetNailObj2(hwnd(), &at);
    const OBJHANDLE nail = GetNailOBJFromPage(hwnd());
    ASSERT_NE(nail, 0u);
    // Its switches off: the drag shifts the selection rather than turning it.
    NailRecord n{};
    ASSERT_TRUE(NailRead(kernel(), nail, &n));
    if (n.rotationFree)
        NailRotfree(hwnd());
    if (n.scalingFree)
        NailScalfree(hwnd());
    ASSERT_TRUE(NailRead(kernel(), nail, &n));
    ASSERT_FALSE(n.rotationFree || n.scalingFree);
    std::vector<MessageBoxRequest> boxes;
    const MessageBoxHook previous = SetMessageBoxHook([&boxes](const MessageBoxRequest &r) {
        boxes.push_back(r);
        return IDOK;
    });
    const OBJHANDLE both[] = {square, nail};
    map_selection_Set(editing(), both, 2, 0, COLORREF(-1), -1, -1, 1, 0, -1, 1, 0);
    Settle();
    ASSERT_EQ(Selected(), 2);
    ASSERT_EQ(ctl->Command(mCmdObjectMove), 1);
    const QPoint from = W(450, 350);
    ctl->SetIsModified(false);
    const int32_t steps = Steps();
    const std::vector<MAP_COORDPT> squareWas = PointsOf(square);
    Drag(from, W(550, 350));
    Settle();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "The selected objects cannot be moved so: they would leave the map's coordinate range.");
    EXPECT_EQ(Steps(), steps);
    EXPECT_FALSE(ctl->GetIsModified());
    const std::vector<MAP_COORDPT> squareNow = PointsOf(square);
    ASSERT_EQ(squareNow.size(), squareWas.size());
    for (size_t i = 0; i < squareNow.size(); ++i)
        EXPECT_TRUE(squareNow[i].x == squareWas[i].x && squareNow[i].y == squareWas[i].y) << i;
    NailRecord after{};
    ASSERT_TRUE(NailRead(kernel(), nail, &after));
    EXPECT_TRUE(after.centre.x == n.centre.x && after.centre.y == n.centre.y);
    EXPECT_TRUE(after.bound.x1 == n.bound.x1 && after.bound.x2 == n.bound.x2);
    SetMessageBoxHook(previous);
    NailDelete(hwnd());
}

// A polygon with a hole is one ring joined to the hole by a bridge: the
// bridge's outer end and the hole's start each stand twice in it. Dragging
// either vertex moves it at both places, so the bridge stays shut and the
// ring keeps its shape; undo brings the ring back.
TEST_F(EditTools, DraggingAVertexThatStandsTwiceInARingMovesItWhole)
{
    const std::vector<MAP_COORDPT> ring = {{200, 200}, {300, 300}, {400, 300}, {400, 400}, {300, 400},
                                           {300, 300}, {200, 200}, {200, 500}, {500, 500}, {500, 200}};
    OBJHANDLE holed = 0;
    ASSERT_EQ(map_polygon_Create(editing(), &holed, ring.data(), int32_t(ring.size()), 0), 1);
    map_objects_Delete(editing(), &square, 1, 0);
    ASSERT_FALSE(IsOBJectInDocument(kernel(), square));
    Show();
    const struct {
        const char *what;
        MAP_COORDPT vertex;
        QPoint to;
    } cases[] = {
        {"the bridge's outer end", {200, 200}, W(150, 170)},
        {"the hole's start", {300, 300}, W(330, 270)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Choose(holed);
        ASSERT_EQ(ctl->Command(mCmdNodeDrag), 1);
        const int32_t steps = Steps();
        Move(W(c.vertex.x, c.vertex.y));
        Press(W(c.vertex.x, c.vertex.y));
        ASSERT_EQ(ctl->OperationState(), 8);
        Move(c.to, Qt::LeftButton);
        Release(c.to);
        EXPECT_EQ(Steps(), steps + 1);
        EXPECT_EQ(LastStep(), 220);
        const MAP_COORDPT at = M(c.to);
        const std::vector<MAP_COORDPT> now = PointsOf(holed);
        ASSERT_EQ(now.size(), ring.size());
        for (size_t i = 0; i < ring.size(); ++i) {
            const bool moved = ring[i].x == c.vertex.x && ring[i].y == c.vertex.y;
            EXPECT_EQ(now[i].x, moved ? at.x : ring[i].x) << i;
            EXPECT_EQ(now[i].y, moved ? at.y : ring[i].y) << i;
        }
        ASSERT_EQ(ctl->Command(mCmdUndo), 1);
        const std::vector<MAP_COORDPT> back = PointsOf(holed);
        EXPECT_TRUE(std::equal(back.begin(), back.end(), ring.begin(), ring.end(),
                               [](MAP_COORDPT p, MAP_COORDPT q) { return p.x == q.x && p.y == q.y; }));
        Show();
    }
}

} // namespace
