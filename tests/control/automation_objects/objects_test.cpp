// One map object through KrtObject, objects added from typed copies, and
// what every object of the model answers once its map is gone.
#include "object_model_fixture.h"

#include "control/automation/engine_bridge.h"
#include "control/automation/krt_group.h"
#include "control/automation/krt_layer.h"
#include "control/automation/krt_legend.h"
#include "control/automation/krt_presentation.h"
#include "control/automation/library_objects.h"
#include "control/automation/krt_poly.h"
#include "engine/kernel/groups.h"
#include "engine/kernel/layer_groups.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/layers.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/kernel/undo.h"
#include "engine/presentation/legend/legend.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/window/undo_window.h"
#include "engine/editing/window_level/window_groups.h"
#include "engine/editing/window_level/window_selection.h"
#include "tests/support/saved_map_difference.h"

#include <QFile>

#include <functional>
#include <QTemporaryDir>

extern "C" HRESULT DllCanUnloadNow();

namespace {

std::string Dump(IDispatch *c)
{
    const Variant v = CallByName(c, "ToString", DISPATCH_METHOD);
    return v.vt == VT_BSTR ? BstrToWindows1252(v.bstrVal) : "<null>";
}

TEST_F(ObjectModelTest, AddingAPolygonIsOneUndoStepAndTheEventComesBeforeAddReturns)
{
    auto objects = Property("MapObjects");
    auto poly = NewPoly({{0, 0}, {50, 0}, {50, 50}});
    int32_t typeSeenByTheEvent = -1;
    sink->onEvent = [&](const RecordedEvent &e) {
        if (e.id == EVENT_OBJECTADD)
            typeSeenByTheEvent = map_object_type_Get(hwnd(), OBJHANDLE(e.args.at(0)));
    };
    const int32_t h = Long(On(objects.get(), "Add", {VariantFromDispatch(poly.get())}));
    sink->onEvent = nullptr;
    ASSERT_NE(h, 0);
    EXPECT_EQ(typeSeenByTheEvent, 2);
    EXPECT_EQ(sink->Of(EVENT_OBJECTADD), (std::vector<RecordedEvent>{{EVENT_OBJECTADD, {double(h)}}}));
    EXPECT_EQ(Undo_GetStepWithIndex(hwnd(), 0, 1), 2);
    EXPECT_EQ(int32_t(poly->hObject), h) << "the copy is bound to the map";

    // Read back as a typed copy, whatever the property's name.
    auto item = Obj(On(objects.get(), "Item", {VariantFromLong(h)}));
    auto copy = Obj(On(item.get(), "Text"));
    ASSERT_TRUE(copy);
    auto points = Obj(On(copy.get(), "Points"));
    EXPECT_EQ(Long(On(points.get(), "Count")), 3);
    EXPECT_FALSE(On(copy.get(), "IsPolyline").boolVal);
}

// The engine keeps an identifier's code to 12 characters and its name to 32:
// a longer text is kept cut, and given again it changes nothing, as does a
// text given to a handle that names no object. The first put of each is a
// change; each one given again leaves the map unmarked and its saved bytes
// as they were.
TEST_F(ObjectModelTest, AnIdentifierCutToItsFieldGivenAgainLeavesTheMapUnmarked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const OBJHANDLE h = Polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    auto objects = Property("MapObjects");
    auto o = Obj(On(objects.get(), "Item", {VariantFromLong(int32_t(h))}));
    auto nothing = Obj(On(objects.get(), "Item", {VariantFromLong(0xFFFFF)}));
    ASSERT_TRUE(o && nothing);
    const std::string longCode(20, 'C'), longName(45, 'n');
    const struct {
        const char *what;
        std::function<void()> put;
    } puts[] = {
        {"code of 20", [&] { PutOn(o.get(), "PrimaryID", VariantFromString(longCode)); }},
        {"name of 45", [&] { PutOn(o.get(), "SecondaryID", VariantFromString(longName)); }},
        {"name of 45 shown",
         [&] {
             On(o.get(), "SetSecondaryIDEx", {VariantFromString(longName), VariantFromBool(true)});
         }},
    };
    for (const auto &p : puts) {
        ctl->SetIsModified(false);
        p.put();
        EXPECT_TRUE(ctl->GetIsModified()) << "first: " << p.what;
        const QByteArray before = SavedInto(dir.path(), "before");
        ctl->SetIsModified(false);
        p.put();
        EXPECT_FALSE(ctl->GetIsModified()) << "again: " << p.what;
        EXPECT_EQ(SavedMapDifference(before, SavedInto(dir.path(), "after")), "") << p.what;
    }
    EXPECT_EQ(Text(On(o.get(), "PrimaryID")), longCode.substr(0, 12));
    EXPECT_EQ(Text(On(o.get(), "SecondaryID")), longName.substr(0, 32));
    for (const char *member : {"PrimaryID", "SecondaryID"}) {
        ctl->SetIsModified(false);
        PutOn(nothing.get(), member, VariantFromString("Z9"));
        EXPECT_FALSE(ctl->GetIsModified()) << member << " of a handle naming nothing";
    }
}

// A text's copy that the engine keeps otherwise than given (a face longer
// than the 31 characters its field holds, a rotation it does not keep) is a
// change the first time it is given back; given again it leaves the map
// unmarked and the saved bytes as they were.
TEST_F(ObjectModelTest, ATextCopyKeptCutGivenBackAgainLeavesTheMapUnmarked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const OBJHANDLE t = AddText("Mill", {500, 600}, "Liberation Sans");
    auto o = Obj(On(Property("MapObjects").get(), "Item", {VariantFromLong(int32_t(t))}));
    ASSERT_TRUE(o);
    auto copy = Obj(On(o.get(), "Text"));
    ASSERT_TRUE(copy);
    const std::string face(40, 'F');
    ASSERT_EQ(PutOn(copy.get(), "FontName", VariantFromString(face)), S_OK);
    ASSERT_EQ(PutOn(copy.get(), "Rotation", VariantFromLong(30)), S_OK);
    ctl->SetIsModified(false);
    ASSERT_EQ(PutOn(o.get(), "Text", VariantFromDispatch(copy.get())), S_OK);
    EXPECT_TRUE(ctl->GetIsModified()) << "a new face";
    auto back = Obj(On(o.get(), "Text"));
    EXPECT_EQ(Text(On(back.get(), "FontName")), face.substr(0, 31)) << "kept cut to its field";
    const QByteArray before = SavedInto(dir.path(), "before");
    for (int again = 1; again <= 2; ++again) {
        ctl->SetIsModified(false);
        ASSERT_EQ(PutOn(o.get(), "Text", VariantFromDispatch(copy.get())), S_OK);
        EXPECT_FALSE(ctl->GetIsModified()) << "given again, time " << again;
        EXPECT_EQ(SavedMapDifference(before, SavedInto(dir.path(), "after")), "") << again;
    }
}

// A layer's copy that asks for what the engine does not keep (the active
// layer given as not active, the keep bits of the flags, a line style beyond
// a byte, which the engine keeps as its low byte) changes nothing the layer
// holds: given back, and given back again, no "Change Layer" step, no mark,
// the same saved bytes.
TEST_F(ObjectModelTest, ALayerCopyTheEngineKeepsAsItIsLeavesNoStepAndNoMark)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const OBJHANDLE active = ctl->GetObjectLayer(0);
    ASSERT_NE(active, 0u);
    const OBJHANDLE roads = AddLayer(9, "Roads");
    auto objects = Property("MapObjects");
    auto copyOf = [&](OBJHANDLE h) {
        return Obj(On(Obj(On(objects.get(), "Item", {VariantFromLong(int32_t(h))})).get(), "Layer"));
    };
    const int32_t steps = Undo_KernelUndoStepsCount(ctl->wndRes()->kernel);
    const QByteArray before = SavedInto(dir.path(), "before");
    const struct {
        const char *what;
        OBJHANDLE layer;
        std::function<void(IDispatch *)> ask;
    } cases[] = {
        {"the active layer given as not active", active,
         [](IDispatch *l) { PutOn(l, "Active", VariantFromBool(false)); }},
        {"keep bits", roads,
         [](IDispatch *l) {
             auto *layer = LibraryObjectAs<KrtLayer>(l);
             ASSERT_NE(layer, nullptr);
             layer->flags = uint16_t(layer->flags | 8 | 16);
         }},
    };
    for (const auto &c : cases) {
        auto copy = copyOf(c.layer);
        ASSERT_TRUE(copy) << c.what;
        c.ask(copy.get());
        for (int time = 1; time <= 2; ++time) {
            ctl->SetIsModified(false);
            auto item = Obj(On(objects.get(), "Item", {VariantFromLong(int32_t(c.layer))}));
            ASSERT_EQ(PutOn(item.get(), "Layer", VariantFromDispatch(copy.get())), S_OK);
            EXPECT_FALSE(ctl->GetIsModified()) << c.what << ", time " << time;
            EXPECT_EQ(Undo_KernelUndoStepsCount(ctl->wndRes()->kernel), steps) << c.what << ", time " << time;
            EXPECT_EQ(SavedMapDifference(before, SavedInto(dir.path(), "after")), "") << c.what;
        }
    }
    EXPECT_EQ(ctl->GetObjectLayer(0), active);
    // A change still is one: a new name, one step, the map marked.
    auto renamed = copyOf(roads);
    ASSERT_EQ(PutOn(renamed.get(), "Name", VariantFromString("Lanes")), S_OK);
    ctl->SetIsModified(false);
    auto item = Obj(On(objects.get(), "Item", {VariantFromLong(int32_t(roads))}));
    ASSERT_EQ(PutOn(item.get(), "Layer", VariantFromDispatch(renamed.get())), S_OK);
    EXPECT_TRUE(ctl->GetIsModified());
    EXPECT_EQ(Undo_KernelUndoStepsCount(ctl->wndRes()->kernel), steps + 1);
}

