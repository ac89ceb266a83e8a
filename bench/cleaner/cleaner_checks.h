// What the cleaner benchmark compares. Each polygon is a key: its layer,
// its type, then x and y of each point in order. The plain pass files the
// keys of the map it reads (after each Undo, the map the fixture made) in
// one set; the cleaner must leave exactly the distinct keys of that set,
// each with its repeated vertices dropped, have found as many polygons with
// a repeat as the plain pass, and say so in its summary.
#pragma once

#include "bench/support/bench_harness.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace cleaner_bench {

using Key = std::vector<int32_t>;

// A point equal to the point before it, anywhere in the key's points.
inline bool HasRepeat(const Key &key)
{
    for (size_t i = 4; i + 1 < key.size(); i += 2)
        if (key[i] == key[i - 2] && key[i + 1] == key[i - 1])
            return true;
    return false;
}

// The key with each point equal to the one before it dropped.
inline Key WithoutRepeats(const Key &key)
{
    Key out(key.begin(), key.begin() + std::min<size_t>(key.size(), 4));
    for (size_t i = 4; i + 1 < key.size(); i += 2)
        if (key[i] != out[out.size() - 2] || key[i + 1] != out[out.size() - 1]) {
            out.push_back(key[i]);
            out.push_back(key[i + 1]);
        }
    return out;
}

// What the plain pass found: the polygons read, those found again and those
// with a repeated vertex, and the distinct keys.
struct PlainResult {
    int64_t objects = 0, duplicates = 0, repeats = 0;
    std::vector<Key> distinct;
};

// What the cleaner did: the polygons it found faulty, its summary and the
// summary it owes the plain pass's figures, and the keys of the map it
// left.
struct CleanerResult {
    int64_t errorsFound = 0;
    std::string summary, expectedSummary;
    std::vector<Key> left;
};

// Two lists of keys hold the same keys as often each.
inline void SameKeys(bench::Checker &c, const std::string &what, std::vector<Key> ours,
                     std::vector<Key> expected)
{
    c.Equal(what + ": polygons", int64_t(ours.size()), int64_t(expected.size()));
    std::sort(ours.begin(), ours.end());
    std::sort(expected.begin(), expected.end());
    std::vector<Key> extra, missing;
    std::set_difference(ours.begin(), ours.end(), expected.begin(), expected.end(),
                        std::back_inserter(extra));
    std::set_difference(expected.begin(), expected.end(), ours.begin(), ours.end(),
                        std::back_inserter(missing));
    const auto describe = [](const Key &k) {
        std::string text = "layer " + std::to_string(k.size() > 0 ? k[0] : 0) + ", type " +
                           std::to_string(k.size() > 1 ? k[1] : 0) + ", " +
                           std::to_string(k.size() > 2 ? (k.size() - 2) / 2 : 0) + " points";
        if (k.size() > 3)
            text += " from (" + std::to_string(k[2]) + ", " + std::to_string(k[3]) + ")";
        return text;
    };
    if (!extra.empty())
        c.Fail(what + ": " + std::to_string(extra.size()) + " polygon(s) not expected, the first " +
               describe(extra.front()));
    if (!missing.empty())
        c.Fail(what + ": " + std::to_string(missing.size()) + " polygon(s) missing, the first " +
               describe(missing.front()));
}

// `made`: the keys of the polygons the fixture put in the map.
inline bench::Verdict CheckCleaner(const CleanerResult &cleaner, const PlainResult &plain,
                                   const std::vector<Key> &made)
{
    bench::Checker c;
    // The plain pass read the map as it was made (Undo gave it back).
    int64_t repeats = 0;
    for (const Key &k : made)
        repeats += HasRepeat(k);
    std::vector<Key> distinct = made;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    c.Equal("polygons read by the plain pass", plain.objects, int64_t(made.size()));
    c.Equal("repeats found by the plain pass", plain.repeats, repeats);
    c.Equal("duplicates found by the plain pass", plain.duplicates, int64_t(made.size() - distinct.size()));
    SameKeys(c, "the plain pass's distinct polygons", plain.distinct, distinct);
    // The cleaner against the plain pass.
    c.Equal("polygons with a repeat fixed by the cleaner", cleaner.errorsFound, plain.repeats);
    c.True("the cleaner's summary \"" + cleaner.summary + "\" is not \"" + cleaner.expectedSummary + "\"",
           cleaner.summary == cleaner.expectedSummary);
    std::vector<Key> expected;
    expected.reserve(plain.distinct.size());
    for (const Key &k : plain.distinct)
        expected.push_back(WithoutRepeats(k));
    SameKeys(c, "the map the cleaner left", cleaner.left, expected);
    return c.Result();
}

} // namespace cleaner_bench
