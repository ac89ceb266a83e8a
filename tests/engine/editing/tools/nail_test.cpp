// The fixture first: the kernel's headers use a word that Qt makes a macro.
#include "tests/engine/editing/tools/tools_fixture.h"

#include "engine/editing/tools/nail.h"

#include "engine/editing/object_finders.h"
#include "engine/editing/set_geometry.h"
#include "engine/editing/tools/transform.h"
#include "engine/editing/operations/operation_support.h"
#include "engine/editing/tools/transformation_dialog.h"
#include "engine/geometry/point_set.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/map_notify_codes.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "engine/editing/window_level/map_painting.h"
#include "engine/editing/window_level/window_groups.h"
#include "engine/editing/window_level/window_selection.h"
#include "engine/view/projection/unit_table.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "platform/dc.h"
#include "platform/modal_dialog.h"
#include "platform/menu.h"
#include "platform/popup_menu.h"
#include "tests/support/comma_locale.h"
#include "tests/support/dialog_focus_support.h"
#include "tests/support/dialog_help_support.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <map>
#include <memory>

namespace {

using Points = std::vector<MAP_COORDPT>;

class NailTest : public ToolsTest {
protected:
    NailRecord record(OBJHANDLE nail)
    {
        NailRecord n{};
        EXPECT_TRUE(NailRead(kernel(), nail, &n));
        return n;
    }
    void select(std::vector<OBJHANDLE> hs) { SetSelection(window, hs.data(), uint32_t(hs.size()), 0, 0); }
};

TEST_F(NailTest, OneNailOnThePageWithItsStartingValues)
{
    ASSERT_NE(GetPageLayer(window), 0u);
    EXPECT_EQ(GetNailOBJFromPage(window), 0u);
    polygon({{1000, 1000}, {3000, 1000}, {3000, 2000}});
    // Without a point: the middle of all layers (the page's layer too).
    MAP_COORDRECT all{};
    const OBJHANDLE layers = GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS);
    SendOBJectMessage(kernel(), layers, layers, 0, GRM_GETBOUNDRECT, 0, LPARAM(&all));
    const OBJHANDLE nail = CreateNailOBJOnPage(window, nullptr);
    ASSERT_NE(nail, 0u);
    EXPECT_EQ(CreateNailOBJOnPage(window, nullptr), nail) << "no second nail";
    EXPECT_EQ(GetNailOBJFromPage(window), nail);
    EXPECT_EQ(record(nail).centre, (MAP_COORDPT{int32_t((int64_t(all.x1) + all.x2) / 2),
                                                int32_t((int64_t(all.y1) + all.y2) / 2)}));
    const MAP_COORDPT at{2000, 1500};
    SetNailObj2(window, &at);
    const NailRecord n = record(nail);
    EXPECT_EQ(n.centre, at);
    EXPECT_EQ(n.rotationFree, 1u);
    EXPECT_EQ(n.scalingFree, 1u);
    EXPECT_EQ(n.shiftOn, 1u);
    EXPECT_EQ(n.scale, 1.0);
    EXPECT_EQ(n.angle, 0.0);
    // The icon's rectangle: 7 pixels left and 27 above the point, 32 wide.
    const POINT w = pixel(at);
    const RECT icon{w.x - 7, w.y - 27, w.x + 25, w.y + 5};
    MAP_COORDRECT expected{};
    ASSERT_NE(PM_WindowToMapRect(rec.displayView, &icon, &expected), 0);
    EXPECT_EQ(n.bound, expected);
    EXPECT_EQ(n.bound.x1, 1930);
    EXPECT_EQ(n.bound.y1, 1450);
    MAP_COORDPT inside{2000, 1600};
    EXPECT_EQ(PointInObjectBoundRect(kernel(), nail, &inside), 1);
    EXPECT_EQ(NailHitTest(window, nail, rec.displayView, pixel(inside)), 1);
    EXPECT_EQ(NailHitTest(window, nail, rec.displayView, pixel({1000, 1000})), 0);
    EXPECT_EQ(NailHitTest(window, 0, rec.displayView, pixel(inside)), 0);
}

TEST_F(NailTest, PlacingTheFirstNailIsAStepMovingItIsNot)
{
    const MAP_COORDPT at{500, 600};
    expectUndoRule([&] {
        SetNailObj2(window, &at);
        EXPECT_EQ(lastStepCode(), UNDO_OP_CREATE_NAIL);
        EXPECT_TRUE(modified());
    });
    const int32_t steps = Undo_KernelUndoStepsCount(kernel());
    // Moving it, switching its switches and deleting it are no steps, but
    // changes of the saved map.
    const MAP_COORDPT moved{900, 900};
    const auto clearModified = [&] { rec.flags &= uint16_t(~WNDRES_MODIFIED); };
    clearModified();
    SetNailObj2(window, &moved);
    EXPECT_EQ(record(GetNailOBJFromPage(window)).centre, moved);
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps);
    EXPECT_TRUE(modified()) << "moved";
    // Placed again where it stands: nothing to save.
    clearModified();
    const std::vector<char> placed = saved();
    SetNailObj2(window, &moved);
    EXPECT_FALSE(modified()) << "placed where it stands";
    EXPECT_EQ(firstDifference(saved(), placed), "");
    for (void (*change)(HWND) : {NailRotfree, NailScalfree, NailDelete}) {
        clearModified();
        change(window);
        EXPECT_TRUE(modified());
        EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps);
    }
    EXPECT_EQ(GetNailOBJFromPage(window), 0u);
    clearModified();
    NailDelete(window);
    NailRotfree(window);
    EXPECT_FALSE(modified()) << "no nail: nothing changes";
    SetNailObj2(window, nullptr);
    SetNailObj2(0, &moved);
}

