/*
 * Edits classification sets for presentations by index and by typed text: one model works on a
 * set, one on a single interval, one on a library of sets. The models work on their own copies, so
 * a dialog that is cancelled simply drops its model, while ok() hands back the edited value. In
 * the set model, typed text reaches the intervals through suggestIntervals, and the bound texts
 * are rewritten from the header after a successful suggestion or replacement. The library is read
 * from its file on construction and written back by finish, through a temporary list in the
 * kernel's store. Current interval and selected set are indexes where -1 means none, and they are
 * corrected when entries are removed.
 */
#include "engine/presentation/attr_set_models.h"
#include "engine/presentation/ranges_dialogs.h"

#include "engine/kernel/graph_object.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/window_record.h"
#include "engine/presentation/pres_ranges.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/spreadsheet_link.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Accepts whole numbers only: "12" gives 12, while "12.5" gives 0 with *ok false. A typed "0" also
// gives 0, so callers must look at *ok to tell the two apart.
int typedCount(const std::string &text, bool *ok)
{
    double v = 0;
    *ok = RangeParseNumber(text, &v) && v == double(int64_t(v)) && v >= -1e9 && v <= 1e9;
    return *ok ? int(v) : 0;
}

// Clearing the whole field first leaves no bytes of a longer earlier text behind the new one, and
// copying at most size - 1 bytes keeps a terminating zero. The size must be at least 1.
void putText(char *field, size_t size, const std::string &text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// The text with its first conversion ("%s", "%u" or "%d") replaced by the
// value; a text from the string table is never used as a format.
std::string withValue(const std::string &text, const std::string &value)
{
    // The conversions are tried in this order, not by their position in the text. " No. of
    // intervals: %u " with "5" becomes " No. of intervals: 5 "; a text without any conversion gets
    // the value at its end.
    for (const char *conversion : {"%s", "%u", "%d"})
        if (const size_t at = text.find(conversion); at != std::string::npos)
            return text.substr(0, at) + value + text.substr(at + 2);
    return text + value;
}

} // namespace

// ---------------------------------------------------------------------------
// AttrSetModel

AttrSetModel::AttrSetModel(HWND window, OBJHANDLE presentation, RangeSet set, uint32_t seed)
    : window_(window), presentation_(presentation), set_(std::move(set)), seed_(seed)
{
    // The count follows the intervals actually held, whatever the header passed in says.
    set_.header.count = uint16_t(set_.intervals.size());
    name = set_.record.name[0] ? std::string(set_.record.name) : "?";
    countText = std::to_string(set_.intervals.size());
    division = RangeDivisionOfFlags(set_.header.flags);
    showBounds();
}

// Field text and remembered text are set together, so a later difference between them means that
// the user has typed. Anything typed in the two fields is overwritten.
void AttrSetModel::showBounds()
{
    shownFrom_ = fromText = RangeFormat(set_.header.from, decimals());
    shownTo_ = toText = RangeFormat(set_.header.to, decimals());
}

// When the long text is untouched, *value is not written, so the caller must put the set's own
// bound there beforehand. A shorter text is parsed even if untouched and then yields the number as
// displayed.
bool AttrSetModel::fieldBound(const std::string &text, const std::string &shown, double *value) const
{
    // A bound near the largest double shows some 300 digits, of which a
    // typed number's first 31 would be read: 1e308 left as shown would
    // become 1e30.
    if (text == shown && text.size() > kRangeNumberChars)
        return true;
    return RangeParseNumber(text, value);
}

void AttrSetModel::setCurrent(int k) { current_ = k >= 0 && size_t(k) < set_.intervals.size() ? k : -1; }

// Indexes outside the intervals are dropped here because setColour and setHatch use the selection
// without a check of their own.
void AttrSetModel::setSelected(const std::vector<int> &selected)
{
    selected_.clear();
    for (int k : selected)
        if (k >= 0 && size_t(k) < set_.intervals.size())
            selected_.push_back(k);
}