// A copy the engine refuses to write (a layer given another layer's number)
// raises Bad OLE type through the collection's Item and the object's typed
// property alike, so that the host is told; the layer stays as it was and
// the map unmarked. The same copy with a number of its own is written.
TEST_F(ObjectModelTest, ARefusedWriteBackRaisesBadOleType)
{
    AddLayer(9, "Roads");
    const OBJHANDLE rivers = AddLayer(10, "Rivers");
    auto objects = Property("MapObjects");
    auto item = Obj(On(objects.get(), "Item", {VariantFromLong(int32_t(rivers))}));
    auto copy = Obj(On(item.get(), "Layer"));
    ASSERT_TRUE(copy);
    ASSERT_EQ(PutOn(copy.get(), "Number", VariantFromLong(9)), S_OK);
    ASSERT_EQ(PutOn(copy.get(), "Name", VariantFromString("Canals")), S_OK);
    ctl->SetIsModified(false);
    EXCEPINFO info{};
    EXPECT_EQ(
        PutItem(objects.get(), VariantFromLong(int32_t(rivers)), VariantFromDispatch(copy.get()), &info),
        DISP_E_EXCEPTION);
    EXPECT_EQ(info.wCode, 1000);
    ClearExcepInfo(&info);
    EXPECT_EQ(PutOn(item.get(), "Layer", VariantFromDispatch(copy.get()), &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.wCode, 1000);
    ClearExcepInfo(&info);
    auto now = Obj(On(item.get(), "Layer"));
    EXPECT_EQ(Long(On(now.get(), "Number")), 10);
    EXPECT_FALSE(ctl->GetIsModified());

    ASSERT_EQ(PutOn(copy.get(), "Number", VariantFromLong(11)), S_OK);
    EXPECT_EQ(PutItem(objects.get(), VariantFromLong(int32_t(rivers)), VariantFromDispatch(copy.get())),
              S_OK);
    EXPECT_EQ(Long(On(Obj(On(item.get(), "Layer")).get(), "Number")), 11);
    EXPECT_TRUE(ctl->GetIsModified());
}

TEST_F(ObjectModelTest, AnObjectReadsAndWritesTheEngineAtEachCall)
{
    const OBJHANDLE h = Polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const OBJHANDLE roads = AddLayer(9, "Roads");
    auto o = Obj(On(Property("MapObjects").get(), "Item", {VariantFromLong(int32_t(h))}));
    ASSERT_TRUE(o);
    EXPECT_EQ(Long(On(o.get(), "ObjectType")), 2);
    EXPECT_FALSE(On(o.get(), "IsSelected").boolVal);
    ASSERT_EQ(PutOn(o.get(), "IsSelected", VariantFromBool(true)), S_OK);
    EXPECT_TRUE(map_IsInSelection(ctl->wndRes(), h));
    ASSERT_EQ(PutOn(o.get(), "IsSelected", VariantFromBool(true)), S_OK);
    EXPECT_EQ(sink->Of(EVENT_SELECTIONCHANGED), (std::vector<RecordedEvent>{{EVENT_SELECTIONCHANGED, {1}}}))
        << "the same value again changes nothing";

    // A host's identifier outside any undo step is a change to save; the
    // same text again is none.
    ctl->SetIsModified(false);
    ASSERT_EQ(PutOn(o.get(), "PrimaryID", VariantFromString("K7")), S_OK);
    EXPECT_EQ(Text(On(o.get(), "PrimaryID")), "K7");
    EXPECT_EQ(map_id_Search(hwnd(), "K7", nullptr), h);
    EXPECT_TRUE(ctl->GetIsModified()) << "a new identifier";
    ctl->SetIsModified(false);
    ASSERT_EQ(PutOn(o.get(), "PrimaryID", VariantFromString("K7")), S_OK);
    EXPECT_FALSE(ctl->GetIsModified()) << "the same identifier again";
    On(o.get(), "SetSecondaryIDEx", {VariantFromString("seven"), VariantFromBool(true)});
    EXPECT_EQ(Text(On(o.get(), "SecondaryID")), "seven");
    EXPECT_TRUE(ctl->GetIsModified()) << "a new name shown as a label";
    EXPECT_NE(Long(On(o.get(), "GetHSecondaryID")), 0) << "shown as a label";
    EXPECT_EQ(Long(On(o.get(), "GetHPrimaryID")), 0);
    // The same texts with their labels shown or hidden as they are change
    // nothing; a label made or removed is a change.
    const struct {
        const char *method, *text;
        bool show, modifies;
    } labels[] = {
        {"SetSecondaryIDEx", "seven", true, false}, {"SetPrimaryIDEx", "K7", false, false},
        {"SetSecondaryIDEx", "seven", false, true}, {"SetSecondaryIDEx", "seven", false, false},
        {"SetPrimaryIDEx", "K7", true, true},       {"SetPrimaryIDEx", "K7", true, false},
    };
    for (const auto &l : labels) {
        ctl->SetIsModified(false);
        On(o.get(), l.method, {VariantFromString(l.text), VariantFromBool(l.show)});
        EXPECT_EQ(ctl->GetIsModified(), l.modifies) << l.method << " shown " << l.show;
    }
    EXPECT_NE(Long(On(o.get(), "GetHPrimaryID")), 0);
    EXPECT_EQ(Long(On(o.get(), "GetHSecondaryID")), 0);

    ASSERT_EQ(PutOn(o.get(), "hLayer", VariantFromLong(int32_t(roads))), S_OK);
    EXPECT_EQ(Long(On(o.get(), "hLayer")), int32_t(roads));
    EXPECT_NEAR(On(o.get(), "Area").dblVal, ctl->GetObjectArea(h), 1e-9);

    EXPECT_EQ(Long(On(o.get(), "Move", {VariantFromLong(10), VariantFromLong(5)})), 1);
    auto r = Obj(On(o.get(), "BoundingRectangle"));
    EXPECT_EQ(Long(On(r.get(), "left")), 10);
    EXPECT_EQ(Long(On(r.get(), "top")), 5);
    EXPECT_EQ(Long(On(r.get(), "right")), 110);
    EXPECT_EQ(Long(On(r.get(), "bottom")), 105);
    EXPECT_EQ(Long(On(o.get(), "Repaint")), 1);
    EXPECT_EQ(Long(On(o.get(), "Locate")), 1);

    // Into a group, and not into a group it holds.
    OBJHANDLE group = 0;
    const OBJHANDLE other = Polyline({{0, 0}, {1, 1}});
    ASSERT_EQ(map_group_Create(editing(), &group, &other, 1, 0), 1);
    ASSERT_EQ(PutOn(o.get(), "hGroup", VariantFromLong(int32_t(group))), S_OK);
    EXPECT_EQ(Long(On(o.get(), "hGroup")), int32_t(group));
    EXPECT_TRUE(ctl->GetIsModified());
    auto g = Obj(On(Property("MapObjects").get(), "Item", {VariantFromLong(int32_t(group))}));
    ASSERT_EQ(PutOn(g.get(), "hGroup", VariantFromLong(int32_t(group))), S_OK);
    EXPECT_EQ(Long(On(g.get(), "hGroup")), 0) << "a group is not put into itself";

    // The group it is in given again: it keeps its place among the members
    // and the map is not changed.
    auto otherObject = Obj(On(Property("MapObjects").get(), "Item", {VariantFromLong(int32_t(other))}));
    auto members = [&] {
        int32_t count = 0;
        OBJHANDLE list[4] = {};
        map_group_Get(hwnd(), group, &count, list, 4, 0);
        return std::vector<OBJHANDLE>(list, list + std::clamp(count, 0, 4));
    };
    ASSERT_EQ(members(), (std::vector<OBJHANDLE>{other, h}));
    ctl->SetIsModified(false);
    ASSERT_EQ(PutOn(otherObject.get(), "hGroup", VariantFromLong(int32_t(group))), S_OK);
    EXPECT_EQ(members(), (std::vector<OBJHANDLE>{other, h}));
    EXPECT_FALSE(ctl->GetIsModified());
}

// A group given to an object that no group can hold (a layer of a theme,
// a handle naming nothing) changes nothing: the layer stays in its theme
// and the map is not marked.
TEST_F(ObjectModelTest, AGroupGivenToWhatNoGroupHoldsChangesNothing)
{
    const OBJHANDLE layer = AddLayer(7, "Roads");
    auto objects = Property("MapObjects");
    auto item = [&](OBJHANDLE h) { return Obj(On(objects.get(), "Item", {VariantFromLong(int32_t(h))})); };
    auto theme = ComPtr<KrtGroup>::Adopt(new KrtGroup);
    const auto themeGroup = OBJHANDLE(Long(On(objects.get(), "Add", {VariantFromDispatch(theme.get())})));
    ASSERT_NE(themeGroup, 0u);
    auto members = Obj(On(Obj(On(item(themeGroup).get(), "Group")).get(), "Objects"));
    ASSERT_TRUE(members);
    On(members.get(), "Add", {VariantFromDispatch(Obj(On(item(layer).get(), "Layer")).get())});
    ASSERT_TRUE(LG_IsLayerGroup(ctl->wndRes()->kernel, themeGroup));
    const OBJHANDLE held = map_object_group_Get(hwnd(), layer);
    const OBJHANDLE a = Polygon({{0, 0}, {10, 0}, {10, 10}});
    OBJHANDLE plain = 0;
    ASSERT_EQ(map_group_Create(editing(), &plain, &a, 1, 0), 1);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray before = SavedInto(dir.path(), "before");
    for (const OBJHANDLE h : {layer, OBJHANDLE(0xFFFFFFF)}) {
        SCOPED_TRACE(h);
        ctl->SetIsModified(false);
        ASSERT_EQ(PutOn(item(h).get(), "hGroup", VariantFromLong(int32_t(plain))), S_OK);
        EXPECT_FALSE(ctl->GetIsModified());
        EXPECT_EQ(map_object_group_Get(hwnd(), layer), held) << "the layer stays where it is";
        EXPECT_EQ(SavedMapDifference(before, SavedInto(dir.path(), "after")), "");
    }
}

// An identifier put again as it stands, while its label shows, leaves the
// label where it is drawn among the layer's objects: the saved map keeps
// its bytes and is not marked. A longer code is the same once cut to the
// twelve characters an identifier keeps.
TEST_F(ObjectModelTest, AnIdentifierPutAgainLeavesItsLabelWhereItIsDrawn)
{
    const OBJHANDLE h = Polyline({{0, 0}, {500, 200}});
    auto o = Obj(On(Property("MapObjects").get(), "Item", {VariantFromLong(int32_t(h))}));
    ASSERT_TRUE(o);
    On(o.get(), "SetPrimaryIDEx", {VariantFromString("RD-17-NORTHX"), VariantFromBool(true)});
    ASSERT_NE(Long(On(o.get(), "GetHPrimaryID")), 0) << "the label shows";
    // Drawn after the label.
    Polygon({{0, 0}, {10, 0}, {10, 10}});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray before = SavedInto(dir.path(), "before");
    for (const char *text : {"RD-17-NORTHX", "RD-17-NORTHXYZ"}) {
        SCOPED_TRACE(text);
        ctl->SetIsModified(false);
        ASSERT_EQ(PutOn(o.get(), "PrimaryID", VariantFromString(text)), S_OK);
        EXPECT_FALSE(ctl->GetIsModified());
        EXPECT_EQ(SavedMapDifference(before, SavedInto(dir.path(), "after")), "");
    }
}

// Moving a layer without objects moves nothing: Move answers 0 and the map
// is neither changed nor marked.
TEST_F(ObjectModelTest, MovingAnEmptyLayerChangesNothing)
{
    const OBJHANDLE layer = AddLayer(7, "Empty");
    Polygon({{0, 0}, {10, 0}, {10, 10}});
    auto o = Obj(On(Property("MapObjects").get(), "Item", {VariantFromLong(int32_t(layer))}));
    ASSERT_TRUE(o);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray before = SavedInto(dir.path(), "before");
    for (const auto &[dx, dy] : {std::pair{10, 5}, std::pair{-1, -2147483647 - 1}}) {
        SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
        ctl->SetIsModified(false);
        EXPECT_EQ(Long(On(o.get(), "Move", {VariantFromLong(dx), VariantFromLong(dy)})), 0);
        EXPECT_FALSE(ctl->GetIsModified());
        EXPECT_EQ(SavedMapDifference(before, SavedInto(dir.path(), "after")), "");
    }
}

TEST_F(ObjectModelTest, ObjectsOutlivingTheirMapAnswerEmpty)
{
    const OBJHANDLE h = Polygon({{0, 0}, {10, 0}, {10, 10}});
    auto objects = Property("MapObjects");
    auto o = Obj(On(objects.get(), "Item", {VariantFromLong(int32_t(h))}));
    auto selection = Property("Selection");
    auto page = Property("Page");
    auto undo = Property("UndoRedo");
    Variant e = On(Property("MapPolygons").get(), "_NewEnum");
    ComPtr<IEnumVARIANT> walk;
    ASSERT_EQ(e.punkVal->QueryInterface(IEnumVARIANT::kIid, walk.putVoid()), S_OK);
    e = Variant();

    auto checkEmpty = [&](const char *when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(Long(On(o.get(), "ObjectType")), 0);
        EXPECT_EQ(On(o.get(), "PrimaryID").vt, VT_EMPTY);
        EXPECT_EQ(On(o.get(), "BoundingRectangle").pdispVal, nullptr);
        EXPECT_EQ(On(o.get(), "Poly").pdispVal, nullptr);
        EXPECT_EQ(PutOn(o.get(), "IsSelected", VariantFromBool(true)), S_OK);
        EXPECT_EQ(Long(On(o.get(), "Move", {VariantFromLong(1), VariantFromLong(1)})), 0);
        EXPECT_EQ(Long(On(objects.get(), "Count")), 0);
        EXPECT_EQ(On(objects.get(), "Item", {VariantFromLong(int32_t(h))}).pdispVal, nullptr);
        EXPECT_EQ(
            Long(On(objects.get(), "Add", {VariantFromDispatch(NewPoly({{0, 0}, {1, 0}, {1, 1}}).get())})),
            0);
        EXPECT_EQ(On(selection.get(), "Objects").pdispVal, nullptr);
        EXPECT_EQ(Long(On(selection.get(), "Radius")), 0);
        EXPECT_EQ(Long(On(page.get(), "Width")), -1);
        EXPECT_EQ(On(page.get(), "Papers").pdispVal, nullptr);
        EXPECT_EQ(Long(On(undo.get(), "UndoItemsCount")), 0);
        On(undo.get(), "BeginStep");
        // The enumerator keeps its snapshot, its objects answer empty.
        VARIANT item;
        walk->Reset();
        ASSERT_EQ(walk->Next(1, &item, nullptr), S_OK);
        EXPECT_EQ(Long(On(item.pdispVal, "ObjectType")), 0);
        VariantClear(&item);
    };
    EXPECT_EQ(Long(Call("Close")), 1);
    checkEmpty("after Close");
    EXPECT_EQ(ctl->wndRes()->undoEnabled, 1) << "the new map's undo is untouched";
    EXPECT_EQ(Long(On(Property("MapPolygons").get(), "Count")), 0);

    // And after the control is gone.
    sink = ComPtr<EventRecorder>();
    ctl = nullptr;
    object = ComPtr<MapControl>();
    checkEmpty("after the control is gone");

    // Once all are released the library may go.
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    o = ComPtr<IDispatch>();
    objects = selection = page = undo = ComPtr<IDispatch>();
    walk = ComPtr<IEnumVARIANT>();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

} // namespace

namespace {

TEST_F(ObjectModelTest, AGroupsCollectionLinksAndUnlinksMembers)
{
    const OBJHANDLE a = Polygon({{0, 0}, {10, 0}, {10, 10}});
    const OBJHANDLE b = Polyline({{20, 20}, {30, 30}});
    OBJHANDLE group = 0;
    ASSERT_EQ(map_group_Create(editing(), &group, &a, 1, 0), 1);
    auto groupCopy = Obj(
        On(Obj(On(Property("MapObjects").get(), "Item", {VariantFromLong(int32_t(group))})).get(), "Group"));
    ASSERT_TRUE(groupCopy);
    auto members = Obj(On(groupCopy.get(), "Objects"));
    ASSERT_TRUE(members);
    EXPECT_EQ(Long(On(members.get(), "Count")), 1);
    auto poly =
        Obj(On(Obj(On(Property("MapObjects").get(), "Item", {VariantFromLong(int32_t(b))})).get(), "Poly"));
    EXPECT_EQ(Long(On(members.get(), "Add", {VariantFromDispatch(poly.get())})), int32_t(group));
    EXPECT_EQ(map_object_group_Get(hwnd(), b), group);
    EXPECT_EQ(Long(On(members.get(), "Count")), 2);
    // A point is no member; a raster cannot be linked this way.
    EXPECT_EQ(Long(On(members.get(), "Add", {VariantFromDispatch(Point(1, 1).get())})), 0);
    // Removing a member unlinks it and says so; a key that names no member
    // changes nothing.
    EXPECT_EQ(Long(On(members.get(), "Remove", {VariantFromLong(int32_t(b))})), 1);
    EXPECT_EQ(map_object_group_Get(hwnd(), b), 0u);
    EXPECT_EQ(Long(On(members.get(), "Remove", {VariantFromLong(int32_t(b))})), 0);
    EXPECT_EQ(Long(On(members.get(), "Count")), 1);
    EXPECT_EQ(Dump(members.get()), "<xml>\r\n</xml>\r\n");
}

// An object linked into a group through the group's collection changes the
// document, so closing the map asks to save it; one already there does not.
TEST_F(ObjectModelTest, LinkingIntoAGroupsCollectionMarksTheMapOnlyWhenItJoins)
{
    const OBJHANDLE first = Polygon({{0, 0}, {10, 0}, {10, 10}});
    OBJHANDLE group = 0;
    ASSERT_EQ(map_group_Create(editing(), &group, &first, 1, 0), 1);
    const OBJHANDLE innerMember = Polyline({{50, 50}, {60, 60}});
    OBJHANDLE inner = 0;
    ASSERT_EQ(map_group_Create(editing(), &inner, &innerMember, 1, 0), 1);
    const OBJHANDLE line = Polyline({{20, 20}, {30, 30}});
    const OBJHANDLE label = AddText("n", {40, 40}, "Arial");
    auto objects = Property("MapObjects");
    auto copyOf = [&](OBJHANDLE h, const char *property) {
        return Obj(On(Obj(On(objects.get(), "Item", {VariantFromLong(int32_t(h))})).get(), property));
    };
    auto members = Obj(On(copyOf(group, "Group").get(), "Objects"));
    ASSERT_TRUE(members);
    struct Case {
        const char *what;
        OBJHANDLE object;
        const char *property;
        bool joins;
    };
    for (const Case &c :
         {Case{"a polyline", line, "Poly", true}, Case{"the polyline again", line, "Poly", false},
          Case{"a text", label, "Text", true}, Case{"a group", inner, "Group", true},
          Case{"a member from the start", first, "Poly", false}}) {
        SCOPED_TRACE(c.what);
        ctl->SetIsModified(false);
        auto copy = copyOf(c.object, c.property);
        ASSERT_TRUE(copy);
        EXPECT_EQ(Long(On(members.get(), "Add", {VariantFromDispatch(copy.get())})), int32_t(group));
        EXPECT_EQ(map_object_group_Get(hwnd(), c.object), group);
        EXPECT_EQ(ctl->GetIsModified(), c.joins);
    }
}

// A layer given to a group's collection makes the group a layer group: the
// first time the map changes, the second time nothing does.
TEST_F(ObjectModelTest, ALayerLinkedTwiceIntoAGroupsCollectionChangesTheMapOnce)
{
    const OBJHANDLE layer = AddLayer(7, "Roads");
    auto objects = Property("MapObjects");
    auto item = [&](OBJHANDLE h) { return Obj(On(objects.get(), "Item", {VariantFromLong(int32_t(h))})); };
    auto theme = ComPtr<KrtGroup>::Adopt(new KrtGroup);
    const auto group = OBJHANDLE(Long(On(objects.get(), "Add", {VariantFromDispatch(theme.get())})));
    ASSERT_NE(group, 0u);
    auto members = Obj(On(Obj(On(item(group).get(), "Group")).get(), "Objects"));
    auto layerCopy = Obj(On(item(layer).get(), "Layer"));
    ASSERT_TRUE(members && layerCopy);
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "first" : "again");
        ctl->SetIsModified(false);
        EXPECT_EQ(Long(On(members.get(), "Add", {VariantFromDispatch(layerCopy.get())})), int32_t(group));
        EXPECT_TRUE(LG_IsLayerGroup(ctl->wndRes()->kernel, group));
        EXPECT_EQ(ctl->GetIsModified(), first);
    }
}

