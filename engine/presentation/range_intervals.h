// The arithmetic of attribute sets: classifying a value into an interval,
// dividing a range into intervals (linear, logarithmic, by quantiles of
// data), the self-adjusting division of a presentation's intervals, colour
// gradients and random colours, and inserting and removing intervals. The
// attribute-set dialog's model and the ranges presentation use them.
#pragma once

#include "engine/presentation/range_sets.h"

#include <cstdint>
#include <string>
#include <vector>

// The index of the first interval that includes the value (both bounds
// included), -1 when none does.
int RangeClassify(const std::vector<RangeInterval> &intervals, double value);

// The base of the logarithmic division.
inline constexpr double kRangeLogBase = 2.71;
inline constexpr int kRangeIntervalsMax = 65535;
// The characters of a typed bound that are read as its number.
inline constexpr size_t kRangeNumberChars = 31;

// A small seeded generator of our own: numbers 0 to 32767.
class RangeRandom {
public:
    explicit RangeRandom(uint32_t seed) : state_(seed) {}
    int next();

private:
    uint32_t state_;
};
COLORREF RandomColour(RangeRandom &random);

enum class SuggestStatus {
    Done,
    BadCount,     // outside 1 to 65535: nothing changed
    NoValues,     // quantiles without data: nothing changed
    TooFewValues, // quantiles with fewer values than intervals: nothing changed
};

enum class RangeDivision { Linear, Logarithmic, Quantiles };
RangeDivision RangeDivisionOfFlags(uint32_t flags);

// Suggest Intervals: n intervals between from and to (quantiles: over the
// sorted values, which then give from and to). New intervals get random
// colours seeded with seed and solid hatches; the colours, hatches and
// legends of the others stay. The header's from and to are set.
SuggestStatus SuggestIntervals(RangeHeader &header, std::vector<RangeInterval> &intervals, int n, double from,
                               double to, RangeDivision division, const std::vector<double> &sortedValues,
                               uint32_t seed);

// Recomputes the bounds from the sorted values when the header's flags ask
// for it and there are intervals and values; 1 when it did.
bool RangesSelfAdjustBounds(RangeHeader &header, std::vector<RangeInterval> &intervals,
                            const std::vector<double> &sortedValues);

// Suggest Colours: a gradient from the first to the last interval's colour
// (three or more intervals); false when there are fewer.
bool SuggestColours(std::vector<RangeInterval> &intervals);

// Inserts an interval at p (clamped to the list) between its neighbours'
// bounds (at 0: both bounds the header's from); false at 65535 intervals.
bool IntervalInsert(const RangeHeader &header, std::vector<RangeInterval> &intervals, int p, uint32_t seed);
bool IntervalRemove(std::vector<RangeInterval> &intervals, int p);

// The decimals a typed number shows: the digits after its last "." or ","
// (a separator as first character does not count); current without one.
int FieldDecimals(const std::string &text, int current);
// "%.Nf" of the value with the header's decimals shown.
std::string RangeFormat(double value, int decimals);
// A number typed with "." as the decimal separator (a "," is taken too);
// false for a text without a number.
bool RangeParseNumber(const std::string &text, double *value);
