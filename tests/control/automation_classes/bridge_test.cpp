// The bridge on a live control: typed objects create their engine objects
// with one undo step each, are written back and read back, refused
// geometry changes nothing, and objects that outlive their map answer as
// free-standing ones.
#include "tests/control/control_fixture.h"
#include "tests/control/automation_classes/automation_fixture.h"

#include "control/automation/library_objects.h"
#include "engine/editing/tools/nail.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/groups.h"
#include "engine/kernel/layer_groups.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_queries.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/undo.h"
#include "engine/presentation/legend/legend.h"
#include "engine/presentation/pres_records.h"
#include "engine/view/raster/raster_object.h"
#include "engine/view/text/window_text.h"
#include "engine/editing/window_level/page.h"
#include "engine/window/undo_window.h"
#include "engine/editing/window_level/window_groups.h"
#include "engine/editing/window_level/window_identifiers.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/editing/window_level/window_objects.h"
#include "engine/editing/window_level/window_selection.h"
#include "engine/window/window_queries.h"
#include "engine/window/window_rasters.h"
#include "platform/message_box.h"

#include <QImage>
#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

class Bridge : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        previousHook = SetMessageBoxHook([this](const MessageBoxRequest &r) {
            boxes.push_back(r);
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook(previousHook);
        ControlTest::TearDown();
    }

    _WNDRES *rec() { return ctl->wndRes(); }
    OBJectKernel *kernel() { return rec()->kernel; }
    int32_t steps() { return Undo_UndoStepsCount(hwnd()); }
    uint16_t lastStep() { return Undo_GetStepWithIndex(hwnd(), 0, 1); }
    int32_t objects() { return GetHandlesCount(rec(), 0x800); }
    bool modified() { return (rec()->flags & WNDRES_MODIFIED) != 0; }
    void clearModified() { rec()->flags &= uint16_t(~WNDRES_MODIFIED); }
    // A layer and a group named so, both added to the map.
    std::pair<ComPtr<KrtLayer>, ComPtr<KrtGroup>> AddedLayerAndGroup(const char *groupName)
    {
        auto layer = Make<KrtLayer>();
        EXPECT_NE(KrtObjectFromAutomation(*ctl, D(layer.get())), 0u);
        auto group = Make<KrtGroup>();
        group->name = groupName;
        EXPECT_NE(KrtObjectFromAutomation(*ctl, D(group.get())), 0u);
        return {layer, group};
    }

    // The dispatch error of a bridge call, 0 when it raised none.
    int32_t Raised(const std::function<void()> &call, std::string *text = nullptr)
    {
        try {
            call();
        } catch (const AutomationException &e) {
            if (text)
                *text = e.text();
            return e.code();
        }
        return 0;
    }

    // A ranges presentation in the map's list, for legends.
    OBJHANDLE NewPresentation()
    {
        const OBJHANDLE pres = CreatePresDescr(kernel(), PRES_RANGES, "Land use");
        InsertRefInPos(kernel(), GetRootOBJect(hwnd(), CLASS_PRESLIST), REF_PRES_DESCR, pres, -1, -1);
        return pres;
    }

    std::vector<MessageBoxRequest> boxes;
    MessageBoxHook previousHook;
};

TEST_F(Bridge, PolysNeedEnoughPointsAndRefusedOnesChangeNothing)
{
    struct Case {
        bool polyline;
        int points;
        int32_t error;
        const char *text;
        uint16_t step;
    };
    const Case cases[] = {
        {false, 2, kErrorRefusedGeometry, "Polygon must have more than two points", 0},
        {false, 0, kErrorRefusedGeometry, "Polygon must have more than two points", 0},
        {true, 1, kErrorRefusedGeometry, "Polyline must have more than one point", 0},
        {true, 2, 0, "", 3},
        {false, 3, 0, "", 2},
    };
    for (const Case &c : cases) {
        auto poly = Make<KrtPoly>();
        poly->isPolyline = c.polyline;
        for (int i = 0; i < c.points; ++i)
            poly->points().Add(i * 100, i * i * 10);
        const int32_t before = objects(), stepsBefore = steps();
        clearModified();
        std::string text;
        OBJHANDLE h = 0;
        EXPECT_EQ(Raised([&] { h = KrtObjectFromAutomation(*ctl, D(poly.get())); }, &text), c.error);
        EXPECT_EQ(text, c.text);
        if (c.error) {
            EXPECT_EQ(objects(), before);
            EXPECT_EQ(steps(), stepsBefore);
            EXPECT_FALSE(modified());
            EXPECT_EQ(poly->hObject, 0u);
            EXPECT_FALSE(poly->map.bound());
            continue;
        }
        ASSERT_NE(h, 0u);
        EXPECT_EQ(poly->hObject, h);
        EXPECT_EQ(poly->hLayer, ctl->GetObjectLayer(0));
        EXPECT_EQ(poly->map.control(), ctl);
        EXPECT_EQ(lastStep(), c.step);
        EXPECT_EQ(steps(), stepsBefore + 1);
        EXPECT_TRUE(modified());
        EXPECT_EQ(ctl->GetObjectType(h), c.polyline ? 1 : 2);
    }
}

TEST_F(Bridge, PolysReadBackAsCopiesAndUpdateByTheirOwnHandle)
{
    const OBJHANDLE polygon = Polygon({{0, 0}, {100, 0}, {100, 100}});
    ComPtr<IDispatch> read = ComPtr<IDispatch>::Adopt(KrtObjectReadEngine(*ctl, polygon));
    KrtPoly *poly = LibraryObjectAs<KrtPoly>(read.get());
    ASSERT_NE(poly, nullptr);
    EXPECT_FALSE(poly->isPolyline);
    EXPECT_EQ(poly->hObject, polygon);
    ASSERT_EQ(poly->points().count(), 3);
    EXPECT_EQ(poly->points().points()[1].x, 100);
    // The read-back list's rectangle stays empty.
    EXPECT_EQ(poly->points().bound.x1, 2147483647);

    poly->points().Add(-50, 50);
    clearModified();
    EXPECT_EQ(KrtObjectUpdateEngine(*ctl, read.get()), polygon);
    int32_t total = 0;
    map_polygon_Get(hwnd(), polygon, &total, nullptr, 0);
    EXPECT_EQ(total, 4);
    EXPECT_TRUE(modified());

    // Updated to two points, a polygon is refused and stays as it was.
    poly->points().SetCount(2);
    EXPECT_EQ(Raised([&] { KrtObjectUpdateEngine(*ctl, read.get()); }), kErrorRefusedGeometry);
    map_polygon_Get(hwnd(), polygon, &total, nullptr, 0);
    EXPECT_EQ(total, 4);
}

TEST_F(Bridge, ATextWithoutFontNameTakesTheDefaultDescription)
{
    auto text = Make<KrtText>();
    const int32_t stepsBefore = steps();
    const OBJHANDLE h = KrtObjectFromAutomation(*ctl, D(text.get()));
    ASSERT_NE(h, 0u);
    EXPECT_EQ(lastStep(), 4);
    EXPECT_EQ(steps(), stepsBefore + 1);
    char face[64] = {}, buffer[16] = {};
    int32_t size = 0;
    map_text_GetEx(hwnd(), h, nullptr, buffer, sizeof buffer, nullptr, face, sizeof face, &size, nullptr,
                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(face, "Arial");
    EXPECT_EQ(size, 10);
    EXPECT_STREQ(buffer, "x");
    EXPECT_EQ(text->hObject, h);
    EXPECT_EQ(text->map.control(), ctl);
    // A bound text made by hand carries no identifier reference.
    EXPECT_FALSE(GetValue(D(text.get()), "IsDerivedFromID").boolVal);
}

// A size of 0 or less stands for the font description's size, and a
// description of no size for the default one: no text is made invisible.
TEST_F(Bridge, ATextOfNoSizeTakesTheDescriptionsOrTheDefault)
{
    struct Case {
        int32_t size, fontSize, made;
    };
    const Case cases[] = {{0, 14, 14}, {-3, 14, 14}, {INT32_MIN, 14, 14}, {-3, 0, 10},
                          {0, -8, 10}, {7, 14, 7},   {-1, -1, 10}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.fontSize);
        auto text = Make<KrtText>();
        text->size = c.size;
        text->font.size = c.fontSize;
        const OBJHANDLE h = KrtObjectFromAutomation(*ctl, D(text.get()));
        ASSERT_NE(h, 0u);
        int32_t size = 0;
        map_text_GetEx(hwnd(), h, nullptr, nullptr, 0, nullptr, nullptr, 0, &size, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(size, c.made);
    }
}

TEST_F(Bridge, LabelTextsOfIdentifiersAreDerivedFromThem)
{
    const OBJHANDLE polygon = Polygon({{0, 0}, {100, 0}, {100, 100}});
    ASSERT_EQ(ctl->SetObjectID(polygon, true, "P-17", 1), 1);
    OBJHANDLE label = 0, secondary = 0;
    char primary[16] = {};
    map_object_id_Get(hwnd(), polygon, primary, sizeof primary, nullptr, 0, &label, &secondary);
    ASSERT_NE(label, 0u);
    ComPtr<IDispatch> read = ComPtr<IDispatch>::Adopt(KrtObjectReadEngine(*ctl, label));
    ASSERT_EQ(AutomationObjectType(read.get()), kObjectTypeText);
    EXPECT_TRUE(GetValue(read.get(), "IsDerivedFromID").boolVal);
    EXPECT_EQ(GetText(read.get(), "Text"), "P-17");
}

TEST_F(Bridge, FontNameWinsAtCreationTheFontDescriptionAtUpdate)
{
    auto text = Make<KrtText>();
    PutValue(D(text.get()), "Text", VariantFromString("Label & <b>"));
    PutValue(D(text.get()), "FontName", VariantFromString("Courier New"));
    ComPtr<IDispatch> font =
        ComPtr<IDispatch>::Adopt(FontObjectFromDescription({12, "Times New Roman", 0, 0}));
    PutValue(D(text.get()), "Font", VariantFromDispatch(font.get()));
    PutValue(D(text.get()), "HorizontalAlignment", VariantFromLong(1));
    PutValue(D(text.get()), "Escapement", VariantFromLong(450));
    PutValue(D(text.get()), "Rotation", VariantFromLong(77));
    const OBJHANDLE h = KrtObjectFromAutomation(*ctl, D(text.get()));
    ASSERT_NE(h, 0u);
    auto face = [&] {
        char f[64] = {};
        map_text_GetEx(hwnd(), h, nullptr, nullptr, 0, nullptr, f, sizeof f, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr);
        return std::string(f);
    };
    EXPECT_EQ(face(), "Courier New");
    EXPECT_EQ(KrtObjectUpdateEngine(*ctl, D(text.get())), h);
    EXPECT_EQ(face(), "Times New Roman");

    ComPtr<IDispatch> read = ComPtr<IDispatch>::Adopt(KrtObjectReadEngine(*ctl, h));
    KrtText *back = LibraryObjectAs<KrtText>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->text, "Label & <b>");
    EXPECT_EQ(back->size, 12);
    EXPECT_EQ(back->font.size, 12);
    EXPECT_EQ(back->font.face, "Times New Roman");
    EXPECT_EQ(back->faceName, "Times New Roman");
    EXPECT_EQ(GetText(read.get(), "FontName"), "Times New Roman");
    EXPECT_EQ(back->escapement, 450);
    EXPECT_EQ(back->rotation, 0);
    EXPECT_EQ(GetLong(read.get(), "HorizontalAlignment"), 1);
    EXPECT_EQ(back->hLayer, ctl->GetObjectLayer(h));
}

