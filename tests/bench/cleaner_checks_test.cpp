// The cleaner benchmark's check against planted faults: in what the cleaner
// left (a duplicate kept, a repeat kept, a polygon lost, a point moved, a
// polygon on another layer), in what it reported, and in what the plain
// pass read after Undo (a polygon not given back).
#include "bench/cleaner/cleaner_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

using cleaner_bench::CleanerResult;
using cleaner_bench::Key;
using cleaner_bench::PlainResult;

// Layer, type, then points: a polygon with a repeated vertex, one given
// twice and one on its own.
const Key kRepeat{1, 3, 0, 0, 10, 0, 10, 0, 10, 10};
const Key kCopied{1, 3, 100, 100, 110, 100, 110, 110};
const Key kSingle{2, 3, 200, 200, 210, 205, 220, 200};
const std::vector<Key> kMade{kRepeat, kCopied, kSingle, kCopied};

PlainResult TruePlain() { return {4, 1, 1, {kSingle, kRepeat, kCopied}}; }

CleanerResult TrueCleaner()
{
    return {
        1, "1 error, 1 duplicate", "1 error, 1 duplicate", {kCopied, {1, 3, 0, 0, 10, 0, 10, 10}, kSingle}};
}

TEST(CleanerChecks, WithoutRepeatsDropsOnlyRepeatedPoints)
{
    EXPECT_EQ(cleaner_bench::WithoutRepeats(kRepeat), (Key{1, 3, 0, 0, 10, 0, 10, 10}));
    EXPECT_EQ(cleaner_bench::WithoutRepeats(kSingle), kSingle);
    EXPECT_TRUE(cleaner_bench::HasRepeat(kRepeat));
    EXPECT_FALSE(cleaner_bench::HasRepeat(kSingle));
    // The layer and the type are not points: equal ones are no repeat.
    EXPECT_FALSE(cleaner_bench::HasRepeat({3, 3, 3, 3, 4, 4}));
}

TEST(CleanerChecks, TheTrueResultPasses)
{
    const bench::Verdict v = cleaner_bench::CheckCleaner(TrueCleaner(), TruePlain(), kMade);
    EXPECT_TRUE(v.passed) << v.why;
}

TEST(CleanerChecks, PlantedFaultsFail)
{
    using Plant = std::function<void(CleanerResult &, PlainResult &)>;
    const std::pair<const char *, Plant> planted[] = {
        {"a duplicate kept", [](CleanerResult &c, PlainResult &) { c.left.push_back(kCopied); }},
        {"a repeated vertex kept", [](CleanerResult &c, PlainResult &) { c.left[1] = kRepeat; }},
        {"a polygon lost", [](CleanerResult &c, PlainResult &) { c.left.pop_back(); }},
        {"a point moved by one unit", [](CleanerResult &c, PlainResult &) { c.left[2][5] += 1; }},
        {"a polygon on another layer", [](CleanerResult &c, PlainResult &) { c.left[2][0] = 1; }},
        {"x and y traded", [](CleanerResult &c, PlainResult &) { std::swap(c.left[2][4], c.left[2][5]); }},
        {"a repeat not counted", [](CleanerResult &c, PlainResult &) { c.errorsFound = 0; }},
        {"a wrong summary", [](CleanerResult &c, PlainResult &) { c.summary = "1 error, 0 duplicates"; }},
        {"a polygon not given back by Undo",
         [](CleanerResult &, PlainResult &p) {
             p.objects = 3;
             p.duplicates = 0;
         }},
        {"a polygon changed by Undo", [](CleanerResult &, PlainResult &p) { p.distinct[0][3] += 1; }},
        {"a repeat the plain pass missed", [](CleanerResult &, PlainResult &p) { p.repeats = 0; }},
    };
    for (const auto &[fault, plant] : planted) {
        CleanerResult cleaner = TrueCleaner();
        PlainResult plain = TruePlain();
        plant(cleaner, plain);
        EXPECT_FALSE(cleaner_bench::CheckCleaner(cleaner, plain, kMade).passed) << fault;
    }
}

} // namespace
