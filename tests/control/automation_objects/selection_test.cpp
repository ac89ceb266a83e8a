// The selection, the undo history with grouped steps, the export options,
// projections of their own, and zooming out about the view.
#include "object_model_fixture.h"

#include "control/automation/krt_poly.h"
#include "control/automation/krt_projection.h"
#include "control/automation/krt_selection.h"
#include "control/automation/krt_line_style.h"
#include "engine/kernel/failure_report.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/undo.h"
#include "engine/view/projection/projection_manager.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/window/undo_window.h"
#include "engine/editing/window_level/window_points.h"
#include "engine/editing/window_level/window_selection.h"
#include "platform/file.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "test_paths.h"

#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace {

// Tests act through the automation properties and check against the engine's own state: SelectAt
// builds the selection with engine calls, without the Selection object under test, and PointsOf
// reads the geometry back from the map file.
class SelectionTest : public ObjectModelTest {
protected:
    // Selects the object with its selected point at the given place.
    void SelectAt(OBJHANDLE object, MAP_COORDPT at)
    {
        // Drawing is stopped first so that the drawing thread does not read the selection list
        // while it changes.
        ctl->StopDrawingThread();
        map_AddToSel(ctl->wndRes(), object);
        const OBJHANDLE list = GetRootOBJect(hwnd(), CLASS_SELLIST);
        _COORDPT p{at.x, at.y};
        // The message goes to the selection list, not to the object: the object's handle travels
        // in WPARAM and the address of the local point in LPARAM. The object must already be in
        // the list, hence the order of the two calls.
        SendOBJectMessage(ctl->wndRes()->kernel, list, list, 0, GRM_SETSELECTED, WPARAM(object), LPARAM(&p));
    }
    std::vector<MAP_COORDPT> PointsOf(OBJHANDLE h, bool polygon)
    {
        // Room for 16 points is enough for the shapes here, the largest being the ring of ten. A
        // test with a longer shape must raise both this size and the limit passed below.
        std::vector<MAP_COORDPT> out(16);
        int32_t n = 0;
        const int32_t got = polygon ? map_polygon_Get(hwnd(), h, &n, out.data(), 16)
                                    : map_polyline_Get(hwnd(), h, &n, out.data(), 16);
        // The call returns the number of points. A negative result is taken as none, since
        // converted to size_t it would ask for an enormous vector.
        out.resize(size_t(std::max(got, 0)));
        return out;
    }
    ComPtr<IDispatch> Selection() { return Property("Selection"); }
};

// The angle is in whole degrees from 0, growing from positive dx towards positive dy, and -1
// stands for no direction at all. With 6.28 as the full turn, (0, -10) is -1.5708 / 6.28 * 360 =
// -90.05 degrees; adding 360 gives 269.95, which cut to a whole number is the expected 269 and not
// 270.
TEST(SelectionAngle, AFullTurnIsSixPointTwoEight)
{
    struct Case {
        double dx, dy;
        int32_t degrees;
    };
    for (const Case &c : {Case{10, 10, 45}, Case{-10, 0, 180}, Case{0, -10, 269}, Case{10, -1, 354},
                          Case{0, 10, 90}, Case{10, 0, 0}, Case{0, 0, -1}}) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        EXPECT_EQ(KrtSelection::AngleOf(c.dx, c.dy), c.degrees);
    }
}