TEST_F(Bridge, ALayerNumberedMinusOneReadsTheEnginesNumberBack)
{
    struct Case {
        int32_t number;
        bool rangeApplied;
    };
    for (const Case &c : {Case{-1, true}, Case{5, false}}) {
        auto layer = Make<KrtLayer>();
        layer->number = c.number;
        layer->visibleFromScale = 50000;
        layer->visibleToScale = 1000;
        PutValue(D(layer.get()), "Name", VariantFromString(std::string(60, 'N')));
        const OBJHANDLE h = KrtObjectFromAutomation(*ctl, D(layer.get()));
        ASSERT_NE(h, 0u);
        EXPECT_EQ(lastStep(), 8);
        int32_t number = 0;
        char name[64] = {};
        map_layer_Get(hwnd(), h, nullptr, nullptr, 0, &number, name, sizeof name, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr);
        EXPECT_EQ(layer->number, number);
        if (c.number >= 0)
            EXPECT_EQ(number, c.number);
        else
            EXPECT_GT(number, 0);
        EXPECT_EQ(std::string(name), std::string(47, 'N'));
        double from = -1, to = -1;
        LayerZoomGet(kernel(), h, &from, &to);
        EXPECT_EQ(from, c.rangeApplied ? 50000 : 0) << c.number;
        EXPECT_EQ(to, c.rangeApplied ? 1000 : 0) << c.number;
    }
}

TEST_F(Bridge, LayerUpdatesAreOneUndoableStep)
{
    auto layer = Make<KrtLayer>();
    layer->name = "Roads";
    const OBJHANDLE h = KrtObjectFromAutomation(*ctl, D(layer.get()));
    ASSERT_NE(h, 0u);

    ComPtr<IDispatch> read = ComPtr<IDispatch>::Adopt(KrtObjectReadEngine(*ctl, h));
    KrtLayer *copy = LibraryObjectAs<KrtLayer>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Roads");
    EXPECT_EQ(copy->number, layer->number);
    copy->name = "Rivers";
    // A new layer has no fill: the fill colour counts once that flag is off.
    EXPECT_TRUE(copy->flags & KrtLayer::kNoFillColor);
    copy->flags &= uint16_t(~KrtLayer::kNoFillColor);
    copy->fillColor = 0x00FF8000;
    copy->fillPattern = 3;
    copy->lineStyle().width = 4;
    copy->lineStyle().color = 0x0000FF;
    copy->transparency = 40;
    clearModified();
    EXPECT_EQ(KrtObjectUpdateEngine(*ctl, read.get()), h);
    EXPECT_EQ(lastStep(), 261);
    EXPECT_TRUE(modified());

    ComPtr<IDispatch> again = ComPtr<IDispatch>::Adopt(KrtObjectReadEngine(*ctl, h));
    KrtLayer *now = LibraryObjectAs<KrtLayer>(again.get());
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->name, "Rivers");
    EXPECT_EQ(now->fillColor, 0x00FF8000u);
    EXPECT_EQ(now->fillPattern, 3);
    EXPECT_EQ(now->lineStyle().width, 4);
    EXPECT_EQ(now->lineStyle().color, 0x0000FFu);
    EXPECT_EQ(now->transparency, 40);

    ASSERT_EQ(Call("Command", {VariantFromLong(mCmdUndo)}).lVal, 1);
    char name[64] = {};
    map_layer_Get(hwnd(), h, nullptr, nullptr, 0, nullptr, name, sizeof name, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "Roads");

    // Something that is not a layer is not written as one.
    auto bogus = Make<KrtLayer>();
    bogus->hObject = Polygon({{0, 0}, {5, 0}, {5, 5}});
    const int32_t stepsBefore = steps();
    EXPECT_EQ(KrtObjectUpdateEngine(*ctl, D(bogus.get())), 0u);
    EXPECT_EQ(steps(), stepsBefore);
}

// A copy given another layer's number refuses the whole update, inside a
// host's step and outside one: the name, the look and the number stay as
// they were, the host is answered 0, and neither a step nor a change entry
// nor a modified mark is left.
TEST_F(Bridge, ALayerUpdateWithAnotherLayersNumberWritesNothing)
{
    auto roads = Make<KrtLayer>();
    roads->name = "Roads";
    roads->number = 30;
    auto rivers = Make<KrtLayer>();
    rivers->name = "Rivers";
    rivers->number = 31;
    ASSERT_NE(KrtObjectFromAutomation(*ctl, D(roads.get())), 0u);
    const OBJHANDLE h = KrtObjectFromAutomation(*ctl, D(rivers.get()));
    ASSERT_NE(h, 0u);
    for (const short hostStep : {1, 0}) {
        rec()->undoEnabled = hostStep ? 0 : 1;
        ComPtr<IDispatch> read = ComPtr<IDispatch>::Adopt(KrtObjectReadEngine(*ctl, h));
        KrtLayer *copy = LibraryObjectAs<KrtLayer>(read.get());
        ASSERT_NE(copy, nullptr);
        copy->number = 30;
        copy->name = "Canals";
        copy->lineStyle().width = 6;
        copy->transparency = 20;
        clearModified();
        const int32_t stepsBefore = steps();
        const int recordsBefore = Undo_GetPositionCurStep(kernel());
        EXPECT_EQ(KrtObjectUpdateEngine(*ctl, read.get()), 0u) << hostStep;
        EXPECT_FALSE(modified()) << hostStep;
        EXPECT_EQ(steps(), stepsBefore) << hostStep;
        EXPECT_EQ(Undo_GetPositionCurStep(kernel()), recordsBefore) << hostStep;
        ComPtr<IDispatch> again = ComPtr<IDispatch>::Adopt(KrtObjectReadEngine(*ctl, h));
        KrtLayer *now = LibraryObjectAs<KrtLayer>(again.get());
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->number, 31) << hostStep;
        EXPECT_EQ(now->name, "Rivers") << hostStep;
        EXPECT_NE(now->lineStyle().width, 6) << hostStep;
        EXPECT_NE(now->transparency, 20) << hostStep;
    }
    rec()->undoEnabled = 1;
}

TEST_F(Bridge, ThePageLayerKeepsItsNumberAndNameAndActivationIsUndone)
{
    const OBJHANDLE page = GetPageLayer(hwnd());
    ASSERT_NE(page, 0u);
    ComPtr<IDispatch> read = ComPtr<IDispatch>::Adopt(KrtObjectReadEngine(*ctl, page));
    KrtLayer *copy = LibraryObjectAs<KrtLayer>(read.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->number, INT32_MAX);
    const std::string name = copy->name;
    copy->number = 3;
    copy->name = "Renamed";
    EXPECT_EQ(KrtObjectUpdateEngine(*ctl, read.get()), page);
    EXPECT_EQ(copy->number, INT32_MAX);
    char now[64] = {};
    map_layer_Get(hwnd(), page, nullptr, nullptr, 0, nullptr, now, sizeof now, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr);
    EXPECT_EQ(std::string(now), name);

    // Making another layer active is one step that undo takes back.
    const OBJHANDLE active = ctl->GetObjectLayer(0);
    auto layer = Make<KrtLayer>();
    const OBJHANDLE h = KrtObjectFromAutomation(*ctl, D(layer.get()));
    ASSERT_NE(h, 0u);
    ASSERT_EQ(ctl->GetObjectLayer(0), active);
    ComPtr<IDispatch> other = ComPtr<IDispatch>::Adopt(KrtObjectReadEngine(*ctl, h));
    ASSERT_EQ(PutValue(other.get(), "Active", VariantFromBool(true)).hr, S_OK);
    EXPECT_EQ(KrtObjectUpdateEngine(*ctl, other.get()), h);
    EXPECT_EQ(ctl->GetObjectLayer(0), h);
    ASSERT_EQ(Call("Command", {VariantFromLong(mCmdUndo)}).lVal, 1);
    EXPECT_EQ(ctl->GetObjectLayer(0), active);
}