// A group renamed through its copy (a theme of layers, or a group of map
// objects) is one "Change Layer" step: Undo gives back the old name and the
// saved bytes, Redo the new; the same name again leaves no step and no mark.
TEST_F(ObjectModelTest, RenamingAGroupIsOneStepThatUndoAndRedoGiveBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto objects = Property("MapObjects");
    auto item = [&](OBJHANDLE h) { return Obj(On(objects.get(), "Item", {VariantFromLong(int32_t(h))})); };
    auto nameOf = [&](OBJHANDLE h) { return Text(On(Obj(On(item(h).get(), "Group")).get(), "Name")); };
    auto theme = ComPtr<KrtGroup>::Adopt(new KrtGroup);
    theme->name = "Transport";
    const auto themeGroup = OBJHANDLE(Long(On(objects.get(), "Add", {VariantFromDispatch(theme.get())})));
    ASSERT_NE(themeGroup, 0u);
    auto members = Obj(On(Obj(On(item(themeGroup).get(), "Group")).get(), "Objects"));
    ASSERT_TRUE(members);
    On(members.get(), "Add", {VariantFromDispatch(Obj(On(item(AddLayer(7, "Roads")).get(), "Layer")).get())});
    ASSERT_TRUE(LG_IsLayerGroup(ctl->wndRes()->kernel, themeGroup));
    const OBJHANDLE a = Polygon({{0, 0}, {10, 0}, {10, 10}});
    OBJHANDLE plain = 0;
    ASSERT_EQ(map_group_Create(editing(), &plain, &a, 1, 0), 1);
    GrupNameSet(ctl->wndRes()->kernel, plain, "Fields");

    const struct {
        const char *what;
        OBJHANDLE group;
        std::string old, renamed;
    } cases[] = {
        {"a theme", themeGroup, "Transport", "Roads and Rail"},
        {"a group of objects", plain, "Fields", "Meadows"},
        {"a name made empty", plain, "Fields", ""},
    };
    OBJectKernel *kernel = ctl->wndRes()->kernel;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(nameOf(c.group), c.old);
        const int32_t steps = Undo_KernelUndoStepsCount(kernel);
        const QByteArray before = SavedInto(dir.path(), "before");
        auto same = Obj(On(item(c.group).get(), "Group"));
        ctl->SetIsModified(false);
        ASSERT_EQ(PutOn(item(c.group).get(), "Group", VariantFromDispatch(same.get())), S_OK);
        EXPECT_FALSE(ctl->GetIsModified()) << "the same name";
        EXPECT_EQ(Undo_KernelUndoStepsCount(kernel), steps) << "the same name";

        auto copy = Obj(On(item(c.group).get(), "Group"));
        ASSERT_EQ(PutOn(copy.get(), "Name", VariantFromString(c.renamed.c_str())), S_OK);
        ASSERT_EQ(PutOn(item(c.group).get(), "Group", VariantFromDispatch(copy.get())), S_OK);
        EXPECT_EQ(nameOf(c.group), c.renamed);
        EXPECT_TRUE(ctl->GetIsModified());
        ASSERT_EQ(Undo_KernelUndoStepsCount(kernel), steps + 1);
        EXPECT_EQ(Undo_GetStepWithIndex(hwnd(), 0, 1), 261);
        const QByteArray renamed = SavedInto(dir.path(), "renamed");
        EXPECT_NE(SavedMapDifference(before, renamed), "");

        ASSERT_EQ(map_Undo(editing()), 1);
        EXPECT_EQ(nameOf(c.group), c.old);
        EXPECT_EQ(SavedMapDifference(before, SavedInto(dir.path(), "undone")), "");
        ASSERT_EQ(map_Redo(editing()), 1);
        EXPECT_EQ(nameOf(c.group), c.renamed);
        EXPECT_EQ(SavedMapDifference(renamed, SavedInto(dir.path(), "redone")), "");
        ASSERT_EQ(map_Undo(editing()), 1);
        EXPECT_EQ(nameOf(c.group), c.old);
    }
    EXPECT_TRUE(LG_IsLayerGroup(kernel, themeGroup)) << "the theme keeps its layers";
}