TEST_F(SelectionTest, LookRadiusLengthAndAngleWithoutAnOperation)
{
    auto s = Selection();
    EXPECT_EQ(Long(On(s.get(), "Angle")), -1);
    // A radius outside the range is accepted with S_OK but stored at the nearest limit: 35 reads
    // back as 20 and -3 as 0, while 7 lies inside and is kept.
    for (auto [put, read] : {std::pair{35, 20}, std::pair{-3, 0}, std::pair{7, 7}}) {
        ASSERT_EQ(PutOn(s.get(), "Radius", VariantFromLong(put)), S_OK);
        EXPECT_EQ(Long(On(s.get(), "Radius")), read);
    }
    ASSERT_EQ(PutOn(s.get(), "Length", VariantFromDouble(5.0)), S_OK);
    // The length does not read back as the bare 5.0 but converted to the view's length unit, so
    // the expected value goes through the same conversion.
    EXPECT_DOUBLE_EQ(On(s.get(), "Length").dblVal,
                     CMapCtrl::ValueInUnit(ctl->view(), ctl->view()->projection.lengthUnit, 5.0));

    auto look = ComPtr<KrtLineStyle>::Adopt(new KrtLineStyle);
    look->color = RGB(1, 2, 3);
    look->style = 4;
    look->width = 5;
    look->flags = 2;
    ASSERT_EQ(PutOn(s.get(), "Style", VariantFromDispatch(look.get())), S_OK);
    auto back = Obj(On(s.get(), "Style"));
    EXPECT_EQ(Long(On(back.get(), "Color")), int32_t(RGB(1, 2, 3)));
    EXPECT_EQ(Long(On(back.get(), "Width")), 5);
    // The look is kept in the map's window resources, not in the style object that was passed in,
    // so the flags are checked there.
    EXPECT_EQ(ctl->wndRes()->selLineFlags, 2);
    // An object of another kind is no error for the caller: the call returns S_OK and the style of
    // 4 set above stays.
    ASSERT_EQ(PutOn(s.get(), "Style", VariantFromDispatch(Point(1, 1).get())), S_OK) << "ignored";
    EXPECT_EQ(ctl->wndRes()->selLineStyle, 4);

    EXPECT_EQ(Long(On(s.get(), "Save", {VariantFromLong(3)})), 0) << "a name must be a string";
    EXPECT_NE(PutOn(s.get(), "Objects", Variant()), S_OK);
    // By ProgID it belongs to no map.
    auto loose = ComPtr<KrtSelection>::Adopt(new KrtSelection);
    // Without a map, object properties give a null object and the angle gives -1; the calls do not
    // depend on a view being there.
    EXPECT_EQ(On(loose.get(), "Objects").pdispVal, nullptr);
    EXPECT_EQ(On(loose.get(), "SelectedPoint").pdispVal, nullptr);
    EXPECT_EQ(Long(On(loose.get(), "Angle")), -1);
}

// A selection that cannot be written shows the engine's reason over the map
// and returns 0; the map keeps its modified state.
TEST_F(SelectionTest, AFailedSaveShowsTheReasonOverTheMap)
{
    const OBJHANDLE polygon = Polygon({{0, 0}, {100, 0}, {100, 100}});
    SelectAt(polygon, {0, 0});
    // Marked as modified beforehand, so that a failed save which wrongly cleared the mark would
    // show at the end.
    ctl->SetIsModified(true);
    std::vector<MessageBoxRequest> shown;
    // The hook stands in for the message box: it records the request and answers OK at once, so
    // the test does not wait for a user.
    auto previous = SetMessageBoxHook([&](const MessageBoxRequest &r) {
        shown.push_back(r);
        return IDOK;
    });
    QTemporaryDir dir;
    // The temporary folder exists but the folder named inside it does not, so creating the file
    // fails with ENOENT, the reason expected in the text below.
    const std::string missing = (dir.path() + "/no such folder/sel.mpd").toStdString();
    const int32_t result = Long(On(Selection().get(), "Save", {VariantFromString(missing)}));
    // The hook holds a reference to the local vector, so the former one is put back before the
    // first ASSERT, which could leave the function early.
    SetMessageBoxHook(previous);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].owner, hwnd());
    EXPECT_EQ(shown[0].text, FileErrorText(FileOperation::Create, ENOENT, missing));
    EXPECT_NE(shown[0].text.find("sel.mpd"), std::string::npos) << shown[0].text;
    EXPECT_EQ(shown[0].type, UINT(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_TRUE(ctl->GetIsModified());
}

// A new look of the selection marks is drawn at once over the selected
// objects; the look they already have paints nothing again.
TEST_F(SelectionTest, ANewSelectionLookRepaintsTheSelection)
{
    const OBJHANDLE polygon = Polygon({{0, 0}, {100, 0}, {100, 100}});
    SelectAt(polygon, {0, 0});
    auto s = Selection();
    // One style object is altered from case to case, so each case keeps the values of those before
    // it and differs from the current look in one member at most.
    auto look = Obj(On(s.get(), "Style"));
    struct Case {
        const char *what;
        const char *member;
        int32_t value;
        bool repainted;
    };
    for (const Case &c : {Case{"colour", "Color", int32_t(RGB(9, 8, 7)), true},
                          Case{"the same look", "Color", int32_t(RGB(9, 8, 7)), false},
                          Case{"width", "Width", 6, true}, Case{"style", "Style", 3, true}}) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(PutOn(look.get(), c.member, VariantFromLong(c.value)), S_OK);
        // Pending painting is finished before the look is assigned. Otherwise an update region
        // left over from the selection or an earlier case would be taken for a repaint caused by
        // the assignment.
        UpdateWindow(hwnd());
        ctl->WaitForDrawing();
        RECT pending{};
        ASSERT_FALSE(GetUpdateRect(hwnd(), &pending, FALSE));
        ASSERT_EQ(PutOn(s.get(), "Style", VariantFromDispatch(look.get())), S_OK);
        // Only the presence of an update region is asked for; the FALSE keeps the query from
        // erasing the background.
        EXPECT_EQ(bool(GetUpdateRect(hwnd(), &pending, FALSE)), c.repainted);
    }
    EXPECT_EQ(ctl->wndRes()->selLineColor, RGB(9, 8, 7));
    EXPECT_EQ(ctl->wndRes()->selLineWidth, 6);
    EXPECT_EQ(ctl->wndRes()->selLineStyle, 3);
}

