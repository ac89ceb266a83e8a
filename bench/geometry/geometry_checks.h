// What the geometry benchmark compares: the answers to point-in-polygon
// queries one by one, and a ring's length and area.
#pragma once

#include "bench/support/bench_harness.h"

#include <cstdint>
#include <string>
#include <vector>

namespace geometry_bench {

// Both sum the same doubles in another order.
constexpr double kMeasureTolerance = 1e-9;

// Each query answered alike (inside or not), and as many answers.
inline bench::Verdict CheckAnswers(const std::vector<char> &ours, const std::vector<char> &reference)
{
    bench::Checker c;
    c.Equal("answers", int64_t(ours.size()), int64_t(reference.size()));
    int64_t differing = 0;
    for (size_t i = 0; i < ours.size() && i < reference.size(); ++i)
        differing += (ours[i] != 0) != (reference[i] != 0);
    c.Equal("queries answered otherwise than by GEOS", differing, 0);
    return c.Result();
}

// A length or an area within kMeasureTolerance of the reference's.
inline bench::Verdict CheckMeasure(const std::string &what, double ours, double reference)
{
    bench::Checker c;
    c.True(what + " is not positive", ours > 0);
    c.Near(what, ours, reference, 0, kMeasureTolerance);
    return c.Result();
}

} // namespace geometry_bench
