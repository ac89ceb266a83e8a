// What the readers benchmark compares: what a reading loop saw of the file.
#pragma once

#include "bench/support/bench_harness.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace readers_bench {

// Lines (or doubles) read, the bytes in the lines, a hash of the lines'
// text with their ends (or the sum of the doubles). The timed runs count
// lines and bytes (CountLine); the hash, which would cost both sides more
// than the reading, is taken by a run of each side outside the clock
// (HashLine).
struct Seen {
    int64_t items = 0, bytes = 0;
    uint64_t hash = 14695981039346656037ull;
    double sum = 0;

    void CountLine(std::string_view line)
    {
        ++items;
        bytes += int64_t(line.size());
    }
    void AddLine(std::string_view line)
    {
        CountLine(line);
        for (const char c : line)
            hash = (hash ^ uint8_t(c)) * 1099511628211ull;
        hash = (hash ^ uint8_t('\n')) * 1099511628211ull;
    }
};

inline bench::Verdict CheckLines(const Seen &ours, const Seen &reference)
{
    bench::Checker c;
    c.Equal("lines", ours.items, reference.items).Equal("bytes in the lines", ours.bytes, reference.bytes);
    c.True("the lines' text differs from the reference's", ours.hash == reference.hash);
    return c.Result();
}

inline bench::Verdict CheckDoubles(const Seen &ours, const Seen &reference)
{
    bench::Checker c;
    c.Equal("doubles", ours.items, reference.items);
    uint64_t a = 0, b = 0;
    std::memcpy(&a, &ours.sum, sizeof a);
    std::memcpy(&b, &reference.sum, sizeof b);
    c.True("the sum of the doubles differs from the reference's in its bits", a == b);
    return c.Result();
}

} // namespace readers_bench