// A nail deleted while it is selected leaves the selection, which keeps
// the other objects, and the window is told the new count.
TEST_F(NailTest, DeletingASelectedNailLeavesTheSelectionWithoutIt)
{
    const MAP_COORDPT at{500, 600};
    SetNailObj2(window, &at);
    const OBJHANDLE nail = GetNailOBJFromPage(window);
    ASSERT_NE(nail, 0u);
    const OBJHANDLE p = polygon({{0, 0}, {100, 0}, {100, 100}});
    select({nail, p});
    ASSERT_EQ(SelectedCount(window), 2);
    received.clear();
    NailDelete(window);
    EXPECT_EQ(GetNailOBJFromPage(window), 0u);
    EXPECT_EQ(SelectedObjects(window), std::vector<OBJHANDLE>{p});
    EXPECT_EQ(SelectedCount(window), 1);
    EXPECT_EQ(receivedOf(MAPN_SELCOUNT), std::vector<WPARAM>{1});
    EXPECT_EQ(staleBound(GetRootOBJect(window, CLASS_SELLIST), REF_SELECTED), "");
}

// The nail is deleted outside the history and its handle may serve a new
// object: undoing "Create Nail" must leave that object alone.
TEST_F(NailTest, CreateNailUndoesSafelyAfterTheNailWasDeleted)
{
    const MAP_COORDPT at{500, 600};
    SetNailObj2(window, &at);
    const OBJHANDLE nail = GetNailOBJFromPage(window);
    ASSERT_NE(nail, 0u);
    NailDelete(window);
    EXPECT_EQ(GetNailOBJFromPage(window), 0u);
    const OBJHANDLE p = polygon({{0, 0}, {100, 0}, {100, 100}});
    const std::vector<char> before = saved();
    EXPECT_EQ(Undo_Undo(kernel()), 1);
    EXPECT_EQ(points(p), (Points{{0, 0}, {100, 0}, {100, 100}}));
    EXPECT_FALSE(IsOBJectUndoDeleted(kernel(), p));
    EXPECT_EQ(firstDifference(saved(), before), "");
    EXPECT_EQ(Undo_Redo(kernel()), 1);
    EXPECT_EQ(GetNailOBJFromPage(window), 0u);
    EXPECT_EQ(firstDifference(saved(), before), "");
    NailDelete(window); // no nail: nothing
}

TEST_F(NailTest, SwitchesAndTheStoredTransformation)
{
    const OBJHANDLE p = polygon({{100, 0}, {200, 0}, {200, 100}});
    select({p});
    EXPECT_EQ(DoNailOperations(window, 1), 0) << "no nail";
    const MAP_COORDPT origin{0, 0};
    SetNailObj2(window, &origin);
    const OBJHANDLE nail = GetNailOBJFromPage(window);
    NailRecord n = record(nail);
    n.angle = 90.0;
    n.scale = 2.0;
    n.shiftX = 5;
    ASSERT_TRUE(NailWrite(kernel(), nail, n));
    NailRotfree(window);
    NailScalfree(window);
    EXPECT_EQ(record(nail).rotationFree, 0u);
    EXPECT_EQ(record(nail).scalingFree, 0u);
    // Rotation and scaling off: the shift still applies.
    expectUndoRule([&] {
        EXPECT_EQ(DoNailOperations(window, 1), 1);
        Undo_SetNewStep(window, kernel(), UNDO_OP_NAIL_OPERATIONS);
    });
    EXPECT_EQ(points(p), (Points{{105, 0}, {205, 0}, {205, 100}}));
    NailRotfree(window);
    NailScalfree(window);
    EXPECT_EQ(DoNailOperations(window, 0), 1);
    EXPECT_EQ(points(p), (Points{{5, 210}, {5, 410}, {-195, 410}}));
    n = record(nail);
    n.rotationFree = n.scalingFree = n.shiftOn = 0;
    NailWrite(kernel(), nail, n);
    EXPECT_EQ(DoNailOperations(window, 0), 0);
}

TEST_F(NailTest, DrawnAsItsIconWithTheCircleWhenSelected)
{
    MapLibraryStartup(); // loads the icons and marker images
    const MAP_COORDPT at{2000, 1500};
    SetNailObj2(window, &at);
    const OBJHANDLE nail = GetNailOBJFromPage(window);
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    const HDC dc = CreateImageDC(&image);
    const POINT w = pixel(at);
    ASSERT_EQ(NailDisplay(window, dc, nail, 0, 0), 1);
    int inked = 0;
    for (int y = w.y - 27; y < w.y + 5; ++y)
        for (int x = w.x - 7; x < w.x + 25; ++x)
            inked += image.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(inked, 20);
    int outside = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if (x < w.x - 7 || x >= w.x + 25 || y < w.y - 27 || y >= w.y + 5)
                outside += image.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_EQ(outside, 0);
    // The selected look inverts the circle's 4 x 4 pixels: drawing it twice
    // over the same icon gives the plain icon back.
    const QImage plain = image.copy();
    ASSERT_EQ(NailDisplay(window, dc, nail, 0x200, 0), 1);
    const QImage once = image.copy();
    ASSERT_EQ(NailDisplay(window, dc, nail, 0x200, 0), 1);
    EXPECT_NE(once, image);
    EXPECT_EQ(NailDisplay(0, dc, nail, 0, 0), 0);
    EXPECT_EQ(NailDisplay(window, dc, 12345, 0, 0), 0);
    DeleteDC(dc);
}

