// The logic of the attribute-set dialogs and of the ranges page of the
// presentation wizard, kept apart from their widgets so that it can be
// driven without showing them: AttrSetModel edits one set (its name, its
// intervals, the suggested divisions and colours), IntervalModel one
// interval, and RangesPageModel the library of sets from which a ranges
// presentation takes its classification.
#pragma once

#include "engine/presentation/range_intervals.h"
#include "engine/presentation/range_sets.h"
#include "platform/types.h"

#include <functional>
#include <string>
#include <vector>

// A message for the user: empty text when there is none.
struct ModelMessage {
    std::string text;
    std::string caption;
    // The dialog item of the typed field the message refuses; 0 for none.
    int field = 0;
    bool empty() const { return text.empty(); }
};

inline constexpr char kTooManyIntervalsText[] = "Number of Intervals exceeds number of observations!";
inline constexpr char kQuantilesCaption[] = "Quantiles";
inline constexpr char kIntervalCountText[] = "The number of intervals must be from 1 to 65535.";
inline constexpr char kBoundsText[] = "The bounds \"from\" and \"to\" must be numbers.";
// A name's 128 bytes keep a terminator: its fields take 127 characters.
inline constexpr size_t kAttrNameLimit = 127;
// Strings of the dialogs' texts.
inline constexpr unsigned kStrTooManyIntervals = 706;
inline constexpr unsigned kStrMinimum = 707;
inline constexpr unsigned kStrMaximum = 708;
inline constexpr unsigned kStrIntervalCount = 709;
inline constexpr unsigned kStrType = 783;
inline constexpr unsigned kStrLinear = 784; // then Logarithmic, Quantiles
inline constexpr size_t kLegendLimit = 35;

class AttrSetModel {
public:
    // The presentation's data serves the quantiles (0: none). seed is the
    // set's handle, which seeds the colours of new intervals.
    AttrSetModel(HWND window, OBJHANDLE presentation, RangeSet set, uint32_t seed);

    // The fields as the dialog shows them.
    std::string name;
    std::string countText;
    std::string fromText;
    std::string toText;
    RangeDivision division = RangeDivision::Linear;

    const RangeSet &set() const { return set_; }
    int decimals() const { return RangeDecimalsShown(set_.header); }

    // The current interval (the list's caret, -1 none) and the selected
    // ones.
    int current() const { return current_; }
    void setCurrent(int k);
    void setSelected(const std::vector<int> &selected);
    const std::vector<int> &selected() const { return selected_; }

    bool suggestIntervalsEnabled() const;
    bool suggestColoursEnabled() const;
    bool intervalCommandsEnabled() const { return current_ >= 0; }

    // The list's line of an interval: "lower - upper;" and the legend.
    std::string itemText(int k) const;

    // Typing in the count, from or to field. true when the set's decimals
    // changed (the list is redrawn).
    bool fieldsChanged();

    ModelMessage suggestIntervals();
    bool suggestColours();
    void insert();
    bool remove();
    void setColour(COLORREF colour);
    void setHatch(int32_t hatch);
    // Replaces the current interval; from and to follow the bounds. false
    // without a current interval.
    bool replaceCurrent(const RangeInterval &interval);

    // OK: the set with the name and division of the fields.
    RangeSet ok() const;

private:
    void showBounds();
    // The bound a from or to field stands for: its text read as a number,
    // or the set's own value while the field still shows it in more
    // characters than a number is read from.
    bool fieldBound(const std::string &text, const std::string &shown, double *value) const;

    HWND window_;
    OBJHANDLE presentation_;
    RangeSet set_;
    std::string shownFrom_, shownTo_;
    uint32_t seed_;
    int current_ = -1;
    std::vector<int> selected_;
    bool countTyped_ = false;
};

class IntervalModel {
public:
    IntervalModel(const RangeInterval &interval, int decimals);
    std::string lowerText;
    std::string upperText;
    std::string legend;
    // The edited interval; a message naming the field that holds no number
    // (the interval is then unchanged).
    ModelMessage ok(RangeInterval *out) const;

private:
    RangeInterval interval_;
    // The bounds as the fields first showed them: an untouched field keeps
    // the exact bound (its text is rounded to the set's decimals).
    std::string shownLower_, shownUpper_;
};

class RangesPageModel {
public:
    // Loads the sets of the file (path empty: the usual one).
    RangesPageModel(HWND window, OBJHANDLE presentation, const std::string &path = std::string());
    ~RangesPageModel();
    RangesPageModel(const RangesPageModel &) = delete;
    RangesPageModel &operator=(const RangesPageModel &) = delete;

    // The file's fault when it did not read cleanly.
    const ModelMessage &loadMessage() const { return loadMessage_; }
    std::string presentationName;

    int count() const { return int(sets_.size()); }
    std::vector<std::string> listTexts() const;
    int selection() const { return selection_; }
    void select(int k);
    // The selected set's check boxes.
    bool selfAdjusting() const;
    bool useAsDefault() const;
    void setSelfAdjusting(bool on);
    void makeDefault();
    // The information box's four lines.
    std::vector<std::string> infoLines() const;

    using Editor = std::function<bool(RangeSet &set, uint32_t seed)>;
    // New...: a set of 2 decimals and no intervals, kept when the editor
    // says OK. Edit...: the selected set, edited on a copy.
    bool addNew(const Editor &edit);
    bool editSelected(const Editor &edit);
    void removeSelected();

    // Finish: writes the sets (a message when they could not be), names
    // the presentation and marks the selected set as the only default.
    ModelMessage finish();

    // The sets as a temporary list of the map's store (the caller frees it
    // with AttrSetsFree).
    OBJHANDLE takeList();
    const std::vector<RangeSet> &sets() const { return sets_; }

private:
    HWND window_;
    OBJHANDLE presentation_;
    std::string path_;
    std::vector<RangeSet> sets_;
    int selection_ = -1;
    ModelMessage loadMessage_;
    bool writable_ = true;
};
