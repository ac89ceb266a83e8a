// What the grid benchmark compares: our grid's node values against the
// reference's node by node (gstat's kriged grid within a relative
// difference, the plain inverse-distance loop's exactly), and the kriging
// system's estimates made without an allocation per node.
#pragma once

#include "bench/support/bench_harness.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

namespace grid_bench {

// Every node of ours within `relative` of the reference's value and
// `absolute` more (0 and 0: equal); `expectedNodes` nodes on both sides.
// Names the node that differs most. `what` names the figures.
inline bench::Verdict CheckNodes(const std::vector<double> &ours, const std::vector<double> &reference,
                                 size_t expectedNodes, double relative, double absolute = 0,
                                 const std::string &what = "value")
{
    bench::Checker c;
    c.Equal("our nodes", int64_t(ours.size()), int64_t(expectedNodes));
    c.Equal("the reference's nodes", int64_t(reference.size()), int64_t(expectedNodes));
    if (!c.Passed())
        return c.Result();
    size_t worstAt = 0, differing = 0;
    double worst = -1;
    for (size_t i = 0; i < ours.size(); ++i) {
        const double d = std::fabs(ours[i] - reference[i]);
        const bool within = std::isfinite(ours[i]) && std::isfinite(reference[i]) &&
                            d <= relative * std::fabs(reference[i]) + absolute;
        differing += !within;
        const double score = within ? d : HUGE_VAL;
        if (score > worst) {
            worst = score;
            worstAt = i;
        }
    }
    if (differing) {
        char text[300];
        std::snprintf(
            text, sizeof text,
            "%zu node(s) differ by more than %.3g of the reference's %s and %.3g; node %zu: %.17g against "
            "the reference's %.17g",
            differing, relative, what.c_str(), absolute, worstAt, ours[worstAt], reference[worstAt]);
        c.Fail(text);
    }
    return c.Result();
}

// The kriging system was made, its estimates are numbers, and nodes were
// estimated without an allocation (-1: the node loop never ran). Its peak
// bytes are a target, printed beside the table, not a check.
inline bench::Verdict CheckKrigingSystem(bool made, double estimatesSum, int64_t nodeLoopAllocations)
{
    bench::Checker c;
    c.True("the kriging system could not be made", made);
    c.True("the estimates are not all numbers", std::isfinite(estimatesSum));
    c.Equal("allocations while estimating nodes", nodeLoopAllocations, 0);
    return c.Result();
}

} // namespace grid_bench