TEST_F(ObjectModelTest, LengthIsSetInTheViewsUnit)
{
    const OBJHANDLE h = Polyline({{0, 0}, {1000, 0}});
    auto o = Obj(On(Property("MapObjects").get(), "Item", {VariantFromLong(int32_t(h))}));
    const double before = On(o.get(), "Length").dblVal;
    ASSERT_GT(before, 0.0);
    ASSERT_EQ(PutOn(o.get(), "Length", VariantFromDouble(before / 2)), S_OK);
    EXPECT_NEAR(On(o.get(), "Length").dblVal, before / 2, before * 1e-3);
}

} // namespace

namespace {

// A move and a poly's points written back inside a host's step are undone
// and redone with it, down to the saved bytes.
TEST_F(ObjectModelTest, MovesAndPointWriteBacksAreUndoneWithTheHostsStep)
{
    const OBJHANDLE square = Polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const OBJHANDLE line = Polyline({{0, 0}, {40, 0}});
    const OBJHANDLE label = AddText("N", {50, 50}, "Arial");
    OBJHANDLE group = 0;
    const OBJHANDLE member = Polyline({{200, 200}, {300, 300}});
    ASSERT_EQ(map_group_Create(editing(), &group, &member, 1, 0), 1);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto saved = [&](const char *name) { return SavedInto(dir.path(), name); };
    auto objects = Property("MapObjects");
    auto item = [&](OBJHANDLE h) { return Obj(On(objects.get(), "Item", {VariantFromLong(int32_t(h))})); };
    auto left = [&](OBJHANDLE h) {
        return Long(On(Obj(On(item(h).get(), "BoundingRectangle")).get(), "left"));
    };
    auto undo = Property("UndoRedo");
    const QByteArray before = saved("before");
    const int32_t steps = Long(On(undo.get(), "UndoItemsCount"));

    On(undo.get(), "BeginStep");
    for (OBJHANDLE h : {square, label, group})
        EXPECT_EQ(Long(On(item(h).get(), "Move", {VariantFromLong(30), VariantFromLong(-20)})), 1) << h;
    auto poly = Obj(On(item(line).get(), "Poly"));
    ASSERT_TRUE(poly);
    auto points = Obj(On(poly.get(), "Points"));
    for (int i = 0; i < 3; ++i) // grown past its first size
        On(points.get(), "AddXY", {VariantFromLong(500 + i * 10), VariantFromLong(i)});
    ASSERT_EQ(PutOn(item(line).get(), "Poly", VariantFromDispatch(poly.get())), S_OK);
    On(undo.get(), "EndStep", {VariantFromShort(6)});
    ASSERT_EQ(Long(On(undo.get(), "UndoItemsCount")), steps + 1);
    EXPECT_EQ(left(square), 30);
    EXPECT_EQ(left(member), 230);
    int32_t count = 0;
    map_polyline_Get(hwnd(), line, &count, nullptr, 0);
    EXPECT_EQ(count, 5);
    const QByteArray moved = saved("moved");
    ASSERT_NE(moved, before);

    On(undo.get(), "Undo", {VariantFromLong(1)});
    EXPECT_EQ(left(square), 0);
    EXPECT_EQ(left(member), 200);
    EXPECT_TRUE(saved("undone") == before) << "Undo restores every object of the step";
    On(undo.get(), "Redo", {VariantFromLong(1)});
    EXPECT_TRUE(saved("redone") == moved) << "Redo gives the moved state";
}

} // namespace

