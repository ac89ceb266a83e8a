// What the editor relies on of a map control, run against the fake and the
// real control alike: a difference is a fault in one of them.
#include "map_fixture.h"

#include <QApplication>

namespace {

// Holds each control kind to the same expectations: the test parameter picks a class id, and a
// test that needs a map creates its own from it, so no map state passes from one test to the next.
// Calls go through the typed wrappers, by name, or straight to the dispatch interface, and events
// land in a local sink tied to the map by a connection. Some checks of the wrappers' typing run at
// compile time instead. SKIP_UNLESS_MEMBERS must stand in the test body after the map is created,
// since GTEST_SKIP returns from the function it is in.
#define SKIP_UNLESS_MEMBERS(map, ...)                                                                        \
    do {                                                                                                     \
        const std::string missing_ = MissingMembers(map, {__VA_ARGS__});                                     \
        if (!missing_.empty())                                                                               \
            GTEST_SKIP() << "the control has no " << missing_                                                \
                         << " yet: they land with its automation object "                                    \
                            "model";                                                                         \
    } while (0)

class Contract : public ControlTest {};

TEST_P(Contract, IsCreatedByClassIdWithAWidgetAndAnEventInterface)
{
    const IMap map = IMap::Create(ClassOf(GetParam()));
    ASSERT_TRUE(map);
    EXPECT_NE(map.Widget(), nullptr);
    struct Sink : IMapEvents {
    } sink;
    // Declared after the map and the sink, so it is destroyed before them and does not outlive the
    // sink it was given.
    MapEventConnection events;
    events.Connect(map, &sink);
    EXPECT_TRUE(events.connected());
}

// Each member of IMap that a control answers has the contract's id, and no
// other member sits on the id of one it lacks; the real control lacks none.
TEST_P(Contract, MembersHaveTheContractsIds)
{
    const IMap map = IMap::Create(ClassOf(GetParam()));
    for (const MapMember &m : kMapMembers) {
        const std::string names[1] = {std::string(m.name)};
        // A call that reports success without writing the id leaves this value, and the comparison
        // below then fails.
        DISPID id = DISPID_UNKNOWN;
        if (SUCCEEDED(map.get()->GetIDsOfNames(names, std::span<DISPID>(&id, 1)))) {
            EXPECT_EQ(id, m.id) << m.name;
            continue;
        }
        EXPECT_EQ(GetParam(), ControlKind::Fake) << "the control lacks " << m.name;
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        Variant result;
        // Both flags are passed, so a property or a method wrongly placed on this id would be
        // found and answer something other than DISP_E_MEMBERNOTFOUND.
        EXPECT_EQ(
            map.get()->Invoke(m.id, DISPATCH_PROPERTYGET | DISPATCH_METHOD, none, &result, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND)
            << m.name;
    }
}

// The control and the fake serve each member of the contract with its kind
// and types, as the bridge calls it (checked where it compiles).
TEST_P(Contract, MembersHaveTheContractsTypes)
{
    const IMap map = IMap::Create(ClassOf(GetParam()));
    // The member table is no part of IDispatch. The cast reaches it because the object lives in
    // this process and derives from DispatchObject; for another object it gives null and the test
    // stops.
    const auto *object = dynamic_cast<const DispatchObject *>(map.get());
    ASSERT_NE(object, nullptr);
    for (const MapMember &m : kMapMembers) {
        const MemberInfo *served = object->table().FindById(m.id);
        if (!served) {
            EXPECT_EQ(GetParam(), ControlKind::Fake) << "the control lacks " << m.name;
            continue;
        }
        EXPECT_EQ(served->kind, m.kind) << m.name;
        EXPECT_EQ(served->type, m.type) << m.name;
        EXPECT_EQ(served->params, std::vector<VARTYPE>(m.Params().begin(), m.Params().end())) << m.name;
    }
}

// The bridge's compile-time check refuses what differs from the contract.
static_assert(map_signature::MethodTakes<MapMember::Buffering, int32_t, int32_t, int32_t, int32_t, int32_t,
                                         int32_t, int32_t>());
static_assert(!map_signature::MethodTakes<MapMember::Buffering, int32_t>(), "too few arguments");
static_assert(!map_signature::MethodTakes<MapMember::Command, bool>(), "a bool for a VT_I4");
static_assert(!map_signature::MethodTakes<MapMember::ExportEx, std::string_view, std::string_view, int32_t>(),
              "a number for a VT_BOOL");
static_assert(map_signature::MethodTakes<MapMember::Open, std::string_view>(), "a VT_VARIANT takes a text");
static_assert(map_signature::MethodTakes<MapMember::Open, IKrtRect>(), "and an object");
static_assert(!map_signature::MethodTakes<MapMember::IsModified>(), "a property is no method");
static_assert(map_signature::PropertyHolds<MapMember::Page, VT_DISPATCH>());
static_assert(!map_signature::PropertyHolds<MapMember::IsModified, VT_I4>());
static_assert(!map_signature::PropertyHolds<MapMember::Close, VT_I4>(), "a method is no property");
static_assert(std::is_convertible_v<map_signature::Exactly<int32_t>, int32_t>);
// A plain conversion operator to int32_t would let this through, because the language may add the
// step from int to bool after it. Exactly has to block that second step, or a number could be
// stored as a flag unnoticed.
static_assert(!std::is_convertible_v<map_signature::Exactly<int32_t>, bool>, "a result as another type");

TEST_P(Contract, UnitsAreSetAndReadBack)
{
    const IMap map = IMap::Create(ClassOf(GetParam()));
    // Both entries are written before either is read, which shows that setting 4 leaves 3 alone.
    // The later write of 30 shows that an entry can be replaced.
    map.UnitsSet(3, 4);
    map.UnitsSet(4, 29);
    EXPECT_EQ(map.UnitsGet(3), 4);
    EXPECT_EQ(map.UnitsGet(4), 29);
    map.UnitsSet(4, 30);
    EXPECT_EQ(map.UnitsGet(4), 30);
    EXPECT_FALSE(map.UnitStringGet(4, true).empty());
}

TEST_P(Contract, CommandsTheEditorSendsAreHandled)
{
    const IMap map = IMap::Create(ClassOf(GetParam()));
    for (int32_t command : {400, 403, 422, 432, 433, 435, 471, 472})
        EXPECT_EQ(map.Command(command), 1) << command;
}

TEST_P(Contract, ModifiedAndOffscreenFlagsAreKept)
{
    const IMap map = IMap::Create(ClassOf(GetParam()));
    // Whatever the flag starts as, one of the two writes has to change it, so a control that
    // ignores them fails.
    map.PutIsModified(true);
    EXPECT_TRUE(map.IsModified());
    map.PutIsModified(false);
    EXPECT_FALSE(map.IsModified());
    map.PutOffscreenDrawing(false);
    EXPECT_FALSE(map.OffscreenDrawing());
}

TEST_P(Contract, ExportWithoutAFileNameAnswersThree)
{
    const IMap map = IMap::Create(ClassOf(GetParam()));
    EXPECT_EQ(map.ExportEx("PNG", "", false), 3);
}

TEST_P(Contract, AFailedCallArrivesAsOneExceptionWithCodeAndText)
{
    const IMap map = IMap::Create(ClassOf(GetParam()));
    try {
        map.Call("NoSuchMember");
        // FAIL returns from the test rather than throwing, so the handler below does not swallow
        // it.
        FAIL() << "no exception";
    } catch (const ControlException &e) {
        EXPECT_EQ(e.code(), DISP_E_UNKNOWNNAME);
        EXPECT_NE(e.text().find("NoSuchMember"), std::string::npos);
    }
    try {
        // Command takes a VT_I4, and this text cannot be converted to one, so the name resolves
        // but the argument is refused.
        map.Call("Command", {VariantFromString("not a number")});
        FAIL() << "no exception";
    } catch (const ControlException &e) {
        EXPECT_EQ(e.code(), DISP_E_TYPEMISMATCH);
    }
    // The control is still usable.
    EXPECT_EQ(map.Command(472), 1);
}

TEST_P(Contract, FreeStandingObjectsAreMadeByProgId)
{
    const IKrtPoint p = IKrtPoint::New();
    p.Putx(-5);
    // The largest int32_t: a coordinate must pass without narrowing or a change of sign.
    p.Puty(2147483647);
    EXPECT_EQ(p.x(), -5);
    EXPECT_EQ(p.y(), 2147483647);
    const IKrtRect r = IKrtRect::New();
    r.Putright(7);
    r.Putleft(-7);
    EXPECT_EQ(r.right(), 7);
    EXPECT_EQ(r.left(), -7);
}

TEST_P(Contract, TheInitialLayerIsTheFirstOfTheLayers)
{
    const IMap map = IMap::Create(ClassOf(GetParam()));
    SKIP_UNLESS_MEMBERS(map, "MapLayers");
    const IKrtObjects layers = map.MapLayers();
    ASSERT_GE(layers.Count(), 1);
    TMapEnumerator e(layers);
    const IKrtObject first = e.Next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first.ObjectType(), otLayer);
    EXPECT_EQ(first.Layer().hObject(), first.hObject());
}

TEST_P(Contract, ObjectsReadThroughAPropertyAreCopies)
{
    const IMap map = IMap::Create(ClassOf(GetParam()));
    SKIP_UNLESS_MEMBERS(map, "MapLayers", "MapObjects");
    TMapEnumerator e(map.MapLayers());
    const IKrtObject layer = e.Next();
    ASSERT_TRUE(layer);
    const std::string before = layer.Layer().Name();
    // A read of Layer hands out a copy, so renaming it leaves the map as it was. An edit takes
    // effect only when PutLayer writes the copy back.
    const IKrtLayer copy = layer.Layer();
    copy.PutName("Changed");
    EXPECT_EQ(layer.Layer().Name(), before);
    layer.PutLayer(copy);
    EXPECT_EQ(layer.Layer().Name(), "Changed");
}

TEST_P(Contract, AddingAnObjectRaisesObjectAddAndSelectingRaisesSelectionChanged)
{
    const IMap map = IMap::Create(ClassOf(GetParam()));
    SKIP_UNLESS_MEMBERS(map, "MapObjects", "Selection");
    struct Sink : IMapEvents {
        // Both handlers append to one list, tagged 14 and 9, so the comparison covers the order of
        // the two events as well as their values.
        std::vector<std::pair<int, int32_t>> heard;
        void ObjectAddEvent(int32_t h) override { heard.push_back({14, h}); }
        void SelectionChanged(int32_t n) override { heard.push_back({9, n}); }
    } sink;
    MapEventConnection events;
    events.Connect(map, &sink);
    const IKrtPoly poly = IKrtPoly::New();
    poly.Points().AddXY(0, 0);
    poly.Points().AddXY(100, 0);
    poly.Points().AddXY(100, 100);
    // Makes the object a polygon; a poly left as created is added as a polyline, as the identifier
    // test shows.
    poly.PutIsPolyline(false);
    const int32_t handle = map.MapObjects().Add(poly);
    ASSERT_GT(handle, 0);
    const IKrtObject o = map.MapObjects().Item(handle);
    EXPECT_EQ(o.ObjectType(), otPolygon);
    o.PutIsSelected(true);
    o.PutIsSelected(true); // the current value: nothing happens
    // The add is heard first with the handle that Add returned, then one selection change with 1,
    // the number of objects now selected.
    const std::vector<std::pair<int, int32_t>> expected = {{14, handle}, {9, 1}};
    EXPECT_EQ(sink.heard, expected);
    EXPECT_EQ(map.Selection().Objects().Count(), 1);
    // A missing object reads with type 0.
    map.MapObjects().Remove(handle);
    EXPECT_EQ(map.MapObjects().Item(handle).ObjectType(), otNone);
}

TEST_P(Contract, UndoStepsAreReportedWithTheirCode)
{
    const IMap map = IMap::Create(ClassOf(GetParam()));
    SKIP_UNLESS_MEMBERS(map, "MapObjects", "UndoRedo");
    struct Sink : IMapEvents {
        std::vector<std::pair<int32_t, int32_t>> captions;
        void UndoRedoCaption(int32_t which, int32_t code) override { captions.push_back({which, code}); }
    } sink;
    MapEventConnection events;
    events.Connect(map, &sink);
    map.UndoRedo().BeginStep();
    map.MapObjects().Add(IKrtGroup::New());
    map.MapObjects().Add(IKrtGroup::New());
    EXPECT_TRUE(sink.captions.empty()) << "no caption while the step is open";
    // Closing the step announces it: the code 17 given here comes back in the first caption,
    // paired with 3.
    map.UndoRedo().EndStep(17);
    ASSERT_FALSE(sink.captions.empty());
    EXPECT_EQ(sink.captions.front(), (std::pair<int32_t, int32_t>{3, 17}));
    sink.captions.clear();
    map.Command(459);
    // Searched for and not compared with the first entry, so other captions raised by the command
    // do no harm. The list was cleared before, so a hit belongs to the command.
    EXPECT_NE(std::find(sink.captions.begin(), sink.captions.end(), std::pair<int32_t, int32_t>{4, 17}),
              sink.captions.end());
}

TEST_P(Contract, IdentifiersKeepTheLengthsOfTheEnginesRecord)
{
    const IMap map = IMap::Create(ClassOf(GetParam()));
    const IKrtPoly poly = IKrtPoly::New();
    poly.Points().AddXY(0, 0);
    poly.Points().AddXY(10, 10);
    const IKrtObject o = map.MapObjects().Item(map.MapObjects().Add(poly));
    ASSERT_EQ(o.ObjectType(), otPolyline);
    // The engine keeps 12 characters of an identifier and 32 of its
    // description; longer texts are cut, shorter ones kept whole.
    const std::string longText(40, 'x');
    // Forty characters exceed both limits: the first text loses 28 and the second 8.
    o.PutPrimaryID(longText);
    o.PutSecondaryID(longText);
    EXPECT_EQ(o.PrimaryID(), longText.substr(0, 12));
    EXPECT_EQ(o.SecondaryID(), longText.substr(0, 32));
    // Written over the full-length texts, so a leftover tail would show as A1 followed by ten x.
    o.PutPrimaryID("A1");
    o.PutSecondaryID("Oak");
    EXPECT_EQ(o.PrimaryID(), "A1");
    EXPECT_EQ(o.SecondaryID(), "Oak");
}

INSTANTIATE_TEST_SUITE_P(Controls, Contract, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
