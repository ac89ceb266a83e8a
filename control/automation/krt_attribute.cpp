/*
 * Lets scripts build a set of value intervals and keep it by name in an attribute set file.
 * KrtAttribute owns a list of KrtInterval objects; AddInterval fills it, AdjustValues spreads the
 * set's bounds over it and SuggestColours blends the colours between its two ends. Save and Delete
 * read all sets of the file, change that list in memory and write it back whole, so a fault while
 * reading ends them before anything is written. Their failures travel as text, empty for success,
 * and become dispatch errors in the member table. Read replaces the object's intervals with those
 * of the set found.
 */
#include "control/automation/krt_attribute.h"

#include "control/automation/library_objects.h"
#include "control/automation/model_members.h"
#include "control/automation/object_ids.h"
#include "control/krtmap_module.h"
#include "engine/presentation/range_sets.h"
#include "platform/automation_bstr.h"
#include "platform/automation_exception.h"
#include "platform/automation_variant.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace model;

namespace {

// A text put as a variant, converted to text.
std::string TextOfValue(const VARIANT &v)
{
    // A value of another type is taken as its text, so putting the number 5 stores "5"; one that
    // cannot be converted raises the bad type error.
    Variant text;
    if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR)) || text.vt != VT_BSTR)
        ThrowBadOleType();
    return BstrToWindows1252(text.bstrVal);
}

// Scripts may pass a variable as a reference to a variant, and the key's own type shows only
// behind that pointer. One level is followed.
const VARIANT &Unwrapped(const VARIANT &v)
{
    return v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal ? *v.pvarVal : v;
}

// Copies text into a fixed field, cut to leave its terminating zero.
template <size_t N>
void PutText(char (&field)[N], const std::string &text)
{
    // The whole field is cleared first, so the copy of at most N - 1 bytes ends in a zero and no
    // stale bytes follow it.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// strnlen stops at the field's size, so a field filled to its last byte without a zero is read
// without running past it.
std::string TextOfField(const char *field, size_t size) { return std::string(field, strnlen(field, size)); }

// A file operation that left the file as it was tells the script why.
void ThrowIfRefused(const std::string &refused)
{
    if (!refused.empty())
        throw AutomationException(E_FAIL, refused);
}

// A set's name as the file holds it: a longer name is kept cut, so the set
// saved under it is found (and replaced) by the same name again.
bool IsNamed(const RangeSet &set, const std::string &name)
{
    // Two long names that differ only after the kept part stand for the same set.
    const size_t kept = sizeof set.record.name - 1;
    return TextOfField(set.record.name, sizeof set.record.name) == std::string_view(name).substr(0, kept);
}

template <class T>
MemberInfo DoubleField(const char *name, double T::*field)
{
    // The put reads dblVal directly and so counts on the value arriving in the declared type,
    // VT_R8. The member pointer is captured by value, which lets one function serve both classes.
    return Prop(
        name, VT_R8, [field](DispatchObject &o, MemberCall &c) { c.SetDouble(Self<T>(o).*field); },
        [field](DispatchObject &o, MemberCall &c) { Self<T>(o).*field = c.value().dblVal; });
}

} // namespace

// ---------------------------------------------------------------------------
// KrtInterval

std::shared_ptr<const MemberTable> KrtInterval::Table()
{
    using O = DispatchObject;
    using C = MemberCall;
    auto self = [](O &o) -> KrtInterval & { return Self<KrtInterval>(o); };
    // Built at the first call and shared by all KrtInterval objects: the accessors hold no object
    // but get theirs as an argument.
    static const auto table = LibraryTable(ClassInfo{
        .className = "KrtInterval",
        .progId = "KrtLib.KrtInterval",
        .clsid = kKrtIntervalClsid,
        .dispatchIid = kIKrtIntervalIid,
        .interfaceName = "IKrtInterval",
        .members =
            {
                DoubleField("FromValue", &KrtInterval::fromValue),
                DoubleField("ToValue", &KrtInterval::toValue),
                Prop(
                    "Colour", VT_I4, [self](O &o, C &c) { c.SetLong(self(o).colour); },
                    [self](O &o, C &c) { self(o).colour = c.value().lVal; }),
                Prop(
                    "HatchBrush", VT_I2, [self](O &o, C &c) { c.SetShort(int16_t(self(o).hatchBrush)); },
                    [self](O &o, C &c) { self(o).hatchBrush = c.value().iVal; }),
                Prop(
                    "Title", VT_VARIANT, [self](O &o, C &c) { c.SetString(self(o).title); },
                    [self](O &o, C &c) { self(o).title = TextOfValue(c.value()); }),
            },
    });
    return table;
}