// A nail whose centre maps to an end of the window's 32-bit range (a view
// zoomed in far, the nail at the plane's edge) takes its icon's and mark's
// places without passing the range and draws nothing in the window.
TEST_F(NailTest, ANailAtTheEndOfTheWindowRangeDrawsNothing)
{
    MapLibraryStartup();
    showWorld({0, 0, 40, 30});
    QImage image(400, 300, QImage::Format_RGB32);
    const HDC dc = CreateImageDC(&image);
    for (const MAP_COORDPT at : {MAP_COORDPT{INT32_MIN, 10}, MAP_COORDPT{10, INT32_MAX}}) {
        SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
        SetNailObj2(window, &at);
        const POINT w = pixel(at);
        ASSERT_TRUE(w.x == INT32_MIN || w.y == INT32_MIN);
        image.fill(Qt::white);
        ASSERT_EQ(NailDisplay(window, dc, GetNailOBJFromPage(window), 0x200, 0), 1);
        int inked = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                inked += image.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_EQ(inked, 0);
    }
    DeleteDC(dc);
}

TEST_F(NailTest, ThePopupMenuSendsItsCommands)
{
    const MAP_COORDPT at{2000, 1500};
    SetNailObj2(window, &at);
    const OBJHANDLE nail = GetNailOBJFromPage(window);
    NailScalfree(window);
    const HMENU menu = NailMenuCreate(window, nail);
    EXPECT_TRUE(GetMenuState(menu, ID_NAIL_ROTATION_FREE, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(menu, ID_NAIL_SCALING_FREE, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ(GetMenuItemID(menu, 3), ID_NAIL_DELETE);
    DestroyMenu(menu);
    const PopupMenuHook previous = SetPopupMenuHook([](HMENU, int, int) { return ID_NAIL_DELETE; });
    received.clear();
    // The right button on the icon, then beside it.
    EXPECT_EQ(OnDstrRBD(window, pixel({2000, 1600})), 1);
    EXPECT_EQ(receivedOf(WM_COMMAND), std::vector<WPARAM>{ID_NAIL_DELETE});
    EXPECT_EQ(OnDstrRBD(window, pixel({500, 500})), 1);
    EXPECT_EQ(receivedOf(WM_COMMAND).size(), 1u);
    SetPopupMenuHook(previous);
}

// The drag read-outs take the nail's centre and reference point.
TEST_F(NailTest, ReadOutsAboutTheNail)
{
    const MAP_COORDPT at{1000, 1000};
    SetNailObj2(window, &at);
    const OBJHANDLE nail = GetNailOBJFromPage(window);
    NailRecord n = record(nail);
    n.reference = {1100, 1000};
    ASSERT_TRUE(NailWrite(kernel(), nail, n));
    const MAP_COORDPT up{1000, 1300}, opposite{800, 1000};
    EXPECT_NEAR(GetAngle2(window, nail, &up), 90.0, 1e-4);
    EXPECT_NEAR(GetAngle2(window, nail, &opposite), -180.0, 1e-4);
    EXPECT_EQ(GetScale(window, nail, &up), 3.0);
    MAP_COORDPT result{};
    EXPECT_NEAR(GetPrjPointCircle(window, nail, &up, &result), 90.0, 1e-4);
    EXPECT_EQ(result, (MAP_COORDPT{1000, 1100}));
    ASSERT_EQ(GetPrjPoint(window, nail, &up, &result), 1);
    EXPECT_EQ(result, (MAP_COORDPT{1000, 1000}));
    // Not a nail: the neutral answers.
    const OBJHANDLE p = polygon({{0, 0}, {10, 0}, {0, 10}});
    EXPECT_EQ(GetAngle2(window, p, &up), 0.0);
    EXPECT_EQ(GetScale(window, p, &up), 1.0);
    EXPECT_EQ(GetPrjPoint(window, p, &up, &result), 0);
}

TEST_F(NailTest, NailMovesWithinRange)
{
    const MAP_COORDPT at{2000, 1500};
    SetNailObj2(window, &at);
    const OBJHANDLE nail = GetNailOBJFromPage(window);
    const NailRecord before = record(nail);
    EXPECT_EQ(NailMove(kernel(), nail, 10, -20), 1);
    EXPECT_EQ(record(nail).centre, (MAP_COORDPT{2010, 1480}));
    EXPECT_EQ(record(nail).bound.x1, before.bound.x1 + 10);
    EXPECT_EQ(NailMove(kernel(), nail, INT32_MAX, 0), 0);
    EXPECT_EQ(record(nail).centre, (MAP_COORDPT{2010, 1480}));
    EXPECT_EQ(NailMove(kernel(), 0, 1, 1), 0);
    MAP_COORDPT hit{};
    EXPECT_EQ(NailVertexHit(kernel(), nail, rec.displayView, pixel({2010, 1480}), &hit), 1);
    EXPECT_EQ(hit, (MAP_COORDPT{2010, 1480}));
    EXPECT_EQ(NailVertexHit(kernel(), nail, rec.displayView, POINT{0, 0}, &hit), 0);
}

// ---- the dialog -------------------------------------------------------------

// The object move refuses a nail it would carry off the plane before it
// records anything: no undo record for a move that changed nothing.
TEST_F(NailTest, ObjectMoveOfANailOffThePlaneRecordsNothing)
{
    const MAP_COORDPT at{2000, 1500};
    SetNailObj2(window, &at);
    const OBJHANDLE nail = GetNailOBJFromPage(window);
    const int position = Undo_GetPositionCurStep(kernel());
    EXPECT_EQ(ObjectMove(kernel(), nail, INT32_MAX, 0, CLASS_NAIL, 1), 0);
    EXPECT_EQ(record(nail).centre, at);
    EXPECT_EQ(Undo_GetPositionCurStep(kernel()), position);
    EXPECT_EQ(ObjectMove(kernel(), nail, -10, 20, CLASS_NAIL, 1), 1);
    EXPECT_EQ(record(nail).centre, (MAP_COORDPT{1990, 1520}));
    EXPECT_EQ(Undo_GetPositionCurStep(kernel()), position + 1);
}

// A shift of the selection fits only when the selected nail and page stay on
// the plane too: the figures alone moving would leave those behind.
TEST_F(NailTest, SelectionShiftFitsLooksAtTheNailAndThePage)
{
    const OBJHANDLE p = polygon({{0, 0}, {10, 0}, {0, 10}});
    const MAP_COORDPT at{2000, 1500};
    SetNailObj2(window, &at);
    const OBJHANDLE nail = GetNailOBJFromPage(window);
    const long far = long(INT32_MAX) - 1000;
    select({p});
    EXPECT_EQ(SelectionShiftFits(window, far, 0), 1) << "the figure fits";
    select({p, nail});
    EXPECT_EQ(SelectionShiftFits(window, far, 0), 0) << "the nail would leave the plane";
    EXPECT_EQ(SelectionShiftFits(window, 0, -far), 1) << "down, the nail fits";
    EXPECT_EQ(SelectionShiftFits(window, 0, -far - 2000), 0);
    if (const OBJHANDLE page = PageGetFromWindow(window)) {
        const MAP_COORDRECT r = ObjectBoundRect(kernel(), page);
        ASSERT_LE(r.x1, r.x2);
        select({p, page});
        EXPECT_EQ(SelectionShiftFits(window, long(INT32_MAX) - r.x2, 0), 1);
        EXPECT_EQ(SelectionShiftFits(window, long(INT32_MAX) - r.x2 + 1, 0), 0) << "the page would leave it";
    }
    EXPECT_EQ(record(nail).centre, at) << "nothing is changed";
}

// A nail inside a selected group moves with the group: its range counts as
// a nail chosen alone does, at any depth of groups.
TEST_F(NailTest, SelectionShiftFitsLooksInsideSelectedGroups)
{
    const OBJHANDLE p = polygon({{0, 0}, {10, 0}, {0, 10}});
    const OBJHANDLE q = polygon({{20, 0}, {30, 0}, {20, 10}});
    const MAP_COORDPT at{2000, 1500};
    SetNailObj2(window, &at);
    const OBJHANDLE nail = GetNailOBJFromPage(window);
    OBJHANDLE inner = 0, outer = 0;
    const OBJHANDLE innerMembers[] = {p, nail};
    ASSERT_EQ(map_group_Create(window, &inner, innerMembers, 2, 0), 1);
    const OBJHANDLE outerMembers[] = {inner, q};
    ASSERT_EQ(map_group_Create(window, &outer, outerMembers, 2, 0), 1);
    const long far = long(INT32_MAX) - 1000;
    for (const OBJHANDLE chosen : {inner, outer}) {
        SCOPED_TRACE(chosen == inner ? "the inner group" : "the outer group");
        select({chosen});
        ASSERT_EQ(GetNumberOfSelected(kernel(), GetRootOBJect(window, CLASS_SELLIST)), 1);
        EXPECT_EQ(SelectionShiftFits(window, far, 0), 0) << "the nail in the group would leave the plane";
        EXPECT_EQ(SelectionShiftFits(window, 0, -far), 1) << "down, the nail fits";
        EXPECT_EQ(SelectionShiftFits(window, 0, -far - 2000), 0);
    }
    select({q});
    EXPECT_EQ(SelectionShiftFits(window, far, 0), 1) << "a figure beside the groups fits";
    EXPECT_EQ(record(nail).centre, at) << "nothing is changed";
}

TEST_F(NailTest, DialogStartsFromTheSelectionTheMapOrTheNail)
{
    EXPECT_EQ(TransformationModel(window).Initial().centreX, 0) << "empty map";
    const OBJHANDLE p = polygon({{1000, 1000}, {3000, 1000}, {3000, 2000}});
    polygon({{0, 0}, {100, 0}, {100, 100}});
    TransformationModel whole(window);
    EXPECT_EQ(whole.Initial().centreX, 1500);
    EXPECT_EQ(whole.Initial().centreY, 1000);
    select({p});
    TransformationModel selected(window);
    EXPECT_EQ(selected.Initial().centreX, 2000);
    EXPECT_EQ(selected.Initial().centreY, 1500);
    EXPECT_TRUE(selected.Initial().rotateFree && selected.Initial().scaleFree);
    EXPECT_EQ(selected.Initial().scaleX, 1.0);

    const MAP_COORDPT at{700, 800};
    SetNailObj2(window, &at);
    NailRotfree(window);
    TransformationModel nailed(window);
    EXPECT_EQ(nailed.Initial().centreX, 700);
    EXPECT_EQ(nailed.Initial().centreY, 800);
    EXPECT_FALSE(nailed.Initial().rotateFree);
    EXPECT_TRUE(nailed.Initial().scaleFree);
}

// The same in the C locale and where LC_NUMERIC wants a decimal comma.
TEST_F(NailTest, NumbersWithTheWindowsDecimalCharacterWhateverTheLocale)
{
    rec.decimalChar = ',';
    TransformationModel m(window);
    const auto check = [&m] {
        const std::pair<const char *, double> numbers[] = {
            {"1,5", 1.5}, {"2.5", 2.5}, {"abc", 0.0}, {"-725", -725.0}, {"0,125e1", 1.25}};
        for (const auto &[text, value] : numbers)
            EXPECT_EQ(m.ParseNumber(text), value) << text;
        EXPECT_EQ(m.ParseScale("0"), 1.0);
        EXPECT_EQ(m.ParseScale("0,0"), 1.0);
        EXPECT_EQ(m.ParseScale("-1"), -1.0);
        EXPECT_EQ(m.NumberText(1.5), "1,5");
        EXPECT_EQ(m.NumberText(2.0), "2");
        EXPECT_EQ(m.NumberText(0.12345), "0,123");
    };
    check();
    CommaLocale german;
    if (!german.active())
        GTEST_SKIP() << kNoCommaLocale;
    check();
}

TEST_F(NailTest, UntickedRotationStoresTheAngleUnapplied)
{
    const OBJHANDLE p = polygon({{100, 0}, {200, 0}, {200, 100}});
    select({p});
    const MAP_COORDPT origin{0, 0};
    SetNailObj2(window, &origin);
    TransformationModel m(window);
    TransformationValues v = m.Initial();
    v.angle = 90.0;
    v.rotateFree = false;
    v.scaleX = v.scaleY = 0.0;
    v.shiftX = 10;
    EXPECT_EQ(m.Apply(v), 1);
    EXPECT_EQ(points(p), (Points{{110, 0}, {210, 0}, {210, 100}}));
    const NailRecord n = record(GetNailOBJFromPage(window));
    EXPECT_EQ(n.angle, 90.0);
    EXPECT_EQ(n.rotationFree, 0u);
    EXPECT_EQ(n.scale, 1.0);
    EXPECT_EQ(lastStepCode(), UNDO_OP_TRANSFORMATIONS);
}

// OK with nothing selected turns nothing: without a nail the map stays as it
// was (same bytes, not modified, no step); a nail keeps the typed values, a
// change of the saved map, but the history gets no step that would undo
// nothing.
TEST_F(NailTest, OkWithNothingSelectedMakesNoEmptyStep)
{
    // A step in the history first, so that a new one would follow it.
    const OBJHANDLE p = polygon({{100, 0}, {200, 0}, {200, 100}});
    select({p});
    ObjectMove(kernel(), p, 5, 0, CLASS_POLYGON, 1);
    Undo_SetNewStep(window, kernel(), UNDO_OP_TRANSFORMATIONS);
    select({});
    ASSERT_EQ(GetNumberOfSelected(kernel(), GetRootOBJect(window, CLASS_SELLIST)), 0);
    const struct {
        const char *what;
        bool nail;
    } cases[] = {{"without a nail", false}, {"with a nail", true}};
    for (const auto &c : cases) {
        NailDelete(window);
        if (c.nail) {
            const MAP_COORDPT at{0, 0};
            SetNailObj2(window, &at);
        }
        rec.flags &= uint16_t(~WNDRES_MODIFIED);
        const int32_t steps = Undo_KernelUndoStepsCount(kernel());
        const std::vector<char> before = saved();
        TransformationModel m(window);
        TransformationValues v = m.Initial();
        v.angle = 45.0;
        v.shiftX = 10;
        m.Apply(v);
        EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps) << c.what;
        EXPECT_EQ(modified(), c.nail) << c.what;
        EXPECT_EQ(saved() != before, c.nail) << c.what;
        if (c.nail)
            EXPECT_EQ(record(GetNailOBJFromPage(window)).angle, 45.0) << c.what;
    }
}

// OK on values that move nothing, with the nail's centre changed: the nail
// keeps the new centre (a change to save), the selection is not recorded
// and the history gets no step that would undo nothing.
// Wherever the nail is put, off the page too, its layer and the extent of
// all layers take its rectangle: the finders and hit tests, which pass over
// layers whose rectangle misses the place, find it where it stands.
TEST_F(NailTest, TheNailsLayerHoldsItsRectangleWhereverItIsPut)
{
    const OBJHANDLE p = polygon({{100, 0}, {200, 0}, {200, 100}});
    const MAP_COORDPT start{500, 600};
    SetNailObj2(window, &start);
    const OBJHANDLE nail = GetNailOBJFromPage(window);
    ASSERT_NE(nail, 0u);
    const auto byDialog = [&](MAP_COORDPT at) {
        select({p});
        TransformationModel m(window);
        TransformationValues v = m.Initial();
        v.centreX = at.x;
        v.centreY = at.y;
        m.Apply(v);
    };
    const auto byTool = [&](MAP_COORDPT at) { SetNailObj2(window, &at); };
    const struct {
        const char *name;
        std::function<void(MAP_COORDPT)> put;
        MAP_COORDPT at;
    } cases[] = {
        {"dialog, below and left of the page", byDialog, {-50000, -60000}},
        {"dialog, far above and right", byDialog, {2000000000, 2000000000}},
        {"dialog, back on the page", byDialog, {700, 800}},
        {"tool, off the page", byTool, {-90000, 40000}},
        {"dialog, most negative", byDialog, {-2147483647, -2147483647}},
        {"tool, largest", byTool, {2147483647, 2147483647}},
    };
    const OBJHANDLE layers = GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS);
    for (const auto &c : cases) {
        c.put(c.at);
        ASSERT_EQ(record(nail).centre, c.at) << c.name;
        const MAP_COORDRECT n = ObjectBoundRect(kernel(), nail);
        for (const OBJHANDLE holder : {GetPageLayer(window), layers}) {
            const MAP_COORDRECT h = ObjectBoundRect(kernel(), holder);
            EXPECT_TRUE(h.x1 <= n.x1 && h.y1 <= n.y1 && h.x2 >= n.x2 && h.y2 >= n.y2)
                << c.name << ": holder " << h.x1 << " " << h.y1 << " " << h.x2 << " " << h.y2;
        }
        const MAP_COORDRECT at{c.at.x, c.at.y, c.at.x, c.at.y};
        std::unique_ptr<CMapObjArr> found(GetObjByMap(window, &at, 0, 1));
        ASSERT_NE(found, nullptr) << c.name;
        bool hit = false;
        for (int32_t i = 0; i < found->GetSize(); ++i)
            hit = hit || found->GetAt(i) == nail;
        EXPECT_TRUE(hit) << c.name << ": the nail found where it stands";
    }
    // Deleted, it leaves its layer's rectangle to the page.
    NailDelete(window);
    const MAP_COORDRECT page = ObjectBoundRect(kernel(), PageGetFromWindow(window));
    const MAP_COORDRECT layer = ObjectBoundRect(kernel(), GetPageLayer(window));
    EXPECT_EQ(layer, page);
}

TEST_F(NailTest, OkMovingOnlyTheNailMakesNoStep)
{
    const OBJHANDLE p = polygon({{100, 0}, {200, 0}, {200, 100}});
    select({p});
    const MAP_COORDPT at{0, 0};
    SetNailObj2(window, &at);
    rec.flags &= uint16_t(~WNDRES_MODIFIED);
    const int32_t steps = Undo_KernelUndoStepsCount(kernel());
    TransformationModel m(window);
    TransformationValues v = m.Initial();
    v.centreX = 50;
    m.Apply(v);
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps);
    EXPECT_TRUE(modified());
    EXPECT_EQ(record(GetNailOBJFromPage(window)).centre.x, 50);
    EXPECT_EQ(points(p), (Points{{100, 0}, {200, 0}, {200, 100}}));
}