namespace {

// A host keeps a map object's automation object while the user discards the
// object: selecting it through that object links nothing, the map saves as
// before, and undo gives the object back to be selected as any other.
TEST_F(ObjectModelTest, AnObjectDiscardedUnderAHostsHandIsNotSelected)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const OBJHANDLE kept = Polygon({{0, 0}, {100, 0}, {100, 100}});
    const OBJHANDLE gone = Polyline({{200, 200}, {300, 300}});
    auto o = HeldThenDiscarded(gone, kept);
    ASSERT_TRUE(o);
    const QByteArray before = SavedInto(dir.path(), "before");
    EXPECT_EQ(PutOn(o.get(), "IsSelected", VariantFromBool(true)), S_OK);
    EXPECT_FALSE(On(o.get(), "IsSelected").boolVal);
    EXPECT_EQ(SavedMapDifference(before, SavedInto(dir.path(), "after")), "");
    // Clearing walks every link of the selection.
    ASSERT_EQ(map_selection_Clear(editing(), 0), 1);
    ASSERT_EQ(ctl->Command(mCmdUndo), 1);
    EXPECT_EQ(PutOn(o.get(), "IsSelected", VariantFromBool(true)), S_OK);
    EXPECT_TRUE(On(o.get(), "IsSelected").boolVal);
    ASSERT_EQ(map_selection_Clear(editing(), 0), 1);
}

// The same host writes through that object's properties and methods: the
// discarded object takes no group, layer, identifier or length, the map is
// neither marked nor changed, and undo gives the object back as it went.
TEST_F(ObjectModelTest, AnObjectDiscardedUnderAHostsHandTakesNoWrites)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const OBJHANDLE kept = Polygon({{0, 0}, {100, 0}, {100, 100}});
    const OBJHANDLE gone = Polyline({{200, 200}, {300, 300}, {400, 200}});
    OBJHANDLE group = 0;
    const OBJHANDLE other = Polyline({{0, 0}, {1, 1}});
    ASSERT_EQ(map_group_Create(editing(), &group, &other, 1, 0), 1);
    OBJHANDLE layer = 0;
    ASSERT_EQ(map_layer_Create(editing(), &layer, nullptr, 0, 9, "Other", COLORREF(-1), -1, -1, -1, 1 | 2,
                               0xFFFF, 0),
              1);
    const OBJHANDLE layerBefore = ctl->GetObjectLayer(gone);
    auto o = HeldThenDiscarded(gone, kept);
    ASSERT_TRUE(o);
    const QByteArray before = SavedInto(dir.path(), "before");
    struct Case {
        const char *what;
        std::function<void()> write;
    } cases[] = {
        {"hGroup", [&] { PutOn(o.get(), "hGroup", VariantFromLong(int32_t(group))); }},
        {"hLayer", [&] { PutOn(o.get(), "hLayer", VariantFromLong(int32_t(layer))); }},
        {"PrimaryID", [&] { PutOn(o.get(), "PrimaryID", VariantFromString("A1")); }},
        {"SecondaryID", [&] { PutOn(o.get(), "SecondaryID", VariantFromString("B1")); }},
        {"SetPrimaryIDEx",
         [&] {
             On(o.get(), "SetPrimaryIDEx", {VariantFromString("A2"), VariantFromBool(true)});
         }},
        {"SetSecondaryIDEx",
         [&] {
             On(o.get(), "SetSecondaryIDEx", {VariantFromString("B2"), VariantFromBool(false)});
         }},
        {"Length", [&] { PutOn(o.get(), "Length", VariantFromDouble(5000)); }},
    };
    for (const Case &c : cases) {
        ctl->SetIsModified(false);
        c.write();
        EXPECT_FALSE(ctl->GetIsModified()) << c.what;
        EXPECT_EQ(SavedMapDifference(before, SavedInto(dir.path(), "after")), "") << c.what;
    }
    ASSERT_EQ(ctl->Command(mCmdUndo), 1);
    EXPECT_EQ(ctl->GetObjectType(gone), 1);
    EXPECT_EQ(ctl->GetObjectLayer(gone), layerBefore);
    EXPECT_EQ(map_object_group_Get(hwnd(), gone), OBJHANDLE(0));
    EXPECT_EQ(ctl->GetObjectID(gone, true), "");
    EXPECT_EQ(ctl->GetObjectID(gone, false), "");
}

// A group discarded under a host's hand: its collection, kept by the host,
// links nothing into the hidden group (an object, a group, a layer), and a
// layer or group discarded is linked into no live group; the map is neither
// marked nor changed.
TEST_F(ObjectModelTest, ADiscardedGroupsCollectionLinksNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const OBJHANDLE a = Polygon({{0, 0}, {10, 0}, {10, 10}});
    const OBJHANDLE b = Polyline({{20, 20}, {30, 30}});
    const OBJHANDLE c = Polyline({{40, 40}, {50, 30}});
    OBJHANDLE group = 0, inner = 0, live = 0;
    ASSERT_EQ(map_group_Create(editing(), &group, &a, 1, 0), 1);
    ASSERT_EQ(map_group_Create(editing(), &inner, &c, 1, 0), 1);
    ASSERT_EQ(map_group_Create(editing(), &live, &b, 1, 0), 1);
    const OBJHANDLE layer = AddLayer(5, "Five");
    auto objects = Property("MapObjects");
    auto copyOf = [&](OBJHANDLE h, const char *property) {
        return Obj(On(Obj(On(objects.get(), "Item", {VariantFromLong(int32_t(h))})).get(), property));
    };
    auto members = Obj(On(copyOf(group, "Group").get(), "Objects"));
    auto liveMembers = Obj(On(copyOf(live, "Group").get(), "Objects"));
    ASSERT_TRUE(members && liveMembers);
    auto line = copyOf(b, "Poly"), innerCopy = copyOf(inner, "Group"), layerCopy = copyOf(layer, "Layer");
    HeldThenDiscarded(group, b);
    On(Property("MapLayers").get(), "Remove", {VariantFromLong(int32_t(layer))});
    ASSERT_EQ(ctl->GetObjectType(layer), 0);
    const QByteArray before = SavedInto(dir.path(), "before");
    struct Case {
        const char *what;
        IDispatch *into;
        IDispatch *linked;
    };
    for (const Case &k :
         {Case{"a polyline", members.get(), line.get()}, Case{"a group", members.get(), innerCopy.get()},
          Case{"a layer", members.get(), layerCopy.get()},
          Case{"a discarded layer", liveMembers.get(), layerCopy.get()}}) {
        ctl->SetIsModified(false);
        On(k.into, "Add", {VariantFromDispatch(k.linked)});
        EXPECT_FALSE(ctl->GetIsModified()) << k.what;
        EXPECT_EQ(SavedMapDifference(before, SavedInto(dir.path(), "after")), "") << k.what;
    }
    EXPECT_FALSE(LG_IsLayerGroup(ctl->wndRes()->kernel, live));
}

} // namespace

namespace {

// A shift that would carry a point of the object past the coordinate range
// piles its points up at the edge: the move is refused with 0, the map is
// neither changed nor marked, and a shift that stays within the range, to
// its very edge, still moves the object (a layer's members likewise).
TEST_F(ObjectModelTest, AMovePastTheCoordinateRangeMovesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const OBJHANDLE square = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const OBJHANDLE line = Polyline({{-100, -100}, {-50, -20}});
    auto objects = Property("MapObjects");
    auto item = [&](OBJHANDLE h) { return Obj(On(objects.get(), "Item", {VariantFromLong(int32_t(h))})); };
    const OBJHANDLE layer = ctl->GetObjectLayer(square);
    ASSERT_EQ(ctl->GetObjectLayer(line), layer);
    const QByteArray before = SavedInto(dir.path(), "before");
    struct Case {
        const char *what;
        OBJHANDLE object;
        int32_t dx, dy;
    } const refused[] = {
        {"right", square, INT32_MAX, 0},
        {"up", square, 0, INT32_MAX - 9},
        {"left", line, INT32_MIN, 0},
        {"down", line, 0, INT32_MIN + 99},
        {"a layer's members", layer, INT32_MAX - 5, 0},
    };
    for (const Case &c : refused) {
        ctl->SetIsModified(false);
        EXPECT_EQ(Long(On(item(c.object).get(), "Move", {VariantFromLong(c.dx), VariantFromLong(c.dy)})), 0)
            << c.what;
        EXPECT_FALSE(ctl->GetIsModified()) << c.what;
        EXPECT_EQ(SavedMapDifference(before, SavedInto(dir.path(), "after")), "") << c.what;
    }
    EXPECT_EQ(Long(On(item(square).get(), "Move", {VariantFromLong(INT32_MAX - 10), VariantFromLong(0)})), 1);
    auto r = Obj(On(item(square).get(), "BoundingRectangle"));
    EXPECT_EQ(Long(On(r.get(), "left")), INT32_MAX - 10);
    EXPECT_EQ(Long(On(r.get(), "right")), INT32_MAX);
    EXPECT_TRUE(ctl->GetIsModified());
}

} // namespace