KrtInterval::KrtInterval() : DispatchObject(Table()), lock_(KrtMapModule()) {}
KrtInterval::~KrtInterval() = default;

// Copies the values alone; the reference count and the module lock stay each object's own.
void KrtInterval::CopyFrom(const KrtInterval &other)
{
    fromValue = other.fromValue;
    toValue = other.toValue;
    colour = other.colour;
    hatchBrush = other.hatchBrush;
    title = other.title;
}

// ---------------------------------------------------------------------------
// KrtAttribute

std::shared_ptr<const MemberTable> KrtAttribute::Table()
{
    using O = DispatchObject;
    using C = MemberCall;
    auto self = [](O &o) -> KrtAttribute & { return Self<KrtAttribute>(o); };
    // A put stores 1, not the variant's true of -1, because Save writes selfAdjusting as it stands
    // into the set's flags. The get takes any nonzero value as true, as Read may bring other bits
    // from the file.
    auto flag = [self](const char *name, int32_t KrtAttribute::*field) {
        return Prop(
            name, VT_BOOL, [self, field](O &o, C &c) { c.SetBool(self(o).*field != 0); },
            [self, field](O &o, C &c) { self(o).*field = c.value().boolVal != VARIANT_FALSE ? 1 : 0; });
    };
    MemberInfo interval = ReadOnly("Interval", VT_DISPATCH,
                                   [self](O &o, C &c) {
                                       KrtInterval *found = self(o).Interval(c.arg(0));
                                       // The list keeps its own reference and the script gets one
                                       // added here, so the interval stays alive for the script
                                       // after RemoveInterval or Read has dropped it from the set.
                                       // A key that finds nothing gives a null object, not an
                                       // error.
                                       if (found)
                                           found->AddRef();
                                       c.SetDispatch(found);
                                   },
                                   {VT_VARIANT});
    interval.isDefault = true;
    static const auto table = LibraryTable(ClassInfo{
        .className = "KrtAttribute",
        .progId = "KrtLib.KrtAttribute",
        .clsid = kKrtAttributeClsid,
        .dispatchIid = kIKrtAttributeIid,
        .interfaceName = "IKrtAttribute",
        .members = {
            DoubleField("FromValue", &KrtAttribute::fromValue),
            DoubleField("ToValue", &KrtAttribute::toValue),
            Prop(
                "Name", VT_VARIANT, [self](O &o, C &c) { c.SetString(self(o).name); },
                [self](O &o, C &c) { self(o).name = TextOfValue(c.value()); }),
            ReadOnly("NumberOfIntervals", VT_I4, [self](O &o, C &c) { c.SetLong(self(o).NumberOfIntervals()); }),
            flag("SelfAdjusting", &KrtAttribute::selfAdjusting),
            flag("Default", &KrtAttribute::isDefault),
            Prop(
                "Precision", VT_I2, [self](O &o, C &c) { c.SetShort(int16_t(self(o).precision)); },
                [self](O &o, C &c) { self(o).precision = c.value().iVal; }),
            Prop(
                "AdjustmentStyle", VT_I4, [self](O &o, C &c) { c.SetLong(self(o).adjustmentStyle); },
                [self](O &o, C &c) { self(o).adjustmentStyle = c.value().lVal; }),
            Method("AddInterval", VT_I4, {VT_DISPATCH},
                   [self](O &o, C &c) {
                       const KrtInterval *given = LibraryObjectAs<KrtInterval>(c.Dispatch(0));
                       if (!given)
                           ThrowBadOleType();
                       c.SetLong(self(o).AddInterval(*given));
                   }),
            Method("RemoveInterval", VT_I4, {VT_VARIANT},
                   [self](O &o, C &c) { c.SetLong(self(o).RemoveInterval(c.arg(0))); }),
            Method("AdjustValues", VT_I4, {},
                   [self](O &o, C &c) {
                       self(o).AdjustValues();
                       c.SetLong(0);
                   }),
            Method("SuggestColours", VT_I4, {},
                   [self](O &o, C &c) {
                       self(o).SuggestColours();
                       c.SetLong(0);
                   }),
            Method("Save", VT_I4, {},
                   [self](O &o, C &c) {
                       ThrowIfRefused(self(o).Save());
                       c.SetLong(0);
                   }),
            Method("Delete", VT_I4, {VT_BSTR},
                   [self](O &o, C &c) {
                       ThrowIfRefused(self(o).Delete(c.String(0)));
                       c.SetLong(0);
                   }),
            Method("Read", VT_I4, {VT_BSTR}, [self](O &o, C &c) { c.SetLong(self(o).Read(c.String(0)) ? 1 : 0); }),
            interval,
        },
    });
    return table;
}