// OK shows the wait cursor while the selection is transformed and the step
// closed, and puts the cursor back afterwards.
TEST_F(NailTest, ApplyShowsTheWaitCursorWhileItWorks)
{
    const OBJHANDLE p = polygon({{100, 0}, {200, 0}, {200, 100}});
    select({p});
    TransformationModel m(window);
    TransformationValues v = m.Initial();
    v.shiftX = 10;
    received.clear();
    ASSERT_EQ(m.Apply(v), 1);
    EXPECT_FALSE(WaitCursor::Showing());
    ASSERT_FALSE(received.empty()) << "the step's notices reach the window";
    for (const ReceivedMessage &r : received)
        EXPECT_TRUE(r.waitCursor) << "message " << std::hex << r.msg;
}

// Help, from its button and from F1 in a field, asks the map window for the
// dialog's help; nothing is transformed.
TEST_F(NailTest, HelpAsksTheWindowFromTheButtonAndF1)
{
    const OBJHANDLE p = polygon({{1000, 1000}, {2000, 1000}, {2000, 2000}});
    select({p});
    const std::vector<LPARAM> topics =
        HelpTopicsAsked(window, 57670, 1007, [&] { EXPECT_EQ(Transformation(window), 1); });
    EXPECT_EQ(topics, (std::vector<LPARAM>{TransformationDialog::kHelpId, TransformationDialog::kHelpId}));
    EXPECT_EQ(points(p), (Points{{1000, 1000}, {2000, 1000}, {2000, 2000}}));
}

