// The presentation automation objects on their own: defaults, columns kept
// as copies and found by index or name, data sets copied value by value and
// known to the engine's value-array table only while they live.
#include "control/automation/krt_presentation.h"
#include "engine/presentation/data_links.h"
#include "platform/automation_bstr.h"
#include "platform/automation_variant.h"
#include "tests/control/owned_object.h"

#include <gtest/gtest.h>

namespace {

// What one automation call gave back. error stays 0 unless hr is DISP_E_EXCEPTION, so a test can
// tell a raised error from a call that failed to dispatch.
struct Outcome {
    HRESULT hr = S_OK;
    int32_t error = 0;
    Variant result;
};

// Calls by name and gathers the result, the HRESULT and any raised error in one Outcome. It
// asserts nothing itself, so tests can use it for calls they expect to fail.
Outcome Call(IDispatch *o, std::string_view name, std::vector<Variant> args, WORD flags = DISPATCH_METHOD)
{
    Outcome out;
    EXCEPINFO info{};
    out.result = CallByName(o, name, flags, args, &out.hr, &info);
    // A raised error carries its number in either wCode or scode, so wCode is taken when it is set
    // and scode otherwise. The number is read before info is cleared.
    if (out.hr == DISP_E_EXCEPTION)
        out.error = info.wCode ? info.wCode : info.scode;
    ClearExcepInfo(&info);
    return out;
}

// Property read that is expected to succeed. A failure is recorded with EXPECT_EQ because
// ASSERT_EQ can't be used in a function that returns a value, so the caller still gets a Variant
// to look at.
Variant Get(IDispatch *o, std::string_view name, std::vector<Variant> args = {})
{
    Outcome out = Call(o, name, std::move(args), DISPATCH_PROPERTYGET);
    EXPECT_EQ(out.hr, S_OK) << name;
    // The move is spelled out because a member of a local isn't moved implicitly on return;
    // without it the Variant would be copied.
    return std::move(out.result);
}

// An indexed property put: the value to the element the index names.
HRESULT PutAt(IDispatch *o, const std::string &name, const Variant &index, const Variant &value)
{
    DISPID id = DISPID_UNKNOWN;
    const std::string names[] = {name};
    if (o->GetIDsOfNames(names, std::span<DISPID>(&id, 1)) != S_OK)
        return DISP_E_UNKNOWNNAME;
    VARIANT args[2] = {value, index}; // last argument first
    // Automation marks the new value of a property put as a named argument with this id. It names
    // args[0], which leaves the index as the one positional argument.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{args, &named, 2, 1};
    return o->Invoke(id, DISPATCH_PROPERTYPUT, params, nullptr, nullptr, nullptr);
}

std::string TextOf(const Variant &v)
{
    Variant text;
    return SUCCEEDED(VariantChangeType(&text, &v, 0, VT_BSTR)) ? BstrToWindows1252(text.bstrVal) : "<none>";
}

// Reads the rows the engine's table holds under an id. An id the table doesn't know gives an empty
// vector, which is how the tests see that a data set's values are gone.
std::vector<std::string> ArrayRows(uint32_t id)
{
    int32_t count = 0;
    char *rows = ReadVariantColumn(id, &count);
    std::vector<std::string> out;
    if (rows) {
        // Each row is copied into a string of its own, since the views don't own their text and
        // the buffer is freed right after the loop.
        for (std::string_view row : PresRowsSplit(rows, count))
            out.emplace_back(row);
        PresRowsFree(rows);
    }
    return out;
}

TEST(PresentationObjects, ANewPresentationHasItsDefaults)
{
    Made<KrtPresentation> p;
    const std::pair<const char *, std::string> cases[] = {
        {"Type", "3"},    {"hObject", "0"},   {"Name", "NoName"},    {"Symbol", "65"},
        {"DotSize", "1"}, {"DotValue", "1"},  {"Min", "0"},          {"Max", "100"},
        {"Color", "0"},   {"Geocoding", "0"}, {"AttributeName", ""}, {"GridMethod", "0"},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(TextOf(Get(p.object, name)), expected) << name;
    Variant columns = Get(p.object, "Columns");
    ASSERT_EQ(columns.vt, VT_DISPATCH);
    EXPECT_EQ(columns.pdispVal, static_cast<IDispatch *>(&p->columns())) << "the embedded collection";
    EXPECT_EQ(TextOf(Get(columns.pdispVal, "Count")), "0");
    // The type library's Legend is not served.
    DISPID id = 0;
    const std::string legend[] = {"Legend"};
    EXPECT_EQ(p->GetIDsOfNames(legend, std::span<DISPID>(&id, 1)), DISP_E_UNKNOWNNAME);
    DISPPARAMS none{};
    Variant result;
    // Asking by number has to fail as well as asking by name, since a caller may skip the name
    // lookup.
    EXPECT_EQ(p->Invoke(17, DISPATCH_PROPERTYGET, none, &result, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
}

TEST(PresentationObjects, ColumnsAreCopiesFoundByIndexOrName)
{
    Made<KrtColumns> columns;
    // The order matters below: ID, Pop and Area land at 0, 1 and 2.
    for (const char *name : {"ID", "Pop", "Area"}) {
        Made<KrtColumn> c;
        c->name = name;
        c->type = KrtColumn::kData;
        c->dataSet().Add(VariantFromString(name));
        Outcome added = Call(columns.object, "Add", {VariantFromDispatch(c.object)});
        ASSERT_EQ(added.hr, S_OK);
        c->name = "changed later"; // the stored copy does not follow
    }
    // A negative expected value means no column: the call still succeeds, but the object it
    // returns is null.
    struct Case {
        Variant key;
        int expected;
    };
    // Indexes start at 0, so 3 is just past the end. Names match by exact case, so "area" finds
    // nothing. The string "2" names no column and is taken as an index, giving Area. An empty key
    // counts as 0.
    const Case cases[] = {{VariantFromLong(1), 1},         {VariantFromLong(3), -1},
                          {VariantFromLong(-1), -1},       {VariantFromString("Area"), 2},
                          {VariantFromString("area"), -1}, {VariantFromString("2"), 2},
                          {VariantFromDouble(0.0), 0},     {Variant(), 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(TextOf(c.key));
        Variant got = Get(columns.object, "Item", {c.key});
        ASSERT_EQ(got.vt, VT_DISPATCH);
        // Comparing pointers shows that Item hands out the stored column itself, not a further
        // copy.
        EXPECT_EQ(got.pdispVal, c.expected < 0 ? nullptr : static_cast<IDispatch *>(columns->At(c.expected)));
    }
    EXPECT_EQ(columns->At(1)->name, "Pop");
    EXPECT_EQ(TextOf(columns->At(1)->dataSet().Item(0)), "Pop");
    // Item put copies into the stored column; another class changes nothing.
    Made<KrtColumn> replacement;
    replacement->name = "Density";
    Made<KrtDataSet> notAColumn;
    Variant index = VariantFromLong(1);
    // The put reports S_OK even though the object is of the wrong class, so the name has to be
    // checked to see that nothing was changed.
    ASSERT_EQ(PutAt(columns.object, "Item", index, VariantFromDispatch(notAColumn.object)), S_OK);
    EXPECT_EQ(columns->At(1)->name, "Pop");
    ASSERT_EQ(PutAt(columns.object, "Item", index, VariantFromDispatch(replacement.object)), S_OK);
    EXPECT_EQ(columns->At(1)->name, "Density");
    // The replacement had no values, so the copy also drops the "Pop" value stored earlier.
    EXPECT_EQ(columns->At(1)->dataSet().Count(), 0);
    // Removing closes the gap.
    EXPECT_EQ(TextOf(Call(columns.object, "Remove", {VariantFromString("ID")}).result), "0");
    // The first call answers 0, where ID stood; the second finds no such name and answers -1.
    EXPECT_EQ(TextOf(Call(columns.object, "Remove", {VariantFromString("ID")}).result), "-1");
    EXPECT_EQ(columns->At(0)->name, "Density");
    EXPECT_EQ(TextOf(Call(columns.object, "RemoveAll", {}).result), "1");
    EXPECT_EQ(columns->Count(), 0);
}

TEST(PresentationObjects, AddRefusesWhatIsNotAColumn)
{
    Made<KrtColumns> columns;
    Made<KrtDataSet> other;
    // An object of another class and a null object are both refused with the same raised error,
    // and neither leaves an entry behind.
    for (const Variant &v : {VariantFromDispatch(other.object), VariantFromDispatch(nullptr)}) {
        Outcome out = Call(columns.object, "Add", {v});
        EXPECT_EQ(out.hr, DISP_E_EXCEPTION);
        EXPECT_EQ(out.error, 1000);
    }
    EXPECT_EQ(columns->Count(), 0);
}

TEST(PresentationObjects, DataSetsHoldCopiesOfTheirValues)
{
    Made<KrtDataSet> set;
    Variant text = VariantFromString("a");
    Variant byRef;
    byRef.vt = VT_BYREF | VT_VARIANT;
    byRef.pvarVal = &text;
    EXPECT_EQ(TextOf(Call(set.object, "Add", {VariantFromLong(7)}).result), "0");
    EXPECT_EQ(TextOf(Call(set.object, "Add", {byRef}).result), "1");
    // byRef points at this variable, so a set that had kept the reference would now read "b".
    text = VariantFromString("b"); // the copy does not follow
    EXPECT_EQ(TextOf(Get(set.object, "Item", {VariantFromLong(1)})), "a");
    // Two values are held, so 2 is the first index past the end. Reading there, or at -1, succeeds
    // with an empty value.
    EXPECT_EQ(Get(set.object, "Item", {VariantFromLong(2)}).vt, VT_EMPTY);
    EXPECT_EQ(Get(set.object, "Item", {VariantFromLong(-1)}).vt, VT_EMPTY);
    ASSERT_EQ(PutAt(set.object, "Item", VariantFromLong(0), VariantFromDouble(2.5)), S_OK);
    // A put past the end also returns S_OK but stores nothing and doesn't grow the set: the count
    // below is still 2.
    ASSERT_EQ(PutAt(set.object, "Item", VariantFromLong(5), VariantFromDouble(9)), S_OK);
    EXPECT_EQ(TextOf(Get(set.object, "Item", {VariantFromLong(0)})), "2.5");
    EXPECT_EQ(set->Count(), 2);
    // A column's data set put copies the values; anything else changes nothing.
    Made<KrtColumn> column;
    Made<KrtColumn> notASet;
    ASSERT_EQ(PutByName(column.object, "DataSet", VariantFromDispatch(set.object), nullptr), S_OK);
    ASSERT_EQ(PutByName(column.object, "DataSet", VariantFromDispatch(notASet.object), nullptr), S_OK);
    EXPECT_EQ(column->dataSet().Count(), 2);
    EXPECT_EQ(TextOf(column->dataSet().Item(1)), "a");
    // Emptying the source leaves the column's two values in place, so the put shared nothing with
    // it.
    EXPECT_EQ(TextOf(Call(set.object, "RemoveAll", {}).result), "1");
    EXPECT_EQ(column->dataSet().Count(), 2);
}

TEST(PresentationObjects, AReleasedDataSetReadsAsNoData)
{
    // Held by a plain pointer so that the test can drop it midway and then look up its id.
    auto *set = new KrtDataSet;
    set->Add(VariantFromString("12"));
    set->Add(VariantFromLong(5));
    const uint32_t id = set->ValueArrayId();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(set->ValueArrayId(), id) << "unchanged values keep their id";
    // Rows come back as text, so the long 5 reads as "5".
    EXPECT_EQ(ArrayRows(id), (std::vector<std::string>{"12", "5"}));
    set->Add(VariantFromString("x"));
    EXPECT_TRUE(ArrayRows(id).empty()) << "a change retires the old id";
    // Asking again after the change registers the three values under an id that can be read.
    const uint32_t next = set->ValueArrayId();
    EXPECT_EQ(ArrayRows(next).size(), 3u);
    // This gives up the only reference, and the table entry must go with the object.
    set->Release();
    EXPECT_TRUE(ArrayRows(next).empty());
}

// Keys of every variant type name a column or none, never more.
TEST(PresentationObjects, ColumnKeysOfEveryTypeAreAnswered)
{
    Made<KrtColumns> columns;
    Made<KrtColumn> c;
    c->name = "Pop";
    columns->Add(*c.object);
    Made<KrtDataSet> notAKey;
    Variant byRef;
    Variant target = VariantFromString("Pop");
    byRef.vt = VT_BYREF | VT_VARIANT;
    byRef.pvarVal = &target;
    Variant null;
    null.vt = VT_NULL;
    // An error value holding DISP_E_PARAMNOTFOUND is how Automation passes an omitted argument.
    Variant error;
    error.vt = VT_ERROR;
    error.scode = DISP_E_PARAMNOTFOUND;
    Variant currency;
    currency.vt = VT_CY;
    currency.cyVal.int64 = 0;
    Variant single;
    single.vt = VT_R4;
    single.fltVal = 0.0f;
    Variant unknown;
    unknown.vt = VT_UNKNOWN;
    unknown.punkVal = nullptr;
    struct Case {
        const char *what;
        Variant key;
        bool found;
        HRESULT hr = S_OK;
    };
    // The one column sits at index 0, so each numeric key that is found must come out as 0: false
    // does, and so does 0.4, which loses its fraction. An empty string is a name that matches
    // nothing, unlike an empty variant, which counts as 0.
    const Case cases[] = {
        {"empty", Variant(), true},
        {"null", null, false},
        {"short", VariantFromShort(0), true},
        {"long", VariantFromLong(0), true},
        {"double", VariantFromDouble(0.4), true},
        {"bool", VariantFromBool(false), true},
        {"currency", currency, true},
        {"single", single, true},
        {"unknown", unknown, false},
        {"name", VariantFromString("Pop"), true},
        {"other name", VariantFromString(""), false},
        {"by reference", byRef, true},
        {"missing", error, false, DISP_E_PARAMNOTOPTIONAL},
        {"object", VariantFromDispatch(notAKey.object), false},
        {"nothing", VariantFromDispatch(nullptr), false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Outcome got = Call(columns.object, "Item", {k.key}, DISPATCH_PROPERTYGET);
        ASSERT_EQ(got.hr, k.hr);
        if (k.hr != S_OK)
            continue; // a missing key is the framework's to answer
        ASSERT_EQ(got.result.vt, VT_DISPATCH);
        EXPECT_EQ(got.result.pdispVal != nullptr, k.found);
    }
    EXPECT_EQ(columns->Count(), 1);
}

} // namespace