KrtAttribute::KrtAttribute() : DispatchObject(Table()), lock_(KrtMapModule()) {}

KrtAttribute::~KrtAttribute()
{
    for (KrtInterval *i : intervals_)
        i->Release();
}

int32_t KrtAttribute::AddInterval(const KrtInterval &interval)
{
    // The set keeps a copy: later changes to the caller's object do not reach it, and one object
    // can be added several times with different values. An interval already in the set is changed
    // through Interval. The reference from new is the list's, given up by RemoveInterval, Read or
    // the destructor.
    auto *copy = new KrtInterval;
    copy->CopyFrom(interval);
    intervals_.push_back(copy);
    return int32_t(intervals_.size() - 1);
}

int32_t KrtAttribute::IndexOf(const VARIANT &keyIn) const
{
    // The key's type decides its meaning. An integer is a position from 0, a double is a value to
    // look up: 2 names the third interval, 2.0 the first one whose bounds enclose 2.0. Other types
    // find nothing.
    const VARIANT &key = Unwrapped(keyIn);
    const int32_t n = NumberOfIntervals();
    auto valid = [n](int32_t i) { return i >= 0 && i < n ? i : -1; };
    switch (key.vt) {
    case VT_I2:
        return valid(key.iVal);
    case VT_I4:
        return valid(key.lVal);
    case VT_R8:
        // Both bounds belong to an interval, so a value on a shared bound goes to the earlier one:
        // with 0 to 10 and 10 to 20, the key 10.0 gives 0.
        for (int32_t i = 0; i < n; ++i)
            if (intervals_[size_t(i)]->fromValue <= key.dblVal &&
                intervals_[size_t(i)]->toValue >= key.dblVal)
                return i;
        return -1;
    default:
        return -1;
    }
}

int32_t KrtAttribute::RemoveInterval(const VARIANT &key)
{
    // Gives back the position removed, or -1 when nothing matched. The intervals after it move
    // down by one, so positions a script noted earlier no longer hold.
    const int32_t i = IndexOf(key);
    if (i >= 0) {
        intervals_[size_t(i)]->Release();
        intervals_.erase(intervals_.begin() + i);
    }
    return i;
}

KrtInterval *KrtAttribute::Interval(const VARIANT &key) const
{
    // The pointer is the list's own with no reference added; a caller that keeps it must call
    // AddRef, as the member table does.
    const int32_t i = IndexOf(key);
    return i >= 0 ? intervals_[size_t(i)] : nullptr;
}