// Tab walks the fields as they are laid out, each switch before the fields
// it frees, from OK, which has the focus at opening; an unticked switch
// takes its fields out of the round.
TEST_F(NailTest, TabWalksTheFieldsAsLaidOutFromOk)
{
    const std::vector<int> all{IDOK, IDCANCEL, 57670, 1005, 1001, 1013, 1056, 1058, 1012, 1007, 1000, 1006};
    std::vector<int> ticked, unticked;
    const ModalDialogHook previous = SetModalDialogHook([&](QDialog &d, int) {
        ticked = TabRingFromFocus(d);
        DialogItemAs<QCheckBox>(&d, 1013)->setChecked(false);
        DialogItemAs<QCheckBox>(&d, 1012)->setChecked(false);
        unticked = TabRingFromFocus(d);
        return IDCANCEL;
    });
    EXPECT_EQ(Transformation(window), 1);
    SetModalDialogHook(previous);
    EXPECT_EQ(ticked, all);
    EXPECT_EQ(unticked, (std::vector<int>{IDOK, IDCANCEL, 57670, 1005, 1001, 1013, 1012, 1000, 1006}));
}

// Opened once offscreen: the fields show the starting values, a scale of 0
// reads as 1 and OK closes one undo step.
TEST_F(NailTest, DialogOpensAndOkIsOneStep)
{
    const OBJHANDLE p = polygon({{1000, 1000}, {2000, 1000}, {2000, 2000}});
    select({p});
    std::map<int, std::string> shown;
    const ModalDialogHook previous = SetModalDialogHook([&](QDialog &d, int id) {
        EXPECT_EQ(id, TransformationDialog::kTemplateId);
        for (int field : {1005, 1001, 1056, 1058, 1007, 1000, 1006})
            shown[field] = DialogItemAs<QLineEdit>(&d, field)->text().toStdString();
        EXPECT_TRUE(DialogItemAs<QCheckBox>(&d, 1012)->isChecked());
        DialogItemAs<QLineEdit>(&d, 1056)->setText("0");
        DialogItemAs<QLineEdit>(&d, 1058)->setText("0");
        DialogItemAs<QLineEdit>(&d, 1007)->setText("90");
        DialogItemAs<QPushButton>(&d, IDOK)->click();
        return d.result();
    });
    expectUndoRule([&] { EXPECT_EQ(Transformation(window), 1); });
    SetModalDialogHook(previous);
    EXPECT_EQ(shown[1056], "1");
    EXPECT_EQ(shown[1007], "0");
    EXPECT_NE(shown[1005].find("1500"), std::string::npos) << shown[1005];
    EXPECT_EQ(points(p), (Points{{2000, 1000}, {2000, 2000}, {1000, 2000}}));
    EXPECT_EQ(lastStepCode(), UNDO_OP_TRANSFORMATIONS);
}

