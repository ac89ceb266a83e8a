/*
 * Checks the arithmetic behind a grid: where cells begin and end, which class a value falls into,
 * which spacings and cell counts are accepted and how many bytes a store takes. The last test
 * covers the list of polygon handles and its array form. Most cases stand in tables that put
 * limits and values just beyond them side by side, and the tests share no state.
 */
#include "engine/presentation/grid/grid_cells.h"
#include "engine/presentation/grid/polygon_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The edge itself is truncated toward zero, not its distance from the low end: the first inner
// edge of -10..0 in three cells is -6.67 and becomes -6, where truncating the distance 3.33 would
// give -7. Each cell starts where the one before ends, and an extent of no width gives empty
// spans.
TEST(GridCells, EdgesTruncateAndTheLastEndsAtTheExtent)
{
    struct Case {
        int32_t low, high, count, index;
        GridSpan expected;
    } cases[] = {
        {0, 10, 3, 0, {0, 3}},        {0, 10, 3, 1, {3, 6}},    {0, 10, 3, 2, {6, 10}},
        {-10, 0, 3, 0, {-10, -6}},    {-10, 0, 3, 1, {-6, -3}}, {5, 17, 1, 0, {5, 17}},
        {100, 100, 2, 1, {100, 100}},
    };
    for (const Case &c : cases) {
        const GridSpan s = GridCellSpan(c.low, c.high, c.count, c.index);
        EXPECT_EQ(s.from, c.expected.from) << c.low << ".." << c.high << " #" << c.index;
        EXPECT_EQ(s.to, c.expected.to) << c.low << ".." << c.high << " #" << c.index;
    }
}