bool AttrSetModel::suggestIntervalsEnabled() const
{
    // Until a field is edited, having intervals is enough; afterwards the count must read as a
    // whole number of at least 1. The upper limit is not tested here but answered with a message
    // by suggestIntervals.
    if (!countTyped_)
        return !set_.intervals.empty();
    bool ok = false;
    return typedCount(countText, &ok) >= 1 && ok;
}

bool AttrSetModel::suggestColoursEnabled() const
{
    // Only the two end colours are compared; equal ends, or fewer than two intervals, leave
    // nothing to grade between.
    return set_.intervals.size() >= 2 && set_.intervals.front().colour != set_.intervals.back().colour;
}

std::string AttrSetModel::itemText(int k) const
{
    if (k < 0 || size_t(k) >= set_.intervals.size())
        return std::string();
    const RangeInterval &iv = set_.intervals[size_t(k)];
    std::string text = RangeFormat(iv.lower, decimals()) + " - " + RangeFormat(iv.upper, decimals()) + ";";
    // The length is bounded by the field, since a legend that fills it completely has no
    // terminator.
    text.append(iv.legend, strnlen(iv.legend, sizeof iv.legend));
    return text;
}

// Runs for an edit in any of the three fields, and from then on the count's text decides whether
// intervals can be suggested. The set takes the larger of the two fields' decimals; the fields are
// not reformatted, which would disturb the text being typed.
bool AttrSetModel::fieldsChanged()
{
    countTyped_ = true;
    const int current = set_.header.decimals;
    const int now = std::max(FieldDecimals(fromText, current), FieldDecimals(toText, current));
    if (now == current)
        return false;
    set_.header.decimals = uint16_t(now);
    return true;
}

// The three fields are checked before the set is touched, so a refused field leaves it as it was,
// and the message carries the item of that field.
ModelMessage AttrSetModel::suggestIntervals()
{
    bool ok = false;
    const int n = typedCount(countText, &ok);
    if (!ok || n < 1 || n > kRangeIntervalsMax)
        return {kIntervalCountText, "Suggest Intervals", kAttrCount};
    // Preset with the set's own bounds because fieldBound may succeed without writing a value.
    double from = set_.header.from, to = set_.header.to;
    if (!fieldBound(fromText, shownFrom_, &from))
        return {kBoundsText, "Suggest Intervals", kAttrFrom};
    if (!fieldBound(toText, shownTo_, &to))
        return {kBoundsText, "Suggest Intervals", kAttrTo};
    std::vector<double> values;
    // Only quantiles need the data. If none is found and the window has its record, PresDdeConnect
    // is called and the values are read once more; a list still empty is passed on and judged by
    // the returned status.
    if (division == RangeDivision::Quantiles) {
        values = PresValuesSorted(window_, presentation_);
        if (values.empty() && presentation_ && GetWndRes(window_)) {
            PresDdeConnect(window_, presentation_);
            values = PresValuesSorted(window_, presentation_);
        }
    }
    const SuggestStatus status =
        SuggestIntervals(set_.header, set_.intervals, n, from, to, division, values, seed_);
    switch (status) {
    case SuggestStatus::Done:
        break;
    case SuggestStatus::TooFewValues:
        return {LoadStringMapOr(kStrTooManyIntervals, kTooManyIntervalsText), kQuantilesCaption};
    case SuggestStatus::NoValues:
        return {"The presentation has no values to divide.", kQuantilesCaption};
    case SuggestStatus::BadCount:
        return {kIntervalCountText, "Suggest Intervals"};
    }
    // The new division may have fewer intervals than before: a current index past the end becomes
    // -1, and the count and bound fields are refilled from the set.
    countText = std::to_string(set_.intervals.size());
    setCurrent(current_);
    setSelected(selected_);
    showBounds();
    return {};
}

bool AttrSetModel::suggestColours() { return SuggestColours(set_.intervals); }

