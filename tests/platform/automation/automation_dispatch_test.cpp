// Dispatch through a member table: names, ids, argument order and counts,
// coercion of arguments, read-only properties and exceptions.
#include "widget.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

namespace {

// Drives one Widget through the two steps of late binding, names to ids with GetIDsOfNames and ids
// to members with Invoke, and compares the codes, the results and the widget's own fields. IdOf,
// Call and Put build the raw argument blocks, so a test states only id, kind and values. Call and
// Put write to the one shared info record, which TearDown clears before the destructor gives up
// the widget. The last test replaces fixed cases with seeded random arguments from RandomArgs and
// checks only what must hold after a failure.
class DispatchTest : public testing::Test {
protected:
    // Gives back the reference that new Widget started with. A test that takes further references
    // must return them itself, or the widget outlives the fixture.
    ~DispatchTest() override { widget->Release(); }

    DISPID IdOf(const std::string &name, HRESULT *hr = nullptr)
    {
        // 12345 is no id the tests expect, so a lookup that leaves the slot unwritten shows as a
        // mismatch.
        DISPID id = 12345;
        const HRESULT r =
            widget->GetIDsOfNames(std::span<const std::string>(&name, 1), std::span<DISPID>(&id, 1));
        if (hr)
            *hr = r;
        return id;
    }
    // Invoke with arguments in natural order (reversed here, as callers do).
    HRESULT Call(DISPID id, WORD flags, std::vector<Variant> args, Variant *result = nullptr,
                 UINT *argErr = nullptr)
    {
        // DISPPARAMS holds the last argument first: {10, 3} goes out as 3 at index 0 and 10 at
        // index 1. These are plain VARIANT copies that own nothing; args stays the owner of
        // strings and objects until the call is over.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS p{reversed.data(), nullptr, UINT(reversed.size()), 0};
        return widget->Invoke(id, flags, p, result, &info, argErr);
    }
    HRESULT Put(DISPID id, const VARIANT &value, WORD flags = DISPATCH_PROPERTYPUT)
    {
        // DISPPARAMS needs a pointer to a non-const VARIANT, hence the local copy; the caller's
        // value keeps the ownership.
        VARIANT arg = value;
        // A property put passes the new value as an argument named DISPID_PROPERTYPUT. Without
        // that name the call is refused, as BadCallsGetTheirCodes shows.
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS p{&arg, &named, 1, 1};
        return widget->Invoke(id, flags, p, nullptr, &info, nullptr);
    }
    void TearDown() override { ClearExcepInfo(&info); }