TEST_F(Bridge, DeletingALayerIsStep102AndAPolygonNoStepOfItsOwn)
{
    auto layer = Make<KrtLayer>();
    const OBJHANDLE h = KrtObjectFromAutomation(*ctl, D(layer.get()));
    ASSERT_NE(h, 0u);
    const int32_t layers = GetLayersCount(rec());
    EXPECT_EQ(KrtObjectDeleteEngine(*ctl, h), 0);
    EXPECT_EQ(lastStep(), 102);
    EXPECT_EQ(GetLayersCount(rec()), layers - 1);

    const OBJHANDLE polygon = Polygon({{0, 0}, {10, 0}, {10, 10}});
    const int32_t stepsBefore = steps(), before = objects();
    clearModified();
    EXPECT_EQ(KrtObjectDeleteEngine(*ctl, polygon), 0);
    EXPECT_EQ(steps(), stepsBefore);
    EXPECT_EQ(objects(), before - 1);
    EXPECT_TRUE(modified());

    // Numbers that name no map object delete nothing: not the roots either.
    const int32_t all = int32_t(KernelGetHandlesCount(kernel()));
    clearModified();
    for (OBJHANDLE bogus : {OBJHANDLE(0), OBJHANDLE(1234), rec()->rootObject, OBJHANDLE(0xFFFFFFFF)})
        EXPECT_EQ(KrtObjectDeleteEngine(*ctl, bogus), 0);
    EXPECT_EQ(int32_t(KernelGetHandlesCount(kernel())), all);
    EXPECT_FALSE(modified());
}

// A host's Remove frees the object outside the history, whose step still
// names its handle: an object made afterwards does not take that handle,
// or undoing the removed object's step would take the new object away,
// and the next step would lose it for good.
TEST_F(Bridge, AHandleRemovedOutsideTheHistoryNamesNoLaterObject)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const OBJHANDLE removed =
        KrtObjectFromAutomation(*ctl, D(MakePoly(false, {{0, 0}, {600, 0}, {600, 400}}).get()));
    ASSERT_NE(removed, 0u);
    ASSERT_EQ(KrtObjectDeleteEngine(*ctl, removed), 0);
    ASSERT_EQ(HeadLock(kernel(), removed), nullptr) << "freed";
    const OBJHANDLE later = Polygon({{1000, 1000}, {1600, 1000}, {1600, 1400}});
    ASSERT_NE(later, 0u);
    EXPECT_NE(later, removed) << "a handle the history names is handed out again";
    const QByteArray before = SavedTo(dir.filePath("before.map"));

    // Undo of the removed object's step finds nothing of it to take away.
    ASSERT_EQ(ctl->Command(mCmdUndo), 1);
    EXPECT_TRUE(IsOBJectInDocument(kernel(), later));
    EXPECT_EQ(SavedTo(dir.filePath("undone.map")), before);

    // A new step drops the undone one; the later object stays with it.
    const OBJHANDLE next = KrtObjectFromAutomation(*ctl, D(MakePoly(true, {{0, 2000}, {500, 2500}}).get()));
    ASSERT_NE(next, 0u);
    EXPECT_TRUE(IsOBJectInDocument(kernel(), later));
    ASSERT_EQ(ctl->Command(mCmdUndo), 1);
    EXPECT_FALSE(IsOBJectInDocument(kernel(), next));
    EXPECT_TRUE(IsOBJectInDocument(kernel(), later));

    // Once the history lets the handle go, it is handed out again.
    ASSERT_EQ(Undo_Reset(kernel()), 1);
    const OBJHANDLE after = Polygon({{0, 0}, {10, 0}, {10, 10}});
    EXPECT_EQ(after, removed);
}

// A poly never added, written back (an object's Poly or an Item put), gets
// a new object of its own: that is a creation, one step that Undo takes
// back, in a host's step a part of it.
TEST_F(Bridge, AWriteBackOfAPolyNeverAddedIsOneCreation)
{
    for (const bool polyline : {false, true}) {
        const int32_t before = steps();
        auto poly =
            polyline ? MakePoly(true, {{0, 0}, {600, 400}}) : MakePoly(false, {{0, 0}, {600, 0}, {600, 400}});
        const OBJHANDLE h = KrtObjectUpdateEngine(*ctl, D(poly.get()));
        ASSERT_NE(h, 0u) << polyline;
        EXPECT_EQ(poly->hObject, h);
        EXPECT_EQ(steps(), before + 1) << polyline;
        EXPECT_EQ(lastStep(), polyline ? 3 : 2);
        ASSERT_EQ(ctl->Command(mCmdUndo), 1);
        EXPECT_FALSE(IsOBJectInDocument(kernel(), h)) << polyline;
    }
    // Inside a host's step the creation is part of it.
    const int32_t before = steps();
    rec()->undoEnabled = 0;
    auto poly = MakePoly(false, {{0, 0}, {600, 0}, {600, 400}});
    const OBJHANDLE h = KrtObjectUpdateEngine(*ctl, D(poly.get()));
    ASSERT_NE(h, 0u);
    EXPECT_EQ(steps(), before) << "no step of its own";
    rec()->undoEnabled = 1;
    Undo_SetNewStep(hwnd(), kernel(), 7);
    EXPECT_EQ(steps(), before + 1);
    ASSERT_EQ(ctl->Command(mCmdUndo), 1);
    EXPECT_FALSE(IsOBJectInDocument(kernel(), h));
}

// A text copy whose handle names a polygon is refused inside a host's step
// too, and leaves no entry of the polygon in that step.
TEST_F(Bridge, ARefusedTextWriteBackLeavesNoEntryInTheHostsStep)
{
    const OBJHANDLE polygon =
        KrtObjectFromAutomation(*ctl, D(MakePoly(false, {{0, 0}, {600, 0}, {600, 400}}).get()));
    ASSERT_NE(polygon, 0u);
    auto text = Make<KrtText>();
    text->hObject = polygon;
    rec()->undoEnabled = 0;
    const int recordsBefore = Undo_GetPositionCurStep(kernel());
    EXPECT_EQ(KrtObjectUpdateEngine(*ctl, D(text.get())), 0u);
    EXPECT_EQ(Undo_GetPositionCurStep(kernel()), recordsBefore);
    rec()->undoEnabled = 1;
}

// The page, its nail and their layer are no objects to delete, by the
// automation's Remove or by Discard of a selection that holds them: the map
// keeps its page (Page Setup cannot make another). The other selected
// objects are still discarded.
TEST_F(Bridge, ThePageAndItsNailAreNotDeleted)
{
    const OBJHANDLE page = PageGetFromWindow(hwnd());
    ASSERT_NE(page, 0u);
    const MAP_COORDPT at{1000, 1000};
    const OBJHANDLE nail = CreateNailOBJOnPage(hwnd(), &at);
    ASSERT_NE(nail, 0u);
    const OBJHANDLE pageLayer = GetOBJectLayer(kernel(), page);
    ASSERT_TRUE(IsPageLayer(kernel(), pageLayer));

    clearModified();
    const int32_t stepsBefore = steps();
    for (OBJHANDLE h : {page, nail, pageLayer})
        EXPECT_EQ(KrtObjectDeleteEngine(*ctl, h), 0);
    EXPECT_FALSE(modified());
    EXPECT_EQ(steps(), stepsBefore);

    const OBJHANDLE polygon = Polygon({{0, 0}, {10, 0}, {10, 10}});
    for (const bool withOther : {false, true}) {
        SCOPED_TRACE(withOther);
        std::vector<OBJHANDLE> chosen{page, nail};
        if (withOther)
            chosen.push_back(polygon);
        map_selection_Set(hwnd(), chosen.data(), int32_t(chosen.size()), 0, 0, 0, 0, 0, 0, -1, 1, 0);
        ASSERT_EQ(ctl->Command(mCmdObjectDiscard), 1);
        EXPECT_TRUE(IsOBJectInDocument(kernel(), page));
        EXPECT_TRUE(IsOBJectInDocument(kernel(), nail));
        EXPECT_EQ(PageGetFromWindow(hwnd()), page);
        EXPECT_EQ(IsOBJectInDocument(kernel(), polygon) != 0, !withOther) << "the other objects go";
    }
}

