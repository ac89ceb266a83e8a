// What the kernel benchmark checks: the objects made against the plain
// blocks, and the counts the store's hot operations must leave.
#pragma once

#include "bench/support/bench_harness.h"

#include <cstdint>
#include <string>

namespace kernel_bench {

// What a creation run left: objects (or blocks) made and how many of them
// have a fixed part that is not all zero bytes.
struct Made {
    int64_t made = 0, dirty = 0;
};

// Both sides made `expected` zeroed items.
inline bench::Verdict CheckCreated(const Made &ours, const Made &plain, int64_t expected)
{
    bench::Checker c;
    c.Equal("objects made", ours.made, expected).Equal("plain blocks made", plain.made, expected);
    c.Equal("objects whose fixed part is not zero", ours.dirty, 0);
    c.Equal("plain blocks not zero", plain.dirty, 0);
    return c.Result();
}

// A hot operation over every object: what the check counts afterwards
// (objects locked, deleted, references held) against what it must be.
inline bench::Verdict CheckCount(const std::string &operation, const std::string &figure, int64_t counted,
                                 int64_t expected)
{
    bench::Checker c;
    c.Equal(operation + ": " + figure, counted, expected);
    return c.Result();
}

} // namespace kernel_bench