TEST_F(SelectionTest, MovingTheSelectedVertexIsOneUndoStepAndMarksTheMap)
{
    auto s = Selection();
    auto to = Point(70, 80);
    // No object: nothing happens.
    ASSERT_EQ(PutOn(s.get(), "SelectedPoint", VariantFromDispatch(to.get())), S_OK);
    EXPECT_FALSE(ctl->GetIsModified());

    const OBJHANDLE polygon = Polygon({{0, 0}, {100, 0}, {100, 100}});
    const OBJHANDLE polyline = Polyline({{200, 200}, {300, 300}});
    // A selected point that is not a vertex: nothing.
    SelectAt(polygon, {50, 50});
    // The place (50, 50) lies on the polygon's closing edge from (100, 100) to (0, 0), but no
    // vertex stands there. The step count is kept to show that the assignment records nothing.
    const int32_t steps = Undo_UndoStepsCount(hwnd());
    ASSERT_EQ(PutOn(s.get(), "SelectedPoint", VariantFromDispatch(to.get())), S_OK);
    EXPECT_EQ(PointsOf(polygon, true)[1].x, 100);
    EXPECT_EQ(Undo_UndoStepsCount(hwnd()), steps);
    EXPECT_FALSE(ctl->GetIsModified());

    // Each case names an object, the vertex selected in it, the kind that decides how its points
    // are read, and the identifier its undo step must carry: 220 for the polygon, 222 for the
    // polyline.
    struct Case {
        OBJHANDLE object;
        MAP_COORDPT vertex;
        bool polygon;
        uint16_t step;
    };
    // The release at the new point first, then one selected object.
    const auto expectToldInOrder = [&] {
        std::vector<RecordedEvent> told;
        // Other events are left out, so the comparison fixes the order of these two kinds and
        // their number but allows anything else between them.
        std::copy_if(sink->events.begin(), sink->events.end(), std::back_inserter(told),
                     [](const RecordedEvent &e) {
                         return e.id == EVENT_MOUSEEVENT || e.id == EVENT_SELECTIONCHANGED;
                     });
        EXPECT_EQ(told, (std::vector<RecordedEvent>{{EVENT_MOUSEEVENT, {70, 80, 514, 0}},
                                                    {EVENT_SELECTIONCHANGED, {1}}}));
    };
    for (const Case &c : {Case{polygon, {100, 0}, true, 220}, Case{polyline, {300, 300}, false, 222}}) {
        SCOPED_TRACE(c.step);
        // The object of the previous case would otherwise still be selected, and the selection
        // event is expected to report one object.
        map_selection_Clear(editing(), 0);
        SelectAt(c.object, c.vertex);
        // Selecting may itself raise events, so the mark and the recorded events are reset after
        // it; what is found below then comes from the assignment alone.
        ctl->SetIsModified(false);
        sink->events.clear();
        ASSERT_EQ(PutOn(s.get(), "SelectedPoint", VariantFromDispatch(to.get())), S_OK);
        const auto points = PointsOf(c.object, c.polygon);
        EXPECT_TRUE(
            std::any_of(points.begin(), points.end(), [](MAP_COORDPT p) { return p.x == 70 && p.y == 80; }));
        // Index 0 is the latest step, here the move just made.
        EXPECT_EQ(Undo_GetStepWithIndex(hwnd(), 0, 1), c.step);
        EXPECT_TRUE(ctl->GetIsModified());
        auto now = Obj(On(s.get(), "SelectedPoint"));
        EXPECT_EQ(Long(On(now.get(), "x")), 70);
        // The object's rectangle is that of its points now, so it is drawn
        // and found where it lies.
        MAP_COORDRECT bound{2147483647, 2147483647, -2147483647, -2147483647};
        SendOBJectMessage(ctl->wndRes()->kernel, 0, c.object, 0, GRM_GETBOUNDRECT, 0, LPARAM(&bound));
        // The rectangle starts inside out, with the largest values as minimum and the smallest as
        // maximum, so the first point sets all four sides. The polyline is the telling case: its
        // points become (200, 200) and (70, 80), so the rectangle must change from 200..300 both
        // ways to 70..200 by 80..200. The polygon's stays 0..100 both ways.
        MAP_COORDRECT spanned{2147483647, 2147483647, -2147483647, -2147483647};
        for (const MAP_COORDPT p : points) {
            spanned.x1 = std::min(spanned.x1, p.x), spanned.y1 = std::min(spanned.y1, p.y);
            spanned.x2 = std::max(spanned.x2, p.x), spanned.y2 = std::max(spanned.y2, p.y);
        }
        EXPECT_EQ(bound.x1, spanned.x1);
        EXPECT_EQ(bound.y1, spanned.y1);
        EXPECT_EQ(bound.x2, spanned.x2);
        EXPECT_EQ(bound.y2, spanned.y2);
        EXPECT_EQ(sink->Of(EVENT_MOUSEEVENT),
                  (std::vector<RecordedEvent>{{EVENT_MOUSEEVENT, {70, 80, 514, 0}}}));
        EXPECT_EQ(sink->Of(EVENT_SELECTIONCHANGED).size(), 1u);
        expectToldInOrder();
        // Set again where it now is: the host is told as before, but no
        // step is recorded and the map is not marked.
        ctl->SetIsModified(false);
        sink->events.clear();
        // The count is taken after the move, so it must stay the same when the vertex is set to
        // the place it already has.
        const int32_t moved = Undo_UndoStepsCount(hwnd());
        ASSERT_EQ(PutOn(s.get(), "SelectedPoint", VariantFromDispatch(to.get())), S_OK);
        EXPECT_EQ(Undo_UndoStepsCount(hwnd()), moved);
        EXPECT_FALSE(ctl->GetIsModified());
        const auto still = PointsOf(c.object, c.polygon);
        EXPECT_TRUE(std::equal(still.begin(), still.end(), points.begin(), points.end(),
                               [](MAP_COORDPT a, MAP_COORDPT b) { return a.x == b.x && a.y == b.y; }));
        EXPECT_EQ(sink->Of(EVENT_MOUSEEVENT),
                  (std::vector<RecordedEvent>{{EVENT_MOUSEEVENT, {70, 80, 514, 0}}}));
        EXPECT_EQ(sink->Of(EVENT_SELECTIONCHANGED).size(), 1u);
        expectToldInOrder();
        // Undone as one step.
        On(Property("UndoRedo").get(), "Undo", {VariantFromLong(1)});
        const auto undone = PointsOf(c.object, c.polygon);
        EXPECT_TRUE(std::any_of(undone.begin(), undone.end(),
                                [&](MAP_COORDPT p) { return p.x == c.vertex.x && p.y == c.vertex.y; }));
    }
}