// Discard keeps groups whole about the page: a group selected beside the
// page goes with all its members (undo brings it back whole), and a group
// that holds the page or its nail, at any depth, stays with all of its
// members while the rest of the selection goes.
TEST_F(Bridge, DiscardKeepsGroupsWholeBesideOrAroundThePage)
{
    const OBJHANDLE page = PageGetFromWindow(hwnd());
    ASSERT_NE(page, 0u);
    const MAP_COORDPT at{1000, 1000};
    const OBJHANDLE nail = CreateNailOBJOnPage(hwnd(), &at);
    ASSERT_NE(nail, 0u);
    const auto group = [&](std::vector<OBJHANDLE> members) {
        OBJHANDLE g = 0;
        EXPECT_EQ(map_group_Create(hwnd(), &g, members.data(), int32_t(members.size()), 0), 1);
        EXPECT_NE(g, 0u);
        return g;
    };
    const auto members = [&](OBJHANDLE g) {
        std::vector<OBJHANDLE> held;
        int32_t pos = -1;
        for (OBJHANDLE m = FirstReference(kernel(), g, REF_GROUP_MEMBER, &pos); m;
             m = GetReference(kernel(), g, REF_GROUP_MEMBER, &pos))
            held.push_back(m);
        return held;
    };
    const auto alive = [&](OBJHANDLE h) { return IsOBJectInDocument(kernel(), h) != 0; };
    const auto discard = [&](std::vector<OBJHANDLE> chosen) {
        map_selection_Set(hwnd(), chosen.data(), int32_t(chosen.size()), 0, 0, 0, 0, 0, 0, -1, 1, 0);
        int32_t selected = 0;
        map_selection_Get(hwnd(), &selected, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, 0);
        ASSERT_EQ(selected, int32_t(chosen.size()));
        ASSERT_EQ(ctl->Command(mCmdObjectDiscard), 1);
    };

    // Beside the page: the group goes whole, and comes back whole.
    const OBJHANDLE a = Polygon({{0, 0}, {10, 0}, {10, 10}});
    const OBJHANDLE b = Polygon({{20, 0}, {30, 0}, {30, 10}});
    const OBJHANDLE beside = group({a, b});
    const int32_t before = steps();
    discard({beside, page});
    EXPECT_FALSE(alive(beside));
    EXPECT_FALSE(alive(a));
    EXPECT_FALSE(alive(b));
    EXPECT_TRUE(alive(page));
    EXPECT_EQ(PageGetFromWindow(hwnd()), page);
    EXPECT_EQ(steps(), before + 1);
    ASSERT_EQ(ctl->Command(mCmdUndo), 1);
    ASSERT_TRUE(alive(beside));
    EXPECT_EQ(members(beside), (std::vector<OBJHANDLE>{a, b}));

    // Around the page, or its nail one group down: the group stays whole,
    // the polygon beside it goes.
    const OBJHANDLE c = Polygon({{40, 0}, {50, 0}, {50, 10}});
    const OBJHANDLE d = Polygon({{60, 0}, {70, 0}, {70, 10}});
    const OBJHANDLE e = Polygon({{80, 0}, {90, 0}, {90, 10}});
    const OBJHANDLE around = group({page, c});
    const OBJHANDLE inner = group({nail, d});
    const OBJHANDLE outer = group({inner, e});
    for (const OBJHANDLE holder : {around, outer}) {
        SCOPED_TRACE(holder == around ? "page" : "nail");
        const OBJHANDLE other = Polygon({{0, 100}, {10, 100}, {10, 110}});
        const std::vector<OBJHANDLE> held = members(holder);
        discard({holder, other});
        EXPECT_FALSE(alive(other)) << "the rest of the selection goes";
        EXPECT_TRUE(alive(holder));
        EXPECT_EQ(members(holder), held);
        for (const OBJHANDLE h : {page, nail, c, d, e, inner})
            EXPECT_TRUE(alive(h)) << h;
        EXPECT_EQ(members(inner), (std::vector<OBJHANDLE>{nail, d}));
        EXPECT_EQ(members(around), (std::vector<OBJHANDLE>{page, c}));
        // Alone it leaves nothing to delete: no step. The automation's
        // Remove refuses it as well.
        const int32_t steps0 = steps();
        discard({holder});
        EXPECT_EQ(KrtObjectDeleteEngine(*ctl, holder), 0);
        EXPECT_TRUE(alive(holder));
        EXPECT_EQ(members(holder), held);
        EXPECT_TRUE(alive(page));
        EXPECT_TRUE(alive(nail));
        EXPECT_EQ(steps(), steps0);
    }
}

TEST_F(Bridge, GroupsAreCreatedNamedAndReadBackWhateverPropertyAsksForThem)
{
    auto group = Make<KrtGroup>();
    group->name = "Parcels";
    const OBJHANDLE g = KrtObjectFromAutomation(*ctl, D(group.get()));
    ASSERT_NE(g, 0u);
    EXPECT_EQ(lastStep(), 9);
    EXPECT_EQ(ctl->GetObjectType(g), 33);

    // What reads Poly of a group yields a group.
    ComPtr<IDispatch> read = ComPtr<IDispatch>::Adopt(KrtObjectReadEngine(*ctl, g));
    EXPECT_EQ(AutomationObjectType(read.get()), kObjectTypeGroup);
    KrtGroup *back = LibraryObjectAs<KrtGroup>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->name, "Parcels");
    EXPECT_EQ(back->hLayer, 0u);

    back->name = "Lots";
    EXPECT_EQ(KrtObjectUpdateEngine(*ctl, read.get()), g);
    char name[32] = {};
    uint32_t length = 0;
    GroupNameGet(kernel(), g, &length, name, sizeof name);
    EXPECT_STREQ(name, "Lots");
}

// "Root" names the top of the theme tree, by which the editor finds it: a
// theme written back under that name keeps its own, and the map is not
// marked. A group outside the theme tree may be named so, and a theme
// renamed otherwise takes its name.
TEST_F(Bridge, NoThemeTakesTheNameOfTheThemeRoot)
{
    auto [layer, group] = AddedLayerAndGroup("Transport");
    ASSERT_EQ(PutValue(D(layer.get()), "Theme", VariantFromDispatch(group.get())).hr, S_OK);
    ASSERT_TRUE(LG_IsLayerGroup(kernel(), group->hObject));
    ASSERT_NE(LG_RootGet(kernel(), group->hObject), group->hObject);
    const auto nameOf = [&](OBJHANDLE g) {
        char name[32] = {};
        uint32_t length = 0;
        GroupNameGet(kernel(), g, &length, name, sizeof name);
        return std::string(name);
    };
    const auto writeBack = [&](OBJHANDLE g, const char *name) {
        ComPtr<IDispatch> read = ComPtr<IDispatch>::Adopt(KrtObjectReadEngine(*ctl, g));
        KrtGroup *back = LibraryObjectAs<KrtGroup>(read.get());
        ASSERT_NE(back, nullptr);
        back->name = name;
        clearModified();
        EXPECT_EQ(KrtObjectUpdateEngine(*ctl, read.get()), g);
    };
    const int stepsBefore = steps();
    writeBack(group->hObject, "Root");
    EXPECT_EQ(nameOf(group->hObject), "Transport");
    EXPECT_FALSE(modified());
    EXPECT_EQ(steps(), stepsBefore);

    auto loose = Make<KrtGroup>();
    loose->name = "Lots";
    const OBJHANDLE plain = KrtObjectFromAutomation(*ctl, D(loose.get()));
    ASSERT_NE(plain, 0u);
    for (const auto &[g, name] : {std::pair{group->hObject, "Rail"}, std::pair{plain, "Root"}}) {
        writeBack(g, name);
        EXPECT_EQ(nameOf(g), name);
        EXPECT_TRUE(modified()) << name;
    }
}

TEST_F(Bridge, ALayersThemeIsALayerGroupAndActsAtOnce)
{
    auto [layer, group] = AddedLayerAndGroup("Transport");
    ASSERT_NE(group->hObject, 0u);

    clearModified();
    EXPECT_EQ(PutValue(D(layer.get()), "Theme", VariantFromDispatch(group.get())).hr, S_OK);
    EXPECT_TRUE(modified());
    EXPECT_TRUE(LG_IsLayerGroup(kernel(), group->hObject));
    Variant theme = GetValue(D(layer.get()), "Theme");
    KrtGroup *read = LibraryObjectAs<KrtGroup>(theme.pdispVal);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->hObject, group->hObject);
    EXPECT_EQ(read->name, "Transport");

    // A free-standing group, no group, or the layer's own theme again
    // changes nothing.
    auto loose = Make<KrtGroup>();
    clearModified();
    for (const Variant &v : {VariantFromDispatch(loose.get()), VariantFromDispatch(layer.get()), Variant(),
                             VariantFromDispatch(group.get())})
        EXPECT_EQ(PutValue(D(layer.get()), "Theme", v).hr, S_OK);
    EXPECT_FALSE(modified());
    EXPECT_EQ(map_object_group_Get(hwnd(), layer->hObject), group->hObject);
}

// A layer the user deleted, or a group deleted, under a host's hand: the
// theme put through the host's objects changes nothing, and undoing the
// deletion gives the layer back without a theme.
TEST_F(Bridge, ADeletedLayerOrGroupTakesNoTheme)
{
    auto [layer, group] = AddedLayerAndGroup("Transport");
    auto [otherLayer, otherGroup] = AddedLayerAndGroup("Rail");
    ASSERT_NE(group->hObject, 0u);
    ASSERT_NE(otherGroup->hObject, 0u);

    const OBJHANDLE layerTheme = map_object_group_Get(hwnd(), layer->hObject);
    const OBJHANDLE otherTheme = map_object_group_Get(hwnd(), otherLayer->hObject);
    ASSERT_NE(layerTheme, group->hObject);
    ASSERT_NE(otherTheme, otherGroup->hObject);
    KrtObjectDeleteEngine(*ctl, layer->hObject);
    KrtObjectDeleteEngine(*ctl, otherGroup->hObject);
    clearModified();
    EXPECT_EQ(PutValue(D(layer.get()), "Theme", VariantFromDispatch(group.get())).hr, S_OK);
    EXPECT_EQ(PutValue(D(otherLayer.get()), "Theme", VariantFromDispatch(otherGroup.get())).hr, S_OK);
    EXPECT_FALSE(modified());
    EXPECT_FALSE(LG_IsLayerGroup(kernel(), group->hObject));
    EXPECT_FALSE(LG_IsLayerGroup(kernel(), otherGroup->hObject));
    EXPECT_EQ(map_object_group_Get(hwnd(), otherLayer->hObject), otherTheme);
    ASSERT_EQ(ctl->Command(mCmdUndo), 1);
    ASSERT_EQ(ctl->Command(mCmdUndo), 1);
    EXPECT_EQ(map_object_group_Get(hwnd(), layer->hObject), layerTheme);
}