// Without a current interval the insertion is at index 0. If IntervalInsert refuses, count,
// current interval and selection stay as they were.
void AttrSetModel::insert()
{
    const int p = current_ < 0 ? 0 : current_;
    if (!IntervalInsert(set_.header, set_.intervals, p, seed_))
        return;
    set_.header.count = uint16_t(set_.intervals.size());
    countText = std::to_string(set_.intervals.size());
    current_ = p;
    selected_ = {p};
}

bool AttrSetModel::remove()
{
    if (!IntervalRemove(set_.intervals, current_))
        return false;
    set_.header.count = uint16_t(set_.intervals.size());
    countText = std::to_string(set_.intervals.size());
    // The same index stays current unless it is now past the end: with four intervals left, 4
    // becomes 3, and with none left the result is -1.
    setCurrent(std::min(current_, int(set_.intervals.size()) - 1));
    selected_.clear();
    if (current_ >= 0)
        selected_.push_back(current_);
    return true;
}

// Colours the whole selection, not just the current interval, yet does nothing without a current
// one.
void AttrSetModel::setColour(COLORREF colour)
{
    if (current_ < 0)
        return;
    for (int k : selected_)
        set_.intervals[size_t(k)].colour = colour;
}

void AttrSetModel::setHatch(int32_t hatch)
{
    // A hatch outside kHatchSolid to 5 is ignored rather than clamped.
    if (current_ < 0 || hatch < kHatchSolid || hatch > 5)
        return;
    for (int k : selected_)
        set_.intervals[size_t(k)].hatch = hatch;
}

bool AttrSetModel::replaceCurrent(const RangeInterval &interval)
{
    if (current_ < 0)
        return false;
    set_.intervals[size_t(current_)] = interval;
    // The bounds are taken over all intervals, so they hold even if the edit leaves the list
    // unsorted. With 0 to 10 and 10 to 20, replacing the second by 10 to 35 keeps from at 0 and
    // moves to to 35. A valid current index guarantees that front() exists.
    double lo = set_.intervals.front().lower, hi = set_.intervals.front().upper;
    for (const RangeInterval &iv : set_.intervals) {
        lo = std::min(lo, iv.lower);
        hi = std::max(hi, iv.upper);
    }
    set_.header.from = lo;
    set_.header.to = hi;
    showBounds();
    return true;
}

RangeSet AttrSetModel::ok() const
{
    RangeSet out = set_;
    putText(out.record.name, sizeof out.record.name, name.substr(0, kAttrNameLimit));
    // Everything except self-adjustment is cleared first, so a division chosen earlier cannot
    // linger beside the new one. Linear has no flag of its own: it is the absence of the other
    // two.
    out.header.flags &= RANGE_SELF_ADJUST;
    if (division == RangeDivision::Logarithmic)
        out.header.flags |= RANGE_LOGARITHMIC;
    if (division == RangeDivision::Quantiles)
        out.header.flags |= RANGE_QUANTILES;
    out.header.count = uint16_t(out.intervals.size());
    return out;
}

// ---------------------------------------------------------------------------
// IntervalModel

IntervalModel::IntervalModel(const RangeInterval &interval, int decimals) : interval_(interval)
{
    lowerText = RangeFormat(interval.lower, decimals);
    upperText = RangeFormat(interval.upper, decimals);
    shownLower_ = lowerText;
    shownUpper_ = upperText;
    legend = std::string(interval.legend, strnlen(interval.legend, sizeof interval.legend));
}

