// The map's collections: counts and snapshots, keys, adding and removing,
// narrowing queries, enumeration and the text dump.
#include "object_model_fixture.h"

#include "control/automation/krt_poly.h"
#include "engine/editing/window_level/window_selection.h"

namespace {

// Drives the map's collections by member name, as an Automation host would, and checks the answers
// against the engine's own functions. Each test starts from one polygon with identifiers, one
// polyline, one text and an empty event list. A collection can hold a fixed snapshot, so tests
// that must see a later change fetch it again, while others keep the old one to show that it does
// not move. The free functions turn an enumerator or a text dump into something the tests can walk
// or compare.
class CollectionsTest : public ObjectModelTest {
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        polygon = Polygon({{0, 0}, {100, 0}, {100, 100}});
        polyline = Polyline({{200, 200}, {300, 300}});
        // The text carries characters that XML reserves, so the dump test can expect them back as
        // a&lt;b&amp;c.
        text = AddText("a<b&c", {500, 600}, "Arial");
        // Just the polygon gets identifiers: MapIDs therefore counts 1, and looking up "P1" has
        // one possible answer.
        Identify(polygon, "P1", "first");
        // Whatever the drawing above raised is dropped, so that a test counts the events of its
        // own calls.
        sink->events.clear();
    }
    ComPtr<IDispatch> Collection(const char *name) { return Property(name); }

    OBJHANDLE polygon = 0, polyline = 0, text = 0;
};

// The dump's name of an object type.
std::string TypeName(int type)
{
    switch (type) {
    case 1:
        return "Polyline";
    case 2:
        return "Polygon";
    case 3:
        return "Text";
    case 4:
        return "Legend";
    case 5:
        return "Raster";
    case 6:
        return "Page";
    case 7:
        return "Nail";
    case 17:
        return "Layer";
    // Other numbers, among them the 0 of a deleted object, give an empty name, so the expected
    // line then reads <Type></Type>.
    default:
        return "";
    }
}

// Reads _NewEnum, which arrives as a plain IUnknown, and asks that for the enumerator interface.
// The result has its own reference and so outlasts the variant; it is empty if either step fails.
ComPtr<IEnumVARIANT> EnumOf(IDispatch *collection)
{
    const Variant v = CallByName(collection, "_NewEnum", DISPATCH_PROPERTYGET);
    ComPtr<IEnumVARIANT> e;
    if (v.vt == VT_UNKNOWN && v.punkVal)
        v.punkVal->QueryInterface(IEnumVARIANT::kIid, e.putVoid());
    return e;
}

// The dump as Windows-1252 bytes, so that it compares with narrow literals. An answer that is no
// string becomes "<null>", which cannot match a real dump, since those begin with <xml>.
std::string Dump(IDispatch *c)
{
    const Variant v = CallByName(c, "ToString", DISPATCH_METHOD);
    return v.vt == VT_BSTR ? BstrToWindows1252(v.bstrVal) : "<null>";
}

TEST_F(CollectionsTest, CountsByKindAndSnapshotsThatStayFixed)
{
    struct Case {
        const char *property;
        int32_t count;
    };
    for (const Case &c :
         {Case{"MapTexts", 1}, Case{"MapPolygons", 1}, Case{"MapPolylines", 1}, Case{"MapIDs", 1}}) {
        SCOPED_TRACE(c.property);
        EXPECT_EQ(Long(On(Collection(c.property).get(), "Count")), c.count);
    }
    // The selection: live until enumerated, fixed afterwards.
    ASSERT_EQ(
        PutOn(Obj(On(Collection("MapObjects").get(), "Item", {VariantFromLong(int32_t(polygon))})).get(),
              "IsSelected", VariantFromBool(true)),
        S_OK);
    auto selection = Obj(On(Property("Selection").get(), "Objects"));
    EXPECT_EQ(Long(On(selection.get(), "Count")), 1);
    // Asking for the enumerator is what fixes this collection. The count before it was still taken
    // from the live selection.
    Variant e = On(selection.get(), "_NewEnum");
    ASSERT_EQ(e.vt, VT_UNKNOWN);
    OBJHANDLE more = polyline;
    // The next call changes the selection in the engine directly, past the control, so the drawing
    // thread is stopped first.
    ctl->StopDrawingThread();
    map_AddToSel(ctl->wndRes(), more);
    EXPECT_EQ(Long(On(selection.get(), "Count")), 1) << "the snapshot, not the new selection";
    // A collection fetched now sees both the polygon and the polyline, while the one above stays
    // at 1.
    EXPECT_EQ(Long(On(Obj(On(Property("Selection").get(), "Objects")).get(), "Count")), 2);
    // The total is one event: adding the polyline through the engine's own function raised none.
    EXPECT_EQ(sink->Of(EVENT_SELECTIONCHANGED).size(), 1u) << "IsSelected raised it";
}