// OK (and Enter, which presses it) refuses a field whose text is no
// coordinate or number: the message, the dialog stays on the field with its
// text selected, and neither the selection nor the nail changes. Blanks, a
// sign and the unit's name as the field shows it are taken.
TEST_F(NailTest, OkRefusesAFieldThatIsNoCoordinateOrNumber)
{
    const OBJHANDLE p = polygon({{1000, 1000}, {2000, 1000}, {2000, 2000}});
    select({p});
    const MAP_COORDPT at{1500, 1500};
    SetNailObj2(window, &at);
    const OBJHANDLE nail = GetNailOBJFromPage(window);
    const NailRecord before = record(nail);
    const Points shape = points(p);
    struct Case {
        int field;
        const char *typed, *message;
        bool enter;
    } cases[] = {
        {1005, "abc", "\"X Pos.\" is not a coordinate.", false},
        {1001, "", "\"Y Pos.\" is not a coordinate.", true},
        {1001, "15OO", "\"Y Pos.\" is not a coordinate.", false},
        {1000, "99999999999", "\"Move X\" is not a coordinate.", true},
        {1006, "-", "\"Move Y\" is not a coordinate.", false},
        {1056, "2,5", "\"Scale X\" is not a number.", true},
        {1058, "x2", "\"Scale Y\" is not a number.", false},
        {1007, "45deg", "\"Angle\" is not a number.", true},
        {1007, "9O", "\"Angle\" is not a number.", true},
        {1005, "15OO m", "\"X Pos.\" is not a coordinate.", true},
    };
    for (const Case &c : cases) {
        boxes.clear();
        const int steps = Undo_KernelUndoStepsCount(kernel());
        bool stayed = false, onField = false, selectedAll = false;
        const ModalDialogHook previous = SetModalDialogHook([&](QDialog &d, int) {
            auto *edit = DialogItemAs<QLineEdit>(&d, c.field);
            if (c.enter) {
                // Typed over the field: the edit is read back as it finishes
                // (a slip left as typed), then Enter presses OK.
                d.show();
                EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
                edit->setFocus();
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Delete);
                QTest::keyClicks(edit, QString::fromLatin1(c.typed));
                EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed));
                QTest::keyClick(edit, Qt::Key_Return);
            } else {
                edit->setText(QString::fromLatin1(c.typed));
                DialogItemAs<QPushButton>(&d, IDOK)->click();
            }
            stayed = d.result() == 0;
            onField = d.focusWidget() == edit;
            selectedAll = edit->selectedText() == edit->text();
            return stayed ? IDCANCEL : d.result();
        });
        EXPECT_EQ(Transformation(window), 1) << c.typed;
        SetModalDialogHook(previous);
        EXPECT_TRUE(stayed) << c.typed;
        EXPECT_TRUE(onField) << c.typed;
        EXPECT_TRUE(selectedAll) << c.typed;
        ASSERT_EQ(boxes.size(), 1u) << c.typed;
        EXPECT_EQ(boxes[0].text, c.message);
        EXPECT_EQ(boxes[0].caption, "Transformation");
        EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps) << c.typed;
        EXPECT_EQ(points(p), shape) << c.typed;
        const NailRecord after = record(nail);
        EXPECT_EQ(after.centre, before.centre) << c.typed;
        EXPECT_EQ(after.shiftX, before.shiftX) << c.typed;
        EXPECT_EQ(after.scale, before.scale) << c.typed;
    }
    // A shift typed with blanks, a sign and the unit's name as shown.
    boxes.clear();
    std::string shown;
    const ModalDialogHook previous = SetModalDialogHook([&](QDialog &d, int) {
        auto *edit = DialogItemAs<QLineEdit>(&d, 1000);
        shown = edit->text().toStdString(); // "0 <unit>"
        edit->setText(QString::fromStdString(" +100" + shown.substr(shown.find(' ')) + " "));
        DialogItemAs<QLineEdit>(&d, 1006)->setText(" -200 ");
        DialogItemAs<QPushButton>(&d, IDOK)->click();
        return d.result();
    });
    EXPECT_EQ(Transformation(window), 1);
    SetModalDialogHook(previous);
    ASSERT_NE(shown.find(' '), std::string::npos) << shown;
    EXPECT_TRUE(boxes.empty()) << shown << ": " << (boxes.empty() ? "" : boxes[0].text);
    EXPECT_EQ(record(nail).shiftX, 100);
    EXPECT_EQ(record(nail).shiftY, -200);
    EXPECT_EQ(points(p), (Points{{1100, 800}, {2100, 800}, {2100, 1800}}));
}

