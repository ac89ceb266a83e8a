// The arithmetic of attribute sets: classification, the suggested
// divisions, the self-adjusting division, colour gradients and inserting
// intervals, by hand-computed vectors.
#include "engine/presentation/range_intervals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Builds a set from (lower, upper) pairs taken as they are, so callers can hand in gaps, touching
// bounds or zero-width intervals. Whatever is not assigned here stays zero from the value
// initialisation.
std::vector<RangeInterval> bounds(std::vector<std::pair<double, double>> b)
{
    std::vector<RangeInterval> out;
    for (auto [lo, hi] : b) {
        RangeInterval iv{};
        iv.lower = lo;
        iv.upper = hi;
        // Colours run 1, 2, 3 in order, because the size is read before the push. A test can
        // therefore tell by colour whether an interval kept its place or was made anew.
        iv.colour = COLORREF(out.size() + 1);
        iv.hatch = kHatchSolid;
        out.push_back(iv);
    }
    return out;
}

// Compares bounds with a tolerance of 1e-9, since divisions are computed by floating-point steps.
// The size is asserted first so that the loop cannot index past a short result; that assertion
// leaves this helper, not the calling test.
void expectBounds(const std::vector<RangeInterval> &iv, const std::vector<std::pair<double, double>> &want)
{
    ASSERT_EQ(iv.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(iv[k].lower, want[k].first, 1e-9);
        EXPECT_NEAR(iv[k].upper, want[k].second, 1e-9);
    }
}