void KrtAttribute::AdjustValues()
{
    const size_t n = intervals_.size();
    if (n == 0)
        return;
    // Bounds of opposite signs near the largest double span more than a
    // double holds: the steps would be infinite and the bounds NaN. There
    // each bound is taken as its share of the two ends, which stays within
    // them.
    const bool spanHeld =
        std::isfinite(toValue - fromValue) || !std::isfinite(fromValue) || !std::isfinite(toValue);
    // Each end is scaled before the two are added, so the difference is never formed. From -1e308
    // to 1e308 that difference would be infinite, while a part of 0.25 gives -5e307.
    auto share = [this](double part) { return fromValue * (1.0 - part) + toValue * part; };
    if (adjustmentStyle == kLogarithmic) {
        // The widths stand in the ratio of falling powers of kLogBase. With a base of 2, for
        // instance, three intervals from 0 to 7 would have the sum 7, the unit 1 and the widths 4,
        // 2 and 1.
        double sum = 0.0;
        for (size_t k = 0; k < n; ++k)
            sum += std::pow(kLogBase, double(k));
        const double unit = (toValue - fromValue) / sum;
        double running = fromValue;
        double done = 0.0;
        // The widths added up can fall short of `toValue` by a rounding, or
        // pass it where the last widths are below a rounding of the bounds:
        // the bounds stop at `toValue` and the last one is `toValue` itself,
        // so a value equal to it has its interval.
        const bool up = toValue >= fromValue;
        for (size_t i = 0; i < n; ++i) {
            intervals_[i]->fromValue = running;
            const double width = std::pow(kLogBase, double(n - 1 - i));
            done += width;
            running = i + 1 == n ? toValue : spanHeld ? running + width * unit : share(done / sum);
            // The comparison turns round with the direction, since a set may run from a higher to
            // a lower value.
            if (up ? running > toValue : running < toValue)
                running = toValue;
            intervals_[i]->toValue = running;
        }
        return;
    }
    // From 0 to 100 with four intervals the step is 25. A toValue below fromValue gives a negative
    // step and bounds that run downwards. When the span is not held the step is infinite, and the
    // branch below leaves it unused.
    const double step = (toValue - fromValue) / double(n);
    for (size_t i = 0; i < n; ++i) {
        if (spanHeld) {
            // Each bound is counted from `fromValue`, so an interval ends
            // where the next one starts, and the last bound is `toValue`
            // itself: the steps added up can miss it by a rounding.
            intervals_[i]->fromValue = fromValue + double(i) * step;
            intervals_[i]->toValue = i + 1 == n ? toValue : fromValue + double(i + 1) * step;
        } else {
            intervals_[i]->fromValue = share(double(i) / double(n));
            intervals_[i]->toValue = i + 1 == n ? toValue : share(double(i + 1) / double(n));
        }
    }
}

void KrtAttribute::SuggestColours()
{
    const size_t n = intervals_.size();
    // The first and last colours are the input and stay as they are; with fewer than three
    // intervals nothing lies between them.
    if (n < 3)
        return;
    const uint32_t first = uint32_t(intervals_.front()->colour);
    const uint32_t last = uint32_t(intervals_.back()->colour);
    for (size_t i = 1; i + 1 < n; ++i) {
        uint32_t colour = 0;
        // The three low bytes are blended one by one, so no carry passes from one into the next.
        // The top byte of a blended colour comes out as 0.
        for (int shift = 0; shift <= 16; shift += 8) {
            const double c0 = double((first >> shift) & 0xFF);
            // Worked in doubles because a byte may fall from first to last: from 200 to 100 the
            // step is negative, where an unsigned difference would wrap.
            const double d = (double((last >> shift) & 0xFF) - c0) / double(n);
            colour |= (uint32_t(int32_t(c0 + double(i) * d)) & 0xFF) << shift;
        }
        intervals_[i]->colour = int32_t(colour);
    }
}