TEST(GridCells, ClassesSelfAdjustingAndByInterval)
{
    // By interval, both bounds belong to the class and the first match wins: 10 and 7 lie in the
    // first two intervals and get class 0, while 25 falls in the gap and gets none.
    std::vector<RangeInterval> intervals(3);
    intervals[0].lower = 0, intervals[0].upper = 10;
    intervals[1].lower = 5, intervals[1].upper = 20; // overlaps the first
    intervals[2].lower = 30, intervals[2].upper = 40;
    RangeHeader byInterval{};
    RangeHeader adjusting{};
    // Self-adjusting classes ignore the interval bounds and use only their number: 0..30 in three
    // classes makes steps of 10, so 10 starts class 1. The highest value would compute as class 3
    // and is held at 2; values outside the range go to the nearest end class, and NaN gets none.
    adjusting.flags = RANGE_SELF_ADJUST;
    adjusting.lowest = 0, adjusting.highest = 30;
    // Lowest equal to highest leaves no width to divide by; the value still gets class 0.
    RangeHeader flat = adjusting;
    flat.highest = flat.lowest = 7;
    struct Case {
        const RangeHeader *header;
        double value;
        std::optional<size_t> expected;
    } cases[] = {
        {&byInterval, 10, 0}, {&byInterval, 7, 0},     {&byInterval, 15, 1},
        {&byInterval, 40, 2}, {&byInterval, 25, {}},   {&byInterval, -1, {}},
        {&adjusting, 0, 0},   {&adjusting, 9.99, 0},   {&adjusting, 10, 1},
        {&adjusting, 30, 2},  {&adjusting, 29.999, 2}, {&flat, 7, 0},
        {&adjusting, 45, 2},  {&adjusting, -3, 0},     {&adjusting, std::nan(""), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GridCellClass(*c.header, intervals, c.value), c.expected)
            << (c.header == &byInterval ? "interval " : "adjusting ") << c.value;
    // With no intervals there is no class to give, even for a value inside the range.
    EXPECT_EQ(GridCellClass(adjusting, {}, 3), std::nullopt);
}

// A self-adjusting grid whose values span most of the doubles' range: the
// classes follow the values as they do over small numbers, the largest in
// the last class, not all of them in the first (a difference or a product
// that overflowed).
TEST(GridCells, SelfAdjustingClassesOverTheWholeRangeOfDoubles)
{
    std::vector<RangeInterval> intervals(4);
    RangeHeader wide{};
    wide.flags = RANGE_SELF_ADJUST;
    // The difference here is 3.2e308, beyond the largest double of about 1.8e308. Each of the four
    // classes is 0.8e308 wide, so class 1 starts at -0.8e308, between the second and third cases.
    wide.lowest = -1.6e308, wide.highest = 1.6e308;
    RangeHeader high = wide;
    // Here the difference fits, but multiplying before dividing would not: 0.5e308 times 4 classes
    // is 2e308. With steps of 0.4e308 the right class is 1.
    high.lowest = 0, high.highest = 1.6e308;
    struct Case {
        const RangeHeader *header;
        double value;
        size_t expected;
    } cases[] = {
        {&wide, -1.6e308, 0}, {&wide, -0.9e308, 0}, {&wide, -0.7e308, 1}, {&wide, 0.1e308, 2},
        {&wide, 0.9e308, 3},  {&wide, 1.6e308, 3},  {&high, 0, 0},        {&high, 0.5e308, 1},
        {&high, 0.9e308, 2},  {&high, 1.3e308, 3},  {&high, 1.6e308, 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GridCellClass(*c.header, intervals, c.value), std::optional<size_t>(c.expected))
            << c.header->lowest << ".." << c.header->highest << ": " << c.value;
}

TEST(GridCells, SpacingCountsAndStoreSize)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    for (double bad : {0.0, -1.0, -0.0, nan, inf, -inf})
        EXPECT_FALSE(GridSpacingValid(bad)) << bad;
    for (double good : {1e-3, 10.0, 1e9})
        EXPECT_TRUE(GridSpacingValid(good)) << good;
    EXPECT_NE(GridSpacingMessage(true).find("in Dx."), std::string::npos);
    EXPECT_NE(GridSpacingMessage(false).find("in Dy."), std::string::npos);

    // The product is limited as well as the sign: 4000 x 4000 is 16000000 cells and passes, 4001 x
    // 4000 is 16004000 and does not, while a single row of 1000000 is accepted. GridStoreBytes has
    // to refuse the same counts.
    struct Case {
        int64_t columns, rows;
        bool valid;
    } counts[] = {{0, 5, false},      {5, 0, false},      {-1, 5, false},
                  {1, 1, true},       {1000000, 1, true}, {1000000, 1000000, false},
                  {4000, 4000, true}, {4001, 4000, false}};
    for (const Case &c : counts) {
        EXPECT_EQ(GridCountsValid(c.columns, c.rows), c.valid) << c.columns << " x " << c.rows;
        EXPECT_EQ(GridStoreBytes(2, c.columns, c.rows, 3).has_value(), c.valid)
            << c.columns << " x " << c.rows;
    }
    // 224 + 2 intervals + 20 values + count + 3 handles.
    EXPECT_EQ(GridStoreBytes(2, 5, 4, 3), std::optional<uint64_t>(224 + 128 + 160 + 4 + 12));
    // A size past 32 bits is refused, not wrapped.
    EXPECT_FALSE(GridStoreBytes(0, 70000, 70000, 0));
}

TEST(GridPolygonList, KeepsOrderAndTwins)
{
    CPolygonList list;
    // The array form starts with the number of handles, so an empty list still yields one element,
    // 0.
    EXPECT_EQ(list.HandleArray(), std::vector<uint32_t>{0});
    list.DeleteAll(); // on an empty list: nothing
    for (OBJHANDLE h : {7u, 3u, 7u})
        list.Add(h);
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.Handles(), (std::vector<OBJHANDLE>{7, 3, 7}));
    // The leading 3 is the count and the second 3 a handle; the repeated 7 is kept and counted
    // twice.
    EXPECT_EQ(list.HandleArray(), (std::vector<uint32_t>{3, 7, 3, 7}));
    list.DeleteAll();
    EXPECT_EQ(list.GetCount(), 0u);
}