// Both texts must parse, even an untouched one, and *out is written only once they do.
ModelMessage IntervalModel::ok(RangeInterval *out) const
{
    double lower = 0, upper = 0;
    if (!RangeParseNumber(lowerText, &lower))
        return {"The lower value is not a number.", "Edit Interval"};
    if (!RangeParseNumber(upperText, &upper))
        return {"The upper value is not a number.", "Edit Interval"};
    // Starting from the original keeps what this dialog does not edit. A bound of 0.12345 shown as
    // "0.12" also stays 0.12345 unless its text was changed.
    RangeInterval iv = interval_;
    if (lowerText != shownLower_)
        iv.lower = lower;
    if (upperText != shownUpper_)
        iv.upper = upper;
    putText(iv.legend, sizeof iv.legend, legend.substr(0, kLegendLimit));
    *out = iv;
    return {};
}

// ---------------------------------------------------------------------------
// RangesPageModel

RangesPageModel::RangesPageModel(HWND window, OBJHANDLE presentation, const std::string &path)
    : window_(window), presentation_(presentation), path_(path.empty() ? AttrSetFilePath() : path)
{
    OBJectKernel *kernel = PresKernelOf(window);
    char buffer[130] = {};
    P_GetName(kernel, presentation, buffer, sizeof buffer);
    presentationName = buffer;
    if (kernel) {
        const AttrLoadResult r = AttrSetsLoadFrom(kernel, path_);
        sets_ = AttrSetsOfList(kernel, r.list);
        // The sets have been copied into sets_, so the temporary list can go at once.
        AttrSetsFree(kernel, r.list);
        if (r.fault != AttrFileFault::None) {
            loadMessage_ = {r.message, "Attribute Sets"};
            // Sets that did load remain usable, but finish will not write over a file that had a
            // fault.
            writable_ = false;
        }
    }
    // The set equal to the presentation's classification, else the last
    // default one.
    RangeHeader h{};
    std::vector<RangeInterval> current;
    const bool has = RangeBlockRead(kernel, presentation, &h, &current) && !current.empty();
    for (size_t i = 0; i < sets_.size() && has; ++i) {
        const RangeSet &s = sets_[i];
        // A match means the same number of intervals, the same flags and the same first colour;
        // bounds and legends are not compared, and the first such set wins.
        if (s.intervals.size() == current.size() && s.header.flags == h.flags &&
            s.intervals[0].colour == current[0].colour) {
            selection_ = int(i);
            break;
        }
    }
    if (selection_ < 0)
        for (size_t i = 0; i < sets_.size(); ++i)
            if (sets_[i].record.columnWord)
                selection_ = int(i);
}

RangesPageModel::~RangesPageModel() = default;

std::vector<std::string> RangesPageModel::listTexts() const
{
    std::vector<std::string> out;
    for (const RangeSet &s : sets_)
        out.push_back(std::string(s.record.columnWord ? "*" : " ") + "  " +
                      std::string(s.record.name, strnlen(s.record.name, sizeof s.record.name)));
    return out;
}

// The other methods index sets_ after testing only for a negative selection, so an index out of
// range must become -1 here.
void RangesPageModel::select(int k) { selection_ = k >= 0 && k < count() ? k : -1; }

bool RangesPageModel::selfAdjusting() const
{
    return selection_ >= 0 && (sets_[size_t(selection_)].header.flags & RANGE_SELF_ADJUST);
}

bool RangesPageModel::useAsDefault() const
{
    return selection_ >= 0 && sets_[size_t(selection_)].record.columnWord != 0;
}

void RangesPageModel::setSelfAdjusting(bool on)
{
    if (selection_ < 0)
        return;
    uint32_t &f = sets_[size_t(selection_)].header.flags;
    f = on ? f | RANGE_SELF_ADJUST : f & ~RANGE_SELF_ADJUST;
}

// Marking one set clears the mark on the others. With nothing selected the existing marks stay.
void RangesPageModel::makeDefault()
{
    if (selection_ < 0)
        return;
    for (size_t i = 0; i < sets_.size(); ++i)
        sets_[i].record.columnWord = i == size_t(selection_) ? 1 : 0;
}

