// Enumerators over a shared source, and the property bag of persistence.
#include "widget.h"

#include "platform/automation_property_bag.h"

#include <gtest/gtest.h>

namespace {

// Steps through a widget's collection with IEnumVARIANT, and stores and reloads named values in a
// PropertyBag. NewEnum asks for the _NewEnum property by name and queries the answer for the
// enumerator interface; it returns an empty pointer on failure, so callers must check. The
// enumerator test moves an enumerator and its clone over the items 10, 20 and 30, so that each
// value reveals the position. The bag is tested by direct Write and Read calls and then through
// PropExchange, where one function serves saving and loading.
ComPtr<IEnumVARIANT> NewEnum(IDispatch *object)
{
    HRESULT hr = E_FAIL;
    Variant unknown = CallByName(object, "_NewEnum", DISPATCH_PROPERTYGET, {}, &hr);
    EXPECT_EQ(hr, S_OK);
    ComPtr<IEnumVARIANT> e;
    if (unknown.vt == VT_UNKNOWN && unknown.punkVal) {
        EXPECT_EQ(unknown.punkVal->QueryInterface(IEnumVARIANT::kIid, e.putVoid()), S_OK);
    }
    return e;
}

TEST(Enumerator, NextSkipResetAndClone)
{
    auto *widget = new Widget;
    ComPtr<IEnumVARIANT> e = NewEnum(widget);
    widget->Release(); // the enumerator does not need its collection
    ASSERT_TRUE(e);

    Variant items[3];
    ULONG fetched = 99;
    // S_OK means that all the items asked for arrived; a shorter delivery is S_FALSE with the true
    // count.
    ASSERT_EQ(e->Next(2, items, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(items[0].lVal, 10);
    EXPECT_EQ(items[1].lVal, 20);

    // Cloned with 10 and 20 already taken, so its next item is 30 whatever happens to e
    // afterwards.
    ComPtr<IEnumVARIANT> clone;
    ASSERT_EQ(e->Clone(clone.put()), S_OK);
    ASSERT_EQ(e->Next(2, items, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(items[0].lVal, 30);
    EXPECT_EQ(e->Next(1, items, nullptr), S_FALSE);

    // The clone kept its own position.
    ASSERT_EQ(clone->Next(1, items, nullptr), S_OK);
    EXPECT_EQ(items[0].lVal, 30);

    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(2), S_OK);
    // Only one item is left after the first skip. Asking for five moves to the end and says so
    // with S_FALSE, and the Next below finds nothing.
    EXPECT_EQ(e->Skip(5), S_FALSE);
    EXPECT_EQ(e->Next(1, items, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    // The count may be null only when a single item is asked for. The enumerator is at its end
    // here, yet the answer is E_POINTER: the arguments are checked first.
    EXPECT_EQ(e->Next(2, items, nullptr), E_POINTER);
    EXPECT_EQ(e->Next(1, nullptr, &fetched), E_POINTER);
}

TEST(PropertyBag, KeepsValuesByNameInAnyCase)
{
    PropertyBag bag;
    Variant cy;
    // Currency is an integer scaled by 10000, so this is -12.3456.
    cy.vt = VT_CY;
    cy.cyVal.int64 = -123456;
    int16_t shortValue = -3;
    Variant byRef;
    byRef.vt = VT_BYREF | VT_I2;
    byRef.piVal = &shortValue;
    // The explicit length 3 keeps the zero byte in the middle, which the bag has to preserve along
    // with the 0xE9 after it.
    ASSERT_EQ(bag.Write("FileName", VariantFromString(std::string("a\0\xE9", 3))), S_OK);
    ASSERT_EQ(bag.Write("MapScale", VariantFromDouble(2500.5)), S_OK);
    ASSERT_EQ(bag.Write("Offscreen", VariantFromBool(true)), S_OK);
    ASSERT_EQ(bag.Write("Money", cy), S_OK);
    ASSERT_EQ(bag.Write("Small", byRef), S_OK);
    ASSERT_EQ(bag.Write("mapscale", VariantFromDouble(5000)), S_OK); // replaces
    // Six writes but five values, because "mapscale" and "MapScale" are one name.
    EXPECT_EQ(bag.size(), 5u);
    auto *object = new Widget;
    EXPECT_EQ(bag.Write("Object", VariantFromDispatch(object)), E_INVALIDARG);
    object->Release();

    // A by-reference value was kept as what it referred to, not as a pointer.
    shortValue = 99;
    Variant v;
    ASSERT_EQ(bag.Read("FILENAME", &v), S_OK);
    EXPECT_EQ(BstrToWindows1252(v.bstrVal), std::string("a\0\xE9", 3));
    ASSERT_EQ(bag.Read("MapScale", &v), S_OK);
    EXPECT_EQ(v.dblVal, 5000);
    ASSERT_EQ(bag.Read("money", &v), S_OK);
    EXPECT_EQ(v.cyVal.int64, -123456);
    ASSERT_EQ(bag.Read("Small", &v), S_OK);
    EXPECT_EQ(v.vt, VT_I2);
    EXPECT_EQ(v.iVal, -3);
    EXPECT_EQ(bag.Read("Missing", &v), E_INVALIDARG);
}

TEST(PropExchange, WritesThenReadsWithDefaults)
{
    struct State {
        uint32_t version = 0;
        std::string fileName;
        bool offscreen = false;
        double scale = 0;
        int32_t originX = 0;
    };
    // Saving and loading share this list, so names and defaults cannot drift apart between the two
    // directions.
    auto exchange = [](PropExchange &px, State &s) {
        px.Version(s.version, (2u << 16) | 7u);
        px.String("FileName", s.fileName, "");
        px.Bool("OffscreenDrawing", s.offscreen, false);
        px.Double("MapScale", s.scale, 0.0);
        px.Long("OriginX", s.originX, 0);
    };
    PropertyBag bag;
    // The version here is 0, yet 0x00020007 is loaded below: saving stores the version passed to
    // Version, not the one in the state.
    State saved{0, "c:\\maps\\world.mpd", true, 1e6, -40};
    PropExchange save(bag, false);
    exchange(save, saved);

    State loaded;
    PropExchange load(bag, true);
    exchange(load, loaded);
    EXPECT_EQ(loaded.version, 0x00020007u);
    EXPECT_EQ(loaded.fileName, saved.fileName);
    EXPECT_TRUE(loaded.offscreen);
    EXPECT_EQ(loaded.scale, 1e6);
    EXPECT_EQ(loaded.originX, -40);

    // From an empty bag, or a value that does not convert: the defaults.
    PropertyBag other;
    other.Write("OriginX", VariantFromString("west"));
    // No field starts at its default, so every default checked below must really have been
    // assigned.
    State fresh{9, "x", true, 3, 3};
    PropExchange loadOther(other, true);
    exchange(loadOther, fresh);
    // A bag without a version reads as 0, which tells it apart from data written by the current
    // one.
    EXPECT_EQ(fresh.version, 0u);
    EXPECT_EQ(fresh.fileName, "");
    EXPECT_FALSE(fresh.offscreen);
    EXPECT_EQ(fresh.originX, 0);
}

} // namespace