TEST_F(CollectionsTest, ItemResolvesNamesIdentifiersAndBareNumbers)
{
    const OBJHANDLE layer = AddLayer(7, "Roads");
    auto layers = Collection("MapLayers");
    EXPECT_EQ(Long(On(Obj(On(layers.get(), "Item", {VariantFromString("Roads")})).get(), "hObject")),
              int32_t(layer));
    // With no match the variant still has the type of an object and just its pointer is null, so a
    // caller has to test the pointer, not the type.
    EXPECT_EQ(On(layers.get(), "Item", {VariantFromString("Rivers")}).vt, VT_DISPATCH);
    EXPECT_EQ(On(layers.get(), "Item", {VariantFromString("Rivers")}).pdispVal, nullptr)
        << "null for nothing";

    // On MapTexts a string is a primary identifier: it finds the polygon.
    auto texts = Collection("MapTexts");
    auto found = Obj(On(texts.get(), "Item", {VariantFromString("P1")}));
    ASSERT_TRUE(found);
    EXPECT_EQ(Long(On(found.get(), "ObjectType")), 2);

    // A number is the handle itself, whether or not an object has it; the
    // default member is Item, and a key by reference is followed.
    auto ghost = Obj(On(texts.get(), "Item", {VariantFromLong(1234)}));
    ASSERT_TRUE(ghost);
    // The object handed out for 1234 merely repeats the number. Its type of 0 is what tells that
    // nothing stands behind it.
    EXPECT_EQ(Long(On(ghost.get(), "hObject")), 1234);
    EXPECT_EQ(Long(On(ghost.get(), "ObjectType")), 0);
    Variant target = VariantFromLong(int32_t(text));
    const Variant byRef(VariantRefTo(&target));
    EXPECT_EQ(Long(On(Obj(On(texts.get(), "Item", {byRef})).get(), "ObjectType")), 3);
    // Keys of other types: a double is a number, empty resolves to nothing.
    EXPECT_EQ(
        Long(On(Obj(On(texts.get(), "Item", {VariantFromDouble(double(polyline))})).get(), "ObjectType")), 1);
    EXPECT_EQ(On(texts.get(), "Item", {Variant()}).pdispVal, nullptr);
}