std::vector<std::string> RangesPageModel::infoLines() const
{
    if (selection_ < 0)
        return {};
    const RangeSet &s = sets_[size_t(selection_)];
    const int d = RangeDecimalsShown(s.header);
    // Quantiles take precedence if both flags are set. The number indexes types and is also added
    // to kStrLinear, so both must keep the same order: quantiles give 2 and string 786.
    const unsigned division = (s.header.flags & RANGE_QUANTILES)     ? 2
                              : (s.header.flags & RANGE_LOGARITHMIC) ? 1
                                                                     : 0;
    const char *const types[] = {"Linear", "Logarithmic", "Quantiles"};
    return {withValue(LoadStringMapOr(kStrMinimum, " Minimum : %s  "), RangeFormat(s.header.from, d)),
            withValue(LoadStringMapOr(kStrMaximum, " Maximum : %s  "), RangeFormat(s.header.to, d)),
            withValue(LoadStringMapOr(kStrIntervalCount, " No. of intervals: %u "),
                      std::to_string(s.intervals.size())),
            LoadStringMapOr(kStrType, "Type") + " : " +
                LoadStringMapOr(kStrLinear + division, types[division])};
}

// The seed is the 1-based position the set will take: with three sets it is 4, the same that
// editSelected passes for index 3. The library changes only if the editor accepts, and the first
// set added becomes the default.
bool RangesPageModel::addNew(const Editor &edit)
{
    RangeSet s;
    s.record.type = PRES_RANGES;
    s.header.decimals = 2;
    if (!edit || !edit(s, uint32_t(sets_.size()) + 1))
        return false;
    s.record.columnWord = sets_.empty() ? 1 : 0;
    sets_.push_back(std::move(s));
    selection_ = count() - 1;
    return true;
}

bool RangesPageModel::editSelected(const Editor &edit)
{
    if (selection_ < 0 || !edit)
        return false;
    RangeSet copy = sets_[size_t(selection_)];
    if (!edit(copy, uint32_t(selection_) + 1))
        return false;
    sets_[size_t(selection_)] = std::move(copy);
    return true;
}

void RangesPageModel::removeSelected()
{
    if (selection_ < 0)
        return;
    const bool wasDefault = sets_[size_t(selection_)].record.columnWord != 0;
    sets_.erase(sets_.begin() + selection_);
    // The default mark passes to the first remaining set, so removing the default does not leave
    // the library without one.
    if (wasDefault && !sets_.empty())
        sets_[0].record.columnWord = 1;
    // Removing index 2 of three sets selects 1; removing the only set gives -1.
    selection_ = std::min(selection_, count() - 1);
}

// Without a kernel nothing is written or named, and only the default mark moves. The order
// matters: takeList copies the marks, so marking the selected set before the write would store
// this run's choice in the file.
ModelMessage RangesPageModel::finish()
{
    OBJectKernel *kernel = PresKernelOf(window_);
    ModelMessage message;
    if (kernel) {
        if (!writable_) {
            message = {loadMessage_.text + " It was not written over.", "Attribute Sets"};
        } else {
            const OBJHANDLE list = takeList();
            std::string why;
            if (!AttrSetsSaveTo(kernel, list, path_, &why))
                message = {why, "Attribute Sets"};
            // Freed whether or not the save succeeded.
            AttrSetsFree(kernel, list);
        }
        // The presentation is named even when the sets could not be written.
        P_SetName(kernel, presentation_, presentationName.substr(0, kAttrNameLimit).c_str());
    }
    // The chosen set is the default for this run only: after the write.
    makeDefault();
    return message;
}

// Answers 0 without a kernel. The sets are added in library order and sets_ itself stays
// unchanged.
OBJHANDLE RangesPageModel::takeList()
{
    OBJectKernel *kernel = PresKernelOf(window_);
    if (!kernel)
        return 0;
    const OBJHANDLE list = CreateOBJect(kernel, CLASS_PRESLIST);
    for (const RangeSet &s : sets_)
        AttrSetCreate(kernel, list, s);
    return list;
}