// Values that would carry a selected object off the 32-bit plane are
// refused as a whole, with a word: OK keeps the dialog open, and neither the
// objects (also those that would have fitted), the nail, the history nor the
// saved file change. Values that keep everything on the plane still work.
TEST_F(NailTest, OkRefusesValuesThatWouldCarryAnObjectOffThePlane)
{
    const Points near{{0, 0}, {10, 0}, {10, 10}};
    const Points far{{1000000, 1000000}, {1000100, 1000000}, {1000100, 1000100}};
    const OBJHANDLE small = polygon(near), big = polygon(far);
    select({small, big});
    const MAP_COORDPT at{0, 0};
    SetNailObj2(window, &at);
    const OBJHANDLE nail = GetNailOBJFromPage(window);
    rec.flags &= uint16_t(~WNDRES_MODIFIED);
    const struct {
        int field;
        const char *typed;
    } cases[] = {
        {1056, "100000"},     // scale x
        {1058, "-1e300"},     // scale y
        {1000, "2147000000"}, // shift x
        {1006, "2147483000"}, // shift y
    };
    const std::vector<char> file = saved();
    for (const auto &c : cases) {
        boxes.clear();
        const int steps = Undo_KernelUndoStepsCount(kernel());
        bool stayed = false;
        const ModalDialogHook previous = SetModalDialogHook([&](QDialog &d, int) {
            DialogItemAs<QLineEdit>(&d, c.field)->setText(QString::fromLatin1(c.typed));
            DialogItemAs<QPushButton>(&d, IDOK)->click();
            stayed = d.result() == 0;
            return stayed ? IDCANCEL : d.result();
        });
        EXPECT_EQ(Transformation(window), 1) << c.typed;
        SetModalDialogHook(previous);
        EXPECT_TRUE(stayed) << c.typed;
        ASSERT_EQ(boxes.size(), 1u) << c.typed;
        EXPECT_EQ(
            boxes[0].text,
            "The selected objects cannot be transformed so: they would leave the map's coordinate range.");
        EXPECT_EQ(boxes[0].caption, "Transformation");
        EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps) << c.typed;
        EXPECT_EQ(points(small), near) << c.typed;
        EXPECT_EQ(points(big), far) << c.typed;
        EXPECT_EQ(record(nail).scale, 1.0) << c.typed;
        EXPECT_EQ(record(nail).shiftX, 0) << c.typed;
        EXPECT_FALSE(modified()) << c.typed;
        EXPECT_EQ(firstDifference(saved(), file), "") << c.typed;
    }
    // A scale that keeps both on the plane.
    boxes.clear();
    const ModalDialogHook previous = SetModalDialogHook([&](QDialog &d, int) {
        DialogItemAs<QLineEdit>(&d, 1056)->setText("1000");
        DialogItemAs<QLineEdit>(&d, 1058)->setText("1000");
        DialogItemAs<QPushButton>(&d, IDOK)->click();
        return d.result();
    });
    EXPECT_EQ(Transformation(window), 1);
    SetModalDialogHook(previous);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(points(big),
              (Points{{1000000000, 1000000000}, {1000100000, 1000000000}, {1000100000, 1000100000}}));
    EXPECT_EQ(lastStepCode(), UNDO_OP_TRANSFORMATIONS);
}