// A polygon with a hole is one ring joined to the hole by a bridge, whose
// outer end and the hole's start each stand twice in it: the selected
// vertex moves at both places, so the bridge stays shut.
TEST_F(SelectionTest, AVertexThatStandsTwiceInARingMovesWhole)
{
    // The outer square runs from 200 to 500 and the hole from 300 to 400. (200, 200) stands at
    // indexes 0 and 6, (300, 300) at 1 and 5; the edges 0-1 and 5-6 are the bridge, walked once
    // each way. Moving only one of a pair would open it.
    const std::vector<MAP_COORDPT> ring = {{200, 200}, {300, 300}, {400, 300}, {400, 400}, {300, 400},
                                           {300, 300}, {200, 200}, {200, 500}, {500, 500}, {500, 200}};
    OBJHANDLE polygon = 0;
    ASSERT_EQ(map_polygon_Create(editing(), &polygon, ring.data(), int32_t(ring.size()), 0), 1);
    auto s = Selection();
    auto to = Point(150, 170);
    for (const MAP_COORDPT vertex : {MAP_COORDPT{200, 200}, MAP_COORDPT{300, 300}}) {
        SCOPED_TRACE(vertex.x);
        map_selection_Clear(editing(), 0);
        SelectAt(polygon, vertex);
        ASSERT_EQ(PutOn(s.get(), "SelectedPoint", VariantFromDispatch(to.get())), S_OK);
        const auto now = PointsOf(polygon, true);
        ASSERT_EQ(now.size(), ring.size());
        for (size_t i = 0; i < ring.size(); ++i) {
            // The expectation comes from the original ring: the two places that held the selected
            // vertex must now be (150, 170), and the other eight must be untouched.
            const bool moved = ring[i].x == vertex.x && ring[i].y == vertex.y;
            EXPECT_EQ(now[i].x, moved ? 150 : ring[i].x) << i;
            EXPECT_EQ(now[i].y, moved ? 170 : ring[i].y) << i;
        }
        // One undo must restore both places, and it gives the second vertex the original ring to
        // start from.
        On(Property("UndoRedo").get(), "Undo", {VariantFromLong(1)});
        const auto back = PointsOf(polygon, true);
        EXPECT_TRUE(std::equal(back.begin(), back.end(), ring.begin(), ring.end(),
                               [](MAP_COORDPT a, MAP_COORDPT b) { return a.x == b.x && a.y == b.y; }));
    }
}