namespace {

// Copies read from one map name objects of that map. Handed to another map
// (a second control's, or this control's next document) they are refused:
// the write raises "Bad OLE type" and changes neither map, an object key
// finds nothing and removes nothing, and a page is applied to neither map.
// Written back into their own map they still work.
TEST_F(ObjectModelTest, CopiesOfOneMapChangeNothingInAnother)
{
    auto secondObject = ComPtr<MapControl>::Adopt(new MapControl);
    CMapCtrl *second = secondObject->control();
    ASSERT_NE(second, nullptr);
    IDispatch *secondDisp = static_cast<IDispatch *>(secondObject.get());
    const OBJHANDLE mine = Polygon({{0, 0}, {100, 0}, {100, 100}});
    OBJHANDLE theirs = 0;
    const MAP_COORDPT their[] = {{500, 500}, {600, 500}, {600, 600}, {500, 600}};
    ASSERT_EQ(map_polygon_Create(second->hwnd(), &theirs, their, 4, 0), 1);
    ASSERT_EQ(theirs, mine) << "both maps number their first polygon alike";
    auto theirPoints = [&] {
        MAP_COORDPT p[8] = {};
        int32_t n = 0;
        map_polygon_Get(second->hwnd(), theirs, &n, p, 8);
        return std::vector<MAP_COORDPT>(p, p + std::clamp(n, 0, 8));
    };
    const std::vector<MAP_COORDPT> theirsBefore = theirPoints();

    auto secondProperty = [&](const char *name) {
        HRESULT hr = S_OK;
        const Variant v = CallByName(secondDisp, name, DISPATCH_PROPERTYGET, {}, &hr);
        EXPECT_EQ(hr, S_OK) << name;
        return Obj(v);
    };
    auto objects = Property("MapObjects");
    auto secondObjects = secondProperty("MapObjects");
    auto myObject = Obj(On(objects.get(), "Item", {VariantFromLong(int32_t(mine))}));
    auto theirObject = Obj(On(secondObjects.get(), "Item", {VariantFromLong(int32_t(theirs))}));
    auto myCopy = Obj(On(myObject.get(), "Poly"));
    ASSERT_TRUE(myCopy && theirObject);
    ASSERT_EQ(PutOn(myCopy.get(), "hLayer", VariantFromLong(int32_t(ctl->GetObjectLayer(mine)))), S_OK);

    second->SetIsModified(false);
    EXCEPINFO info{};
    EXPECT_EQ(PutItem(secondObjects.get(), VariantFromLong(int32_t(theirs)),
                      VariantFromDispatch(myCopy.get()), &info),
              DISP_E_EXCEPTION);
    EXPECT_EQ(info.wCode, 1000);
    ClearExcepInfo(&info);
    EXPECT_EQ(PutOn(theirObject.get(), "Poly", VariantFromDispatch(myCopy.get()), &info), DISP_E_EXCEPTION);
    ClearExcepInfo(&info);
    EXPECT_EQ(On(secondObjects.get(), "Item", {VariantFromDispatch(myObject.get())}).pdispVal, nullptr);
    On(secondObjects.get(), "Remove", {VariantFromDispatch(myObject.get())});
    On(secondObjects.get(), "Remove", {VariantFromDispatch(myCopy.get())});
    OBJHANDLE group = 0;
    OBJHANDLE line = 0;
    const MAP_COORDPT ends[] = {{1, 1}, {2, 2}};
    ASSERT_EQ(map_polyline_Create(second->hwnd(), &line, ends, 2, 0), 1);
    ASSERT_EQ(map_group_Create(second->hwnd(), &group, &line, 1, 0), 1);
    auto groupCopy =
        Obj(On(Obj(On(secondObjects.get(), "Item", {VariantFromLong(int32_t(group))})).get(), "Group"));
    On(Obj(On(groupCopy.get(), "Objects")).get(), "Add", {VariantFromDispatch(myCopy.get())});
    EXPECT_EQ(map_object_group_Get(second->hwnd(), theirs), OBJHANDLE(0)) << "not linked";
    EXPECT_EQ(second->GetObjectType(theirs), kObjectTypePolygon) << "not removed";
    EXPECT_EQ(theirPoints().size(), theirsBefore.size());
    EXPECT_EQ(theirPoints().front().x, 500) << "not overwritten";
    EXPECT_FALSE(second->GetIsModified());

    // The page: this map's set-up given to the second control.
    auto page = Property("Page");
    ASSERT_EQ(PutOn(page.get(), "IsPortrait", VariantFromBool(false)), S_OK);
    ctl->SetIsModified(false);
    EXPECT_EQ(PutByName(secondDisp, "Page", VariantFromDispatch(page.get()), &info), DISP_E_EXCEPTION);
    ClearExcepInfo(&info);
    EXPECT_TRUE(On(Property("Page").get(), "IsPortrait").boolVal) << "this map's page is left alone";
    EXPECT_TRUE(On(secondProperty("Page").get(), "IsPortrait").boolVal);
    EXPECT_FALSE(ctl->GetIsModified());
    EXPECT_FALSE(second->GetIsModified());

    // In their own map the same copies still write.
    ASSERT_EQ(PutOn(page.get(), "IsPortrait", VariantFromBool(false)), S_OK);
    EXPECT_EQ(Put("Page", VariantFromDispatch(page.get())), S_OK);
    EXPECT_FALSE(On(Property("Page").get(), "IsPortrait").boolVal);
    auto points = Obj(On(myCopy.get(), "Points"));
    On(points.get(), "Add", {VariantFromDispatch(Point(0, 100).get())});
    EXPECT_EQ(PutItem(objects.get(), VariantFromLong(int32_t(mine)), VariantFromDispatch(myCopy.get())),
              S_OK);
    int32_t count = 0;
    map_polygon_Get(hwnd(), mine, &count, nullptr, 0);
    EXPECT_EQ(count, 4);

    // This control's next document: the copies of the one before are of
    // another map too.
    ASSERT_EQ(Call("Close").lVal, 1);
    const OBJHANDLE fresh = Polygon({{7, 7}, {70, 7}, {70, 70}});
    ASSERT_EQ(fresh, mine);
    ctl->SetIsModified(false);
    EXPECT_EQ(PutItem(Property("MapObjects").get(), VariantFromLong(int32_t(fresh)),
                      VariantFromDispatch(myCopy.get()), &info),
              DISP_E_EXCEPTION);
    ClearExcepInfo(&info);
    EXPECT_EQ(Put("Page", VariantFromDispatch(page.get())), DISP_E_EXCEPTION);
    map_polygon_Get(hwnd(), fresh, &count, nullptr, 0);
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(ctl->GetIsModified());
}

} // namespace