// OK on fields left as they were shown keeps the nail's values exact, where
// the texts round them: a stored scale or angle of more than three fraction
// digits, and a centre or shift in an angular unit finer than the hundredths
// of a second its text shows (or whose hundredths print without their
// leading zero). A field the user changes is read as typed.
TEST_F(NailTest, OkOnUntouchedFieldsKeepsTheNailExact)
{
    const OBJHANDLE p = polygon({{1000, 1000}, {2000, 1000}, {2000, 2000}});
    select({p});
    const MAP_COORDPT at{1234567, 7654321};
    SetNailObj2(window, &at);
    const OBJHANDLE nail = GetNailOBJFromPage(window);
    NailRecord stored = record(nail);
    stored.shiftX = 1001;
    stored.shiftY = -2003;
    stored.scale = 1.23456;
    stored.angle = 12.34567;
    ASSERT_TRUE(NailWrite(kernel(), nail, stored));
    const NailRecord before = record(nail);

    ProjectionTag &projection = rec.displayView->projection;
    const int metric = projection.baseUnit;
    struct Case {
        const char *what;
        int unit;
        int field;         // 0: none changed
        const char *typed; // its new text
    };
    const Case cases[] = {
        {"the map's own unit", metric, 0, ""}, {"tenths of a second", 6, 0, ""},
        {"hundredths of a second", 7, 0, ""},  {"thousandths of a second", 8, 0, ""},
        {"a typed scale", 8, 1056, "2"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(NailWrite(kernel(), nail, before)) << c.what;
        projection.baseUnit = c.unit;
        if (c.unit != metric)
            ASSERT_TRUE(FindUnitInfo(c.unit) && (FindUnitInfo(c.unit)->kind & UNIT_ANGLE)) << c.what;
        const ModalDialogHook previous = SetModalDialogHook([&](QDialog &d, int) {
            if (c.field)
                DialogItemAs<QLineEdit>(&d, c.field)->setText(c.typed);
            DialogItemAs<QPushButton>(&d, IDOK)->click();
            return d.result();
        });
        EXPECT_EQ(Transformation(window), 1) << c.what;
        SetModalDialogHook(previous);
        const NailRecord after = record(nail);
        EXPECT_EQ(after.centre, before.centre) << c.what;
        EXPECT_EQ(after.shiftX, before.shiftX) << c.what;
        EXPECT_EQ(after.shiftY, before.shiftY) << c.what;
        EXPECT_EQ(after.angle, before.angle) << c.what;
        EXPECT_EQ(after.scale, c.field == 1056 ? 2.0 : before.scale) << c.what;
    }
    projection.baseUnit = metric;
}

} // namespace
