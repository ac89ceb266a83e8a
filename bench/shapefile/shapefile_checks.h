// What the shapefile benchmark compares: what a reading of a set gave.
#pragma once

#include "bench/support/bench_harness.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace shapefile_bench {

// A ring: its feature's number, its vertices (without the closing one),
// its first point and the sums of its x and of its y, in metres.
using Ring = std::array<double, 6>;
// A value: its row, its column, its length and a hash of its text (52 bits,
// exact in a double).
using Value = std::array<double, 4>;

// Vertices, the sum of every coordinate in metres, values and their
// characters: what the timed runs take. A run outside the clock also keeps
// every ring and value (`keep`).
struct Seen {
    int64_t vertices = 0, values = 0, valueCharacters = 0;
    double sum = 0;
    std::vector<Ring> rings;
    std::vector<Value> each;

    // A ring of n points given as xs and ys in metres.
    void AddRing(int64_t feature, const double *xs, const double *ys, int64_t n, bool keep)
    {
        double sx = 0, sy = 0;
        for (int64_t k = 0; k < n; ++k) {
            sx += xs[k];
            sy += ys[k];
            sum += xs[k] + ys[k];
        }
        vertices += n;
        if (keep)
            rings.push_back({double(feature), double(n), n ? xs[0] : 0, n ? ys[0] : 0, sx, sy});
    }
    void AddValue(int64_t row, int column, std::string_view text, bool keep)
    {
        ++values;
        valueCharacters += int64_t(text.size());
        if (!keep)
            return;
        uint64_t hash = 14695981039346656037ull;
        for (const char c : text)
            hash = (hash ^ uint8_t(c)) * 1099511628211ull;
        each.push_back({double(row), double(column), double(text.size()), double(hash >> 12)});
    }
};

// Same counts and sum (to 10^-12 of it); when both kept their rings and
// values, every ring of ours (first point and sums to a micrometre) and
// every value (exactly) is the reference's.
inline bench::Verdict CheckRead(const Seen &ours, const Seen &reference)
{
    bench::Checker c;
    c.Equal("vertices", ours.vertices, reference.vertices)
        .Near("coordinate sum", ours.sum, reference.sum, 0, 1e-12)
        .Equal("values", ours.values, reference.values)
        .Equal("value characters", ours.valueCharacters, reference.valueCharacters);
    if (!ours.rings.empty() || !reference.rings.empty())
        c.SameRecords("rings", ours.rings, reference.rings, 1e-6);
    if (!ours.each.empty() || !reference.each.empty())
        c.SameRecords("values", ours.each, reference.each, 0.0);
    return c.Result();
}

} // namespace shapefile_bench