TEST_F(CollectionsTest, AddOnlyWhereObjectsCanGoAndAlwaysTellsTheHost)
{
    auto poly = ComPtr<KrtPoly>::Adopt(new KrtPoly);
    for (const char *property : {"MapIDs", "MapTexts", "MapPolygons", "MapPolylines"}) {
        SCOPED_TRACE(property);
        sink->events.clear();
        EXPECT_EQ(Long(On(Collection(property).get(), "Add", {VariantFromDispatch(poly.get())})), 0);
        // The host is told even when nothing was added: one event, whose single argument is 0 in
        // place of a handle. Clearing the list in each round keeps the comparison exact.
        EXPECT_EQ(sink->Of(EVENT_OBJECTADD), (std::vector<RecordedEvent>{{EVENT_OBJECTADD, {0}}}));
    }
    sink->events.clear();
    EXPECT_EQ(Long(On(Obj(On(Property("Selection").get(), "Objects")).get(), "Add",
                      {VariantFromDispatch(poly.get())})),
              0);
    EXPECT_EQ(sink->Of(EVENT_OBJECTADD).size(), 1u);
    // A refused polygon: the bridge's error reaches the caller, no event.
    sink->events.clear();
    On(static_cast<IDispatch *>(poly.get()), "IsPolyline", {}, DISPATCH_PROPERTYGET);
    // The poly was never given any points. Declared a polygon, it is refused with an error instead
    // of the quiet 0 of the collections above.
    ASSERT_EQ(PutOn(poly.get(), "IsPolyline", VariantFromBool(false)), S_OK);
    HRESULT hr = S_OK;
    EXCEPINFO info{};
    On(Collection("MapObjects").get(), "Add", {VariantFromDispatch(poly.get())}, DISPATCH_METHOD, &hr, &info);
    EXPECT_EQ(hr, DISP_E_EXCEPTION);
    // The status says only that an exception was raised; the bridge's own code travels in the
    // EXCEPINFO.
    EXPECT_EQ(info.wCode, 1003);
    // The strings in an EXCEPINFO belong to the caller, who has to free them even when only the
    // code was read.
    ClearExcepInfo(&info);
    EXPECT_TRUE(sink->Of(EVENT_OBJECTADD).empty());
    // Null and foreign objects add nothing.
    EXPECT_EQ(Long(On(Collection("MapObjects").get(), "Add", {VariantFromDispatch(nullptr)})), 0);
    // The sink is a live object with a dispatch interface, so a test for null would not stop it;
    // its class has to be recognised as foreign.
    EXPECT_EQ(Long(On(Collection("MapObjects").get(), "Add", {VariantFromDispatch(sink.get())})), 0);
}

TEST_F(CollectionsTest, RemoveAnswersZeroAndDeletes)
{
    auto objects = Collection("MapObjects");
    // Remove answers 0 for a deletion and for an unknown key alike, so success can be seen only by
    // asking the engine for the type.
    EXPECT_EQ(Long(On(objects.get(), "Remove", {VariantFromLong(int32_t(polyline))})), 0);
    EXPECT_EQ(map_object_type_Get(hwnd(), polyline), 0) << "deleted";
    EXPECT_EQ(Long(On(objects.get(), "Remove", {VariantFromString("no such id")})), 0);
    // RemoveAll answers 0 as well, but the polygon is still there afterwards: a host cannot empty
    // the map with it.
    EXPECT_EQ(Long(On(objects.get(), "RemoveAll")), 0);
    EXPECT_EQ(map_object_type_Get(hwnd(), polygon), 2);
}

TEST_F(CollectionsTest, RemoveDeletesALayerWithItsObjects)
{
    for (const char *collection : {"MapObjects", "MapLayers"}) {
        SCOPED_TRACE(collection);
        const OBJHANDLE layer = AddLayer(-1, "Gone");
        ASSERT_NE(layer, 0u);
        const OBJHANDLE line = Polyline({{10, 10}, {20, 20}});
        // The engine takes a layer's members as an array with a count, so the single line is
        // wrapped in one.
        OBJHANDLE members[1] = {line};
        map_layer_Set(editing(), layer, members, 1, -1, nullptr, COLORREF(-1), -1, -1, -1, 0x800, 0xFFFF, 0,
                      0);
        // The line must really be on the layer, or its absence after the removal would not show
        // that the layer took it along.
        ASSERT_EQ(map_object_layer_Get(hwnd(), line), layer);
        EXPECT_EQ(Long(On(Collection(collection).get(), "Remove", {VariantFromLong(int32_t(layer))})), 0);
        // Deleted with an undo record: the object reads as none.
        auto object = Obj(On(Collection("MapObjects").get(), "Item", {VariantFromLong(int32_t(layer))}));
        // A number always yields an object here, even after the deletion, so the type of 0 below
        // is the real check.
        ASSERT_TRUE(object);
        EXPECT_EQ(Long(On(object.get(), "ObjectType")), 0);
        auto member = Obj(On(Collection("MapObjects").get(), "Item", {VariantFromLong(int32_t(line))}));
        EXPECT_EQ(Long(On(member.get(), "ObjectType")), 0) << "its objects go with it";
        EXPECT_EQ(map_object_type_Get(hwnd(), polygon), 2) << "others stay";
    }
}

