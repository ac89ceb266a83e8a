// What the rotate tool benchmark compares: the polygons' vertices after a
// turn by one side against those after the same turn by the other.
#pragma once

#include "bench/support/bench_harness.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace rotate_tool_bench {

// The largest difference of a coordinate between two sets of shapes (in
// the same order, each a list of points with x and y); -1 when they differ
// in the number of shapes or of any shape's points.
template <class Point>
double LargestDifference(const std::vector<std::vector<Point>> &a, const std::vector<std::vector<Point>> &b)
{
    if (a.size() != b.size())
        return -1;
    double worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return -1;
        for (size_t j = 0; j < a[i].size(); ++j)
            worst = std::max({worst, std::fabs(double(a[i][j].x) - double(b[i][j].x)),
                              std::fabs(double(a[i][j].y) - double(b[i][j].y))});
    }
    return worst;
}

// Ours within `tolerance` map units of the reference's, vertex by vertex,
// and turned: somewhere more than `leastMove` from the start (two sides
// that both left the polygons where they were would agree).
template <class Point>
bench::Verdict CheckTurned(const std::vector<std::vector<Point>> &ours,
                           const std::vector<std::vector<Point>> &reference,
                           const std::vector<std::vector<Point>> &start, double tolerance, double leastMove)
{
    bench::Checker c;
    const double difference = LargestDifference(ours, reference);
    if (difference < 0)
        c.Fail("the shapes differ from the reference's in number or in their vertices' count");
    else
        c.AtMost("largest vertex difference from the reference's", difference, tolerance);
    const double moved = LargestDifference(ours, start);
    c.True("the shapes did not turn (largest move " + std::to_string(moved) + ")",
           moved < 0 || moved > leastMove);
    return c.Result();
}

} // namespace rotate_tool_bench
