// What the DXF benchmark compares: what a reading of the drawing gave.
#pragma once

#include "bench/support/bench_harness.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace dxf_bench {

// A drawn item's first and last points (a text's or point's place twice).
using Ends = std::array<double, 4>;

// Items read and the sum of x + y of their first and last points; the
// timed runs take these alone. A run outside the clock also keeps every
// item's ends (`items` then equals their number).
struct Seen {
    int64_t items = 0;
    double ends = 0;
    std::vector<Ends> each;

    void Add(double x0, double y0, double x1, double y1, bool keep)
    {
        ++items;
        ends += x0 + y0 + x1 + y1;
        // The ends are kept as a pair without a direction: GDAL turns an
        // arc from its end angle to its start, the reader from its start.
        if (keep)
            each.push_back(std::make_pair(x0, y0) <= std::make_pair(x1, y1) ? Ends{x0, y0, x1, y1}
                                                                            : Ends{x1, y1, x0, y0});
    }
};

// Same items; the sums agree to 10^-9 of the reference's; when both kept
// their items' ends, every item of ours is one of the reference's to a
// micrometre, whatever the order of the items and of each one's two ends.
inline bench::Verdict CheckRead(const Seen &ours, const Seen &reference)
{
    bench::Checker c;
    c.Equal("items", ours.items, reference.items)
        .Near("sum of the items' end points", ours.ends, reference.ends, 0, 1e-9);
    if (!ours.each.empty() || !reference.each.empty())
        c.SameRecords("items' end points", ours.each, reference.each, 1e-6);
    return c.Result();
}

} // namespace dxf_bench