TEST_F(Bridge, ForeignObjectsCreateNothingAndPresentationsAreToldAbout)
{
    auto foreign = ComPtr<ForeignObject>::Adopt(new ForeignObject);
    const int32_t before = objects();
    EXPECT_EQ(KrtObjectFromAutomation(*ctl, D(Make<KrtRect>().get())), 0u);
    EXPECT_EQ(KrtObjectFromAutomation(*ctl, nullptr), 0u);
    EXPECT_EQ(KrtObjectFromAutomation(*ctl, foreign.get()), 0u);
    EXPECT_TRUE(boxes.empty());
    // A legend without a presentation: nothing is made.
    EXPECT_EQ(KrtObjectFromAutomation(*ctl, D(Make<KrtLegend>().get())), 0u);

    foreign->offersPresentation = true;
    EXPECT_EQ(KrtObjectFromAutomation(*ctl, foreign.get()), 0u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Object is KrtPresentation - but IUnknown interface is not supported now");
    EXPECT_EQ(boxes[0].caption, "Ranges of Area");

    foreign->offersPresentation = false;
    foreign->refuseDispatch = true;
    EXPECT_EQ(KrtObjectFromAutomation(*ctl, foreign.get()), 0u);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Object does not support IDispatch!");
    EXPECT_EQ(boxes[1].caption, "KrtMap warning");
    EXPECT_EQ(objects(), before);
    EXPECT_EQ(AutomationObjectHandle(foreign.get()), 0u);
    EXPECT_EQ(AutomationObjectType(foreign.get()), 0);
}

// A KrtLegend added makes a legend for its presentation (one undo step 6),
// written back updates it, and an engine legend reads back with its
// position, title, fonts and colours.
TEST_F(Bridge, LegendsAreMadeWrittenAndReadBack)
{
    const OBJHANDLE pres = NewPresentation();
    auto legend = Make<KrtLegend>();
    legend->hPresentation = pres;
    legend->x = 1000;
    legend->y = 5000;
    legend->title = std::string(200, 'T');
    legend->titleFont = {14, "Liberation Serif", 6, 0};
    legend->titleColor = RGB(10, 20, 30);
    legend->itemFont = {9, "Liberation Sans", 0, 0};
    legend->itemColor = RGB(40, 50, 60);
    legend->include = true;
    legend->continuous = true;
    legend->pieLegendType = "WithMinMax";
    const int32_t stepsBefore = steps();
    clearModified();
    const OBJHANDLE h = KrtObjectFromAutomation(*ctl, D(legend.get()));
    ASSERT_NE(h, 0u);
    EXPECT_EQ(legend->hObject, h);
    EXPECT_EQ(steps(), stepsBefore + 1);
    EXPECT_EQ(lastStep(), 6);
    EXPECT_TRUE(modified());
    EXPECT_EQ(ctl->GetObjectType(h), 4);
    EXPECT_EQ(AutomationObjectHandle(D(legend.get())), h);
    LegendRecord r{};
    ASSERT_TRUE(LegendRead(kernel(), h, &r));
    EXPECT_EQ(r.kind, PRES_RANGES);
    EXPECT_EQ(LegendTitle(r), std::string(127, 'T')) << "cut to the record";
    EXPECT_EQ(r.options, 3 + LEGEND_CONTINUOUS + 8 * 1);
    EXPECT_EQ(r.titleFont.lfWeight, FW_BOLD);
    EXPECT_EQ(r.titleFont.lfItalic, 255);
    EXPECT_EQ(r.bound[0], 1000);
    EXPECT_EQ(r.bound[3], 5000);
    EXPECT_GT(r.bound[2], r.bound[0]) << "sized";

    ComPtr<IDispatch> read = ComPtr<IDispatch>::Adopt(KrtObjectReadEngine(*ctl, h));
    KrtLegend *back = LibraryObjectAs<KrtLegend>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->hObject, h);
    EXPECT_EQ(back->hPresentation, pres);
    EXPECT_EQ(back->x, 1000);
    EXPECT_EQ(back->y, 5000);
    EXPECT_EQ(back->titleFont.face, "Liberation Serif");
    EXPECT_EQ(back->titleFont.size, 14);
    EXPECT_EQ(back->titleFont.style, 6);
    EXPECT_EQ(back->titleColor, RGB(10, 20, 30));
    EXPECT_EQ(back->itemFont.face, "Liberation Sans");
    EXPECT_EQ(back->itemFont.style, 0);
    EXPECT_EQ(back->itemColor, RGB(40, 50, 60));

    // Written back: style 0 leaves bold and italic; an unknown pie type
    // (names are exact) is 2.
    legend->title = "Uses";
    legend->titleFont.style = 0;
    legend->continuous = false;
    legend->pieLegendType = "withnames";
    EXPECT_EQ(KrtObjectUpdateEngine(*ctl, D(legend.get())), h);
    ASSERT_TRUE(LegendRead(kernel(), h, &r));
    EXPECT_EQ(LegendTitle(r), "Uses");
    EXPECT_EQ(r.titleFont.lfWeight, FW_BOLD);
    EXPECT_EQ(r.titleFont.lfItalic, 255);
    EXPECT_EQ(r.options, 3 + 8 * 2);
    // Written back again as it stands: nothing to save; a change marks the
    // map.
    for (const auto &[title, changes] : {std::pair{"Uses", false}, std::pair{"Land uses", true}}) {
        legend->title = title;
        clearModified();
        EXPECT_EQ(KrtObjectUpdateEngine(*ctl, D(legend.get())), h);
        EXPECT_EQ(modified(), changes) << title;
    }

    // Bad presentations make nothing: none, deleted, or not a presentation.
    const int32_t before = objects();
    ctl->StopDrawingThread();
    DeletePresentation(kernel(), pres);
    Undo_SetNewStep(hwnd(), kernel(), 101);
    for (OBJHANDLE p : {OBJHANDLE(0), pres, h, OBJHANDLE(0xFFFFFF)}) {
        auto bad = Make<KrtLegend>();
        bad->hPresentation = p;
        EXPECT_EQ(KrtObjectFromAutomation(*ctl, D(bad.get())), 0u) << p;
        EXPECT_EQ(bad->hObject, 0u);
    }
    EXPECT_EQ(objects(), before - 2) << "the presentation took its legend";
    EXPECT_FALSE(IsOBJectInDocument(kernel(), h));
    // The deleted legend, kept for undo, is not written into.
    ASSERT_TRUE(LegendRead(kernel(), h, &r));
    legend->title = "Gone";
    clearModified();
    EXPECT_EQ(KrtObjectUpdateEngine(*ctl, D(legend.get())), 0u);
    EXPECT_FALSE(modified());
    LegendRecord kept{};
    ASSERT_TRUE(LegendRead(kernel(), h, &kept));
    EXPECT_EQ(LegendTitle(kept), LegendTitle(r));
    // Undoing the deletion brings the legend back with its presentation.
    ctl->StopDrawingThread();
    ASSERT_NE(Undo_Undo(kernel()), 0);
    EXPECT_TRUE(IsOBJectInDocument(kernel(), h));
    EXPECT_EQ(GetPresFromLegend(kernel(), h), pres);
}