std::string KrtAttribute::Save(const std::string &path)
{
    // The file counts a set's intervals, and its sets, in 16 bits: a count
    // beyond that would wrap, and the intervals past it would be read as
    // the sets after it. Such a set is not saved.
    constexpr size_t kCountMax = 0xFFFF;
    // A set without a name could not be found again; it is not written, and the empty text counts
    // as success.
    if (name.empty())
        return {};
    if (intervals_.size() > kCountMax)
        return "An attribute set holds at most 65535 intervals; this one was not saved.";
    std::vector<RangeSet> sets;
    if (const AttrFileFault fault = AttrSetsReadFile(path, &sets); fault != AttrFileFault::None)
        return AttrFileFaultMessage(path, fault) + " The set was not saved.";
    // The set's former version goes before the sets are counted, so replacing one in a file of
    // 65535 sets still passes the limit. The new version is appended at the end.
    std::erase_if(sets, [this](const RangeSet &s) { return IsNamed(s, name); });
    if (sets.size() >= kCountMax)
        return "An attribute set file holds at most 65535 sets; this one was not saved.";
    RangeSet set;
    set.record.type = PRES_RANGES;
    PutText(set.record.name, name);
    set.header.decimals = uint16_t(precision);
    set.header.from = fromValue;
    set.header.to = toValue;
    set.header.flags = uint32_t(selfAdjusting);
    for (const KrtInterval *i : intervals_) {
        RangeInterval r{};
        r.lower = i->fromValue;
        r.upper = i->toValue;
        r.colour = COLORREF(i->colour);
        r.hatch = i->hatchBrush;
        PutText(r.legend, i->title);
        set.intervals.push_back(r);
    }
    // The check at the top keeps this count within 16 bits.
    set.header.count = uint16_t(set.intervals.size());
    const bool onlySet = sets.empty();
    // A columnWord of 1 marks the file's default set. Saving a default clears the mark in the
    // other sets, so one set carries it afterwards. The only set of a file becomes the default
    // even when isDefault is 0.
    const bool asDefault = isDefault != 0 || onlySet;
    if (asDefault)
        for (RangeSet &s : sets)
            s.record.columnWord = 0;
    set.record.columnWord = asDefault ? 1 : 0;
    sets.push_back(std::move(set));
    std::string refused;
    if (!AttrSetsWriteFile(sets, path, &refused))
        return refused;
    // Changed after the write has succeeded, so a refused save leaves the object as it was.
    if (onlySet)
        isDefault = 1;
    return {};
}

std::string KrtAttribute::Delete(const std::string &setName, const std::string &path)
{
    std::vector<RangeSet> sets;
    if (const AttrFileFault fault = AttrSetsReadFile(path, &sets); fault != AttrFileFault::None)
        return AttrFileFaultMessage(path, fault) + " No set was deleted.";
    const size_t removed = std::erase_if(sets, [&setName](const RangeSet &s) { return IsNamed(s, setName); });
    std::string refused;
    // The file is written only when a set was removed. A name that is not found leaves it
    // untouched and counts as success.
    if (removed && !AttrSetsWriteFile(sets, path, &refused))
        return refused;
    return {};
}

bool KrtAttribute::Read(const std::string &setName, const std::string &path)
{
    // An empty name would match a record whose name field is empty.
    if (setName.empty())
        return false;
    std::vector<RangeSet> sets;
    // Unlike Save and Delete, a fault here gives the script no message, only the result 0 that a
    // missing set gives too.
    if (AttrSetsReadFile(path, &sets) != AttrFileFault::None)
        return false;
    const auto found =
        std::find_if(sets.begin(), sets.end(), [&setName](const RangeSet &s) { return IsNamed(s, setName); });
    if (found == sets.end())
        return false;
    // All checks lie before this line, so a set that is not found leaves the object's values and
    // intervals unchanged. The name is kept in full as it was asked for, though the file may hold
    // it cut.
    name = setName;
    precision = found->header.decimals;
    fromValue = found->header.from;
    toValue = found->header.to;
    selfAdjusting = int32_t(found->header.flags);
    // This gives up the list's references only: an interval a script still holds lives on, but
    // changes to it no longer reach the set.
    for (KrtInterval *i : intervals_)
        i->Release();
    intervals_.clear();
    for (const RangeInterval &r : found->intervals) {
        auto *interval = new KrtInterval;
        interval->fromValue = r.lower;
        interval->toValue = r.upper;
        interval->colour = int32_t(r.colour);
        interval->hatchBrush = r.hatch;
        interval->title = TextOfField(r.legend, sizeof r.legend);
        intervals_.push_back(interval);
    }
    return true;
}