TEST_F(SelectionTest, GroupedStepsAreUndoneAsOne)
{
    auto undo = Property("UndoRedo");
    auto objects = Property("MapObjects");
    // Counts are compared with this starting value, so steps already in the history do not matter.
    const int32_t before = Long(On(undo.get(), "UndoItemsCount"));
    // From here to a valid EndStep, what is recorded belongs to one group and undo is disabled.
    On(undo.get(), "BeginStep");
    for (int i = 0; i < 2; ++i) {
        auto poly = ComPtr<KrtPoly>::Adopt(new KrtPoly);
        poly->isPolyline = false;
        poly->points().Add(i * 100, 0);
        poly->points().Add(i * 100 + 50, 0);
        poly->points().Add(i * 100 + 50, 50);
        ASSERT_NE(Long(On(objects.get(), "Add", {VariantFromDispatch(poly.get())})), 0);
    }
    On(undo.get(), "Undo", {VariantFromLong(1)});
    EXPECT_EQ(Long(On(Property("MapPolygons").get(), "Count")), 2) << "no undo while a step is open";
    // Nor by the commands the host's Undo and Redo send.
    for (const int32_t command : {mCmdUndo, mCmdRedo}) {
        // The command returns 1 although it changes nothing, so the polygon count has to show that
        // the open step was left alone.
        EXPECT_EQ(ctl->Command(command), 1);
        EXPECT_EQ(Long(On(Property("MapPolygons").get(), "Count")), 2) << command;
    }
    On(undo.get(), "EndStep", {VariantFromShort(0)});
    EXPECT_EQ(ctl->wndRes()->undoEnabled, 0) << "an identifier below 1 leaves it open";
    On(undo.get(), "EndStep", {VariantFromShort(6)});
    // Two polygons were added, yet the history has grown by one entry, which carries the
    // identifier given to EndStep.
    EXPECT_EQ(Long(On(undo.get(), "UndoItemsCount")), before + 1);
    auto item = Obj(On(undo.get(), "UndoItems", {VariantFromLong(0)}));
    ASSERT_TRUE(item);
    EXPECT_EQ(Long(On(item.get(), "Identifier")), 6);
    EXPECT_EQ(Text(On(item.get(), "Name")), OperationHumanName(6));
    // Valid indexes run from 0 to before, so before + 1 lies past the end. It gives a null object,
    // as does index 0 of the still empty redo list.
    EXPECT_EQ(On(undo.get(), "UndoItems", {VariantFromLong(before + 1)}).pdispVal, nullptr);
    EXPECT_EQ(On(undo.get(), "RedoItems", {VariantFromLong(0)}).pdispVal, nullptr);

    On(undo.get(), "Undo", {VariantFromLong(1)});
    EXPECT_EQ(Long(On(Property("MapPolygons").get(), "Count")), 0);
    EXPECT_EQ(Long(On(undo.get(), "RedoItemsCount")), 1);
    On(undo.get(), "Redo", {VariantFromLong(1)});
    EXPECT_EQ(Long(On(Property("MapPolygons").get(), "Count")), 2);
}

