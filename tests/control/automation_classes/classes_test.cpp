// The geometry, layer and legend classes as a container sees them: made by
// ProgID, their members by name and dispid, their defaults and edge values,
// and arguments of the wrong kind.
#include "tests/control/automation_classes/automation_fixture.h"

#include "control/automation/font_description.h"
#include "control/automation/library_objects.h"
#include "control/krt_geometry.h"
#include "platform/automation_creation.h"
#include "platform/registry.h"
#include "platform/std_font.h"
#include "tests/support/temp_settings.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <functional>

extern "C" {
// Declared by hand here. The ByProgId fixture calls the first two around its tests, and the unload
// test asks the third whether objects are still held.
HRESULT DllRegisterServer();
HRESULT DllUnregisterServer();
HRESULT DllCanUnloadNow();
}

namespace {

// Takes the raw scaled integer of a currency value instead of a double, so a test can state an
// exact size: Cy(107500) is 10.75 and Cy(-25000) is -2.5.
Variant Cy(int64_t tenThousandths)
{
    Variant v;
    v.vt = VT_CY;
    v.cyVal.int64 = tenThousandths;
    return v;
}

// Puts a point object (or whatever is given) at an index of a point list.
HRESULT PutItem(KrtPoints &points, int32_t index, IDispatch *value)
{
    // Dispatch arguments are stored last to first and the named one leads, so the new value sits
    // in args[0] and the index in args[1]. Swapped, the index would be taken as the value.
    VARIANT args[2];
    args[0].vt = VT_DISPATCH;
    // The pointer is lent for the length of the call. No reference is added here, so the caller
    // must hold one of its own.
    args[0].pdispVal = value;
    args[1].vt = VT_I4;
    args[1].lVal = index;
    // A property put has to name its value argument with this id. The counts that follow say two
    // arguments, the first of them named.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{args, &named, 2, 1};
    // 5 is the dispid of Item. No exception record is passed, so the HRESULT is the one sign of
    // failure that a caller of this helper gets.
    return D(&points)->Invoke(5, DISPATCH_PROPERTYPUT, params, nullptr, nullptr, nullptr);
}

// --- Creation by ProgID --------------------------------------------------------

class ByProgId : public ::testing::Test {
protected:
    // A failed assertion in SetUp skips the test body, so the tests below can rely on the classes
    // being registered. TearDown still runs after such a failure.
    void SetUp() override { ASSERT_EQ(DllRegisterServer(), S_OK); }
    void TearDown() override { EXPECT_EQ(DllUnregisterServer(), S_OK); }
    // As a member, it is built before SetUp and destroyed after TearDown, so both registering and
    // unregistering happen while the temporary folders are in place.
    TempSettingsFolders folders;
};

TEST_F(ByProgId, EveryClassIsMadeByItsProgIdInAnyCase)
{
    struct Case {
        const char *progId;
        int type; // the bridge's type of the object made
        const char *member;
    };
    // The spelling of the ProgIDs varies on purpose, from all lower to all upper case, because the
    // lookup must ignore case. The last column names a member that the object must know, which
    // shows that the right class came back and not merely some object. Four of the classes,
    // points, point lists, line styles and rectangles, report type 0.
    const Case cases[] = {
        {"KRTLib.KRTPoint", 0, "x"},
        {"krtlib.krtpoints", 0, "AddXY"},
        {"krtlib.krtpoly", 1, "IsPolyline"},
        {"KRTLib.KRTText", 3, "HorizontalAlignment"},
        {"KrtLib.KrtRaster", 5, "RasterScale"},
        {"KRTLIB.KRTGROUP", 33, "Parent"},
        {"KrtLib.KrtLayer", 17, "FillHatch"},
        {"KrtLib.KrtLegend", 4, "PieLegendType"},
        {"KrtLib.KrtLineStyle", 0, "RoundedEndings"},
        {"KRTLib.KRTRect", 0, "bottom"},
    };
    for (const Case &c : cases) {
        ComPtr<IDispatch> object;
        // An assertion that ends the test, because the lines after it dereference the object.
        ASSERT_EQ(CreateObject(c.progId, IDispatch::kIid, object.putVoid()), S_OK) << c.progId;
        EXPECT_TRUE(IsLibraryObject(object.get())) << c.progId;
        EXPECT_EQ(AutomationObjectType(object.get()), c.type) << c.progId;
        // The name is only looked up, not called, so a member that takes arguments, such as AddXY,
        // can be checked the same way as a property.
        const std::string name[1] = {c.member};
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(object->GetIDsOfNames(name, std::span<DISPID>(&id, 1)), S_OK) << c.progId;
    }
    ComPtr<IDispatch> none;
    // A ProgID that was not registered must fail with the class string error, which is distinct
    // from a failure to make a known class.
    EXPECT_EQ(CreateObject("KrtLib.KrtNothing", IDispatch::kIid, none.putVoid()), CO_E_CLASSSTRING);
}

// Reads the unnamed value of a key under the classes root. A key that cannot be opened gives
// "<missing>", while a key that opens but has no default value gives an empty string, so a failed
// comparison shows which of the two happened.
std::string RegistryDefault(const std::string &path)
{
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<missing>";
    char buf[256] = {};
    // One byte less than the zeroed buffer, so the text stays terminated even if the stored value
    // comes without its own zero.
    DWORD size = sizeof buf - 1;
    RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE *>(buf), &size);
    RegCloseKey(key);
    return buf;
}