// A host's copy of an object the user discarded (kept hidden for undo)
// writes nothing into it: the update returns 0, the map stays unmodified,
// and undoing the discard brings the object back as it was.
TEST_F(Bridge, CopiesOfDiscardedObjectsAreNotWrittenBack)
{
    auto poly = MakePoly(false, {{0, 0}, {100, 0}, {100, 100}});
    auto text = Make<KrtText>();
    text->text = "kept";
    const struct {
        const char *what;
        IDispatch *object;
        std::function<void()> change;
        std::function<std::string(OBJHANDLE)> state;
    } cases[] = {
        {"polygon", D(poly.get()), [&] { poly->points().Add(0, 100); },
         [&](OBJHANDLE h) {
             int32_t total = 0;
             map_polygon_Get(hwnd(), h, &total, nullptr, 0);
             return std::to_string(total);
         }},
        {"text", D(text.get()), [&] { text->text = "changed"; },
         [&](OBJHANDLE h) {
             char buffer[32] = {};
             map_text_GetEx(hwnd(), h, nullptr, buffer, sizeof buffer, nullptr, nullptr, 0, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
             return std::string(buffer);
         }},
    };
    for (const auto &c : cases) {
        OBJHANDLE h = KrtObjectFromAutomation(*ctl, c.object);
        ASSERT_NE(h, 0u) << c.what;
        const std::string was = c.state(h);
        map_selection_Set(hwnd(), &h, 1, 0, 0, 0, 0, 0, 0, -1, 1, 0);
        ASSERT_EQ(ctl->Command(mCmdObjectDiscard), 1) << c.what;
        ASSERT_FALSE(IsOBJectInDocument(kernel(), h)) << c.what;
        const int32_t stepsBefore = steps();
        c.change();
        clearModified();
        EXPECT_EQ(KrtObjectUpdateEngine(*ctl, c.object), 0u) << c.what;
        EXPECT_FALSE(modified()) << c.what;
        EXPECT_EQ(steps(), stepsBefore) << c.what;
        ASSERT_EQ(ctl->Command(mCmdUndo), 1) << c.what;
        ASSERT_TRUE(IsOBJectInDocument(kernel(), h)) << c.what;
        EXPECT_EQ(c.state(h), was) << c.what;
    }
}

TEST_F(Bridge, MovesAndLayerPutsActOnTheEngineObject)
{
    auto poly = MakePoly(false, {{0, 0}, {100, 0}, {100, 100}});
    const OBJHANDLE h = KrtObjectFromAutomation(*ctl, D(poly.get()));
    ASSERT_NE(h, 0u);
    EXPECT_EQ(KrtObjectMoveEngine(*ctl, h, 10, -5), 1);
    MAP_COORDPT points[3] = {};
    int32_t total = 0;
    map_polygon_Get(hwnd(), h, &total, points, 3);
    EXPECT_EQ(points[2].x, 110);
    EXPECT_EQ(points[2].y, 95);

    auto layer = Make<KrtLayer>();
    const OBJHANDLE other = KrtObjectFromAutomation(*ctl, D(layer.get()));
    ASSERT_NE(other, 0u);
    EXPECT_EQ(PutValue(D(poly.get()), "hLayer", VariantFromLong(int32_t(other))).hr, S_OK);
    EXPECT_EQ(map_object_layer_Get(hwnd(), h), other);
}

// --- Rasters ------------------------------------------------------------------------------

class BridgeRasters : public Bridge {
protected:
    void SetUp() override
    {
        Bridge::SetUp();
        ASSERT_TRUE(dir.isValid());
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(qRgb(20, 120, 200));
        file = (dir.path() + "/image.png").toStdString();
        ASSERT_TRUE(image.save(QString::fromStdString(file), "PNG"));
    }
    // The image placed at the origin, 600 wide, at 1:10 000.
    ComPtr<KrtRaster> PlacedRaster() const
    {
        auto raster = Make<KrtRaster>();
        raster->fileName = file;
        raster->fileFormat = 3;
        raster->originX = 0;
        raster->originY = 0;
        raster->width = 600;
        raster->rasterScale = 10000;
        return raster;
    }
    QTemporaryDir dir;
    std::string file;
};

TEST_F(BridgeRasters, WidthAndHeightSurviveAnUpdateAndUnknownFormatsReadAsMinusOne)
{
    auto raster = PlacedRaster();
    const OBJHANDLE h = KrtObjectFromAutomation(*ctl, D(raster.get()));
    ASSERT_NE(h, 0u);
    EXPECT_EQ(lastStep(), 11);

    // Added, the object describes the placement: 600 wide keeps the image's
    // proportions.
    EXPECT_EQ(raster->width, 600);
    EXPECT_EQ(raster->height, 400);
    EXPECT_GT(raster->resolutionX, 0.0);

    // A read-back copy written with a new size keeps it, height and width
    // each on its own axis.
    ComPtr<IDispatch> copy = ComPtr<IDispatch>::Adopt(KrtObjectReadEngine(*ctl, h));
    KrtRaster *changed = LibraryObjectAs<KrtRaster>(copy.get());
    ASSERT_NE(changed, nullptr);
    changed->width = 300;
    changed->height = 200;
    EXPECT_EQ(KrtObjectUpdateEngine(*ctl, copy.get()), h);
    ComPtr<IDispatch> read = ComPtr<IDispatch>::Adopt(KrtObjectReadEngine(*ctl, h));
    KrtRaster *back = LibraryObjectAs<KrtRaster>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->width, 300);
    EXPECT_EQ(back->height, 200);
    EXPECT_EQ(back->fileFormat, 3);
    EXPECT_EQ(back->fileName, file);
    EXPECT_GT(back->resolutionX, 0.0);
    EXPECT_GT(back->resolutionY, 0.0);

    // Conflicting changes raise the engine's collected error, the raster as
    // it was.
    back->width = 100;
    back->resolutionX *= 2;
    std::string text;
    EXPECT_EQ(Raised([&] { KrtObjectUpdateEngine(*ctl, read.get()); }, &text), 1052);
    EXPECT_NE(text.find("It's not allowed to change both width and horizontal resolution"),
              std::string::npos);

    // A format name that is none of the five.
    char *locked = RasterObjectLock(kernel(), h);
    ASSERT_NE(locked, nullptr);
    RasterObjectData data = RasterRecordLoad(locked);
    std::strcpy(data.formatName, "BMP");
    RasterRecordStore(locked, data);
    ComPtr<IDispatch> bmp = ComPtr<IDispatch>::Adopt(KrtObjectReadEngine(*ctl, h));
    EXPECT_EQ(GetLong(bmp.get(), "FileFormat"), -1);
}