    Widget *widget = new Widget;
    // Zeroed, so TearDown finds no strings to free in a test where no member raised an exception.
    EXCEPINFO info{};
};

TEST_F(DispatchTest, NamesAndAliasesInAnyCase)
{
    // Caption, title and text are three names of one member, id 2. The negative ids are the
    // standard ones and are found by name like the others.
    const std::pair<const char *, DISPID> cases[] = {
        {"Width", 1}, {"WIDTH", 1}, {"width", 1}, {"Caption", 2},   {"title", 2},
        {"TEXT", 2},  {"count", 3}, {"sUb", 5},   {"_newenum", -4}, {"refresh", DISPID_REFRESH},
    };
    for (const auto &[name, id] : cases) {
        HRESULT hr = E_FAIL;
        EXPECT_EQ(IdOf(name, &hr), id) << name;
        EXPECT_EQ(hr, S_OK) << name;
    }
    HRESULT hr = S_OK;
    // One letter longer than a known name: matching only the beginning is not enough.
    EXPECT_EQ(IdOf("Widths", &hr), DISPID_UNKNOWN);
    EXPECT_EQ(hr, DISP_E_UNKNOWNNAME);
    EXPECT_EQ(IdOf("", &hr), DISPID_UNKNOWN);

    // Argument names are not known; the member's id still comes back.
    const std::string names[] = {"sub", "a"};
    // Both slots start at 0, which differs from the two expected answers, so each must have been
    // written although the call as a whole fails.
    DISPID ids[2] = {0, 0};
    EXPECT_EQ(widget->GetIDsOfNames(names, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 5);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    // With no names there is not even a member to look up, which is a bad argument and not an
    // unknown name.
    EXPECT_EQ(widget->GetIDsOfNames({}, {}), E_INVALIDARG);
    EXPECT_TRUE(widget->table().duplicates().empty());
}

TEST_F(DispatchTest, ArgumentsArriveInNaturalOrder)
{
    // Member 5 subtracts, so a wrong order cannot hide: 10 - 3 is 7, while swapped arguments would
    // give -7.
    Variant r;
    ASSERT_EQ(Call(5, DISPATCH_METHOD, {VariantFromLong(10), VariantFromLong(3)}, &r), S_OK);
    EXPECT_EQ(r.lVal, 7);
    // The optional third, given and left out (missing marker).
    ASSERT_EQ(Call(5, DISPATCH_METHOD, {VariantFromLong(10), VariantFromLong(3), VariantFromLong(2)}, &r),
              S_OK);
    EXPECT_EQ(r.lVal, 5);
    // A VT_ERROR holding DISP_E_PARAMNOTFOUND stands for an argument left out. It still takes a
    // place in the array, yet the result must be that of two arguments, 7.
    Variant missing;
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    ASSERT_EQ(Call(5, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                   {VariantFromLong(10), VariantFromLong(3), missing}, &r),
              S_OK);
    EXPECT_EQ(r.lVal, 7);
    // Arguments are coerced to the declared type.
    ASSERT_EQ(Call(5, DISPATCH_METHOD, {VariantFromString("10"), VariantFromDouble(2.5)}, &r), S_OK);
    // The text "10" becomes 10 and 2.5 rounds to the even neighbour 2, so the result is 8.
    // Rounding halves up would have given 10 - 3 = 7.
    EXPECT_EQ(r.lVal, 8);
}

TEST_F(DispatchTest, BadCallsGetTheirCodes)
{
    Variant missing;
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    struct Case {
        const char *what;
        DISPID id;
        WORD flags;
        std::vector<Variant> args;
        HRESULT hr;
        UINT argErr;
    };
    // argErr is an index into the reversed array. With two arguments the first lies at 1 and the
    // second at 0, so the bad "x" in first place reports 1 and the 1e12 in second place reports 0.
    const Case cases[] = {
        {"unknown id", 99, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, 0},
        {"too few", 5, DISPATCH_METHOD, {VariantFromLong(1)}, DISP_E_BADPARAMCOUNT, 0},
        {"too many", 5, DISPATCH_METHOD, std::vector<Variant>(4, VariantFromLong(1)), DISP_E_BADPARAMCOUNT,
         0},
        {"property get with args", 1, DISPATCH_PROPERTYGET, {VariantFromLong(1)}, DISP_E_BADPARAMCOUNT, 0},
        {"first not a number",
         5,
         DISPATCH_METHOD,
         {VariantFromString("x"), VariantFromLong(1)},
         DISP_E_TYPEMISMATCH,
         1},
        {"second too large",
         5,
         DISPATCH_METHOD,
         {VariantFromLong(1), VariantFromDouble(1e12)},
         DISP_E_OVERFLOW,
         0},
        {"required one missing",
         5,
         DISPATCH_METHOD,
         {VariantFromLong(1), missing},
         DISP_E_PARAMNOTOPTIONAL,
         0},
        {"not by reference", 7, DISPATCH_METHOD, {VariantFromLong(1)}, DISP_E_TYPEMISMATCH, 0},
        {"no kind", 1, 0, {}, DISP_E_MEMBERNOTFOUND, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Variant r;
        // 777 is no index of an argument here, so an argErr that was not written is noticed.
        UINT argErr = 777;
        EXPECT_EQ(Call(c.id, c.flags, c.args, &r, &argErr), c.hr);
        // Only these codes point at a single argument; for the others the 0 in the table is a
        // filler and is not compared.
        if (c.hr == DISP_E_TYPEMISMATCH || c.hr == DISP_E_OVERFLOW || c.hr == DISP_E_PARAMNOTOPTIONAL) {
            EXPECT_EQ(argErr, c.argErr);
        }
        // A refused call must not leave a half-made result behind.
        EXPECT_EQ(r.vt, VT_EMPTY);
    }

    // Puts: on a method, without the put name, with other names.
    EXPECT_EQ(Put(5, VariantFromLong(1)), DISP_E_MEMBERNOTFOUND);
    VARIANT arg = VariantFromLong(1);
    // The value is there but no name marks it as the one to store.
    DISPPARAMS unnamed{&arg, nullptr, 1, 0};
    EXPECT_EQ(widget->Invoke(1, DISPATCH_PROPERTYPUT, unnamed, nullptr, nullptr, nullptr),
              DISP_E_PARAMNOTFOUND);
    // A name other than DISPID_PROPERTYPUT is refused for a put and for a method call alike.
    DISPID otherName = 3;
    DISPPARAMS named{&arg, &otherName, 1, 1};
    EXPECT_EQ(widget->Invoke(1, DISPATCH_PROPERTYPUT, named, nullptr, nullptr, nullptr), DISP_E_NONAMEDARGS);
    EXPECT_EQ(widget->Invoke(5, DISPATCH_METHOD, named, nullptr, nullptr, nullptr), DISP_E_NONAMEDARGS);
    // Two is a count that member 5 accepts, so the null array alone is the reason for the refusal.
    // It has to be noticed before an argument is read.
    DISPPARAMS nullArgs{nullptr, nullptr, 2, 0};
    EXPECT_EQ(widget->Invoke(5, DISPATCH_METHOD, nullArgs, nullptr, nullptr, nullptr), E_INVALIDARG);
    // A put by reference where the property takes none.
    EXPECT_EQ(Put(1, VariantFromLong(1), DISPATCH_PROPERTYPUTREF), DISP_E_MEMBERNOTFOUND);
    // None of the refused puts on member 1 got as far as storing its value.
    EXPECT_EQ(widget->width, 0);
}

TEST_F(DispatchTest, PropertiesByIdAndTheDefaultMember)
{
    ASSERT_EQ(Put(1, VariantFromString("42")), S_OK);
    Variant r;
    // The put went to id 1 and the read goes to DISPID_VALUE: both reach the same property, and
    // the text "42" is now a VT_I4.
    ASSERT_EQ(Call(DISPID_VALUE, DISPATCH_PROPERTYGET, {}, &r), S_OK);
    EXPECT_EQ(r.vt, VT_I4);
    EXPECT_EQ(r.lVal, 42);
    // The object converts to a value through its default member.
    Variant object = VariantFromDispatch(widget);
    Variant asText;
    ASSERT_EQ(VariantChangeType(&asText, &object, 0, VT_BSTR), S_OK);
    EXPECT_EQ(BstrToWindows1252(asText.bstrVal), "42");
    // VARIANT_NOVALUEPROP forbids asking the default member, which leaves an object with nothing
    // to convert.
    EXPECT_EQ(VariantChangeType(&asText, &object, VARIANT_NOVALUEPROP, VT_I4), DISP_E_TYPEMISMATCH);

    ASSERT_EQ(PutByName(widget, "TITLE", VariantFromString("caf\xE9")), S_OK);
    // The widget keeps one byte per character, 0xE9 in Windows-1252, while the BSTR read back
    // below carries U+00E9. Both directions of the conversion are covered.
    EXPECT_EQ(widget->caption, "caf\xE9");
    HRESULT hr = E_FAIL;
    const Variant caption = CallByName(widget, "caption", DISPATCH_PROPERTYGET, {}, &hr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(BstrToQString(caption.bstrVal), QStringLiteral(u"caf\u00E9"));

    ASSERT_EQ(Call(DISPID_REFRESH, DISPATCH_METHOD, {}), S_OK);
    EXPECT_EQ(widget->refreshes, 1);

    // Whatever the caller's result held is let go: a number comes back whole
    // over a string or a real, and a member that answers nothing leaves it
    // empty (a string left behind would leak under the sanitizers).
    const std::pair<Variant, DISPID> before[] = {{VariantFromString("old"), 1},
                                                 {VariantFromDouble(-1.5), 1},
                                                 {VariantFromString("old"), DISPID_REFRESH},
                                                 {VariantFromDouble(-1.5), DISPID_REFRESH}};
    for (const auto &[held, id] : before) {
        // A copy with a string of its own, so the call may free it without touching the table.
        Variant result = held;
        ASSERT_EQ(Call(id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &result), S_OK);
        EXPECT_EQ(result.vt, id == 1 ? VT_I4 : VT_EMPTY) << id;
        // Reads all eight payload bytes. A VT_I4 fills only four of them, so what remained of -1.5
        // in the other half would make this differ from 42, the width put above.
        EXPECT_EQ(result.cyVal.int64, id == 1 ? 42 : 0) << id;
    }
}

TEST_F(DispatchTest, ReadOnlyPropertiesRaiseOrIgnore)
{
    ASSERT_EQ(Put(3, VariantFromLong(5)), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, CTL_E_SETNOTSUPPORTED);
    // The code is 0x800A0000 plus 383 (0x17F), the number Visual Basic shows for a property that
    // cannot be set.
    EXPECT_EQ(uint32_t(info.scode), 0x800A017Fu);
    // An exception record carries its code in wCode or in scode, and the other one is zero.
    EXPECT_EQ(info.wCode, 0);
    EXPECT_GT(SysStringLen(info.bstrDescription), 0u);
    // Accepted and dropped, whatever the value.
    EXPECT_EQ(Put(4, VariantFromString("not a number")), S_OK);
    Variant r;
    ASSERT_EQ(Call(4, DISPATCH_PROPERTYGET, {}, &r), S_OK);
    // The text sent above converts to no number, yet the put succeeded: the value is dropped
    // before any coercion, and the property still reads 77.
    EXPECT_EQ(r.lVal, 77);
}

TEST_F(DispatchTest, VariantArgumentsPassAsTheCallerGaveThem)
{
    Variant target = VariantFromString("in");
    std::vector<Variant> args(1);
    VARIANT ref = VariantRefTo(&target);
    // Assigning through the VARIANT base copies the bare structure and bypasses Variant's own
    // assignment.
    static_cast<VARIANT &>(args[0]) = ref; // a by-reference VARIANT owns nothing
    Variant r;
    ASSERT_EQ(Call(6, DISPATCH_METHOD, args, &r), S_OK);
    EXPECT_EQ(BstrToWindows1252(r.bstrVal), "in");
    EXPECT_EQ(target.vt, VT_I4); // written back through the reference
    EXPECT_EQ(target.lVal, 5);
    // Forgets the reference without clearing anything; target remains the owner of its value.
    VariantInit(&args[0]);

    int32_t out = 0;
    Variant byRef;
    byRef.vt = VT_BYREF | VT_I4;
    byRef.plVal = &out;
    // The Variant is copied into the vector and again into Call. The 9 still lands in out, so a
    // copy of a by-reference value keeps pointing at the same place.
    std::vector<Variant> spanArgs{byRef};
    ASSERT_EQ(Call(7, DISPATCH_METHOD, spanArgs), S_OK);
    EXPECT_EQ(out, 9);
}

TEST_F(DispatchTest, ObjectPropertiesTakePutByReference)
{
    Widget *font = new Widget;
    EXPECT_EQ(Put(8, VariantFromDispatch(font), DISPATCH_PROPERTYPUTREF), S_OK);
    EXPECT_EQ(widget->font, font);
    // A plain put is offered too, so a number fails on its type and not as an unknown member. The
    // object stored before stays, as the read below shows.
    EXPECT_EQ(Put(8, VariantFromLong(3)), DISP_E_TYPEMISMATCH);
    font->Release(); // the widget keeps its own reference
    Variant r;
    ASSERT_EQ(Call(8, DISPATCH_PROPERTYGET, {}, &r), S_OK);
    EXPECT_EQ(r.pdispVal, font);
    // A null object of either kind clears it.
    Variant nothing;
    nothing.vt = VT_UNKNOWN;
    nothing.punkVal = nullptr;
    // This is a plain put, whereas the object was set with DISPATCH_PROPERTYPUTREF: either kind
    // works on this property.
    EXPECT_EQ(Put(8, nothing), S_OK);
    EXPECT_EQ(widget->font, nullptr);
}

TEST_F(DispatchTest, InterfacesByIdAndReferenceCounts)
{
    void *p = nullptr;
    ASSERT_EQ(widget->QueryInterface(kWidgetIid, &p), S_OK);
    EXPECT_EQ(p, static_cast<IDispatch *>(widget));
    // One reference from new, one from QueryInterface and this one make three. The two Release
    // calls that follow lead back to the fixture's single reference.
    EXPECT_EQ(widget->AddRef(), 3u);
    EXPECT_EQ(widget->Release(), 2u);
    widget->Release();
    ASSERT_EQ(widget->QueryInterface(IUnknown::kIid, &p), S_OK);
    // Asking for IUnknown has to give the same pointer each time, since COM callers compare it to
    // tell whether two interfaces belong to one object.
    EXPECT_EQ(p, widget->Identity());
    widget->Release();
    EXPECT_EQ(widget->QueryInterface(kWidgetEventsIid, &p), E_NOINTERFACE);
    // A refusal also clears the out pointer, which still held the previous interface.
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(widget->QueryInterface(IDispatch::kIid, nullptr), E_POINTER);
}

} // namespace

namespace {

// Random VARIANT: any type the layer knows or not, by value or by reference
// (to a value, to nothing, to another VARIANT), from a seeded generator.
class RandomArgs {
public:
    explicit RandomArgs(uint32_t seed) : rng_(seed) {}

    // Returns a bare VARIANT that owns nothing. Its string or the value it refers to lives in the
    // deques, so it stays usable as long as the generator does, and the caller must not clear it.
    VARIANT Next()
    {
        VARIANT v;
        VariantInit(&v);
        static const VARTYPE kTypes[] = {VT_EMPTY, VT_NULL, VT_I2,    VT_I4,       VT_R4,      VT_R8, VT_CY,
                                         VT_BSTR,  VT_BOOL, VT_ERROR, VT_DISPATCH, VT_UNKNOWN, 0x7FF};
        const VARTYPE base = kTypes[rng_() % std::size(kTypes)];
        // Form 0 passes the plain value, 1 a reference to a payload of the same type, 2 a
        // reference to a whole VARIANT or to nothing, and 3 the plain value or, one time in four,
        // a null VT_I4 reference.
        const uint32_t form = rng_() % 4;
        // push_back on a deque leaves earlier elements where they are. A vector would move them
        // and break the pointers already handed out.
        numbers_.push_back(Variant());
        Variant &target = numbers_.back();
        // target is cleared when the deque goes. Random bits tagged as a string or an object would
        // then be freed as a pointer, so a string becomes a number here and an object becomes
        // null.
        target.vt = base == VT_BSTR ? VT_I4 : base;
        if (base == VT_DISPATCH || base == VT_UNKNOWN)
            target.punkVal = nullptr; // a reference to a null object
        else
            target.lVal = int32_t(rng_());
        if (base == VT_BSTR) {
            strings_.push_back(VariantFromString(std::to_string(int32_t(rng_()) % 1000)));
            v = strings_.back();
        } else if (base == VT_DISPATCH || base == VT_UNKNOWN) {
            v.vt = base; // a null object
        } else {
            v = target;
            // Half of the error values are the marker for a left-out argument, the rest an
            // ordinary error code.
            if (base == VT_ERROR)
                v.scode = rng_() % 2 ? DISP_E_PARAMNOTFOUND : E_FAIL;
        }
        // Empty, null and the unknown type have no payload to refer to, and for a string target
        // holds a number, which must not be passed off as a BSTR.
        if (form == 1 && v.vt != VT_EMPTY && v.vt != VT_NULL && v.vt != 0x7FF && v.vt != VT_BSTR) {
            v.vt |= VT_BYREF;
            v.plVal = &target.lVal; // every payload starts at the same place
        } else if (form == 2) {
            v = VariantRefTo(rng_() % 3 ? &target : nullptr);
        } else if (form == 3 && rng_() % 4 == 0) {
            v.vt = VT_BYREF | VT_I4;
            v.plVal = nullptr;
        }
        return v;
    }
    // Gives 0 to n - 1; n must not be zero.
    uint32_t Below(uint32_t n) { return rng_() % n; }

private:
    // The standard fixes this engine's sequence, and plain remainders are used instead of library
    // distributions, whose results may differ between implementations. A failing round can thus be
    // repeated anywhere.
    std::minstd_rand rng_;
    std::deque<Variant> numbers_;
    std::deque<Variant> strings_;
};

TEST_F(DispatchTest, RandomArgumentsNeverReachAMemberBadly)
{
    // Every member by id and a few ids that do not exist; every kind; 0 to 4
    // arguments of any type. Each call either succeeds or fails with a code;
    // ASan and UBSan watch the rest.
    const DISPID ids[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, DISPID_NEWENUM, DISPID_REFRESH, 9, -1};
    const WORD kinds[] = {DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT,
                          DISPATCH_PROPERTYPUTREF, DISPATCH_METHOD | DISPATCH_PROPERTYGET};
    RandomArgs random(20240611);
    for (int round = 0; round < 3000; ++round) {
        std::vector<VARIANT> args(random.Below(5));
        for (VARIANT &a : args)
            a = random.Next();
        const WORD kind = kinds[random.Below(std::size(kinds))];
        DISPID named = DISPID_PROPERTYPUT;
        // Without arguments there is no value to name, so the named count never exceeds the
        // argument count.
        const bool put = (kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) && !args.empty();
        DISPPARAMS p{args.data(), put ? &named : nullptr, UINT(args.size()), put ? 1u : 0u};
        Variant r;
        // Above any possible count, so the check below also fails when a type error leaves the
        // index unwritten.
        UINT argErr = 1000;
        const HRESULT hr = widget->Invoke(ids[random.Below(std::size(ids))], kind, p, &r, &info, &argErr);
        if (FAILED(hr)) {
            EXPECT_EQ(r.vt, VT_EMPTY);
            if (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_BADVARTYPE) {
                EXPECT_LT(argErr, args.size());
            }
        }
        // info is reused in the next round; the strings of this round's exception would otherwise
        // be lost.
        ClearExcepInfo(&info);
    }
    // Still a sound object.
    Variant r;
    ASSERT_EQ(Call(5, DISPATCH_METHOD, {VariantFromLong(10), VariantFromLong(3)}, &r), S_OK);
    EXPECT_EQ(r.lVal, 7);
}

} // namespace