TEST(ExportParameters, ClampsAndOneMemberUnderBothNames)
{
    auto p = ComPtr<KrtExportParameters>::Adopt(new KrtExportParameters);
    struct Case {
        const char *name;
        int32_t put, read;
    };
    // The JPG degree is held to 1..100: 0 becomes 1 and 250 becomes 100. The PNG values are not
    // cut to a limit; the expected numbers agree with the C++ remainder of division by 4, which
    // keeps the sign: 6 gives 2, 5 gives 1, -7 gives -3, and -1 and 3 stay.
    for (const Case &c : {Case{"JpgCompressionDegree", 0, 1}, Case{"JpgCompressionDegree", 250, 100},
                          Case{"JpgCompressionDegree", 55, 55}, Case{"PNGExportMode", 6, 2},
                          Case{"PngExportMode", -1, -1}, Case{"PngExportMode", 5, 1},
                          Case{"PngCompressionLevel", -7, -3}, Case{"PngCompressionLevel", 3, 3}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.put));
        ASSERT_EQ(PutByName(p.get(), c.name, VariantFromLong(c.put)), S_OK);
        const Variant v = CallByName(p.get(), c.name, DISPATCH_PROPERTYGET);
        EXPECT_EQ(v.lVal, c.read);
    }
    // Both spellings must resolve to the same identifier, so a value put under one name is read
    // under the other.
    DISPID a = 0, b = 0;
    const std::string n1 = "PngExportMode", n2 = "PNGExportMode";
    p->GetIDsOfNames({&n1, 1}, {&a, 1});
    p->GetIDsOfNames({&n2, 1}, {&b, 1});
    EXPECT_EQ(a, 2);
    EXPECT_EQ(a, b);
    int16_t engine[4];
    // The cases above end with a degree of 55 and a mode of 1, and these are the values expected
    // in slots 0 and 3; a change to the order of the cases changes them too.
    p->ToEngine(engine);
    EXPECT_EQ(engine[0], 55);
    EXPECT_EQ(engine[3], 1);
}

// Registers a projection under the engine's settings key, with the display name as value name and
// the module's file as data, and names the folder of the modules in the environment. The dialog
// test finds its list entry through this registration.
class ProjectionTest : public ObjectModelTest {
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        setenv("MAP_MODULES_DIR", MAP_MODULES_DIR, 1);
        HKEY key = 0;
        const std::string path = std::string(kEngineSettingsKey) + "\\" + kProjectionsSubkey;
        RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr);
        const std::string file = "tm.so";
        // The size of a REG_SZ value includes the closing zero, hence one more than the length of
        // the string.
        RegSetValueExA(key, "Transverse Mercator", 0, REG_SZ, reinterpret_cast<const BYTE *>(file.c_str()),
                       DWORD(file.size() + 1));
        RegCloseKey(key);
    }
    void TearDown() override
    {
        // The hook is cleared even when a test ended early, so that it does not answer the dialogs
        // of a later test.
        SetModalDialogHook({});
        unsetenv("MAP_MODULES_DIR");
        ObjectModelTest::TearDown();
    }
};