TEST_F(ByProgId, ClassesAreRegisteredWithTheirInterfacesInTheTypeLibrary)
{
    struct Case {
        const char *progId;
        GUID clsid;
        GUID iid;
        const char *interfaceName;
    };
    const Case cases[] = {{"KrtLib.KrtPoly", kKrtPolyClsid, kIKrtPolyIid, "IKrtPoly"},
                          {"KrtLib.KrtLayer", kKrtLayerClsid, kIKrtLayerIid, "IKrtLayer"},
                          {"KrtLib.KrtLegend", kKrtLegendClsid, kIKrtLegendIid, "IKrtLegend"},
                          {"KrtLib.KrtLineStyle", kKrtLineStyleClsid, kIKrtLineStyleIid, "IKrtLineStyle"}};
    for (const Case &c : cases) {
        // The link is followed in both directions, from ProgID to class id and back, so two
        // classes with swapped ids could not pass. The interface key is then checked for the
        // interface's own name.
        EXPECT_EQ(RegistryDefault(std::string(c.progId) + "\\CLSID"), GuidToString(c.clsid));
        EXPECT_EQ(RegistryDefault("CLSID\\" + GuidToString(c.clsid) + "\\ProgID"), c.progId);
        EXPECT_EQ(RegistryDefault("Interface\\" + GuidToString(c.iid)), c.interfaceName);
    }
}