namespace {

// What one document holds, made alike in two maps so that their handles
// are the same numbers.
struct Alike {
    OBJHANDLE presentation = 0;
    OBJHANDLE legend = 0;
    OBJHANDLE layer = 0;
    OBJHANDLE theme = 0;  // an empty group a layer can take as its theme
    OBJHANDLE outer = 0;  // a group ...
    OBJHANDLE nested = 0; // ... and one inside it
};

Alike MakeAlike(CMapCtrl &c)
{
    Alike made;
    const char *ids[] = {"A1", "A2"};
    auto id = ComPtr<KrtColumn>::Adopt(new KrtColumn);
    id->name = "ID";
    id->type = KrtColumn::kIdentifier;
    auto data = ComPtr<KrtColumn>::Adopt(new KrtColumn);
    data->name = "Pop";
    data->type = KrtColumn::kData;
    for (int i = 0; i < 2; ++i) {
        const MAP_COORDPT square[] = {
            {i * 1500, 0}, {i * 1500 + 1000, 0}, {i * 1500 + 1000, 1000}, {i * 1500, 1000}};
        OBJHANDLE h = 0;
        c.StopDrawingThread();
        EXPECT_EQ(map_polygon_Create(c.hwnd(), &h, square, 4, 0), 1);
        EXPECT_EQ(map_object_id_Set(c.hwnd(), h, ids[i], "", 0, 0, 0), 1);
        id->dataSet().Add(VariantFromString(ids[i]));
        data->dataSet().Add(VariantFromDouble(10.0 * (i + 1)));
    }
    auto p = ComPtr<KrtPresentation>::Adopt(new KrtPresentation);
    p->type = KrtPresentation::kDotDensity;
    p->columns().Add(*id.get());
    p->columns().Add(*data.get());
    made.presentation = KrtObjectFromAutomation(c, p.get());
    auto legend = ComPtr<KrtLegend>::Adopt(new KrtLegend);
    legend->hPresentation = made.presentation;
    legend->y = 3000;
    made.legend = KrtObjectFromAutomation(c, legend.get());
    auto layer = ComPtr<KrtLayer>::Adopt(new KrtLayer);
    layer->name = "Roads";
    made.layer = KrtObjectFromAutomation(c, layer.get());
    for (OBJHANDLE *g : {&made.theme, &made.outer, &made.nested}) {
        auto group = ComPtr<KrtGroup>::Adopt(new KrtGroup);
        group->name = "G";
        *g = KrtObjectFromAutomation(c, group.get());
    }
    EXPECT_EQ(ParentGroupSet(c.wndRes()->kernel, made.nested, made.outer), 1);
    return made;
}

// The same for presentations, legends and groups: a presentation read
// from another map is refused when written here and names nothing here as
// a key; a legend read there explains no presentation here until the host
// names one; a group read there gives no theme to a layer here, and added
// here it leaves its parent there behind.
TEST_F(ObjectModelTest, PresentationsLegendsAndGroupsOfOneMapChangeNothingInAnother)
{
    auto secondObject = ComPtr<MapControl>::Adopt(new MapControl);
    CMapCtrl *second = secondObject->control();
    ASSERT_NE(second, nullptr);
    IDispatch *secondDisp = static_cast<IDispatch *>(secondObject.get());
    const Alike mine = MakeAlike(*ctl);
    const Alike theirs = MakeAlike(*second);
    ASSERT_NE(mine.presentation, 0u);
    ASSERT_NE(mine.legend, 0u);
    ASSERT_NE(mine.nested, 0u);
    ASSERT_EQ(mine.presentation, theirs.presentation) << "both maps number their objects alike";
    ASSERT_EQ(mine.legend, theirs.legend);
    ASSERT_EQ(mine.nested, theirs.nested);
    OBJectKernel *kernel = ctl->wndRes()->kernel;
    auto colourHere = [&] {
        auto read = ComPtr<IDispatch>::Adopt(KrtObjectReadEngine(*ctl, mine.presentation));
        const KrtPresentation *p = LibraryObjectAs<KrtPresentation>(read.get());
        return p ? p->colour : -1;
    };
    const int32_t colourBefore = colourHere();

    auto objects = Property("MapObjects");
    auto secondObjects = Obj(CallByName(secondDisp, "MapObjects", DISPATCH_PROPERTYGET));
    auto theirCopy = [&](OBJHANDLE h, const char *kind) {
        return Obj(On(Obj(On(secondObjects.get(), "Item", {VariantFromLong(int32_t(h))})).get(), kind));
    };
    auto presentation = theirCopy(theirs.presentation, "Presentation");
    ASSERT_TRUE(presentation);
    ASSERT_EQ(PutOn(presentation.get(), "Color", VariantFromLong(int32_t(RGB(1, 2, 3)))), S_OK);
    auto myObject = Obj(On(objects.get(), "Item", {VariantFromLong(int32_t(mine.presentation))}));
    ASSERT_TRUE(myObject);

    ctl->SetIsModified(false);
    EXCEPINFO info{};
    EXPECT_EQ(PutItem(objects.get(), VariantFromLong(int32_t(mine.presentation)),
                      VariantFromDispatch(presentation.get()), &info),
              DISP_E_EXCEPTION);
    EXPECT_EQ(info.wCode, 1000);
    ClearExcepInfo(&info);
    EXPECT_EQ(PutOn(myObject.get(), "Presentation", VariantFromDispatch(presentation.get()), &info),
              DISP_E_EXCEPTION);
    ClearExcepInfo(&info);
    EXPECT_EQ(colourHere(), colourBefore) << "not overwritten";
    EXPECT_EQ(On(objects.get(), "Item", {VariantFromDispatch(presentation.get())}).pdispVal, nullptr);
    On(objects.get(), "Remove", {VariantFromDispatch(presentation.get())});
    EXPECT_EQ(ctl->GetObjectType(mine.presentation), kObjectTypePresentation) << "not removed";

    // Their legend explains their presentation: added here it makes none,
    // until the host gives it this map's presentation.
    auto legend = theirCopy(theirs.legend, "Legend");
    ASSERT_TRUE(legend);
    EXPECT_EQ(Long(On(objects.get(), "Add", {VariantFromDispatch(legend.get())})), 0);
    EXPECT_FALSE(ctl->GetIsModified());

    // Their group is no theme of a layer here.
    auto layer =
        Obj(On(Obj(On(objects.get(), "Item", {VariantFromLong(int32_t(mine.layer))})).get(), "Layer"));
    auto theirTheme = theirCopy(theirs.theme, "Group");
    ASSERT_TRUE(layer && theirTheme);
    EXPECT_EQ(PutOn(layer.get(), "Theme", VariantFromDispatch(theirTheme.get())), S_OK);
    EXPECT_FALSE(LG_IsLayerGroup(kernel, mine.theme));
    EXPECT_NE(map_object_group_Get(hwnd(), mine.layer), mine.theme);
    EXPECT_FALSE(ctl->GetIsModified());

    // Their nested group added here is a new group of this map without a
    // parent: written back, it stays out of this map's group of the same
    // number.
    auto nested = theirCopy(theirs.nested, "Group");
    ASSERT_TRUE(nested);
    ASSERT_NE(On(nested.get(), "Parent").pdispVal, nullptr);
    const OBJHANDLE added = OBJHANDLE(Long(On(objects.get(), "Add", {VariantFromDispatch(nested.get())})));
    ASSERT_NE(added, 0u);
    EXPECT_EQ(On(nested.get(), "Parent").pdispVal, nullptr);
    EXPECT_EQ(PutItem(objects.get(), VariantFromLong(int32_t(added)), VariantFromDispatch(nested.get())),
              S_OK);
    EXPECT_NE(map_object_group_Get(hwnd(), added), mine.outer);

    // Given this map's presentation by the host, their legend is made here.
    ASSERT_EQ(PutOn(legend.get(), "hPresentation", VariantFromLong(int32_t(mine.presentation))), S_OK);
    const OBJHANDLE made = OBJHANDLE(Long(On(objects.get(), "Add", {VariantFromDispatch(legend.get())})));
    ASSERT_NE(made, 0u);
    EXPECT_EQ(GetPresFromLegend(kernel, made), mine.presentation);

    // Their copies still write into their own map.
    second->SetIsModified(false);
    EXPECT_EQ(PutItem(secondObjects.get(), VariantFromLong(int32_t(theirs.presentation)),
                      VariantFromDispatch(presentation.get())),
              S_OK);
    EXPECT_TRUE(second->GetIsModified());

    // This control's next document: a copy of the one before is of
    // another map too.
    auto myCopy = Obj(On(myObject.get(), "Presentation"));
    ASSERT_TRUE(myCopy);
    ASSERT_EQ(Call("Close").lVal, 1);
    const Alike next = MakeAlike(*ctl);
    ASSERT_EQ(next.presentation, mine.presentation);
    ASSERT_EQ(PutOn(myCopy.get(), "Color", VariantFromLong(int32_t(RGB(4, 5, 6)))), S_OK);
    ctl->SetIsModified(false);
    EXPECT_EQ(PutItem(Property("MapObjects").get(), VariantFromLong(int32_t(next.presentation)),
                      VariantFromDispatch(myCopy.get()), &info),
              DISP_E_EXCEPTION);
    ClearExcepInfo(&info);
    EXPECT_EQ(colourHere(), colourBefore);
    EXPECT_FALSE(ctl->GetIsModified());
}

} // namespace

namespace {

// An object the user discarded stays hidden in the store, with its links,
// for undo. A host that removes it afterwards (from the map's collection,
// or from the collection of the group it was a member of) removes nothing:
// the map is neither marked nor changed, and undo gives the object back
// where it was, a member of its group.
TEST_F(ObjectModelTest, ADiscardedObjectIsRemovedFromNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const OBJHANDLE kept = Polygon({{0, 0}, {100, 0}, {100, 100}});
    const OBJHANDLE gone = Polyline({{200, 200}, {300, 300}, {400, 200}});
    const OBJHANDLE other = Polyline({{0, 500}, {100, 600}});
    const OBJHANDLE members[] = {gone, other};
    OBJHANDLE group = 0;
    ASSERT_EQ(map_group_Create(editing(), &group, members, 2, 0), 1);
    auto objects = Property("MapObjects");
    auto groupMembers = Obj(
        On(Obj(On(Obj(On(objects.get(), "Item", {VariantFromLong(int32_t(group))})).get(), "Group")).get(),
           "Objects"));
    ASSERT_TRUE(groupMembers);
    HeldThenDiscarded(gone, kept);
    ASSERT_EQ(IsOBJectInDocument(ctl->wndRes()->kernel, gone), 0);
    const QByteArray before = SavedInto(dir.path(), "before");
    struct Case {
        const char *what;
        IDispatch *from;
        int32_t result;
    } const cases[] = {{"the group's members", groupMembers.get(), 0},
                       {"the map's objects", objects.get(), 0}};
    for (const Case &c : cases) {
        ctl->SetIsModified(false);
        EXPECT_EQ(Long(On(c.from, "Remove", {VariantFromLong(int32_t(gone))})), c.result) << c.what;
        EXPECT_FALSE(ctl->GetIsModified()) << c.what;
        EXPECT_EQ(SavedMapDifference(before, SavedInto(dir.path(), "after")), "") << c.what;
    }
    ASSERT_EQ(ctl->Command(mCmdUndo), 1);
    EXPECT_EQ(IsOBJectInDocument(ctl->wndRes()->kernel, gone), 1);
    EXPECT_EQ(map_object_group_Get(hwnd(), gone), group);
    // A live member still leaves its group.
    ctl->SetIsModified(false);
    EXPECT_EQ(Long(On(groupMembers.get(), "Remove", {VariantFromLong(int32_t(other))})), 1);
    EXPECT_EQ(map_object_group_Get(hwnd(), other), OBJHANDLE(0));
    EXPECT_TRUE(ctl->GetIsModified());
}

} // namespace