TEST_F(ProjectionTest, ABareModuleNameIsLookedForBesideTheLibrary)
{
    // The address of a function inside the library identifies the module it was loaded from. The
    // folder ends with its separator, since the file name is appended to it directly.
    const std::string folder = ModuleFolderOf(reinterpret_cast<const void *>(&KrtProjection::FullModulePath));
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(KrtProjection::FullModulePath("tm.so"), folder + "tm.so");
    EXPECT_EQ(KrtProjection::FullModulePath("/opt/x/tm.so"), "/opt/x/tm.so");

    // Before a module is loaded the object still answers: not valid, empty names, a conversion
    // result of 0, and default systems and units.
    auto p = ComPtr<KrtProjection>::Adopt(new KrtProjection);
    EXPECT_FALSE(On(p.get(), "IsValid").boolVal);
    EXPECT_EQ(Text(On(p.get(), "Name")), "");
    EXPECT_EQ(Text(On(p.get(), "GetPathFromhLib")), "");
    auto a = Point(1, 2), b = Point(0, 0);
    EXPECT_EQ(Long(On(p.get(), "Forward", {VariantFromDispatch(a.get()), VariantFromDispatch(b.get())})), 0);
    EXPECT_EQ(Long(On(p.get(), "GetBaseCoordSystem")), CS_SPHERIC);
    EXPECT_EQ(Long(On(p.get(), "UnitTransformed")), 4);

    // Setting the path loads the module. Path then reads back the text as given, while
    // GetPathFromhLib gives the file that was really loaded, with its folder.
    ASSERT_EQ(PutOn(p.get(), "Path", VariantFromString("tm.so")), S_OK);
    EXPECT_EQ(Text(On(p.get(), "Path")), "tm.so");
    ASSERT_TRUE(On(p.get(), "IsValid").boolVal);
    const std::string file = Text(On(p.get(), "GetPathFromhLib"));
    EXPECT_EQ(file.substr(file.size() - 6), "/tm.so");
    EXPECT_NE(Text(On(p.get(), "Name")), "");
    EXPECT_EQ(Long(On(p.get(), "Forward", {VariantFromDispatch(a.get()), VariantFromDispatch(b.get())})), 1);
    EXPECT_EQ(Long(On(p.get(), "Forward",
                      {VariantFromDispatch(a.get()), VariantFromDispatch(Rect(0, 0, 0, 0).get())})),
              0)
        << "a rectangle is not a point";

    // Names come from the module, so the test does not fix their wording but turns a number into a
    // name and back. An unknown name gives -1 and an unknown number an empty name.
    const std::string metre = Text(On(p.get(), "GetUnitName", {VariantFromLong(4)}));
    ASSERT_FALSE(metre.empty());
    EXPECT_EQ(Long(On(p.get(), "GetUnitID", {VariantFromString(metre)})), 4);
    EXPECT_EQ(Long(On(p.get(), "GetUnitID", {VariantFromString("no such unit")})), -1);
    const std::string datum = Text(On(p.get(), "GetDatumName", {VariantFromLong(116)}));
    EXPECT_EQ(Long(On(p.get(), "GetDatumID", {VariantFromString(datum)})), 116);
    EXPECT_EQ(Text(On(p.get(), "GetDatumName", {VariantFromLong(5000)})), "");
}

// A projection whose base system is cartesian and whose transformed system
// is spheric converts through the module's inverse: its Forward takes the
// other object's Forward result back to the geographic point, whether the
// systems were set before or after the module was loaded, and systems set
// back to the usual direction convert forward again.
TEST_F(ProjectionTest, AReversedProjectionConvertsThroughTheModulesInverse)
{
    // The result arrives in the second point, which the call fills in; the return value of 1 is
    // checked here for every conversion.
    auto convert = [](KrtProjection *p, const char *member, int32_t x, int32_t y) {
        auto from = Point(x, y), to = Point(0, 0);
        EXPECT_EQ(Long(On(p, member, {VariantFromDispatch(from.get()), VariantFromDispatch(to.get())})), 1);
        return std::pair{to->x, to->y};
    };
    auto usual = ComPtr<KrtProjection>::Adopt(new KrtProjection);
    ASSERT_EQ(PutOn(usual.get(), "Path", VariantFromString("tm.so")), S_OK);
    // 15 degrees east, 45 degrees north, in tenths of a second.
    const int32_t lon = 15 * 36000, lat = 45 * 36000;
    const auto [east, north] = convert(usual.get(), "Forward", lon, lat);
    ASSERT_GT(std::abs(east) + std::abs(north), 1000) << "the point is converted to metres";

    auto reverse = [](KrtProjection *p) {
        // Systems and units are exchanged together: the base becomes cartesian in unit 4 and the
        // transformed side spheric in unit 6. A failed ASSERT in here leaves only this lambda, not
        // the test.
        On(p, "SetBaseCoordSystem", {VariantFromLong(CS_CARTESIAN)});
        On(p, "SetTransformedCoordSystem", {VariantFromLong(CS_SPHERIC)});
        ASSERT_EQ(PutOn(p, "UnitBase", VariantFromLong(4)), S_OK);
        ASSERT_EQ(PutOn(p, "UnitTransformed", VariantFromLong(6)), S_OK);
    };
    for (const bool pathFirst : {false, true}) {
        SCOPED_TRACE(pathFirst ? "module loaded first" : "systems set first");
        auto p = ComPtr<KrtProjection>::Adopt(new KrtProjection);
        if (pathFirst)
            ASSERT_EQ(PutOn(p.get(), "Path", VariantFromString("tm.so")), S_OK);
        reverse(p.get());
        if (!pathFirst)
            ASSERT_EQ(PutOn(p.get(), "Path", VariantFromString("tm.so")), S_OK);
        // The tolerance of 2 allows for coordinates being rounded to whole numbers on the way
        // there and again on the way back.
        const auto [x, y] = convert(p.get(), "Forward", east, north);
        EXPECT_NEAR(x, lon, 2);
        EXPECT_NEAR(y, lat, 2);
        const auto [e, n] = convert(p.get(), "Backward", lon, lat);
        EXPECT_NEAR(e, east, 2);
        EXPECT_NEAR(n, north, 2);

        // Back to the usual direction, and a second reversal: the entries
        // are exchanged once, never twice.
        On(p.get(), "SetBaseCoordSystem", {VariantFromLong(CS_SPHERIC)});
        On(p.get(), "SetTransformedCoordSystem", {VariantFromLong(CS_CARTESIAN)});
        ASSERT_EQ(PutOn(p.get(), "UnitBase", VariantFromLong(6)), S_OK);
        ASSERT_EQ(PutOn(p.get(), "UnitTransformed", VariantFromLong(4)), S_OK);
        const auto [e2, n2] = convert(p.get(), "Forward", lon, lat);
        EXPECT_NEAR(e2, east, 2);
        EXPECT_NEAR(n2, north, 2);
        // The second call sets what is already set. If each call simply toggled the direction, two
        // would cancel out and Forward would no longer lead back to the geographic point.
        reverse(p.get());
        reverse(p.get());
        const auto [x2, y2] = convert(p.get(), "Forward", east, north);
        EXPECT_NEAR(x2, lon, 2);
        EXPECT_NEAR(y2, lat, 2);
    }
}