TEST_F(CollectionsTest, QueriesNarrowTheSameCollection)
{
    auto objects = Collection("MapPolygons");
    const OBJHANDLE second = Polygon({{1000, 1000}, {1100, 1000}, {1100, 1100}});
    // Fetched again, now that the second polygon is drawn: one from the set-up and this one make
    // 2.
    objects = Collection("MapPolygons");
    EXPECT_EQ(Long(On(objects.get(), "Count")), 2);
    // From -10 to 2000 both ways, the rectangle takes in the polygon at 0 to 100 and the one at
    // 1000 to 1100, so the count stays at 2.
    auto rect = Rect(-10, -10, 2000, 2000);
    auto narrowed =
        Obj(On(objects.get(), "QueryByMapRect", {VariantFromDispatch(rect.get()), VariantFromBool(false)}));
    // A query changes the collection it is called on and returns that same object. Whoever still
    // needs the full set has to fetch the collection again.
    EXPECT_EQ(narrowed.get(), objects.get()) << "the same collection";
    EXPECT_EQ(Long(On(objects.get(), "Count")), 2);
    // At x = 1050 the second triangle reaches from y = 1000 up to its slanted edge at y = 1050, so
    // y = 1010 lies inside it. The first triangle ends at 100, which leaves a count of 1.
    auto point = Point(1050, 1010);
    On(objects.get(), "QueryByMapPoint", {VariantFromDispatch(point.get())});
    EXPECT_EQ(Long(On(objects.get(), "Count")), 1);
    EXPECT_EQ(
        Long(On(Obj(On(objects.get(), "Item", {VariantFromLong(int32_t(second))})).get(), "ObjectType")), 2);
    // QueryByRect and QueryByMapRect are one member.
    DISPID a = 0, b = 0;
    const std::string n1 = "QueryByRect", n2 = "QueryByMapRect";
    objects->GetIDsOfNames({&n1, 1}, {&a, 1});
    objects->GetIDsOfNames({&n2, 1}, {&b, 1});
    EXPECT_EQ(a, b);
    // A host may bind to the number instead of the name, so the number itself is held fixed and
    // not just the equality.
    EXPECT_EQ(a, 7);
    // Objects of the wrong class: null, nothing narrowed.
    EXPECT_EQ(
        On(objects.get(), "QueryByRect", {VariantFromDispatch(point.get()), VariantFromBool(false)}).pdispVal,
        nullptr);
    EXPECT_EQ(On(objects.get(), "QueryByMapPoint", {VariantFromDispatch(rect.get())}).pdispVal, nullptr);
    // Still the 1 left by the point query: a refused query neither narrows further nor brings the
    // full set back.
    EXPECT_EQ(Long(On(objects.get(), "Count")), 1);
}