TEST_F(ByProgId, TheLibraryCanGoOnceEveryObjectIsReleased)
{
    ComPtr<IDispatch> poly;
    ASSERT_EQ(CreateObject("KrtLib.KrtPoly", IDispatch::kIid, poly.putVoid()), S_OK);
    // The embedded point list outlives its poly while referenced.
    Variant points = GetValue(poly.get(), "Points");
    ASSERT_EQ(points.vt, VT_DISPATCH);
    // Assigning an empty pointer drops the test's reference to the poly. From here on the variant
    // holding the point list is what keeps the library loaded, and the AddXY call shows that the
    // list still works.
    poly = ComPtr<IDispatch>();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    EXPECT_EQ(Invoke(points.pdispVal, "AddXY", DISPATCH_METHOD, {VariantFromLong(1), VariantFromLong(2)}).hr,
              S_OK);
    // Clearing the variant gives up the last reference. It has to come before the second question
    // to DllCanUnloadNow, which would otherwise still answer S_FALSE.
    VariantClear(&points);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// --- KrtPoints -----------------------------------------------------------------------

TEST(KrtPointsClass, CountPutResizesAndRefusesWhatCannotBeHeld)
{
    struct Case {
        int32_t put;
        int32_t countAfter;
        int32_t error; // of the dispatch exception, 0 none
    };
    // Each case starts with two points. Putting 3 adds a zero point and 0 empties the list. The
    // negative counts are ignored yet answer S_OK, and 2147483647 raises an out of memory
    // exception. Where nothing could be resized, two points remain.
    const Case cases[] = {
        {3, 3, 0}, {-1, 2, 0}, {0, 0, 0}, {2147483647, 2, int32_t(E_OUTOFMEMORY)}, {INT32_MIN, 2, 0},
    };
    for (const Case &c : cases) {
        // A fresh list for each case, so that a resize in one row cannot influence the count
        // expected in the next.
        auto points = Make<KrtPoints>();
        points->Add(5, 6);
        points->Add(7, 8);
        const CallOutcome out = PutValue(D(points.get()), "Count", VariantFromLong(c.put));
        EXPECT_EQ(out.error, c.error) << c.put;
        // The dispatch call reports a refusal as DISP_E_EXCEPTION, and the actual cause travels in
        // the exception record, which the outcome exposes as error.
        EXPECT_EQ(out.hr, c.error ? DISP_E_EXCEPTION : S_OK) << c.put;
        EXPECT_EQ(GetLong(D(points.get()), "Count"), c.countAfter) << c.put;
        // The count alone would not show a list that had been emptied and grown again, so the
        // second point is checked for its old x of 7.
        if (c.countAfter == 2) {
            // The list as it was.
            EXPECT_EQ(points->points()[1].x, 7) << c.put;
        } else if (c.countAfter == 3) {
            EXPECT_EQ(points->points()[2].x, 0);
            EXPECT_EQ(points->points()[2].y, 0);
        }
    }
}

TEST(KrtPointsClass, AddTakesOnlyPointsOfThisLibrary)
{
    auto points = Make<KrtPoints>();
    auto point = ComPtr<KrtPoint>::Adopt(new KrtPoint);
    point->x = 10;
    point->y = -4;
    auto rect = ComPtr<KrtRect>::Adopt(new KrtRect);
    auto foreign = ComPtr<ForeignObject>::Adopt(new ForeignObject);

    CallOutcome ok = Invoke(D(points.get()), "Add", DISPATCH_METHOD, {VariantFromDispatch(point.get())});
    EXPECT_EQ(ok.hr, S_OK);
    // The first Add answers 0 although the list then holds one point, so the result is not the new
    // count.
    EXPECT_EQ(ok.result.lVal, 0);

    // Five ways to be wrong: another class of this library, an object from elsewhere, a null
    // object, a number and an empty variant. They must give the same error code and text, so a
    // caller cannot tell them apart.
    const Variant refused[] = {VariantFromDispatch(rect.get()), VariantFromDispatch(foreign.get()),
                               VariantFromDispatch(nullptr), VariantFromLong(3), Variant()};
    for (const Variant &arg : refused) {
        const CallOutcome out = Invoke(D(points.get()), "Add", DISPATCH_METHOD, {arg});
        EXPECT_EQ(out.hr, DISP_E_EXCEPTION) << arg.vt;
        EXPECT_EQ(out.error, kErrorBadOleType) << arg.vt;
        EXPECT_EQ(out.text, "Bad OLE type");
    }
    // One point from the accepted call, and none from the five refused ones.
    EXPECT_EQ(points->count(), 1);
    EXPECT_EQ(points->points()[0].x, 10);
}

TEST(KrtPointsClass, TheRectangleGrowsByTheNeighboursOfEachChange)
{
    auto points = Make<KrtPoints>();
    // An empty rectangle starts inverted, with its low edge at the largest value and its high edge
    // at the smallest used, so the first point added replaces both. The high edge is -2147483647,
    // not INT32_MIN.
    EXPECT_EQ(points->bound.x1, 2147483647);
    EXPECT_EQ(points->bound.x2, -2147483647);
    points->Add(0, 0);
    points->Add(100, 50);
    EXPECT_EQ(Invoke(D(points.get()), "RemoveAll", DISPATCH_METHOD).result.lVal, 1);
    // Emptied, the rectangle stays.
    EXPECT_EQ(points->count(), 0);
    EXPECT_EQ(points->bound.x2, 100);
    // The list starts again from empty, but the rectangle still reaches x = 100 from the points
    // removed. These two points give it the low edge of -5 that is checked at the end.
    points->Add(-5, 3);
    points->Add(1, 1);
    auto p = ComPtr<KrtPoint>::Adopt(new KrtPoint);
    p->x = 7;
    p->y = 900;
    Variant index = VariantFromLong(1);
    EXPECT_EQ(
        CallByName(D(points.get()), "Item", DISPATCH_PROPERTYGET, std::span<const Variant>(&index, 1)).vt,
        VT_DISPATCH);
    // Replaces (1, 1) at index 1 with (7, 900). The put has to widen the rectangle to y = 900 and
    // must not lose the -5 that comes from the untouched point at index 0.
    EXPECT_EQ(PutItem(*points.get(), 1, D(p.get())), S_OK);
    EXPECT_EQ(points->points()[1].y, 900);
    EXPECT_EQ(points->bound.y2, 900);
    EXPECT_EQ(points->bound.x1, -5);
}

TEST(KrtPointsClass, ItemOutsideTheListIsNullAndItsPutChangesNothing)
{
    auto points = Make<KrtPoints>();
    points->Add(1, 2);
    // With one point in the list, 1 is the first index past the end. Reading outside the list is
    // not an error: the answer is still of the object type, but its pointer is null, so callers
    // have to test the pointer.
    for (int32_t index : {-1, 1, 2147483647}) {
        Variant r = GetValue(D(points.get()), "Item", {VariantFromLong(index)});
        EXPECT_EQ(r.vt, VT_DISPATCH) << index;
        EXPECT_EQ(r.pdispVal, nullptr) << index;
    }
    Variant first = GetValue(D(points.get()), "Item", {VariantFromLong(0)});
    // AsKrtPoint gives null for what is not a point, so this assertion guards the dereference in
    // the next line.
    ASSERT_NE(AsKrtPoint(first.pdispVal), nullptr);
    EXPECT_EQ(AsKrtPoint(first.pdispVal)->y, 2);

    // A rectangle in place of a point, or an index past the end: nothing.
    auto rect = ComPtr<KrtRect>::Adopt(new KrtRect);
    // Unlike Add, which raises an exception for a wrong object, an Item put answers S_OK and drops
    // it. The return code therefore proves nothing, and the checks that follow look at the count,
    // the point and the rectangle.
    EXPECT_EQ(PutItem(*points.get(), 0, D(rect.get())), S_OK);
    EXPECT_EQ(PutItem(*points.get(), 0, nullptr), S_OK);
    EXPECT_EQ(PutItem(*points.get(), 1, first.pdispVal), S_OK);
    EXPECT_EQ(PutItem(*points.get(), -1, first.pdispVal), S_OK);
    EXPECT_EQ(points->count(), 1);
    EXPECT_EQ(points->points()[0].x, 1);
    EXPECT_EQ(points->bound.x2, 1);
}

// A point handed over in a variant passed by reference (as script hosts pass
// their variables) is taken as the point itself by every member that takes
// one.
TEST(KrtPointsClass, APointGivenByReferenceIsTakenEverywhere)
{
    auto point = ComPtr<KrtPoint>::Adopt(new KrtPoint);
    point->x = 12;
    point->y = 34;
    Variant inner = VariantFromDispatch(point.get());
    VARIANT byRef;
    // The outer variant holds only the address of the inner one, so inner must stay alive until
    // the last call that uses byRef.
    byRef.vt = VT_BYREF | VT_VARIANT;
    byRef.pvarVal = &inner;

    auto points = Make<KrtPoints>();
    auto text = Make<KrtText>();
    // The give function makes the call and the taken function reads back what arrived, so one loop
    // can check members that store the point in different places.
    struct Case {
        const char *member;
        std::function<HRESULT()> give;
        std::function<MAP_COORDPT()> taken;
    };
    // The order of the rows matters, because the first two share one list. The Add row leaves one
    // point behind, so the row for Item appends (0, 0) at index 1 and then replaces that entry.
    const Case cases[] = {
        {"KrtPoints.Add",
         [&] { return Invoke(D(points.get()), "Add", DISPATCH_METHOD, {Variant(byRef)}).hr; },
         [&] {
             // If the count is wrong, (0, 0) is returned. It fails the comparison with (12, 34)
             // instead of reading past the end of the list.
             return points->count() == 1 ? points->points()[0] : MAP_COORDPT{0, 0};
         }},
        {"KrtPoints.Item",
         [&] {
             points->Add(0, 0);
             VARIANT args[2];
             // The call is spelled out because PutItem takes a bare object pointer, and here the
             // variant passed by reference must itself arrive as the value.
             args[0] = byRef;
             args[1].vt = VT_I4;
             args[1].lVal = 1;
             DISPID named = DISPID_PROPERTYPUT;
             DISPPARAMS params{args, &named, 2, 1};
             return D(points.get())->Invoke(5, DISPATCH_PROPERTYPUT, params, nullptr, nullptr, nullptr);
         },
         [&] {
             return points->count() == 2 ? points->points()[1] : MAP_COORDPT{0, 0};
         }},
        {"KrtText.Position", [&] { return PutValue(D(text.get()), "Position", byRef).hr; },
         [&] {
             return MAP_COORDPT{text->x, text->y};
         }},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.give(), S_OK) << c.member;
        const MAP_COORDPT p = c.taken();
        EXPECT_EQ(p.x, 12) << c.member;
        EXPECT_EQ(p.y, 34) << c.member;
    }
}