// A write-back the engine refuses changes nothing on the map, so it leaves
// nothing to repaint; one it takes repaints the object.
TEST_F(BridgeRasters, ARefusedWriteBackRepaintsNothing)
{
    const OBJHANDLE polygon =
        KrtObjectFromAutomation(*ctl, D(MakePoly(false, {{0, 0}, {600, 0}, {600, 400}}).get()));
    ASSERT_NE(polygon, 0u);
    auto label = Make<KrtText>();
    PutValue(D(label.get()), "Text", VariantFromString("label"));
    const OBJHANDLE text = KrtObjectFromAutomation(*ctl, D(label.get()));
    ASSERT_NE(text, 0u);
    auto placed = PlacedRaster();
    const OBJHANDLE raster = KrtObjectFromAutomation(*ctl, D(placed.get()));
    ASSERT_NE(raster, 0u);

    // Points written over the text, a text over the polygon, a raster given
    // both a new width and a new resolution.
    ComPtr<KrtPoly> overText = MakePoly(false, {{0, 0}, {50, 0}, {50, 50}});
    overText->hObject = text;
    auto overPolygon = Make<KrtText>();
    PutValue(D(overPolygon.get()), "Text", VariantFromString("over"));
    overPolygon->hObject = polygon;
    ComPtr<IDispatch> conflicting = ComPtr<IDispatch>::Adopt(KrtObjectReadEngine(*ctl, raster));
    KrtRaster *both = LibraryObjectAs<KrtRaster>(conflicting.get());
    ASSERT_NE(both, nullptr);
    both->width = 100;
    both->resolutionX *= 2;
    // The polygon's own copy with a point moved is taken.
    ComPtr<IDispatch> moved = ComPtr<IDispatch>::Adopt(KrtObjectReadEngine(*ctl, polygon));
    KrtPoly *reshaped = LibraryObjectAs<KrtPoly>(moved.get());
    ASSERT_NE(reshaped, nullptr);
    reshaped->points().Add(0, 300);

    struct Case {
        const char *what;
        IDispatch *copy;
        OBJHANDLE written; // the bridge's answer
        int32_t raised;
    };
    const Case cases[] = {
        {"points over a text", D(overText.get()), 0, 0},
        {"a text over a polygon", D(overPolygon.get()), 0, 0},
        {"a raster's width and resolution both", conflicting.get(), 0, 1052},
        {"the polygon reshaped", moved.get(), polygon, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UpdateWindow(hwnd());
        ctl->WaitForDrawing();
        RECT pending{};
        ASSERT_FALSE(GetUpdateRect(hwnd(), &pending, FALSE));
        OBJHANDLE written = 0;
        EXPECT_EQ(Raised([&] { written = KrtObjectUpdateEngine(*ctl, c.copy); }), c.raised);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(bool(GetUpdateRect(hwnd(), &pending, FALSE)), c.written != 0);
    }
}

// The engine and the map file keep the scale 1:N as a whole number: a
// scale goes there as the nearest one, not cut toward zero; none at all is
// refused with the engine's reason and the raster kept as it was.
TEST_F(BridgeRasters, ScalesGoToTheEngineAsTheNearestWholeNumber)
{
    auto raster = PlacedRaster();
    const OBJHANDLE h = KrtObjectFromAutomation(*ctl, D(raster.get()));
    ASSERT_NE(h, 0u);
    const auto storedScale = [&] { return RasterRecordLoad(RasterObjectLock(kernel(), h)).scale; };
    const struct {
        double given;
        int32_t stored; // 0: refused
    } cases[] = {
        {5000.6, 5001}, {2500.4, 2500}, {7500.5001, 7501}, {0, 0}, {-3, 0}, {std::nan(""), 0},
    };
    for (const auto &c : cases) {
        ComPtr<IDispatch> copy = ComPtr<IDispatch>::Adopt(KrtObjectReadEngine(*ctl, h));
        KrtRaster *changed = LibraryObjectAs<KrtRaster>(copy.get());
        ASSERT_NE(changed, nullptr);
        const int32_t before = storedScale();
        changed->rasterScale = c.given;
        if (c.stored == 0) {
            std::string text;
            EXPECT_EQ(Raised([&] { KrtObjectUpdateEngine(*ctl, copy.get()); }, &text), 1052) << c.given;
            EXPECT_NE(text.find("The raster scale must be > 0"), std::string::npos) << c.given;
            EXPECT_EQ(storedScale(), before) << c.given;
        } else {
            EXPECT_EQ(KrtObjectUpdateEngine(*ctl, copy.get()), h) << c.given;
            EXPECT_EQ(storedScale(), c.stored) << c.given;
        }
    }
}

// Inside a host's open step a refused update (a raster carried past the
// coordinates' end, a scale of none) leaves no change entry behind for the
// raster that stayed as it was; a taken one keeps its entry.
TEST_F(BridgeRasters, ARefusedUpdateKeepsNoEntryInTheHostsStep)
{
    auto raster = PlacedRaster();
    const OBJHANDLE h = KrtObjectFromAutomation(*ctl, D(raster.get()));
    ASSERT_NE(h, 0u);
    rec()->undoEnabled = 0;
    const struct {
        const char *what;
        int32_t originX;
        double scale;
    } refused[] = {{"past the end", INT32_MAX - 10, 10000}, {"no scale", 0, 0}};
    for (const auto &c : refused) {
        ComPtr<IDispatch> copy = ComPtr<IDispatch>::Adopt(KrtObjectReadEngine(*ctl, h));
        KrtRaster *changed = LibraryObjectAs<KrtRaster>(copy.get());
        ASSERT_NE(changed, nullptr);
        changed->originX = c.originX;
        changed->rasterScale = c.scale;
        const int recordsBefore = Undo_GetPositionCurStep(kernel());
        EXPECT_EQ(Raised([&] { KrtObjectUpdateEngine(*ctl, copy.get()); }), 1052) << c.what;
        EXPECT_EQ(Undo_GetPositionCurStep(kernel()), recordsBefore) << c.what;
    }
    ComPtr<IDispatch> copy = ComPtr<IDispatch>::Adopt(KrtObjectReadEngine(*ctl, h));
    LibraryObjectAs<KrtRaster>(copy.get())->originX = 50;
    const int recordsBefore = Undo_GetPositionCurStep(kernel());
    EXPECT_EQ(KrtObjectUpdateEngine(*ctl, copy.get()), h);
    EXPECT_GT(Undo_GetPositionCurStep(kernel()), recordsBefore);
    rec()->undoEnabled = 1;
}

TEST_F(BridgeRasters, EngineRasterErrorsPassThroughWithTheirNumbers)
{
    auto raster = Make<KrtRaster>();
    raster->fileName = dir.path().toStdString() + "/missing.png";
    raster->fileFormat = 3;
    const int32_t before = objects();
    EXPECT_EQ(Raised([&] { KrtObjectFromAutomation(*ctl, D(raster.get())); }), 1050);

    raster->fileName = file;
    raster->width = 100;
    raster->resolutionX = 96;
    EXPECT_EQ(Raised([&] { KrtObjectFromAutomation(*ctl, D(raster.get())); }), 1051);
    EXPECT_EQ(objects(), before);
    EXPECT_EQ(raster->hObject, 0u);
}

// A raster needs a size of at least nothing on either axis: a negative
// width or height, given at creation as at an update, is refused with the
// engine's reason, and nothing is made (a raster whose rectangle is inside
// out is never drawn nor found, but saved with the map).
TEST_F(BridgeRasters, ANegativeSizeMakesNoRaster)
{
    const struct {
        const char *what;
        int32_t width, height;
        const char *reason;
    } cases[] = {
        {"width", -600, RASTER_NOT_GIVEN, "The raster width must be >= 0"},
        {"height", RASTER_NOT_GIVEN, -1, "The raster height must be >= 0"},
        {"both", -1, -2, "The raster height must be >= 0\nThe raster width must be >= 0"},
    };
    for (const auto &c : cases) {
        auto raster = PlacedRaster();
        raster->width = c.width;
        raster->height = c.height;
        const int32_t before = objects();
        const int32_t stepsBefore = steps();
        ctl->SetIsModified(false);
        std::string text;
        EXPECT_EQ(Raised([&] { KrtObjectFromAutomation(*ctl, D(raster.get())); }, &text), 1052) << c.what;
        EXPECT_NE(text.find(c.reason), std::string::npos) << c.what << ": " << text;
        EXPECT_EQ(objects(), before) << c.what;
        EXPECT_EQ(steps(), stepsBefore) << c.what;
        EXPECT_FALSE(ctl->GetIsModified()) << c.what;
        EXPECT_EQ(raster->hObject, 0u) << c.what;
    }
    // A size of nothing stays allowed, as an update allows it.
    auto flat = PlacedRaster();
    flat->width = 0;
    flat->height = 0;
    EXPECT_NE(KrtObjectFromAutomation(*ctl, D(flat.get())), 0u);
}

// --- Lifetime -----------------------------------------------------------------------------

TEST_F(Bridge, ObjectsThatOutliveTheirMapAnswerAsFreeStanding)
{
    auto poly = MakePoly(false, {{0, 0}, {100, 0}, {100, 100}});
    auto text = Make<KrtText>();
    auto layer = Make<KrtLayer>();
    ASSERT_NE(KrtObjectFromAutomation(*ctl, D(poly.get())), 0u);
    ASSERT_NE(KrtObjectFromAutomation(*ctl, D(text.get())), 0u);
    ASSERT_NE(KrtObjectFromAutomation(*ctl, D(layer.get())), 0u);
    auto group = Make<KrtGroup>();
    ASSERT_NE(KrtObjectFromAutomation(*ctl, D(group.get())), 0u);
    PutValue(D(layer.get()), "Theme", VariantFromDispatch(group.get()));
    ASSERT_NE(GetValue(D(layer.get()), "Theme").pdispVal, nullptr);

    ASSERT_EQ(Call("Close").lVal, 1);
    EXPECT_EQ(poly->map.control(), nullptr);
    EXPECT_TRUE(poly->map.bound());
    EXPECT_EQ(PutValue(D(poly.get()), "hLayer", VariantFromLong(int32_t(layer->hObject))).hr, S_OK);
    EXPECT_FALSE(GetValue(D(text.get()), "IsDerivedFromID").boolVal);
    EXPECT_EQ(GetValue(D(layer.get()), "Theme").pdispVal, nullptr);

    // The control gone: the same answers, nothing touched.
    auto survivor = Make<KrtText>();
    ASSERT_NE(KrtObjectFromAutomation(*ctl, D(survivor.get())), 0u);
    object = ComPtr<MapControl>();
    ctl = nullptr;
    EXPECT_EQ(survivor->map.control(), nullptr);
    EXPECT_EQ(survivor->map.record(), nullptr);
    EXPECT_EQ(survivor->map.window(), HWND(0));
    EXPECT_EQ(PutValue(D(survivor.get()), "hLayer", VariantFromLong(3)).hr, S_OK);
    EXPECT_FALSE(GetValue(D(survivor.get()), "IsDerivedFromID").boolVal);
}

// --- The move engine -------------------------------------------------------------------

// Each class of map object moved through the bridge's move: the object and
// its rectangle shift by the distance and the answer is 1. Inside a step
// its host holds open the move is part of the step, which Undo takes back
// and Redo makes again; outside one it records nothing. Objects the engine
// cannot move (a class without a mover, a deleted object, no object, no
// distance) stay where they are, answer 0 and leave the map unmodified.
class BridgeMoves : public BridgeRasters {
protected:
    // An object's rectangle: left, bottom, right, top.
    using Place = std::array<int32_t, 4>;
    Place boundOf(OBJHANDLE h)
    {
        MAP_COORDRECT r{};
        SendOBJectMessage(kernel(), h, h, 0, GRM_GETBOUNDRECT, 0, LPARAM(&r));
        return {r.x1, r.y1, r.x2, r.y2};
    }
    // An object made by the engine alone, placed and put on the active layer.
    OBJHANDLE onActiveLayer(OBJHANDLE h, MAP_COORDRECT r)
    {
        SendOBJectMessage(kernel(), h, h, 0, GRM_SETBOUNDRECT, 0, LPARAM(&r));
        const OBJHANDLE layers = GetRootOBJKern(kernel(), rec()->rootObject, CLASS_LAYERS);
        EXPECT_NE(InsertLayerRef(kernel(), h, GetActiveLayer(kernel(), layers)), OBJ_INVALID);
        return h;
    }
    // A pie chart of a presentation: its rectangle and, first in its data,
    // its anchor.
    OBJHANDLE pie()
    {
        ctl->StopDrawingThread();
        OBJHANDLE h = CreateOBJect(kernel(), CLASS_PRESENT);
        h = ReSizeOBJectData(kernel(), h, sizeof(MAP_COORDPT));
        if (char *p = OBJectLock(kernel(), h)) {
            StoreField<uint16_t>(p, offsetof(PresentRecord, type), PRES_PIE);
            const MAP_COORDPT anchor{1000, 1000};
            std::memcpy(DataSpaceBegin(p), &anchor, sizeof anchor);
        }
        return onActiveLayer(h, {900, 900, 1100, 1100});
    }
    OBJHANDLE legend()
    {
        auto l = Make<KrtLegend>();
        l->hPresentation = NewPresentation();
        l->x = 1000;
        return KrtObjectFromAutomation(*ctl, D(l.get()));
    }
    // A host's step: the bridge's changes are recorded until it is closed.
    void beginHostStep() { rec()->undoEnabled = 0; }
    void endHostStep(uint16_t code)
    {
        rec()->undoEnabled = 1;
        Undo_SetNewStep(editing(), kernel(), code);
    }
    static Place shifted(const Place &r, int32_t dx, int32_t dy)
    {
        return {r[0] + dx, r[1] + dy, r[2] + dx, r[3] + dy};
    }
};

TEST_F(BridgeMoves, EachClassMovesAndTheHostsStepTakesItBack)
{
    constexpr uint16_t kStepMoving = 250;
    struct Case {
        const char *name;
        std::function<OBJHANDLE()> make;
    };
    const Case cases[] = {
        {"polygon",
         [&] {
             return KrtObjectFromAutomation(*ctl, D(MakePoly(false, {{0, 0}, {600, 0}, {600, 400}}).get()));
         }},
        {"polyline",
         [&] {
             return KrtObjectFromAutomation(*ctl, D(MakePoly(true, {{0, 0}, {500, 200}}).get()));
         }},
        {"text",
         [&] {
             auto text = Make<KrtText>();
             PutValue(D(text.get()), "Text", VariantFromString("Mill"));
             return KrtObjectFromAutomation(*ctl, D(text.get()));
         }},
        {"raster", [&] { return KrtObjectFromAutomation(*ctl, D(PlacedRaster().get())); }},
        {"legend", [&] { return legend(); }},
        {"page", [&] { return PageGetFromWindow(hwnd()); }},
        {"nail",
         [&] {
             const MAP_COORDPT at{1000, 1000};
             return CreateNailOBJOnPage(hwnd(), &at);
         }},
        {"presentation", [&] { return pie(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const OBJHANDLE h = c.make();
        ASSERT_NE(h, 0u);
        const Place at = boundOf(h);
        const Place moved = shifted(at, 500, -300);
        const int32_t stepsBefore = steps();

        beginHostStep();
        clearModified();
        EXPECT_EQ(KrtObjectMoveEngine(*ctl, h, 500, -300), 1);
        endHostStep(kStepMoving);
        EXPECT_EQ(boundOf(h), moved);
        EXPECT_TRUE(modified());
        EXPECT_EQ(steps(), stepsBefore + 1);
        EXPECT_EQ(lastStep(), kStepMoving);
        ASSERT_EQ(map_Undo(editing()), 1);
        EXPECT_EQ(boundOf(h), at) << "Undo puts it back";
        ASSERT_EQ(map_Redo(editing()), 1);
        EXPECT_EQ(boundOf(h), moved) << "Redo moves it again";

        // Outside a host's step the move is made and nothing is recorded.
        clearModified();
        EXPECT_EQ(KrtObjectMoveEngine(*ctl, h, -500, 300), 1);
        EXPECT_EQ(boundOf(h), at);
        EXPECT_TRUE(modified());
        EXPECT_EQ(steps(), stepsBefore + 1);
    }
}

TEST_F(BridgeMoves, WhatCannotMoveIsReportedAsNotMoved)
{
    const OBJHANDLE polygon =
        KrtObjectFromAutomation(*ctl, D(MakePoly(false, {{0, 0}, {600, 0}, {600, 400}}).get()));
    ASSERT_NE(polygon, 0u);
    const OBJHANDLE fixed = onActiveLayer(CreateOBJect(kernel(), CLASS_ZOBJ), {0, 0, 10, 10});
    ASSERT_NE(fixed, 0u);
    const OBJHANDLE gone = KrtObjectFromAutomation(*ctl, D(MakePoly(true, {{100, 100}, {500, 200}}).get()));
    ASSERT_NE(gone, 0u);
    const Place goneAt = boundOf(gone);
    // Deleted in a host's step, it is kept hidden for Undo.
    beginHostStep();
    KrtObjectDeleteEngine(*ctl, gone);
    endHostStep(100);
    ASSERT_FALSE(IsOBJectInDocument(kernel(), gone));
    struct Case {
        const char *name;
        OBJHANDLE object;
        int32_t dx, dy;
    };
    const Case cases[] = {
        {"a class without a mover", fixed, 500, -300},
        {"a deleted object", gone, 500, -300},
        {"no object", 0, 500, -300},
        {"no distance", polygon, 0, 0},
    };
    for (const bool hostStep : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (hostStep ? ", in a host's step" : ""));
            const Place at = c.object ? boundOf(c.object) : Place{};
            const int32_t stepsBefore = steps();
            clearModified();
            if (hostStep)
                beginHostStep();
            EXPECT_EQ(KrtObjectMoveEngine(*ctl, c.object, c.dx, c.dy), 0);
            if (hostStep)
                rec()->undoEnabled = 1; // closed without a step: nothing was recorded
            if (c.object) {
                EXPECT_EQ(boundOf(c.object), at);
            }
            EXPECT_FALSE(modified());
            EXPECT_EQ(steps(), stepsBefore);
        }
    }
    // Undoing the deletion brings the line back where it was.
    ASSERT_EQ(map_Undo(editing()), 1);
    ASSERT_TRUE(IsOBJectInDocument(kernel(), gone));
    EXPECT_EQ(boundOf(gone), goneAt);
}

} // namespace

namespace {

// A group holding a polygon and a group that holds a polyline moves as a
// whole: every member, the nested ones too, shifts once by the distance,
// and the host's step takes the whole move back.
TEST_F(BridgeMoves, AGroupMovesItsNestedMembersOnce)
{
    constexpr uint16_t kStepMoving = 250;
    const OBJHANDLE polygon =
        KrtObjectFromAutomation(*ctl, D(MakePoly(false, {{0, 0}, {600, 0}, {600, 400}}).get()));
    const OBJHANDLE line = KrtObjectFromAutomation(*ctl, D(MakePoly(true, {{1000, 0}, {1500, 200}}).get()));
    const OBJHANDLE other = KrtObjectFromAutomation(*ctl, D(MakePoly(true, {{3000, 0}, {3500, 200}}).get()));
    ASSERT_NE(polygon, 0u);
    ASSERT_NE(line, 0u);
    ASSERT_NE(other, 0u);
    const auto group = [&](std::vector<OBJHANDLE> members) {
        OBJHANDLE g = 0;
        EXPECT_EQ(map_group_Create(hwnd(), &g, members.data(), int32_t(members.size()), 0), 1);
        EXPECT_NE(g, 0u);
        return g;
    };
    const OBJHANDLE inner = group({line, other});
    const OBJHANDLE outer = group({inner, polygon});
    const Place polygonAt = boundOf(polygon), lineAt = boundOf(line), otherAt = boundOf(other);
    const auto expectAt = [&](int32_t dx, int32_t dy, const char *when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(boundOf(polygon), shifted(polygonAt, dx, dy));
        EXPECT_EQ(boundOf(line), shifted(lineAt, dx, dy));
        EXPECT_EQ(boundOf(other), shifted(otherAt, dx, dy));
    };

    clearModified();
    EXPECT_EQ(KrtObjectMoveEngine(*ctl, outer, 500, -300), 1);
    expectAt(500, -300, "moved outside a host's step");
    EXPECT_TRUE(modified());

    const int32_t stepsBefore = steps();
    beginHostStep();
    EXPECT_EQ(KrtObjectMoveEngine(*ctl, outer, -500, 300), 1);
    endHostStep(kStepMoving);
    expectAt(0, 0, "moved back in a host's step");
    EXPECT_EQ(steps(), stepsBefore + 1);
    ASSERT_EQ(map_Undo(editing()), 1);
    expectAt(500, -300, "the host's step undone");
    ASSERT_EQ(map_Redo(editing()), 1);
    expectAt(0, 0, "and redone");
}

// A group held by another, removed through the bridge, takes its members
// with it and leaves the outer group holding the rest; inside a host's step
// the deletion undone puts the group back in its place in the outer group
// with its members.
TEST_F(BridgeMoves, ANestedGroupDeletedComesBackInItsPlace)
{
    const auto group = [&](std::vector<OBJHANDLE> members) {
        OBJHANDLE g = 0;
        EXPECT_EQ(map_group_Create(hwnd(), &g, members.data(), int32_t(members.size()), 0), 1);
        EXPECT_NE(g, 0u);
        return g;
    };
    const auto members = [&](OBJHANDLE g) {
        std::vector<OBJHANDLE> held;
        int32_t pos = -1;
        for (OBJHANDLE m = FirstReference(kernel(), g, REF_GROUP_MEMBER, &pos); m;
             m = GetReference(kernel(), g, REF_GROUP_MEMBER, &pos))
            held.push_back(m);
        return held;
    };
    const auto alive = [&](OBJHANDLE h) { return IsOBJectInDocument(kernel(), h) != 0; };
    for (const bool hostStep : {false, true}) {
        SCOPED_TRACE(hostStep ? "in a host's step" : "on its own");
        const auto poly = [&](int32_t x) {
            return KrtObjectFromAutomation(*ctl,
                                           D(MakePoly(false, {{x, 0}, {x + 600, 0}, {x + 600, 400}}).get()));
        };
        const OBJHANDLE a = poly(0), b = poly(1000), c = poly(2000), d = poly(3000);
        const OBJHANDLE inner = group({b, c});
        const OBJHANDLE outer = group({a, inner, d});
        const std::vector<OBJHANDLE> held{a, inner, d};
        ASSERT_EQ(members(outer), held);
        const int32_t stepsBefore = steps();
        if (hostStep)
            beginHostStep();
        EXPECT_EQ(KrtObjectDeleteEngine(*ctl, inner), 0);
        if (hostStep)
            endHostStep(100);
        EXPECT_FALSE(alive(inner));
        EXPECT_FALSE(alive(b));
        EXPECT_FALSE(alive(c));
        EXPECT_TRUE(alive(a));
        EXPECT_TRUE(alive(d));
        EXPECT_TRUE(alive(outer));
        EXPECT_EQ(members(outer), (std::vector<OBJHANDLE>{a, d}));
        // On its own the deletion is no step of the bridge's own.
        ASSERT_EQ(steps(), stepsBefore + (hostStep ? 1 : 0));
        if (!hostStep)
            continue;
        ASSERT_EQ(map_Undo(editing()), 1);
        EXPECT_TRUE(alive(inner));
        EXPECT_TRUE(alive(b));
        EXPECT_TRUE(alive(c));
        EXPECT_EQ(members(inner), (std::vector<OBJHANDLE>{b, c}));
        EXPECT_EQ(members(outer), held);
    }
}

} // namespace