TEST_F(CollectionsTest, EnumeratorsWalkTheSnapshotAndOutliveTheirCollection)
{
    // Declared outside the block, so that the enumerator is still held when the collection and the
    // variant are gone.
    ComPtr<IEnumVARIANT> e;
    {
        auto polylines = Collection("MapPolylines");
        Variant u = On(polylines.get(), "_NewEnum");
        ASSERT_EQ(u.vt, VT_UNKNOWN);
        ASSERT_EQ(u.punkVal->QueryInterface(IEnumVARIANT::kIid, e.putVoid()), S_OK);
        // Setting it is refused.
        EXPECT_NE(PutOn(polylines.get(), "_NewEnum", Variant()), S_OK);
    }
    // Drawn after the enumerator was made, so it must not turn up in the walk below.
    Polyline({{5, 5}, {6, 6}});
    VARIANT items[3];
    // The count may be left out only when a single item is asked for. The refused call also uses
    // up nothing, since the next one still gets the polyline.
    EXPECT_EQ(e->Next(3, items, nullptr), E_INVALIDARG);
    // Starting from 9 shows that the 1 below was written by Next and was not there before.
    ULONG got = 9;
    EXPECT_EQ(e->Next(3, items, &got), S_FALSE);
    ASSERT_EQ(got, 1u) << "the snapshot had one polyline";
    EXPECT_EQ(Long(On(items[0].pdispVal, "hObject")), int32_t(polyline));
    // The array starts uninitialised, so the empty type of an unfilled slot must have been set by
    // Next.
    EXPECT_EQ(items[1].vt, VT_EMPTY);
    // An item handed out holds a reference that the caller must release before the slot is used
    // again.
    VariantClear(&items[0]);
    EXPECT_EQ(e->Reset(), S_OK);
    // Skip(1) answers S_FALSE although one item lies ahead, and the position stays where it was;
    // only a skip of zero succeeds.
    EXPECT_EQ(e->Skip(1), S_FALSE);
    EXPECT_EQ(e->Skip(0), S_OK);
    ComPtr<IEnumVARIANT> clone;
    // Cloned before the original moves on. The clone keeps a position of its own and still
    // delivers the item after the original has passed it.
    ASSERT_EQ(e->Clone(clone.put()), S_OK);
    EXPECT_EQ(e->Next(1, items, nullptr), S_OK) << "Skip did not move";
    VariantClear(&items[0]);
    EXPECT_EQ(clone->Next(1, items, &got), S_OK);
    EXPECT_EQ(got, 1u);
    VariantClear(&items[0]);
}