// --- KrtText ----------------------------------------------------------------------------

TEST(KrtTextClass, AlignmentAndLockPutsMapToTheirCodes)
{
    struct Case {
        const char *member;
        int32_t put;
        int32_t get;
    };
    // Values outside the known set are not refused but mapped to a default. Horizontal 3 and -1
    // become 0, vertical 0 and 2 become 3, and a lock of 3 becomes 0.
    const Case cases[] = {
        {"HorizontalAlignment", 0, 0},
        {"HorizontalAlignment", 1, 1},
        {"HorizontalAlignment", 2, 2},
        {"HorizontalAlignment", 3, 0},
        {"HorizontalAlignment", -1, 0},
        {"VerticalAlignment", 1, 1},
        {"VerticalAlignment", 4, 4},
        {"VerticalAlignment", 2, 3},
        {"VerticalAlignment", 3, 3},
        {"VerticalAlignment", 0, 3},
        {"LockTo", 1, 1},
        {"LockTo", 2, 2},
        {"LockTo", 3, 0},
    };
    for (const Case &c : cases) {
        auto text = Make<KrtText>();
        text->flags = 0x3F; // every field set, so that a put must clear its own bits
        ASSERT_EQ(PutValue(D(text.get()), c.member, VariantFromLong(c.put)).hr, S_OK);
        EXPECT_EQ(GetLong(D(text.get()), c.member), c.get) << c.member << " " << c.put;
    }
    auto text = Make<KrtText>();
    PutValue(D(text.get()), "HorizontalAlignment", VariantFromLong(2));
    PutValue(D(text.get()), "VerticalAlignment", VariantFromLong(4));
    PutValue(D(text.get()), "LockTo", VariantFromLong(1));
    // The three settings share one integer, two bits each: horizontal in bits 0 and 1, vertical in
    // bits 2 and 3, lock in bits 4 and 5. Here that gives 2 + 8 + 16 = 26. The vertical value 4 is
    // stored as code 2, so the stored code and the value a script sees differ.
    EXPECT_EQ(text->flags, 2 | (2 << 2) | (1 << 4));
}

