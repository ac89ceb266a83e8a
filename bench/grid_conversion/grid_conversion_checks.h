// What the grid conversion benchmark compares: the projected metres of the
// positions and the grid references made from them.
#pragma once

#include "bench/support/bench_harness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace grid_conversion_bench {

// Projected eastings and northings (metres), one of each per position.
struct Projected {
    std::vector<double> east, north;
};

// Every position projected, each within a millimetre of the reference's.
inline bench::Verdict CheckProjected(const Projected &ours, const Projected &reference)
{
    bench::Checker c;
    c.Equal("eastings", int64_t(ours.east.size()), int64_t(reference.east.size()));
    c.Equal("northings", int64_t(ours.north.size()), int64_t(reference.north.size()));
    if (!c.Passed())
        return c.Result();
    double worst = 0;
    for (size_t i = 0; i < ours.east.size() && !std::isnan(worst); ++i)
        for (const double d : {ours.east[i] - reference.east[i], ours.north[i] - reference.north[i]})
            worst = std::isnan(d) ? d : std::max(worst, std::fabs(d));
    c.Near("largest difference of the projected metres", worst, 0, 0.001);
    return c.Result();
}

// The same grid reference for every position, none empty.
inline bench::Verdict CheckReferences(const std::vector<std::string> &ours,
                                      const std::vector<std::string> &reference)
{
    bench::Checker c;
    c.Equal("grid references", int64_t(ours.size()), int64_t(reference.size()));
    int64_t differing = 0;
    for (size_t i = 0; i < ours.size() && i < reference.size(); ++i)
        differing += ours[i] != reference[i] || ours[i].empty();
    c.Equal("grid references that differ", differing, 0);
    return c.Result();
}

} // namespace grid_conversion_bench