TEST_F(CollectionsTest, TheDumpOfEachKind)
{
    const std::string p = std::to_string(int32_t(polygon)), l = std::to_string(int32_t(polyline)),
                      t = std::to_string(int32_t(text));
    // The three objects lie on one layer, so the polygon's layer serves in the expected lines of
    // all of them.
    const std::string layer = std::to_string(int32_t(map_object_layer_Get(hwnd(), polygon)));
    EXPECT_EQ(Dump(Collection("MapPolygons").get()), "<xml>\r\n<Polygon><hObj>" + p + "</hObj><hLayer>" +
                                                         layer + "</hLayer></Polygon>\r\n</xml>\r\n");
    EXPECT_EQ(Dump(Collection("MapPolylines").get()), "<xml>\r\n<Polyline><hObj>" + l + "</hObj><hLayer>" +
                                                          layer + "</hLayer></Polyline>\r\n</xml>\r\n");
    EXPECT_EQ(
        Dump(Collection("MapTexts").get()),
        "<xml>\r\n<Text><hObj>" + t + "</hObj><hLayer>" + layer +
            "</hLayer><x>500</x><y>600</y><txt>a&lt;b&amp;c</txt><font>Arial</font></Text>\r\n</xml>\r\n");
    EXPECT_EQ(Dump(Collection("MapIDs").get()),
              "<xml>\r\n<ID><hObj>" + p +
                  "</hObj><Type>Polygon</Type><Primary>P1</Primary><Secondary>"
                  "first</Secondary></ID>\r\n</xml>\r\n");
    // All objects, the layers and a layer's objects, whole: one line per
    // entry of the collection's snapshot, which its enumerator walks too.
    const OBJHANDLE roads = AddLayer(7, "Roads");
    // Returns the real dump and one put together by walking the same collection's enumerator and
    // calling the given function for each handle. That checks order and completeness without
    // having to know what else the map holds.
    auto exact = [&](IDispatch *collection, auto line) {
        const std::string dump = Dump(collection);
        std::string expected = "<xml>\r\n";
        ComPtr<IEnumVARIANT> e = EnumOf(collection);
        VARIANT item{};
        ULONG got = 0;
        while (e->Next(1, &item, &got) == S_OK && got == 1) {
            expected += line(OBJHANDLE(Long(On(item.pdispVal, "hObject"))));
            VariantClear(&item);
        }
        return std::pair{dump, expected + "</xml>\r\n"};
    };
    // An object without identifiers contributes nothing at all, not two empty elements; the
    // polyline's line further down shows this.
    auto ids = [&](OBJHANDLE h) {
        char code[64] = {}, name[64] = {};
        if (!map_object_id_Get(hwnd(), h, code, sizeof code, name, sizeof name, nullptr, nullptr))
            return std::string();
        return "<ID1>" + std::string(code) + "</ID1><ID2>" + name + "</ID2>";
    };
    // The dump of a layer's own objects leaves out the Layer element, hence the switch.
    auto object = [&](OBJHANDLE h, bool withLayer) {
        std::string line = "<Object><hObj>" + std::to_string(int32_t(h)) + "</hObj><Type>" +
                           TypeName(map_object_type_Get(hwnd(), h)) + "</Type>";
        if (withLayer)
            line += "<Layer>" + std::to_string(int32_t(map_object_layer_Get(hwnd(), h))) + "</Layer>";
        return line + ids(h) + "</Object>\r\n";
    };
    {
        auto all = Collection("MapObjects");
        const auto [dump, expected] = exact(all.get(), [&](OBJHANDLE h) { return object(h, true); });
        EXPECT_EQ(dump, expected);
        // The expected text comes from the same enumerator, so two empty dumps would agree as
        // well. One line spelled out in full rules that out, here and in the blocks below.
        EXPECT_NE(dump.find("<Object><hObj>" + p + "</hObj><Type>Polygon</Type><Layer>" + layer +
                            "</Layer><ID1>P1</ID1><ID2>first</ID2></Object>\r\n"),
                  std::string::npos);
    }
    {
        auto layers = Collection("MapLayers");
        const auto [dump, expected] = exact(layers.get(), [&](OBJHANDLE h) {
            int32_t number = 0;
            char name[64] = {};
            map_layer_Get(hwnd(), h, nullptr, nullptr, 0, &number, name, sizeof name, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr);
            return "<Layer><Number>" + std::to_string(number) + "</Number><Name>" + name + "</Name><hObj>" +
                   std::to_string(int32_t(h)) + "</hObj></Layer>\r\n";
        });
        EXPECT_EQ(dump, expected);
        EXPECT_NE(dump.find("<Layer><Number>7</Number><Name>Roads</Name><hObj>" +
                            std::to_string(int32_t(roads)) + "</hObj></Layer>\r\n"),
                  std::string::npos);
    }
    // The layer's handle goes back in as a number: Item gives the general object, its Layer
    // property the layer, and the Objects of that the members.
    auto layerObjects = Obj(On(
        Obj(On(Collection("MapObjects").get(), "Item", {VariantFromLong(std::stoi(layer))})).get(), "Layer"));
    ASSERT_TRUE(layerObjects);
    auto members = Obj(On(layerObjects.get(), "Objects"));
    ASSERT_TRUE(members);
    {
        const auto [dump, expected] = exact(members.get(), [&](OBJHANDLE h) { return object(h, false); });
        EXPECT_EQ(dump, expected);
        EXPECT_NE(dump.find("<Object><hObj>" + l + "</hObj><Type>Polyline</Type></Object>\r\n"),
                  std::string::npos);
    }
    // The selection and a group's members: only the framing lines.
    EXPECT_EQ(Dump(Obj(On(Property("Selection").get(), "Objects")).get()), "<xml>\r\n</xml>\r\n");
    // A face with an accented letter is "unknown"; its text goes through
    // Windows-1252 (e acute is one character in the dump).
    const OBJHANDLE accented = AddText("caf\xE9", {1, 2},
                                       "Fa\xE7"
                                       "ade");
    const Variant dump = CallByName(Collection("MapTexts").get(), "ToString", DISPATCH_METHOD);
    ASSERT_EQ(dump.vt, VT_BSTR);
    // Compared as UTF-16, since Dump would turn the text into bytes. The length comes from the
    // BSTR itself and not from a closing zero.
    const std::u16string wide(reinterpret_cast<const char16_t *>(dump.bstrVal), SysStringLen(dump.bstrVal));
    EXPECT_NE(wide.find(u"<hObj>" + QString::number(accented).toStdU16String() + u"</hObj>"),
              std::u16string::npos);
    EXPECT_NE(wide.find(u"<txt>caf\u00e9</txt><font>unknown</font>"), std::u16string::npos);
    // A plain face is escaped like the text, so the dump stays well formed.
    AddText("t", {3, 4}, "A&B <Sans>");
    EXPECT_NE(Dump(Collection("MapTexts").get()).find("<txt>t</txt><font>A&amp;B &lt;Sans&gt;</font>"),
              std::string::npos);
}