TEST(KrtTextClass, TextTakesAnyValueWithAText)
{
    auto text = Make<KrtText>();
    EXPECT_EQ(GetText(D(text.get()), "Text"), "x");
    // Size and FontName of a new text read as 0 and empty, although its font description starts as
    // Arial at 10 points, as a later test shows. The members do not simply mirror the description.
    EXPECT_EQ(GetLong(D(text.get()), "Size"), 0);
    EXPECT_EQ(GetText(D(text.get()), "FontName"), "");

    // Zeros stay, characters outside Windows-1252 become '?'.
    Variant withZero;
    withZero.vt = VT_BSTR;
    const char16_t raw[] = {u'a', 0, u'b', u'\u4e2d', u'\u00e9'};
    // The length is given because a copy that stops at a zero would end after the first letter.
    withZero.bstrVal = SysAllocStringLen(raw, 5);
    ASSERT_EQ(PutValue(D(text.get()), "Text", withZero).hr, S_OK);
    // Five characters go in and five bytes come out: the zero is kept, the Chinese character has
    // no place in Windows-1252 and turns into '?', and the accented e becomes the byte E9. The
    // expected string needs its length for the same reason as the input.
    EXPECT_EQ(text->text, std::string("a\0b?\xe9", 5));

    ASSERT_EQ(PutValue(D(text.get()), "Text", VariantFromDouble(2.5)).hr, S_OK);
    EXPECT_EQ(text->text, "2.5");
    // The default member is the text.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    Variant byDefault;
    // Asks for DISPID_VALUE without a member name, which is how a script reads an object used as a
    // plain value.
    ASSERT_EQ(D(text.get())->Invoke(DISPID_VALUE, DISPATCH_PROPERTYGET, none, &byDefault, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(BstrToWindows1252(byDefault.bstrVal), "2.5");

    // An object without a value is no text.
    auto point = ComPtr<KrtPoint>::Adopt(new KrtPoint);
    // A KrtPoint has no default value to convert, so the put fails with an exception, and the text
    // set before must survive it.
    const CallOutcome out = PutValue(D(text.get()), "Text", VariantFromDispatch(point.get()));
    EXPECT_EQ(out.error, kErrorBadOleType);
    EXPECT_EQ(text->text, "2.5");
}

TEST(KrtTextClass, PositionTakesOnlyPointsAndUseLayerColorInvertsTheOwnColour)
{
    auto text = Make<KrtText>();
    auto point = ComPtr<KrtPoint>::Adopt(new KrtPoint);
    point->x = 12;
    point->y = 34;
    auto rect = ComPtr<KrtRect>::Adopt(new KrtRect);
    EXPECT_EQ(PutValue(D(text.get()), "Position", VariantFromDispatch(point.get())).hr, S_OK);
    // These three are accepted with S_OK and ignored. The position read back afterwards must still
    // be the 12 and 34 of the point put before them.
    for (const Variant &v :
         {VariantFromDispatch(rect.get()), VariantFromDispatch(nullptr), VariantFromLong(5)})
        EXPECT_EQ(PutValue(D(text.get()), "Position", v).hr, S_OK);
    Variant back = GetValue(D(text.get()), "Position");
    ASSERT_NE(AsKrtPoint(back.pdispVal), nullptr);
    // The text keeps coordinates, not the object it was given, so reading Position returns a
    // different point object with the same values.
    EXPECT_NE(back.pdispVal, D(point.get()));
    EXPECT_EQ(AsKrtPoint(back.pdispVal)->x, 12);
    EXPECT_EQ(AsKrtPoint(back.pdispVal)->y, 34);

    EXPECT_TRUE(GetValue(D(text.get()), "UseLayerColor").boolVal);
    PutValue(D(text.get()), "UseLayerColor", VariantFromBool(false));
    // The member and the field have opposite senses: turning off the layer's colour sets ownColour
    // to 1.
    EXPECT_EQ(text->ownColour, 1);
    // Free-standing, a text counts as derived from an identifier.
    EXPECT_TRUE(GetValue(D(text.get()), "IsDerivedFromID").boolVal);
}

TEST(KrtTextClass, FontFieldsWriteTheDescriptionToo)
{
    auto text = Make<KrtText>();
    PutValue(D(text.get()), "Size", VariantFromLong(14));
    PutValue(D(text.get()), "FontName", VariantFromString("Courier New"));
    PutValue(D(text.get()), "FontStyle", VariantFromShort(kFontStyleBold | kFontStyleItalic));
    PutValue(D(text.get()), "CharSet", VariantFromShort(204));
    // The four puts went through separate members, yet they must all show up in the one
    // description from which the Font object below is made.
    EXPECT_EQ(text->font.size, 14);
    EXPECT_EQ(text->font.face, "Courier New");
    EXPECT_EQ(text->font.style, kFontStyleBold | kFontStyleItalic);
    EXPECT_EQ(text->font.charSet, 204);

    Variant font = GetValue(D(text.get()), "Font");
    ASSERT_EQ(font.vt, VT_DISPATCH);
    EXPECT_EQ(BstrToWindows1252(GetValue(font.pdispVal, "Name").bstrVal), "Courier New");
    // The font object gives its size as currency, in ten-thousandths: 14 points read as 140000.
    EXPECT_EQ(GetValue(font.pdispVal, "Size").cyVal.int64, 140000);
    EXPECT_TRUE(GetValue(font.pdispVal, "Bold").boolVal);
    EXPECT_TRUE(GetValue(font.pdispVal, "Italic").boolVal);
    EXPECT_FALSE(GetValue(font.pdispVal, "Underline").boolVal);
    EXPECT_EQ(GetValue(font.pdispVal, "Charset").iVal, 204);
}

// --- Fonts ------------------------------------------------------------------------------

TEST(FontDescriptions, SizesRoundToWholePointsFromEightTenthsUp)
{
    struct Case {
        int64_t cy;
        int32_t points;
    };
    // The fraction must reach eight tenths to round up. 107500 is 10.75 points and gives 10, where
    // ordinary rounding would give 11, while 108000 is 10.8 and gives 11. The last row is far
    // beyond 32 bits and must stop at INT32_MAX instead of wrapping.
    for (const Case &c : {Case{107500, 10}, Case{108000, 11}, Case{107000, 10}, Case{100000, 10}, Case{0, 0},
                          Case{INT64_MAX - 1000, INT32_MAX}}) {
        ComPtr<IDispatch> font;
        ASSERT_EQ(CreateObject("StdFont", IDispatch::kIid, font.putVoid()), S_OK);
        ASSERT_EQ(PutValue(font.get(), "Size", Cy(c.cy)).hr, S_OK);
        FontDescription d;
        ASSERT_TRUE(ReadFontObject(font.get(), &d));
        EXPECT_EQ(d.size, c.points) << c.cy;
    }
}

TEST(FontDescriptions, RoundTripThroughTheStandardFontObject)
{
    const FontDescription original{9, "Times New Roman",
                                   kFontStyleBold | kFontStyleUnderline | kFontStyleStrikethrough, 238};
    // FontObjectFromDescription hands its reference to the caller, so the pointer adopts it
    // without adding another.
    ComPtr<IDispatch> font = ComPtr<IDispatch>::Adopt(FontObjectFromDescription(original));
    ASSERT_TRUE(font);
    FontDescription back;
    ASSERT_TRUE(ReadFontObject(font.get(), &back));
    EXPECT_EQ(back.size, 9);
    EXPECT_EQ(back.face, "Times New Roman");
    EXPECT_EQ(back.style, original.style);
    EXPECT_EQ(back.charSet, 238);

    // The exported pair, with a face cut to the buffer.
    EXPECT_EQ(FontMapToOle(font.get(), "Arial", 12, kFontStyleItalic, 0), 1);
    // Room for three letters and the closing zero, so "Arial" comes back as "Ari".
    char face[4] = {};
    int32_t size = 0;
    uint16_t style = 0;
    // Starts at -1 so that the expected 0 can only come from the call having written it.
    int16_t charSet = -1;
    EXPECT_EQ(FontOleToMap(font.get(), face, sizeof face, &size, &style, &charSet), 1);
    EXPECT_STREQ(face, "Ari");
    EXPECT_EQ(size, 12);
    EXPECT_EQ(style, kFontStyleItalic);
    EXPECT_EQ(charSet, 0);
}

TEST(FontDescriptions, WhatIsNoFontLeavesTheDescriptionAlone)
{
    auto point = ComPtr<KrtPoint>::Adopt(new KrtPoint);
    FontDescription d{7, "Keep", 4, 1};
    EXPECT_FALSE(ReadFontObject(D(point.get()), &d));
    EXPECT_FALSE(ReadFontObject(nullptr, &d));
    EXPECT_EQ(d.face, "Keep");
    EXPECT_EQ(d.size, 7);
    int32_t size = 99;
    // Without a font the call answers 0 and leaves its outputs alone, which is why size starts at
    // the unlikely 99. The other output pointers are null here, and the face buffer has no length.
    EXPECT_EQ(FontOleToMap(nullptr, nullptr, 0, &size, nullptr, nullptr), 0);
    EXPECT_EQ(FontMapToOle(nullptr, "Arial", 10, 0, 0), 0);
    EXPECT_EQ(size, 99);

    auto text = Make<KrtText>();
    // Through the member, an object that is no font is not an error: both puts answer S_OK and the
    // default of Arial at 10 points stays.
    EXPECT_EQ(PutValue(D(text.get()), "Font", VariantFromDispatch(point.get())).hr, S_OK);
    EXPECT_EQ(PutValue(D(text.get()), "Font", VariantFromDispatch(nullptr)).hr, S_OK);
    EXPECT_EQ(text->font.face, "Arial");
    EXPECT_EQ(text->font.size, 10);
}

// --- KrtLayer and KrtLineStyle ------------------------------------------------------

TEST(KrtLayerClass, NamesAreCutTo47CharactersHoldNoControlCharacterAndAnEmptyOneReadsAsASpace)
{
    auto layer = Make<KrtLayer>();
    EXPECT_EQ(GetText(D(layer.get()), "Name"), "NoName");
    struct Case {
        std::string put;
        std::string get;
    };
    const std::string sixty(60, 'L');
    // 47 letters pass whole and 48 lose one. In the last row the codes 01 and 1F become blanks,
    // but 7F and A0 are kept. Its literals are split before the b because a hex escape would
    // otherwise take that letter as one more digit.
    const Case cases[] = {{"", " "},
                          {sixty, sixty.substr(0, 47)},
                          {std::string(47, 'a'), std::string(47, 'a')},
                          {std::string(48, 'b'), std::string(47, 'b')},
                          {"Roads", "Roads"},
                          // A leading tab marks the system's hidden layers;
                          // control characters become blanks.
                          {"\troads\r\nmain", " roads  main"},
                          {"a\x01\x1F\x7F\xA0"
                           "b",
                           "a  \x7F\xA0"
                           "b"}};
    // One layer takes the names in turn, so each put also has to replace what the previous one
    // left.
    for (const Case &c : cases) {
        ASSERT_EQ(PutValue(D(layer.get()), "Name", VariantFromString(c.put)).hr, S_OK);
        EXPECT_EQ(GetText(D(layer.get()), "Name"), c.get) << c.put.size();
    }
    ASSERT_EQ(PutValue(D(layer.get()), "Name", VariantFromLong(5)).hr, S_OK);
    EXPECT_EQ(layer->name, "5");
    // Control characters alone would leave a name of blanks, the mark of a
    // layer the editor's list purges with its objects: refused.
    for (const char *blanks : {"\t", "\r\n", " \t "}) {
        // The put answers S_OK although the name is refused, so the proof is that the "5" from the
        // number above is still there. This differs from an empty name, which is accepted and
        // reads as a space.
        ASSERT_EQ(PutValue(D(layer.get()), "Name", VariantFromString(blanks)).hr, S_OK);
        EXPECT_EQ(layer->name, "5") << int(blanks[0]);
    }
}

TEST(KrtLayerClass, DispatchAndTypeLibraryNamesAnswerTheSameIds)
{
    auto layer = Make<KrtLayer>();
    DISPID pattern = 0, hatch = 0;
    const std::string a[1] = {"FillPattern"}, b[1] = {"fillhatch"};
    // Two names for one member: both resolve to dispid 16, the second in lower case. The put
    // through FillHatch then has to land in the same field as FillPattern.
    ASSERT_EQ(D(layer.get())->GetIDsOfNames(a, std::span<DISPID>(&pattern, 1)), S_OK);
    ASSERT_EQ(D(layer.get())->GetIDsOfNames(b, std::span<DISPID>(&hatch, 1)), S_OK);
    EXPECT_EQ(pattern, 16);
    EXPECT_EQ(hatch, 16);
    PutValue(D(layer.get()), "FillHatch", VariantFromLong(3));
    EXPECT_EQ(layer->fillPattern, 3);
}

TEST(KrtLayerClass, FlagBitsAndTheEmbeddedLineStyle)
{
    auto layer = Make<KrtLayer>();
    EXPECT_TRUE(GetValue(D(layer.get()), "Visible").boolVal);
    EXPECT_TRUE(GetValue(D(layer.get()), "Selectable").boolVal);
    EXPECT_FALSE(GetValue(D(layer.get()), "Active").boolVal);
    for (const char *flag : {"Active", "Preview", "NoFillColor"})
        PutValue(D(layer.get()), flag, VariantFromBool(true));
    PutValue(D(layer.get()), "Visible", VariantFromBool(false));
    // Compares the whole value, not single bits, so a put that disturbed a neighbouring flag would
    // show. Selectable is still set from the defaults, and Visible is gone.
    EXPECT_EQ(layer->flags,
              KrtLayer::kSelectable | KrtLayer::kActive | KrtLayer::kPreview | KrtLayer::kNoFillColor);

    // The embedded style comes back itself; a put copies another style.
    Variant a = GetValue(D(layer.get()), "LineStyle");
    Variant b = GetValue(D(layer.get()), "LineStyle");
    EXPECT_EQ(a.pdispVal, b.pdispVal);
    // D gives the dispatch pointer of the embedded style, so this compares object identity and not
    // just equal contents.
    EXPECT_EQ(a.pdispVal, D(&layer->lineStyle()));
    auto other = Make<KrtLineStyle>();
    other->color = 0x123456;
    other->width = 7;
    other->style = 3;
    other->flags = KrtLineStyle::kRoundedCorners;
    auto point = ComPtr<KrtPoint>::Adopt(new KrtPoint);
    // A wrong object is ignored with S_OK, and the style keeps its default width of 1. After the
    // accepted put, colour, width, style and flags must all have been carried over.
    EXPECT_EQ(PutValue(D(layer.get()), "LineStyle", VariantFromDispatch(point.get())).hr, S_OK);
    EXPECT_EQ(layer->lineStyle().width, 1);
    EXPECT_EQ(PutValue(D(layer.get()), "LineStyle", VariantFromDispatch(other.get())).hr, S_OK);
    EXPECT_EQ(layer->lineStyle().color, 0x123456u);
    EXPECT_EQ(layer->lineStyle().width, 7);
    EXPECT_EQ(layer->lineStyle().style, 3);
    EXPECT_EQ(layer->lineStyle().flags, KrtLineStyle::kRoundedCorners);

    // Read-only members accept and ignore a value.
    EXPECT_EQ(PutValue(D(layer.get()), "hObject", VariantFromLong(77)).hr, S_OK);
    EXPECT_EQ(layer->hObject, 0u);
    // Free-standing: no theme, and no collection without the object model.
    EXPECT_EQ(GetValue(D(layer.get()), "Theme").pdispVal, nullptr);
}

TEST(KrtLineStyleClass, RoundedEndingsIsTheInverseOfSquareEndings)
{
    auto style = Make<KrtLineStyle>();
    EXPECT_TRUE(GetValue(D(style.get()), "RoundedEndings").boolVal);
    PutValue(D(style.get()), "RoundedEndings", VariantFromBool(false));
    // A new style has no bits set and reads as rounded, because the stored bit means the opposite.
    // Putting false sets the square bit, and putting true later clears it without touching the
    // other two flags.
    EXPECT_EQ(style->flags, KrtLineStyle::kSquareEndings);
    PutValue(D(style.get()), "WidthInUnits", VariantFromBool(true));
    PutValue(D(style.get()), "RoundedCorners", VariantFromBool(true));
    PutValue(D(style.get()), "RoundedEndings", VariantFromBool(true));
    EXPECT_EQ(style->flags, KrtLineStyle::kWidthInUnits | KrtLineStyle::kRoundedCorners);
    EXPECT_TRUE(GetValue(D(style.get()), "WidthInUnits").boolVal);
}

// --- KrtLegend, KrtGroup, KrtRaster, KrtPoly -----------------------------------------

TEST(KrtLegendClass, ItsTwoColoursAndFontsAreIndependent)
{
    auto legend = Make<KrtLegend>();
    PutValue(D(legend.get()), "TitleColor", VariantFromLong(0x0000FF));
    PutValue(D(legend.get()), "Color", VariantFromLong(0x00FF00));
    EXPECT_EQ(GetLong(D(legend.get()), "Color"), 0x00FF00);
    EXPECT_EQ(GetLong(D(legend.get()), "TitleColor"), 0x0000FF);

    ComPtr<IDispatch> font = ComPtr<IDispatch>::Adopt(FontObjectFromDescription({20, "Verdana", 0, 0}));
    PutValue(D(legend.get()), "TitleFont", VariantFromDispatch(font.get()));
    EXPECT_EQ(legend->titleFont.face, "Verdana");
    // The item font still has its default face, so the put reached the title font alone.
    EXPECT_EQ(legend->itemFont.face, "Arial");
    PutValue(D(legend.get()), "PieLegendType", VariantFromString("WithNames"));
    PutValue(D(legend.get()), "Title", VariantFromString("Population"));
    EXPECT_EQ(GetText(D(legend.get()), "PieLegendType"), "WithNames");
    EXPECT_EQ(GetText(D(legend.get()), "Title"), "Population");
    EXPECT_TRUE(GetValue(D(legend.get()), "Include").boolVal);
}

TEST(KrtGroupClass, ParentPutOnlyClearsIt)
{
    auto group = Make<KrtGroup>();
    EXPECT_EQ(GetValue(D(group.get()), "Parent").pdispVal, nullptr);
    // Set directly in the field, since the member offers no way to attach a parent. The 40 then
    // shows whether a put was ignored.
    group->parent = 40;
    auto bound = Make<KrtGroup>();
    // The handle is what sets this group apart from the one that clears the parent further down. A
    // group with a handle, a layer, a null object and a number all answer S_OK and leave the 40 in
    // place.
    bound->hObject = 12;
    auto layer = Make<KrtLayer>();
    for (const Variant &v : {VariantFromDispatch(bound.get()), VariantFromDispatch(layer.get()),
                             VariantFromDispatch(nullptr), VariantFromLong(0)})
        EXPECT_EQ(PutValue(D(group.get()), "Parent", v).hr, S_OK);
    EXPECT_EQ(group->parent, 40u);
    auto free = Make<KrtGroup>();
    // A group that was given no handle is the one value in this test that resets the parent to 0.
    PutValue(D(group.get()), "Parent", VariantFromDispatch(free.get()));
    EXPECT_EQ(group->parent, 0u);
}

TEST(KrtRasterClass, DefaultsLeaveSizesAndOriginToTheEngine)
{
    auto raster = Make<KrtRaster>();
    // The origin and both sizes read as the largest 32-bit value until they are set, so code that
    // uses them must not take that number as a real measure.
    for (const char *m : {"OriginX", "OriginY", "Width", "Height"})
        EXPECT_EQ(GetLong(D(raster.get()), m), 2147483647) << m;
    EXPECT_TRUE(GetValue(D(raster.get()), "ImageIsVisible").boolVal);
    EXPECT_FALSE(GetValue(D(raster.get()), "FrameIsVisible").boolVal);
    EXPECT_EQ(GetValue(D(raster.get()), "ResolutionX").dblVal, 0.0);
    // The put is ignored on a raster, and the handle stays 0. A poly stores the same member, as
    // the test after this one shows with 55.
    PutValue(D(raster.get()), "hLayer", VariantFromLong(9));
    EXPECT_EQ(raster->hLayer, 0u);
}

TEST(KrtPolyClass, PointsIsTheEmbeddedListWithOneMoreReference)
{
    auto poly = Make<KrtPoly>();
    EXPECT_TRUE(GetValue(D(poly.get()), "IsPolyline").boolVal);
    Variant points = GetValue(D(poly.get()), "Points");
    ASSERT_EQ(points.pdispVal, D(poly->pointsObject()));
    // Adds through the pointer handed out by Points and then counts in the poly itself, which
    // shows that a script edits the poly's own list and not a copy.
    Invoke(points.pdispVal, "AddXY", DISPATCH_METHOD, {VariantFromLong(3), VariantFromLong(4)});
    EXPECT_EQ(poly->points().count(), 1);
    // Putting a read-only member is accepted and changes nothing.
    auto other = Make<KrtPoints>();
    EXPECT_EQ(PutValue(D(poly.get()), "Points", VariantFromDispatch(other.get())).hr, S_OK);
    EXPECT_EQ(poly->pointsObject(), poly->pointsObject());
    // After the put of another list, Points must still hand out the embedded one.
    EXPECT_EQ(GetValue(D(poly.get()), "Points").pdispVal, D(poly->pointsObject()));
    // Without a map a layer put only stores the handle.
    PutValue(D(poly.get()), "hLayer", VariantFromLong(55));
    EXPECT_EQ(poly->hLayer, 55u);
}

// --- Values of every kind ------------------------------------------------------------

// Every member of every class, put and got with values of each VARIANT type:
// each call answers with a result code (never a crash or a sanitizer
// report), and a refused put is a known dispatch failure.
TEST(AllClasses, EveryMemberTakesValuesOfEveryTypeWithoutHarm)
{
    auto rect = ComPtr<KrtRect>::Adopt(new KrtRect);
    auto foreign = ComPtr<ForeignObject>::Adopt(new ForeignObject);
    // The variants passed by reference below keep only addresses, so this number, the inner
    // variant and the string must outlive the loops.
    int32_t longTarget = 7;
    Variant inner = VariantFromString("A4");
    BSTR bstrTarget = SysAllocString(u"ref");
    // Chosen for the edges of conversion: negative numbers, the largest 32-bit value, a fraction,
    // a double too large for any integer type, blank and empty strings, and a null, a wrong and a
    // foreign object.
    std::vector<Variant> values = {Variant(),
                                   VariantFromShort(-3),
                                   VariantFromLong(-1),
                                   VariantFromLong(2147483647),
                                   VariantFromDouble(2.5),
                                   VariantFromDouble(1e300),
                                   VariantFromString("A4"),
                                   VariantFromString(""),
                                   VariantFromString("   "),
                                   VariantFromBool(true),
                                   VariantFromDispatch(nullptr),
                                   VariantFromDispatch(rect.get()),
                                   VariantFromDispatch(foreign.get()),
                                   Cy(-25000)};
    Variant nullValue;
    nullValue.vt = VT_NULL;
    values.push_back(nullValue);
    Variant byRefLong;
    byRefLong.vt = VT_BYREF | VT_I4;
    byRefLong.plVal = &longTarget;
    values.push_back(byRefLong);
    Variant byRefString;
    byRefString.vt = VT_BYREF | VT_BSTR;
    // The variant refers to the string but does not own it, so the test has to free the string
    // itself once the last call is done.
    byRefString.pbstrVal = &bstrTarget;
    values.push_back(byRefString);
    values.push_back(Variant(VariantRefTo(&inner)));

    // The objects are kept for the whole run, so each call meets the state that earlier values
    // left behind. A class added here must derive from DispatchObject, because the cast in the
    // loop is not checked at run time.
    const std::vector<ComPtr<IDispatch>> objects = {
        ComPtr<IDispatch>::Adopt(new KrtPoints), ComPtr<IDispatch>::Adopt(new KrtPoly),
        ComPtr<IDispatch>::Adopt(new KrtText),   ComPtr<IDispatch>::Adopt(new KrtRaster),
        ComPtr<IDispatch>::Adopt(new KrtGroup),  ComPtr<IDispatch>::Adopt(new KrtLayer),
        ComPtr<IDispatch>::Adopt(new KrtLegend), ComPtr<IDispatch>::Adopt(new KrtLineStyle)};
    const HRESULT allowed[] = {S_OK, DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW, DISP_E_EXCEPTION,
                               DISP_E_BADPARAMCOUNT};
    for (const ComPtr<IDispatch> &object : objects) {
        const MemberTable &table = static_cast<DispatchObject *>(object.get())->table();
        // The members come from the class's own table, so a new member is exercised without a
        // change to this test.
        for (const MemberInfo &m : table.members()) {
            for (const Variant &v : values) {
                // The first argument carries the value under test and any others are 0, so the
                // argument count matches the table.
                std::vector<Variant> args(m.params.size(), VariantFromLong(0));
                if (!args.empty())
                    args[0] = v;
                const WORD kind = m.kind == MemberKind::Method ? DISPATCH_METHOD : DISPATCH_PROPERTYGET;
                const CallOutcome call = Invoke(object.get(), m.name, kind, args);
                EXPECT_TRUE(std::find(std::begin(allowed), std::end(allowed), call.hr) != std::end(allowed))
                    << table.info().className << "." << m.name << " " << std::hex << call.hr;
                // Properties with parameters, such as Item of a point list, are read but not put
                // here. The tests of the point list cover that put.
                if (m.kind == MemberKind::Property && m.params.empty()) {
                    const CallOutcome put = PutValue(object.get(), m.name, v);
                    EXPECT_TRUE(std::find(std::begin(allowed), std::end(allowed), put.hr) !=
                                std::end(allowed))
                        << table.info().className << "." << m.name << " put " << v.vt;
                    if (put.hr == DISP_E_EXCEPTION) {
                        // When a put is refused with an exception, the cause must be one of two: a
                        // value of the wrong kind, or a size that cannot be held, such as a count
                        // of 2147483647.
                        EXPECT_TRUE(put.error == kErrorBadOleType || put.error == int32_t(E_OUTOFMEMORY))
                            << table.info().className << "." << m.name << " " << put.error;
                    }
                }
            }
        }
    }
    SysFreeString(bstrTarget);
}

} // namespace