TEST(RangeIntervals, ClassificationTakesTheFirstIncludingInterval)
{
    // Both ends belong to an interval. The shared bound 10 fits the first two and goes to the
    // earlier one, index 0, while 10.0001 goes to index 1. 22 lies in the gap between 20 and 25
    // and gets -1, as do values outside the set and any value with an empty set.
    const auto iv = bounds({{0, 10}, {10, 20}, {25, 30}});
    const struct {
        double value;
        int k;
    } cases[] = {{0, 0}, {10, 0}, {10.0001, 1}, {20, 1}, {22, -1}, {30, 2}, {-1, -1}, {31, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(RangeClassify(iv, c.value), c.k) << c.value;
    EXPECT_EQ(RangeClassify({}, 1), -1);
}

TEST(RangeIntervals, SuggestedDivisions)
{
    struct Case {
        const char *what;
        int n;
        double from, to;
        RangeDivision division;
        std::vector<double> values;
        std::vector<std::pair<double, double>> want;
        double wantFrom, wantTo;
    };
    // Logarithmic widths shrink by a factor of 2.71 from one interval to the next. Three intervals
    // weigh 7.3441 (2.71 squared), 2.71 and 1, together 11.0541, so over 0 to 100 the widths are
    // about 66.44, 24.52 and 9.05.
    const double w = 100 * 7.3441 / 11.0541, w2 = 100 * 2.71 / 11.0541;
    // With from above to, the division starts at the high end: 3.71 down to 0 gives 1 to 3.71
    // first, then 0 to 1, each still with its lower bound below its upper. Quantile cuts lie
    // midway between neighbouring values. Seven values in three classes are cut after the second
    // and the fourth, at 2.5 and 4.5, and the last class takes the odd value.
    const Case cases[] = {
        {"linear down",
         4,
         100,
         0,
         RangeDivision::Linear,
         {},
         {{75, 100}, {50, 75}, {25, 50}, {0, 25}},
         100,
         0},
        {"linear up", 2, -1, 3, RangeDivision::Linear, {}, {{-1, 1}, {1, 3}}, -1, 3},
        {"log", 2, 0, 3.71, RangeDivision::Logarithmic, {}, {{0, 2.71}, {2.71, 3.71}}, 0, 3.71},
        {"log three",
         3,
         0,
         100,
         RangeDivision::Logarithmic,
         {},
         {{0, w}, {w, w + w2}, {w + w2, 100}},
         0,
         100},
        {"log down", 2, 3.71, 0, RangeDivision::Logarithmic, {}, {{1, 3.71}, {0, 1}}, 3.71, 0},
        {"quantiles 4/2", 2, 0, 0, RangeDivision::Quantiles, {1, 2, 3, 4}, {{1, 2.5}, {2.5, 4}}, 1, 4},
        {"quantiles 5/2", 2, 0, 0, RangeDivision::Quantiles, {1, 2, 3, 4, 5}, {{1, 2.5}, {2.5, 5}}, 1, 5},
        {"quantiles 7/3",
         3,
         0,
         0,
         RangeDivision::Quantiles,
         {1, 2, 3, 4, 5, 6, 7},
         {{1, 2.5}, {2.5, 4.5}, {4.5, 7}},
         1,
         7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RangeHeader h{};
        std::vector<RangeInterval> iv;
        ASSERT_EQ(SuggestIntervals(h, iv, c.n, c.from, c.to, c.division, c.values, 7), SuggestStatus::Done);
        expectBounds(iv, c.want);
        EXPECT_EQ(h.count, c.n);
        // For quantiles the ends passed in are 0 and 0, yet the header must come back with the
        // first and last value: the data set the range there, not the arguments.
        EXPECT_NEAR(h.from, c.wantFrom, 1e-9);
        EXPECT_NEAR(h.to, c.wantTo, 1e-9);
        for (const RangeInterval &i : iv)
            EXPECT_EQ(i.hatch, kHatchSolid);
    }
}

TEST(RangeIntervals, SuggestionsThatChangeNothing)
{
    const auto start = bounds({{0, 1}, {1, 2}});
    struct Case {
        int n;
        RangeDivision division;
        std::vector<double> values;
        SuggestStatus status;
    };
    // Counts of 0, below 0 and 65536 are refused, and the count is judged before the values: -3
    // with two values reports BadCount, not TooFewValues. Quantiles need at least one value per
    // interval, so three intervals over two values fail.
    const Case cases[] = {{0, RangeDivision::Linear, {}, SuggestStatus::BadCount},
                          {-3, RangeDivision::Quantiles, {1, 2}, SuggestStatus::BadCount},
                          {65536, RangeDivision::Linear, {}, SuggestStatus::BadCount},
                          {2, RangeDivision::Quantiles, {}, SuggestStatus::NoValues},
                          {3, RangeDivision::Quantiles, {1, 2}, SuggestStatus::TooFewValues}};
    for (const Case &c : cases) {
        RangeHeader h{};
        // A start of 5 differs from the 0 passed below, so a refused call that had already written
        // the header would show up.
        h.from = 5;
        std::vector<RangeInterval> iv = start;
        EXPECT_EQ(SuggestIntervals(h, iv, c.n, 0, 10, c.division, c.values, 1), c.status);
        expectBounds(iv, {{0, 1}, {1, 2}});
        EXPECT_EQ(h.from, 5);
    }
}

TEST(RangeIntervals, SuggestKeepsColoursOfExistingIntervals)
{
    RangeHeader h{};
    std::vector<RangeInterval> iv = bounds({{0, 1}, {1, 2}});
    ASSERT_EQ(SuggestIntervals(h, iv, 4, 0, 8, RangeDivision::Linear, {}, 11), SuggestStatus::Done);
    EXPECT_EQ(iv[0].colour, 1u);
    EXPECT_EQ(iv[1].colour, 2u);
    // New ones are coloured from the seed plus the old count.
    RangeRandom r(11 + 2);
    EXPECT_EQ(iv[2].colour, RandomColour(r));
    EXPECT_EQ(iv[3].colour, RandomColour(r));
}

TEST(RangeIntervals, SelfAdjustingDivision)
{
    struct Case {
        const char *what;
        uint32_t flags;
        size_t n;
        std::vector<double> values;
        std::vector<std::pair<double, double>> want;
    };
    // Each list of values is in ascending order, and the checks below read the lowest and highest
    // from its ends. Three values are too few for four quantiles, so that case falls back to equal
    // widths of 8 / 4 = 2. When both flags are set quantiles win: a logarithmic cut of 1 to 4
    // would fall near 3.19, not at 2.5.
    const Case cases[] = {
        {"linear", RANGE_SELF_ADJUST, 2, {1, 3, 9}, {{1, 5}, {5, 9}}},
        {"quantiles", RANGE_SELF_ADJUST | RANGE_QUANTILES, 2, {1, 2, 3, 4}, {{1, 2.5}, {2.5, 4}}},
        {"few for quantiles",
         RANGE_SELF_ADJUST | RANGE_QUANTILES,
         4,
         {0, 4, 8},
         {{0, 2}, {2, 4}, {4, 6}, {6, 8}}},
        {"log", RANGE_SELF_ADJUST | RANGE_LOGARITHMIC, 2, {0, 3.71}, {{0, 2.71}, {2.71, 3.71}}},
        {"quantiles over log",
         RANGE_SELF_ADJUST | RANGE_QUANTILES | RANGE_LOGARITHMIC,
         2,
         {1, 2, 3, 4},
         {{1, 2.5}, {2.5, 4}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RangeHeader h{};
        h.flags = c.flags;
        // The number of intervals to fill comes from the size of the vector; the header's count is
        // left at zero here. The zero bounds are placeholders that the call must overwrite.
        std::vector<RangeInterval> iv = bounds(std::vector<std::pair<double, double>>(c.n, {0, 0}));
        ASSERT_TRUE(RangesSelfAdjustBounds(h, iv, c.values));
        expectBounds(iv, c.want);
        EXPECT_EQ(h.from, c.values.front());
        EXPECT_EQ(h.lowest, c.values.front());
        EXPECT_EQ(h.to, c.values.back());
        EXPECT_EQ(h.highest, c.values.back());
    }
    // Without the self-adjust flag, or with no values to take a range from, the call returns false
    // and the bounds stay as they were.
    RangeHeader off{};
    std::vector<RangeInterval> iv = bounds({{0, 1}});
    EXPECT_FALSE(RangesSelfAdjustBounds(off, iv, {5, 6}));
    off.flags = RANGE_SELF_ADJUST;
    EXPECT_FALSE(RangesSelfAdjustBounds(off, iv, {}));
    expectBounds(iv, {{0, 1}});
}

// Values and bounds near the largest double, and logarithmic divisions of
// more intervals than a double's powers of the base reach: every bound is
// a number, the intervals follow one another from the first value to the
// last, and each extreme value has its class.
TEST(RangeIntervals, DivisionsAtTheEndsOfTheDoubleRange)
{
    // The span from -1e308 to 1e308 is 2e308, more than a double holds (about 1.8e308).
    // Subtracting the ends directly gives infinity, and so does adding two values of 1e308 before
    // halving them.
    const double big = 1e308;
    const auto expectWhole = [](const std::vector<RangeInterval> &iv, double from, double to) {
        ASSERT_FALSE(iv.empty());
        // The ends are compared exactly, as an absolute tolerance means nothing at this size.
        // Neighbours must share the very same bound too, or a value could fall between them and
        // have no class.
        EXPECT_EQ(iv.front().lower, from);
        EXPECT_EQ(iv.back().upper, to);
        for (size_t k = 0; k < iv.size(); ++k) {
            ASSERT_TRUE(std::isfinite(iv[k].lower) && std::isfinite(iv[k].upper)) << k;
            EXPECT_LE(iv[k].lower, iv[k].upper) << k;
            if (k + 1 < iv.size())
                EXPECT_EQ(iv[k].upper, iv[k + 1].lower) << k;
        }
        EXPECT_EQ(RangeClassify(iv, from), 0);
        // No particular index is asked for the top value. In the quantile case the cut lies
        // between two values of 1e308, so the first interval already reaches the top and takes
        // that value before the last one can.
        EXPECT_GE(RangeClassify(iv, to), 0);
        EXPECT_GE(RangeClassify(iv, (from + to) / 2), 0);
    };
    struct Adjusted {
        const char *what;
        uint32_t flags;
        size_t n;
        std::vector<double> values;
    };
    const Adjusted adjusted[] = {
        {"linear", RANGE_SELF_ADJUST, 4, {-big, 0, big}},
        {"linear, one interval", RANGE_SELF_ADJUST, 1, {-big, big}},
        {"log", RANGE_SELF_ADJUST | RANGE_LOGARITHMIC, 3, {-big, big}},
        {"quantiles", RANGE_SELF_ADJUST | RANGE_QUANTILES, 2, {-big, big, big, big}},
    };
    for (const Adjusted &c : adjusted) {
        SCOPED_TRACE(c.what);
        RangeHeader h{};
        h.flags = c.flags;
        std::vector<RangeInterval> iv = bounds(std::vector<std::pair<double, double>>(c.n, {0, 0}));
        ASSERT_TRUE(RangesSelfAdjustBounds(h, iv, c.values));
        expectWhole(iv, c.values.front(), c.values.back());
    }
    struct Suggested {
        const char *what;
        int n;
        double from, to;
        RangeDivision division;
    };
    // A thousand logarithmic intervals call for powers of 2.71 up to the 999th, but a double
    // overflows from about the 712th on. The widths must therefore be worked out without forming
    // those powers outright.
    const Suggested suggested[] = {
        {"linear", 5, -big, big, RangeDivision::Linear},
        {"linear downwards", 2, big, -big, RangeDivision::Linear},
        {"log", 4, -big, big, RangeDivision::Logarithmic},
        {"log of many intervals", 1000, 0, 100, RangeDivision::Logarithmic},
    };
    for (const Suggested &c : suggested) {
        SCOPED_TRACE(c.what);
        RangeHeader h{};
        std::vector<RangeInterval> iv;
        ASSERT_EQ(SuggestIntervals(h, iv, c.n, c.from, c.to, c.division, {}, 3), SuggestStatus::Done);
        ASSERT_EQ(iv.size(), size_t(c.n));
        // A downward division begins with the interval at the high end, so the checks on first
        // lower and last upper bound do not fit it. It is checked for finite bounds alone.
        if (c.from < c.to)
            expectWhole(iv, c.from, c.to);
        else
            for (const RangeInterval &r : iv)
                EXPECT_TRUE(std::isfinite(r.lower) && std::isfinite(r.upper));
    }
}

TEST(RangeIntervals, ColourGradient)
{
    // The middle colour is computed from the two outer ones and its own 0x123456 is overwritten.
    // Each channel comes out at 85, a third of 255 and not the half. With two intervals there is
    // nothing in between, so the call returns false and leaves the colours alone.
    std::vector<RangeInterval> iv = bounds({{0, 1}, {1, 2}, {2, 3}});
    iv[0].colour = 0x000000;
    iv[1].colour = 0x123456;
    iv[2].colour = 0xFFFFFF;
    ASSERT_TRUE(SuggestColours(iv));
    EXPECT_EQ(iv[1].colour, COLORREF(0x555555)); // grey 85
    EXPECT_EQ(iv[2].colour, COLORREF(0xFFFFFF));
    std::vector<RangeInterval> two = bounds({{0, 1}, {1, 2}});
    EXPECT_FALSE(SuggestColours(two));
    EXPECT_EQ(two[1].colour, 2u);
}

TEST(RangeIntervals, InsertAndRemove)
{
    RangeHeader h{};
    h.from = 3.5;
    h.to = 9;
    std::vector<RangeInterval> iv;
    // With no neighbours to go by, the new interval has zero width and sits at the header's start,
    // 3.5.
    ASSERT_TRUE(IntervalInsert(h, iv, 0, 5));
    expectBounds(iv, {{3.5, 3.5}});
    EXPECT_EQ(iv[0].hatch, kHatchSolid);
    EXPECT_EQ(iv[0].legend[0], 0);

    // Inserted between two others, the new interval fills the gap: it runs from the upper bound of
    // the one before, 1, to the lower bound of the one after, 2. The set then holds three, so
    // index 3 is one past the end and removal refuses it.
    iv = bounds({{0, 1}, {2, 3}});
    ASSERT_TRUE(IntervalInsert(h, iv, 1, 5));
    expectBounds(iv, {{0, 1}, {1, 2}, {2, 3}});
    EXPECT_FALSE(IntervalRemove(iv, 3));
    EXPECT_FALSE(IntervalRemove(iv, -1));
    ASSERT_TRUE(IntervalRemove(iv, 0));
    expectBounds(iv, {{1, 2}, {2, 3}});
}

TEST(RangeIntervals, TypedNumbersAndDecimals)
{
    // The digits after the last point or comma are counted, so "1.2.345" gives 3 and "10." gives
    // 0. Text without a separator keeps the current setting, and so does ".5", where the separator
    // comes first.
    const struct {
        const char *text;
        int current, want;
    } decimals[] = {{"1.25", 0, 2}, {"3,5", 4, 1},     {"7", 3, 3},
                    {".5", 2, 2},   {"1.2.345", 0, 3}, {"10.", 1, 0}};
    for (const auto &c : decimals)
        EXPECT_EQ(FieldDecimals(c.text, c.current), c.want) << c.text;
    RangeHeader h{};
    h.decimals = 200; // from a file: shown with 9
    EXPECT_EQ(RangeDecimalsShown(h), 9);
    EXPECT_EQ(RangeFormat(1.5, RangeDecimalsShown(h)), "1.500000000");
    // 2.25 is exact in binary, so this is a true tie, and it goes to the even digit: 2.2, not 2.3.
    EXPECT_EQ(RangeFormat(2.25, 1), "2.2");

    double v = 0;
    EXPECT_TRUE(RangeParseNumber("  -12.5", &v));
    EXPECT_EQ(v, -12.5);
    EXPECT_TRUE(RangeParseNumber("3,25", &v));
    EXPECT_EQ(v, 3.25);
    // A value that none of the slips spells, to show that a failed parse leaves the caller's
    // number untouched. Exponents are refused as well, and "1.5.0" is no number here although the
    // decimals count above accepts such text.
    v = 7;
    // A typing slip is no number, not its leading digits.
    for (const char *slip : {"abc", "", "   ", "12x", "1,5x", "1.5.0", "3 4", "--2", "1e5", "+"}) {
        EXPECT_FALSE(RangeParseNumber(slip, &v)) << slip;
        EXPECT_EQ(v, 7) << slip;
    }
    const struct {
        const char *text;
        double want;
    } numbers[] = {{"12 ", 12}, {"+4", 4}, {" 0,5  ", 0.5}, {"-0.25", -0.25}, {"10.", 10}};
    for (const auto &n : numbers) {
        EXPECT_TRUE(RangeParseNumber(n.text, &v)) << n.text;
        EXPECT_EQ(v, n.want) << n.text;
    }
}

} // namespace

// Widths added up fall short of the end by a rounding for many ordinary
// ends and counts (0 to 1 in four logarithmic intervals ends at
// 0.99999999999999989): the last bound is the end itself, so that the value
// at the end, the highest of a self-adjusting set, has its class.
TEST(RangeIntervals, LastBoundIsTheEndItself)
{
    struct Case {
        int n;
        double from, to;
        RangeDivision division;
    };
    // The ends are chosen so that stepping by widths tends to miss them by a rounding. The
    // downward cases matter as well: there the end is the lower bound of the last interval.
    const Case cases[] = {
        {4, 0, 1, RangeDivision::Logarithmic},   {3, 0, 3.71, RangeDivision::Logarithmic},
        {4, 0, 7.3, RangeDivision::Logarithmic}, {2, 0, 0.3, RangeDivision::Logarithmic},
        {1, -3.3, 0.3, RangeDivision::Linear},   {2, -3.3, 2.9, RangeDivision::Linear},
        {4, 1, 0, RangeDivision::Logarithmic},   {2, 2.9, -3.3, RangeDivision::Linear},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " " + std::to_string(c.from) + " to " + std::to_string(c.to));
        RangeHeader h{};
        std::vector<RangeInterval> iv;
        ASSERT_EQ(SuggestIntervals(h, iv, c.n, c.from, c.to, c.division, {}, 1), SuggestStatus::Done);
        EXPECT_GE(RangeClassify(iv, c.to), 0) << "the end has its interval";
        EXPECT_GE(RangeClassify(iv, c.from), 0);
        // Self-adjusting takes its range from ascending values, so the downward cases have no
        // counterpart here.
        if (c.division == RangeDivision::Logarithmic && c.from < c.to) {
            // Self adjusting over values from `from` to `to`.
            RangeHeader a{};
            a.flags = RANGE_SELF_ADJUST | RANGE_LOGARITHMIC;
            std::vector<RangeInterval> adjusted(static_cast<size_t>(c.n));
            ASSERT_TRUE(RangesSelfAdjustBounds(a, adjusted, {c.from, c.to}));
            EXPECT_EQ(adjusted.back().upper, c.to);
            // The exact index can be asked for because these few intervals all have a real width:
            // the highest value lies above every earlier upper bound.
            EXPECT_EQ(RangeClassify(adjusted, c.to), c.n - 1) << "the highest value in the last interval";
        }
    }
    // Many logarithmic intervals: the last widths are below a rounding of
    // the bounds, whose sum then passes the end. The bounds stop at the end
    // and the intervals still follow one another.
    RangeHeader a{};
    a.flags = RANGE_SELF_ADJUST | RANGE_LOGARITHMIC;
    // Near 5e307 neighbouring doubles are about 1e292 apart, while the 59th width is only about
    // 2e282. Adding it changes nothing, so late intervals may shrink to zero width, and the check
    // below allows equal bounds.
    std::vector<RangeInterval> many(59);
    ASSERT_TRUE(RangesSelfAdjustBounds(a, many, {-1, 5e307}));
    for (size_t k = 0; k + 1 < many.size(); ++k) {
        EXPECT_LE(many[k].lower, many[k].upper) << k;
        EXPECT_EQ(many[k].upper, many[k + 1].lower) << k;
    }
    EXPECT_EQ(many.back().upper, 5e307);
}