TEST_F(ProjectionTest, SelectProjectionRunsTheEnginesDialogs)
{
    // The hook runs in place of each dialog and works its controls. Dialog 139 offers the
    // registered projections; any other one is taken as the parameter dialog that follows, where
    // button 610 is pressed and OK must then be enabled. The result returned is the one the click
    // on OK left in the dialog.
    SetModalDialogHook([](QDialog &d, int id) {
        if (id == 139) {
            auto *list = DialogItemAs<QListWidget>(&d, 600);
            list->setCurrentItem(list->findItems("Transverse Mercator", Qt::MatchStartsWith).value(0));
            DialogItemAs<QPushButton>(&d, IDOK)->click();
            return d.result();
        }
        DialogItemAs<QPushButton>(&d, 610)->click();
        EXPECT_TRUE(DialogItemAs<QPushButton>(&d, IDOK)->isEnabled());
        DialogItemAs<QPushButton>(&d, IDOK)->click();
        return d.result();
    });
    auto p = ComPtr<KrtProjection>::Adopt(new KrtProjection);
    EXPECT_TRUE(On(p.get(), "SelectProjection", {VariantFromLong(0)}).boolVal);
    EXPECT_TRUE(On(p.get(), "IsValid").boolVal);
    // From here each dialog is cancelled at once: the call must return false, and the module
    // chosen before must stay loaded.
    SetModalDialogHook([](QDialog &, int) { return IDCANCEL; });
    EXPECT_FALSE(On(p.get(), "SelectProjection", {VariantFromLong(0)}).boolVal);
    EXPECT_TRUE(On(p.get(), "IsValid").boolVal) << "cancelling keeps the module";
}

TEST_F(ObjectModelTest, ZoomingOutAboutTheViewWithAnEmptyRectangle)
{
    const MAP_COORDRECT before = ctl->view()->worldRect;
    auto zeros = Rect(0, 0, 0, 0);
    // The empty rectangle names no area, and the false asks for zooming out, so the view itself is
    // the reference: twice the extent about the same centre.
    ASSERT_EQ(Long(Call("Zoom", {VariantFromDispatch(zeros.get()), VariantFromBool(false)})), 1);
    const MAP_COORDRECT after = ctl->view()->worldRect;
    // One operand is made a double before subtracting, so that a view spanning much of the 32-bit
    // range cannot overflow.
    const double w0 = double(before.x2) - before.x1, w1 = double(after.x2) - after.x1;
    const double h0 = double(before.y2) - before.y1, h1 = double(after.y2) - after.y1;
    EXPECT_NEAR(w1 / w0, 2.0, 0.02);
    EXPECT_NEAR(h1 / h0, 2.0, 0.02);
    // The centre may shift by at most one hundredth of the old width, which leaves room for
    // rounding and fitting to the window.
    EXPECT_NEAR((double(after.x1) + after.x2) / 2, (double(before.x1) + before.x2) / 2, w0 * 0.01);
    EXPECT_NEAR((double(after.y1) + after.y2) / 2, (double(before.y1) + before.y2) / 2, h0 * 0.01);
}

} // namespace