// A text of two lines, or with another control code, and names with them:
// each element stays on its one line, and the line breaks come back as they
// stand through any XML reader; a tab stays as it is, and a control code
// XML cannot carry is a question mark.
TEST_F(CollectionsTest, TheDumpKeepsOneLinePerElementWhateverTheTexts)
{
    const OBJHANDLE two = AddText("first\r\nsecond\tend", {7, 8}, "Arial");
    // The hexadecimal escape ends at the z because that is no hexadecimal digit; a letter from a
    // to f in its place would be taken into the code.
    const OBJHANDLE bell = AddText("a\x07z", {9, 10}, "Arial");
    const OBJHANDLE marked = Polygon({{0, 0}, {10, 0}, {10, 10}});
    Identify(marked, "P\r\n2", "two\r\nlines");
    AddLayer(7, "Two\nlines");
    // The texts are found by handle, the other entries by their escaped names, so for those the
    // search alone already proves the escaping.
    const struct {
        const char *collection;
        std::string element;
    } cases[] = {
        {"MapTexts", "<hObj>" + std::to_string(two) + "</hObj>"},
        {"MapTexts", "<hObj>" + std::to_string(bell) + "</hObj>"},
        {"MapIDs", "<Primary>P&#13;&#10;2</Primary><Secondary>two&#13;&#10;lines</Secondary>"},
        {"MapObjects", "<ID1>P&#13;&#10;2</ID1><ID2>two&#13;&#10;lines</ID2>"},
        {"MapLayers", "<Name>Two&#10;lines</Name>"},
    };
    for (const auto &c : cases) {
        const std::string dump = Dump(Collection(c.collection).get());
        const size_t at = dump.find(c.element);
        ASSERT_NE(at, std::string::npos) << c.collection << ": " << dump;
        // The element's line: from the break before it to the break after.
        const size_t begin = dump.rfind("\r\n", at) + 2;
        // The search runs back to the break before the element, and the + 2 steps over its two
        // characters. The opening <xml> line makes sure there is one.
        const size_t end = dump.find("\r\n", at);
        const std::string line = dump.substr(begin, end - begin);
        // The line was cut at a full break, so this catches a lone carriage return or line feed
        // and the raw control code.
        EXPECT_EQ(line.find_first_of("\r\n\x01\x07"), std::string::npos) << c.collection << ": " << line;
        // A full break left inside a text would have cut the line short, as in "<txt>first", which
        // does not end in a bracket.
        EXPECT_EQ(line.back(), '>') << c.collection << ": " << line;
    }
    const std::string texts = Dump(Collection("MapTexts").get());
    EXPECT_NE(texts.find("<txt>first&#13;&#10;second\tend</txt>"), std::string::npos) << texts;
    EXPECT_NE(texts.find("<txt>a?z</txt>"), std::string::npos) << texts;
}

TEST_F(CollectionsTest, BoundingRectanglesByKind)
{
    EXPECT_EQ(Get("MapTexts").vt, VT_DISPATCH);
    // Texts answer null here although the map has one, while the collection of all objects below
    // gives a rectangle.
    EXPECT_EQ(On(Collection("MapTexts").get(), "BoundingRectangle").pdispVal, nullptr);
    auto r = Obj(On(Collection("MapObjects").get(), "BoundingRectangle"));
    ASSERT_TRUE(r);
    // The polygon starts at x = 0 and the polyline ends at 300, so the rectangle must span at
    // least that. The inequalities leave room for the rest of the map, such as the text at x =
    // 500.
    EXPECT_LE(Long(On(r.get(), "left")), 0);
    EXPECT_GE(Long(On(r.get(), "right")), 300);
    // The getters refuse to be set.
    EXPECT_NE(Put("MapObjects", VariantFromDispatch(r.get())), S_OK);
}

} // namespace