namespace {

// A group the user discarded keeps its members, hidden with it, for undo:
// the host's collection of that group unlinks none of them.
TEST_F(ObjectModelTest, ADiscardedGroupKeepsItsMembers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const OBJHANDLE kept = Polygon({{0, 0}, {100, 0}, {100, 100}});
    const OBJHANDLE a = Polyline({{200, 200}, {300, 300}, {400, 200}});
    const OBJHANDLE b = Polyline({{0, 500}, {100, 600}});
    const OBJHANDLE members[] = {a, b};
    OBJHANDLE group = 0;
    ASSERT_EQ(map_group_Create(editing(), &group, members, 2, 0), 1);
    auto objects = Property("MapObjects");
    auto groupMembers = Obj(
        On(Obj(On(Obj(On(objects.get(), "Item", {VariantFromLong(int32_t(group))})).get(), "Group")).get(),
           "Objects"));
    ASSERT_TRUE(groupMembers);
    HeldThenDiscarded(group, kept);
    ASSERT_EQ(IsOBJectInDocument(ctl->wndRes()->kernel, group), 0);
    const QByteArray before = SavedInto(dir.path(), "before");
    ctl->SetIsModified(false);
    EXPECT_EQ(Long(On(groupMembers.get(), "Remove", {VariantFromLong(int32_t(b))})), 0);
    EXPECT_FALSE(ctl->GetIsModified());
    EXPECT_EQ(SavedMapDifference(before, SavedInto(dir.path(), "after")), "");
    ASSERT_EQ(ctl->Command(mCmdUndo), 1);
    EXPECT_EQ(IsOBJectInDocument(ctl->wndRes()->kernel, group), 1);
    EXPECT_EQ(map_object_group_Get(hwnd(), a), group);
    EXPECT_EQ(map_object_group_Get(hwnd(), b), group);
}

} // namespace

namespace {

// The page and its nail live in the page layer alone. A host's hLayer, or
// Move to Layer with the page among the selection, leaves the page there
// (taken out, the map had no page any more: none to set up, print or
// show), and puts nothing into the page layer; the other selected objects
// still move, and a refused move leaves the map unmarked.
TEST_F(ObjectModelTest, ThePageStaysInItsLayer)
{
    const OBJHANDLE square = Polygon({{0, 0}, {100, 0}, {100, 100}});
    const OBJHANDLE ordinary = ctl->GetObjectLayer(square);
    const OBJHANDLE page = PageGetFromWindow(hwnd());
    ASSERT_NE(page, 0u);
    const OBJHANDLE pageLayer = ctl->GetObjectLayer(page);
    ASSERT_TRUE(IsPageLayer(ctl->wndRes()->kernel, pageLayer));
    auto item = [&](OBJHANDLE h) {
        return Obj(On(Property("MapObjects").get(), "Item", {VariantFromLong(int32_t(h))}));
    };
    const struct {
        const char *what;
        OBJHANDLE object, into, stays;
    } refused[] = {
        {"the page into an ordinary layer", page, ordinary, pageLayer},
        {"a polygon into the page layer", square, pageLayer, ordinary},
    };
    for (const auto &c : refused) {
        ctl->SetIsModified(false);
        PutOn(item(c.object).get(), "hLayer", VariantFromLong(int32_t(c.into)));
        EXPECT_EQ(ctl->GetObjectLayer(c.object), c.stays) << c.what;
        EXPECT_EQ(PageGetFromWindow(hwnd()), page) << c.what;
        EXPECT_FALSE(ctl->GetIsModified()) << c.what;
    }

    // Move to Layer, the page selected with the polygon, another layer
    // active: the polygon moves, the page stays.
    OBJHANDLE other = 0;
    ASSERT_EQ(map_layer_Create(editing(), &other, nullptr, 0, 9, "Other", COLORREF(-1), -1, -1, -1,
                               LDF_VISIBLE | 2 | LDF_ACTIVE, 0xFFFF, 0),
              1);
    ASSERT_EQ(map_layer_Search(hwnd(), -1, nullptr), other);
    const OBJHANDLE both[] = {page, square};
    ASSERT_EQ(map_selection_Set(editing(), both, 2, 0, 0, 0, 0, 0, 0, -1, 1, 0), 1);
    ctl->SetIsModified(false);
    ASSERT_EQ(ctl->Command(mCmdMultiselectionMoveToLayer), 1);
    EXPECT_EQ(ctl->GetObjectLayer(square), other);
    EXPECT_EQ(ctl->GetObjectLayer(page), pageLayer);
    EXPECT_EQ(PageGetFromWindow(hwnd()), page);
    EXPECT_TRUE(ctl->GetIsModified());

    // The page alone selected: nothing moves, the map stays unmarked.
    ASSERT_EQ(map_selection_Set(editing(), &page, 1, 0, 0, 0, 0, 0, 0, -1, 1, 0), 1);
    ctl->SetIsModified(false);
    ASSERT_EQ(ctl->Command(mCmdMultiselectionMoveToLayer), 1);
    EXPECT_EQ(PageGetFromWindow(hwnd()), page);
    EXPECT_FALSE(ctl->GetIsModified());
}

} // namespace

namespace {

// A legend written with font sizes at the ends of their range keeps a
// bounding rectangle that holds its title: no size wraps round.
TEST_F(ObjectModelTest, ALegendWrittenWithSizesAtTheEndsOfTheirRange)
{
    const Alike made = MakeAlike(*ctl);
    ASSERT_NE(made.legend, 0u);
    for (const int32_t size : {1, -1, 0, 2147483647, -2147483647 - 1, 1000000, -1000000}) {
        SCOPED_TRACE(size);
        auto read = ComPtr<IDispatch>::Adopt(KrtObjectReadEngine(*ctl, made.legend));
        auto *legend = LibraryObjectAs<KrtLegend>(read.get());
        ASSERT_TRUE(legend);
        legend->titleFont.size = size;
        legend->itemFont.size = size;
        legend->title = std::string(300, 'W');
        EXPECT_EQ(KrtObjectUpdateEngine(*ctl, legend), made.legend);
        MAP_COORDRECT r{};
        ASSERT_EQ(map_object_boundrect_Get(hwnd(), made.legend, &r), 1);
        EXPECT_LE(r.x1, r.x2);
        EXPECT_LE(r.y1, r.y2);
        UpdateWindow(hwnd());
        ctl->WaitForDrawing();
    }
}

} // namespace

namespace {

// A length typed in the view's length unit goes to the engine in map units:
// the base unit's, or the transformed system's when only the base one is
// angular; an area unit converts by its square; with both systems angular
// the value only leaves its own unit.
TEST(KrtObjectLength, ConvertsFromTheLengthUnitToMapUnits)
{
    constexpr int kMillimetre = 2, kCentimetre = 3, kMetre = 4, kKilometre = 5, kDegreeUnit = 6,
                  kOtherDegreeUnit = 7, kFoot = 12, kSquareCentimetre = 18, kNoUnit = 99;
    struct Case {
        const char *what;
        int length, base, transformed;
        double value, expected;
    };
    for (const Case &c : {
             Case{"metres into centimetres", kMetre, kCentimetre, kCentimetre, 5, 500},
             Case{"kilometres into millimetres", kKilometre, kMillimetre, kMillimetre, 2, 2e6},
             Case{"a foot into centimetres", kFoot, kCentimetre, kMetre, 1, 30.48},
             Case{"angular base: the transformed unit", kMetre, kDegreeUnit, kCentimetre, 5, 500},
             Case{"both angular: out of the length unit only", kCentimetre, kDegreeUnit, kOtherDegreeUnit, 5,
                  0.05},
             Case{"an area unit by its square", kSquareCentimetre, kMillimetre, kMillimetre, 3, 300},
             Case{"no such length unit", kNoUnit, kCentimetre, kCentimetre, 5, 0},
         }) {
        SCOPED_TRACE(c.what);
        PresentationManager view{};
        view.projection.lengthUnit = c.length;
        view.projection.baseUnit = c.base;
        view.projection.transformedUnit = c.transformed;
        EXPECT_NEAR(KrtObject::LengthToMapUnits(&view, c.value), c.expected,
                    1e-6 * std::max(1.0, c.expected));
    }
    EXPECT_EQ(KrtObject::LengthToMapUnits(nullptr, 5), 0.0) << "no view";
}

} // namespace
