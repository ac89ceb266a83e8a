// What the transforms benchmark compares: the window points of the view's
// conversion against those of the plain loop's arithmetic.
#pragma once

#include "bench/support/bench_harness.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace transforms_bench {

// `converted` points of ours (what the conversion returned) against the
// `count` of the plain loop: the same number, each coordinate within
// `tolerance` pixels (both round, the view may add its half pixel
// otherwise). Point is anything with x and y.
template <class Point>
bench::Verdict CheckConverted(const Point *ours, int64_t converted, const Point *plain, int64_t count,
                              int64_t tolerance)
{
    bench::Checker c;
    c.Equal("points converted", converted, count);
    if (converted != count || !ours || !plain)
        return c.Result();
    int64_t worst = 0, worstAt = -1;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t d = std::max(std::abs(int64_t(ours[i].x) - int64_t(plain[i].x)),
                                   std::abs(int64_t(ours[i].y) - int64_t(plain[i].y)));
        if (d > worst) {
            worst = d;
            worstAt = i;
        }
    }
    c.True("point " + std::to_string(worstAt) + " is " + std::to_string(worst) +
               " pixels from the plain loop's, allowed " + std::to_string(tolerance),
           worst <= tolerance);
    return c.Result();
}

} // namespace transforms_bench
