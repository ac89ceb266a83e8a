// The readers benchmark's checks against planted faults in what a reader saw.
#include "bench/readers/readers_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Truth and faults both go through AddLine in order, so two results can differ only by the lines
// themselves.
readers_bench::Seen LinesOf(const std::vector<std::string> &lines)
{
    readers_bench::Seen seen;
    for (const std::string &line : lines)
        seen.AddLine(line);
    return seen;
}

TEST(ReadersChecks, LinesPassOnlyWhenEveryLineIsTheSame)
{
    const std::vector<std::string> truth = {"12x4567", "", "x", "0123456789"};
    EXPECT_TRUE(readers_bench::CheckLines(LinesOf(truth), LinesOf(truth)).passed);
    struct Planted {
        const char *fault;
        std::vector<std::string> lines;
    };
    // The truth has 4 lines and 18 characters. The cut keeps the 18 characters in 5 lines and the
    // join keeps them in 3. The character moved to the next line keeps both numbers (6 + 1 + 1 +
    // 10), so only the place of the line's end gives it away.
    const Planted planted[] = {
        {"a line lost", {"12x4567", "", "x"}},
        {"an empty line lost", {"12x4567", "x", "0123456789"}},
        {"a line cut in two", {"12x4", "567", "", "x", "0123456789"}},
        {"two lines joined", {"12x4567", "x0123456789", ""}},
        {"a character changed", {"12x4567", "", "y", "0123456789"}},
        {"a character moved to the next line", {"12x456", "7", "x", "0123456789"}},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(readers_bench::CheckLines(LinesOf(p.lines), LinesOf(truth)).passed) << p.fault;
}

TEST(ReadersChecks, DoublesPassOnlyWithTheSameCountAndBitsOfTheSum)
{
    readers_bench::Seen truth;
    truth.items = 3;
    truth.sum = 0.1 + 0.2 + 0.3;
    EXPECT_TRUE(readers_bench::CheckDoubles(truth, truth).passed);
    readers_bench::Seen lost = truth;
    // The sum stays as it was, so the count has to be compared on its own.
    lost.items = 2;
    EXPECT_FALSE(readers_bench::CheckDoubles(lost, truth).passed);
    readers_bench::Seen reordered = truth;
    // Added from the left, the truth is 0.6000000000000001 and this order gives 0.6.
    reordered.sum = 0.3 + 0.2 + 0.1; // one bit apart
    // Were the two sums equal, the expectation below would have no fault to find.
    ASSERT_NE(reordered.sum, truth.sum);
    EXPECT_FALSE(readers_bench::CheckDoubles(reordered, truth).passed);
}

} // namespace
