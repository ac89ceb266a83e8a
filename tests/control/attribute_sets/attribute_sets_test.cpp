// Attribute range sets as automation objects: intervals by key, the spreading
// of bounds and colours, and the sets kept in the engine's attribute-set
// file (saved, moved, deleted, read back; a damaged or read-only file is
// never written over).
#include "control/automation/krt_attribute.h"
#include "engine/presentation/range_sets.h"
#include "platform/automation_bstr.h"
#include "platform/automation_exception.h"
#include "platform/automation_variant.h"
#include "tests/control/owned_object.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

// Drives range sets both as automation objects and as records on disk, and compares the two. Calls
// a script could make mostly go by name through the dispatch helpers, so result codes and
// exception texts are checked as a client gets them, while setup and inspection use the C++
// members directly. What Save and Delete leave behind is read back with the engine's own file
// reader or compared byte for byte. The fixture points the set file at a temporary directory of
// its own, so saved sets do not carry over from one test to the next. Intervals are reference
// counted, and a set stores copies, so the helpers release what they create.
extern "C" HRESULT DllCanUnloadNow();

namespace {

// Method and property-read flags go together, so one helper serves both AddInterval and a read of
// SelfAdjusting. The result is handed over even when the call failed, so check the returned code
// first. A caller that passes info must clear it afterwards, because it may own strings.
HRESULT Call(IDispatch *o, std::string_view name, std::vector<Variant> args, Variant *result = nullptr,
             EXCEPINFO *info = nullptr)
{
    HRESULT hr = S_OK;
    Variant r = CallByName(o, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, &hr, info);
    if (result)
        *result = std::move(r);
    return hr;
}

// A method of the script's that must raise: the failure's text, or "" when
// the call answered without one.
std::string RaisedBy(IDispatch *o, std::string_view name, std::vector<Variant> args = {})
{
    // Zeroed so that clearing it at the end is valid even when the call raised nothing and never
    // filled it.
    EXCEPINFO info{};
    Variant result;
    const HRESULT hr = Call(o, name, std::move(args), &result, &info);
    std::string text;
    // Only a dispatch exception gives a text. Any other failure, such as an unknown name, fails
    // the S_OK check below instead of passing for a quiet success. EXPECT is used throughout
    // because the ASSERT macros cannot stand in a function that returns a value.
    if (hr == DISP_E_EXCEPTION) {
        // File faults are expected as E_FAIL. The refusals of AddInterval carry the number 1000
        // instead, so their test reads the exception itself.
        EXPECT_EQ(info.scode, E_FAIL) << name;
        text = BstrToWindows1252(info.bstrDescription);
        EXPECT_FALSE(text.empty()) << name << " raised without a reason";
    } else {
        EXPECT_EQ(hr, S_OK) << name;
    }
    ClearExcepInfo(&info);
    return text;
}

// The caller owns the one reference of the new interval and must release it, also after adding it
// to a set, which keeps a copy.
KrtInterval *NewInterval(double from, double to, int32_t colour, const std::string &title = {})
{
    auto *i = new KrtInterval;
    i->fromValue = from;
    i->toValue = to;
    i->colour = colour;
    i->title = title;
    return i;
}

// Interval k runs from k to k + 1 in colours[k]: {0x10, 0x20} gives 0-1 in 0x10 and 1-2 in 0x20.
// Tests that call AdjustValues afterwards use it only for the number of intervals, since the
// bounds are replaced.
void AddIntervals(KrtAttribute *a, const std::vector<int32_t> &colours)
{
    for (size_t k = 0; k < colours.size(); ++k) {
        KrtInterval *i = NewInterval(double(k), double(k + 1), colours[k]);
        a->AddInterval(*i);
        i->Release();
    }
}

// Builds a lookup key of an exact variant type, because the type decides how a set reads the key.
// A VT_BSTR key ignores the number and holds "1"; a type without a branch, such as VT_EMPTY, gets
// its type and no value.
Variant Key(VARTYPE type, double value)
{
    Variant v;
    v.vt = type;
    if (type == VT_I2)
        v.iVal = int16_t(value);
    else if (type == VT_I4)
        v.lVal = int32_t(value);
    else if (type == VT_R8)
        v.dblVal = value;
    else if (type == VT_BSTR)
        v = VariantFromString("1");
    return v;
}

class AttributeSets : public ::testing::Test {
protected:
    // The directory member is constructed before this body runs, so its path exists here. The
    // variable has to be set before a test asks for the set file's path.
    AttributeSets() { setenv("MAP_ATTRIBUTE_DIR", dir.path().toLocal8Bit().constData(), 1); }
    // Runs before the directory member is destroyed, so the variable stops naming the directory
    // before it is removed.
    ~AttributeSets() override { unsetenv("MAP_ATTRIBUTE_DIR"); }
    std::string path() const { return AttrSetFilePath(); }
    // A file that cannot be opened gives an empty array, the same as an empty file, so a test
    // comparing bytes should first have saved something.
    QByteArray Bytes() const
    {
        QFile f(QString::fromStdString(path()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Replaces the whole content. The bytes are flushed when the local QFile closes on return,
    // before a test reads the file again. A failed ASSERT leaves only this helper, not the test
    // that called it.
    void WriteBytes(const QByteArray &bytes) const
    {
        QFile f(QString::fromStdString(path()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Reads with the engine's reader and not through KrtAttribute, so a mistake shared by Save and
    // Read cannot hide. It also expects the file to be free of faults, so it is no use on a
    // damaged one.
    std::vector<RangeSet> Sets() const
    {
        std::vector<RangeSet> sets;
        EXPECT_EQ(AttrSetsReadFile(path(), &sets), AttrFileFault::None);
        return sets;
    }
    static std::vector<std::string> Names(const std::vector<RangeSet> &sets)
    {
        std::vector<std::string> names;
        for (const RangeSet &s : sets)
            names.push_back(s.record.name);
        return names;
    }
    // Saves a set of exactly two intervals. Tests rely on that count to tell this set from another
    // saved under the same name.
    void SaveNamed(const std::string &name, bool asDefault = false)
    {
        Made<KrtAttribute> a;
        a->name = name;
        a->isDefault = asDefault ? 1 : 0;
        AddIntervals(a.object, {0x10, 0x20});
        a->Save();
    }
    QTemporaryDir dir;
};

// A script may keep a set, or an interval taken from one, after everything
// else is released: the library must not be unloaded under it.
TEST(AttributeObjects, ASetOrAnIntervalAloneKeepsTheLibraryLoaded)
{
    // The answer covers the whole process, so an object still held from an earlier test would make
    // this fail. That is why it is asserted before anything is created.
    ASSERT_EQ(DllCanUnloadNow(), S_OK);
    auto *set = new KrtAttribute;
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "a set alone";
    KrtInterval *given = NewInterval(0, 1, 0x10);
    set->AddInterval(*given);
    given->Release();
    KrtInterval *kept = set->Interval(VariantFromLong(0));
    ASSERT_NE(kept, nullptr);
    // Interval lends its pointer without a reference for the caller. Without this AddRef,
    // releasing the set would free the interval and the checks below would read freed memory.
    kept->AddRef();
    set->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "an interval of a released set";
    EXPECT_EQ(kept->colour, 0x10);
    kept->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// Interval and RemoveInterval read an integer key as an index and a double as a value to be found
// within the bounds.
TEST_F(AttributeSets, IntervalsAreCopiedAndFoundByKey)
{
    Made<KrtAttribute> a;
    EXPECT_EQ(a->name, "NoName");
    EXPECT_EQ(a->precision, 2);
    KrtInterval *given = NewInterval(0, 10, 0x112233, "low");
    Variant result;
    ASSERT_EQ(Call(a.object, "AddInterval", {VariantFromDispatch(given)}, &result), S_OK);
    EXPECT_EQ(result.lVal, 0);
    given->fromValue = 5; // the stored copy does not follow
    given->Release();
    AddIntervals(a.object, {0, 0}); // 0-1 and 1-2 at indexes 1 and 2
    struct Case {
        VARTYPE type;
        double key;
        int expected; // index, -1 none
    };
    // The set holds 0-10, 0-1 and 1-2 in that order. Integer 1 is index 1 and integer 3 is past
    // the end. The double 1.0 lies in all three intervals and the first wins, giving index 0,
    // while 11 lies in none. The string "1" is not converted to a number and finds nothing.
    const Case cases[] = {{VT_I2, 1, 1},   {VT_I4, 2, 2},    {VT_I4, 3, -1},
                          {VT_I4, -1, -1}, {VT_R8, 7.5, 0},  {VT_R8, 1.0, 0},
                          {VT_R8, 11, -1}, {VT_BSTR, 1, -1}, {VT_EMPTY, 0, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.key);
        Variant got;
        // A key that finds nothing is no error: the call answers S_OK with an object variant
        // holding null.
        ASSERT_EQ(Call(a.object, "Interval", {Key(c.type, c.key)}, &got), S_OK);
        ASSERT_EQ(got.vt, VT_DISPATCH);
        KrtInterval *expected = c.expected < 0 ? nullptr : a->Interval(Key(VT_I4, c.expected));
        // Compares pointers, so a lookup by name must hand out the stored interval itself and not
        // another copy of it.
        EXPECT_EQ(got.pdispVal, static_cast<IDispatch *>(expected));
    }
    EXPECT_EQ(a->Interval(Key(VT_I4, 0))->fromValue, 0.0);
    EXPECT_EQ(a->Interval(Key(VT_I4, 0))->title, "low");
    // 1.5 lies both in 0-10 at index 0 and in 1-2 at index 2. Index 0 goes, so the interval 0-1
    // moves down to index 0 and ends at 1.0, as the next check expects.
    EXPECT_EQ(a->RemoveInterval(Key(VT_R8, 1.5)), 0) << "the first interval holding the value";
    EXPECT_EQ(a->Interval(Key(VT_I4, 0))->toValue, 1.0) << "the gap is closed";
    EXPECT_EQ(a->RemoveInterval(Key(VT_I4, 5)), -1);
    EXPECT_EQ(a->NumberOfIntervals(), 2);
}

// An object of the wrong class and a null object both raise, and neither leaves an interval
// behind.
TEST_F(AttributeSets, AddIntervalRefusesWhatIsNotAnInterval)
{
    Made<KrtAttribute> a;
    Made<KrtAttribute> other;
    const std::vector<Variant> bad = {VariantFromDispatch(other.object), VariantFromDispatch(nullptr)};
    for (const Variant &v : bad) {
        EXCEPINFO info{};
        EXPECT_EQ(Call(a.object, "AddInterval", {v}, nullptr, &info), DISP_E_EXCEPTION);
        // A dispatch exception gives its number in wCode or, when that is 0, in scode; either
        // place is accepted here.
        EXPECT_EQ(info.wCode ? info.wCode : info.scode, 1000);
        EXPECT_EQ(BstrToWindows1252(info.bstrDescription), "Bad OLE type");
        ClearExcepInfo(&info);
    }
    EXPECT_EQ(a->NumberOfIntervals(), 0);
}

// Equal widths for styles 0 and 4, and widths that shrink by a factor of 2.71 for style 1.
TEST_F(AttributeSets, AdjustValuesSpreadsTheBounds)
{
    // The three widths of style 1 stand as 7.3441 : 2.71 : 1, which sum to 11.0541. Over 0 to 100
    // the inner bounds are therefore about 66.44 and 90.95, with the widest interval first.
    const double logSum = 1 + 2.71 + 2.71 * 2.71;
    struct Case {
        int32_t style;
        std::vector<double> bounds; // from and to of each interval
    };
    const Case cases[] = {
        {0, {0, 100.0 / 3, 100.0 / 3, 200.0 / 3, 200.0 / 3, 100}},
        {4, {0, 100.0 / 3, 100.0 / 3, 200.0 / 3, 200.0 / 3, 100}}, // quantiles spread linearly
        {1,
         {0, 100 * 7.3441 / logSum, 100 * 7.3441 / logSum, 100 * (7.3441 + 2.71) / logSum,
          100 * (7.3441 + 2.71) / logSum, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        Made<KrtAttribute> a;
        a->toValue = 100;
        a->adjustmentStyle = c.style;
        AddIntervals(a.object, {0, 0, 0});
        Variant result;
        ASSERT_EQ(Call(a.object, "AdjustValues", {}, &result), S_OK);
        EXPECT_EQ(result.lVal, 0);
        for (int i = 0; i < 3; ++i) {
            // The bounds lie in one flat list, two for each interval: interval 1 takes entries 2
            // and 3, which for style 0 are 33.3 and 66.7.
            EXPECT_NEAR(a->Interval(Key(VT_I4, i))->fromValue, c.bounds[size_t(2 * i)], 1e-9);
            EXPECT_NEAR(a->Interval(Key(VT_I4, i))->toValue, c.bounds[size_t(2 * i + 1)], 1e-9);
        }
    }
    Made<KrtAttribute> empty;
    empty->AdjustValues(); // no intervals: nothing to divide
    EXPECT_EQ(empty->NumberOfIntervals(), 0);
}

// Ends near the largest double of opposite signs span more than a double
// holds: the intervals still run from one end to the other in order, each
// starting where the one before ends, none infinite or NaN.
TEST_F(AttributeSets, AdjustValuesBetweenTheLargestDoublesStaysFinite)
{
    for (int32_t style : {0, 1}) {
        SCOPED_TRACE(style);
        Made<KrtAttribute> a;
        // The span is 2e308, above the largest double of about 1.8e308, so computing it as to
        // minus from would give infinity.
        a->fromValue = -1e308;
        a->toValue = 1e308;
        a->adjustmentStyle = style;
        AddIntervals(a.object, {0, 0, 0, 0});
        a->AdjustValues();
        double before = a->fromValue;
        for (int i = 0; i < 4; ++i) {
            const KrtInterval *interval = a->Interval(Key(VT_I4, i));
            EXPECT_TRUE(std::isfinite(interval->fromValue) && std::isfinite(interval->toValue)) << i;
            // Exact equality is meant: neighbours must share the very same bound, or a value
            // between them would belong to no interval.
            EXPECT_EQ(interval->fromValue, before) << i;
            EXPECT_LT(interval->fromValue, interval->toValue) << i;
            before = interval->toValue;
        }
        EXPECT_EQ(before, 1e308);
        // Only equal widths put the second of four bounds in the middle, at 0. The tolerance of
        // 1e292 is less than the gap between neighbouring doubles near 1e308, about 2e292.
        if (style == 0)
            EXPECT_NEAR(a->Interval(Key(VT_I4, 1))->toValue, 0.0, 1e292);
    }
}

// Steps added up from one end can miss the other by a rounding: the last
// bound is the end itself, each interval starts where the one before ends,
// and a value equal to either end has its interval, for ends near those of
// the double range too.
TEST_F(AttributeSets, AdjustValuesEndsAtTheEnd)
{
    const double big = std::numeric_limits<double>::max();
    const double tiny = std::numeric_limits<double>::denorm_min();
    struct Case {
        double from, to;
        int intervals;
    };
    // Each pair strains the rounding in its own way. From 0 to ten of the smallest doubles in
    // three equal parts, a step rounds to 3 units, and three such steps added up reach 9 and not
    // 10. The pairs near the largest double leave no room for a sum that overshoots.
    const Case cases[] = {
        {0.1, 0.7, 7},          {0.0, 0.3, 3},
        {big / 2, big, 7},      {big * 0.9, big, 6},
        {-big, -big * 0.9, 6},  {big, big * 0.9, 5}, // from above to below
        {-big / 2, big / 2, 9},                      // a span just held
        {0.0, 10 * tiny, 3},    {-1e300, 1e300 * 0.999, 7},
    };
    for (int32_t style : {0, 1}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "style " << style << " from " << c.from << " to " << c.to);
            Made<KrtAttribute> a;
            a->fromValue = c.from;
            a->toValue = c.to;
            a->adjustmentStyle = style;
            AddIntervals(a.object, std::vector<int32_t>(size_t(c.intervals), 0));
            a->AdjustValues();
            double before = c.from;
            for (int i = 0; i < c.intervals; ++i) {
                const KrtInterval *interval = a->Interval(Key(VT_I4, i));
                EXPECT_EQ(interval->fromValue, before) << i;
                EXPECT_TRUE(std::isfinite(interval->toValue)) << i;
                before = interval->toValue;
            }
            EXPECT_EQ(before, c.to);
            // When the ends run downward each interval has its from above its to, so finding a
            // value is asked only of rising ends. There a last bound one rounding short would
            // leave the end value without an interval.
            if (c.to > c.from) {
                EXPECT_NE(a->Interval(Key(VT_R8, c.to)), nullptr);
                EXPECT_NE(a->Interval(Key(VT_R8, c.from)), nullptr);
            }
        }
    }
}

// The first and last colours stay, and whatever the intervals between them held is replaced.
TEST_F(AttributeSets, SuggestColoursFillsBetweenTheEnds)
{
    struct Case {
        std::vector<int32_t> colours;
        std::vector<int32_t> expected;
    };
    // Each colour channel moves by its difference divided by the number of intervals, not by the
    // number of gaps. From 0 to 255 over five intervals the step is 51, giving 0x33, 0x66 and 0x99
    // before the last colour, 0xFF. Over three, the middle of 0x0000FF and 0xFF0000 has 85 (0x55)
    // in the high channel and 255 - 85 = 170 (0xAA) in the low one.
    const Case cases[] = {
        {{0x000000, 0xFFFFFF}, {0x000000, 0xFFFFFF}},
        {{0x000000, 0, 0, 0, 0xFFFFFF}, {0x000000, 0x333333, 0x666666, 0x999999, 0xFFFFFF}},
        {{0x0000FF, 7, 0xFF0000}, {0x0000FF, 0x5500AA, 0xFF0000}},
    };
    for (const Case &c : cases) {
        Made<KrtAttribute> a;
        AddIntervals(a.object, c.colours);
        a->SuggestColours();
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(a->Interval(Key(VT_I4, double(i)))->colour, c.expected[i]) << i;
    }
}

// Saving under a name already in the file drops the old set and appends the new one. The default
// mark is kept in the record's columnWord.
TEST_F(AttributeSets, SaveMovesASetAndMakesTheOnlySetTheDefault)
{
    Made<KrtAttribute> first;
    first->name = "A";
    // Saved without intervals on purpose: the two intervals found under this name at the end prove
    // that the later set took its place. Save also writes the default mark back into the object.
    first->Save();
    EXPECT_EQ(first->isDefault, 1) << "the only set in the file";
    SaveNamed("B");
    SaveNamed("C", true);
    std::vector<RangeSet> sets = Sets();
    EXPECT_EQ(Names(sets), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(sets[0].record.columnWord, 0) << "a new default clears the others";
    EXPECT_EQ(sets[2].record.columnWord, 1);
    SaveNamed("A");
    sets = Sets();
    EXPECT_EQ(Names(sets), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(sets[2].intervals.size(), 2u);
}

// A set of more intervals than the file counts (65535) is not saved: its
// count would wrap and the intervals past it be read as sets. The file
// keeps the sets it has and the script is told; a set of 65535 intervals is
// saved whole.
TEST_F(AttributeSets, SaveLeavesTheFileForASetOfMoreIntervalsThanItCounts)
{
    SaveNamed("Keep");
    const QByteArray before = Bytes();
    Made<KrtAttribute> huge;
    huge->name = "Huge";
    KrtInterval *interval = NewInterval(0, 1, 0x10);
    // The same interval can be added again and again because each call stores a copy. 65536 is one
    // more than the limit.
    for (int k = 0; k < 65536; ++k)
        huge->AddInterval(*interval);
    interval->Release();
    EXPECT_EQ(RaisedBy(huge.object, "Save"),
              "An attribute set holds at most 65535 intervals; this one was not saved.");
    EXPECT_EQ(Bytes(), before);
    Made<KrtAttribute> back;
    EXPECT_TRUE(back->Read("Keep"));
    EXPECT_FALSE(back->Read("Huge"));

    // Taking one interval away brings the set to exactly 65535, so both sides of the limit are
    // tested with the same object.
    EXPECT_EQ(huge->RemoveInterval(Key(VT_I4, 0)), 0);
    EXPECT_EQ(RaisedBy(huge.object, "Save"), "");
    // The object already holds "Keep" with two intervals. Read replaces them, so the count below
    // is 65535 and not 65537.
    ASSERT_TRUE(back->Read("Huge"));
    EXPECT_EQ(back->NumberOfIntervals(), 65535);
    EXPECT_TRUE(back->Read("Keep"));
}

// Texts longer than their fields come back cut: a name of 140 characters to 127, an interval title
// of 40 to 35.
TEST_F(AttributeSets, ReadGivesTheSetBack)
{
    Made<KrtAttribute> a;
    a->name = std::string(140, 'n');
    a->precision = 3;
    a->fromValue = -5;
    a->toValue = 50;
    KrtInterval *i = NewInterval(-5, 50, 0x123456, std::string(40, 't'));
    i->hatchBrush = 3;
    a->AddInterval(*i);
    i->Release();
    a->Save();
    Made<KrtAttribute> back;
    const std::string cut(127, 'n');
    Variant result;
    ASSERT_EQ(Call(back.object, "Read", {VariantFromString(cut)}, &result), S_OK);
    EXPECT_EQ(result.lVal, 1);
    EXPECT_EQ(back->name, cut);
    EXPECT_EQ(back->precision, 3);
    EXPECT_EQ(back->fromValue, -5);
    EXPECT_EQ(back->toValue, 50);
    ASSERT_EQ(back->NumberOfIntervals(), 1);
    const KrtInterval *got = back->Interval(Key(VT_I4, 0));
    EXPECT_EQ(got->colour, 0x123456);
    EXPECT_EQ(got->hatchBrush, 3);
    EXPECT_EQ(got->title, std::string(35, 't'));
    // A name that is not found answers 0 through the result and raises nothing, so a script has to
    // look at the returned value.
    for (const char *missing : {"", "nope"}) {
        ASSERT_EQ(Call(back.object, "Read", {VariantFromString(missing)}, &result), S_OK);
        EXPECT_EQ(result.lVal, 0) << missing;
    }
    EXPECT_EQ(back->name, cut) << "a failed read changes nothing";
}

// The set is written through the engine, with the logarithmic bit as its only flag. The object
// still reports SelfAdjusting as true for it.
TEST_F(AttributeSets, ReadOfALogarithmicSetIsSelfAdjusting)
{
    RangeSet log;
    std::strcpy(log.record.name, "log");
    log.record.type = PRES_RANGES;
    log.record.columnWord = 1; // the only set is the default
    log.header.decimals = 2;
    log.header.flags = RANGE_LOGARITHMIC;
    ASSERT_TRUE(AttrSetsWriteFile({log}, path(), nullptr));
    Made<KrtAttribute> a;
    ASSERT_TRUE(a->Read("log"));
    Variant v;
    ASSERT_EQ(Call(a.object, "SelfAdjusting", {}, &v), S_OK);
    EXPECT_EQ(v.vt, VT_BOOL);
    EXPECT_EQ(v.boolVal, VARIANT_TRUE);
    // Saved again, the file is the same byte for byte.
    const QByteArray before = Bytes();
    // Equal bytes mean Save kept the logarithmic bit and did not turn it into the plain
    // self-adjusting one. The default mark set above matters too: Save gives it to an only set,
    // and the bytes would differ without it.
    a->Save();
    EXPECT_EQ(Bytes(), before);
}

TEST_F(AttributeSets, DeleteRemovesEverySetOfTheName)
{
    RangeSet a, b;
    std::strcpy(a.record.name, "A");
    std::strcpy(b.record.name, "B");
    // Two sets named "A" have to be written directly, because Save replaces a set of the same name
    // and would leave just one.
    ASSERT_TRUE(AttrSetsWriteFile({a, b, a}, path(), nullptr));
    Made<KrtAttribute> attribute;
    const QByteArray before = Bytes();
    attribute->Delete("C");
    EXPECT_EQ(Bytes(), before) << "no match leaves the file alone";
    attribute->Delete("A");
    EXPECT_EQ(Names(Sets()), std::vector<std::string>{"B"});
}

// The script's Save and Delete raise the file's fault: it is not left to
// think the set was saved or deleted.
TEST_F(AttributeSets, ADamagedOrReadOnlyFileIsNeverWrittenOver)
{
    SaveNamed("A");
    const QByteArray good = Bytes();
    const std::string file = "The attribute set file \"" + path() + "\" ";
    // One file is three bytes short, one is foreign text, and one is a good file with its first
    // two bytes changed. A short file is told apart from one that is no set file at all.
    const struct {
        QByteArray bytes;
        std::string fault;
    } damaged[] = {{good.left(good.size() - 3), "does not have the size its header gives."},
                   {QByteArray("not a set file at all"), "is not an attribute set file."},
                   {QByteArray(good).replace(0, 2, "XX"), "is not an attribute set file."}};
    for (const auto &d : damaged) {
        SCOPED_TRACE(d.fault);
        WriteBytes(d.bytes);
        Made<KrtAttribute> a;
        // Read reports a damaged file only by answering false, while Save and Delete raise the
        // fault and add what was not done.
        EXPECT_FALSE(a->Read("A"));
        a->name = "B";
        EXPECT_EQ(RaisedBy(a.object, "Save"), file + d.fault + " The set was not saved.");
        EXPECT_EQ(RaisedBy(a.object, "Delete", {VariantFromString("A")}),
                  file + d.fault + " No set was deleted.");
        EXPECT_EQ(Bytes(), d.bytes);
    }
    // The good content has to go back before the mode changes, since this helper opens the file
    // for writing.
    WriteBytes(good);
    ASSERT_EQ(chmod(path().c_str(), 0444), 0);
    Made<KrtAttribute> a;
    a->name = "B";
    EXPECT_EQ(RaisedBy(a.object, "Save"), file + "is read-only; it was not written.");
    EXPECT_EQ(RaisedBy(a.object, "Delete", {VariantFromString("A")}),
              file + "is read-only; it was not written.");
    // A name without a match never gets as far as writing, so the read-only state raises nothing.
    EXPECT_EQ(RaisedBy(a.object, "Delete", {VariantFromString("C")}), "") << "nothing to delete";
    EXPECT_EQ(Bytes(), good);
    EXPECT_TRUE(a->Read("A")) << "a read-only file still reads";
}

// A name longer than the file's field is kept cut: saving it again replaces
// the set instead of adding a copy, and the long name reads and deletes it.
TEST_F(AttributeSets, ALongNameNamesTheOneSetSavedUnderIt)
{
    const std::string longName(140, 'n');
    SaveNamed("other");
    SaveNamed(longName);
    Made<KrtAttribute> again;
    // This object was never read from the file, so only the name links it to the saved set. Its
    // three intervals, against the two saved before, show which one was kept.
    again->name = longName;
    AddIntervals(again.object, {0x30, 0x40, 0x50});
    again->Save();
    std::vector<RangeSet> sets = Sets();
    ASSERT_EQ(Names(sets), (std::vector<std::string>{"other", std::string(127, 'n')}));
    EXPECT_EQ(sets[1].intervals.size(), 3u) << "the set saved last";

    Made<KrtAttribute> back;
    EXPECT_TRUE(back->Read(longName));
    EXPECT_EQ(back->NumberOfIntervals(), 3);
    back->Delete(longName);
    EXPECT_EQ(Names(Sets()), std::vector<std::string>{"other"});
}

// A true SelfAdjusting, as any automation client gives it (VARIANT_TRUE),
// is saved as the self-adjusting bit alone: the file's other bits choose a
// logarithmic or quantile division.
TEST_F(AttributeSets, SelfAdjustingIsSavedAsItsOwnBitAlone)
{
    // The second pass saves under the same name and replaces the first set, so the file still
    // holds one set and the bit must be gone again.
    for (const bool adjusting : {true, false}) {
        Made<KrtAttribute> a;
        a->name = "set";
        ASSERT_EQ(PutByName(a.object, "SelfAdjusting", VariantFromBool(adjusting)), S_OK);
        a->Save();
        const std::vector<RangeSet> sets = Sets();
        ASSERT_EQ(sets.size(), 1u);
        // VARIANT_TRUE is -1, which has every bit set. Stored as it comes, it would switch on the
        // other division flags as well.
        EXPECT_EQ(sets[0].header.flags, adjusting ? RANGE_SELF_ADJUST : 0u) << adjusting;
    }
}

TEST_F(AttributeSets, AnUnnamedSetIsNotSaved)
{
    Made<KrtAttribute> a;
    // A new set is called "NoName", which could be saved, so the name has to be emptied first.
    a->name.clear();
    EXPECT_EQ(RaisedBy(a.object, "Save"), "") << "nothing to do is no failure";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path())));
}

} // namespace
