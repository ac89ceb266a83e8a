// What the automation benchmark compares: the polygons a map holds after
// adding against the rings given, and the objects each walk saw.
#pragma once

#include "bench/support/bench_harness.h"

#include <cstdint>

namespace automation_bench {

// Polygons: their number, their points, the sums of the points'
// coordinates and a sum over the polygons of a hash of each one's points in
// their order (a point moved within a polygon, or x traded for y, shows
// even where the sums stay).
struct Polygons {
    int64_t count = 0, points = 0, xs = 0, ys = 0;
    uint64_t shapes = 0;

    // A polygon of n points given as x, y pairs.
    void Add(const int32_t *xy, uint32_t n)
    {
        ++count;
        points += n;
        uint64_t hash = 14695981039346656037ull;
        for (uint32_t i = 0; i < n; ++i) {
            xs += xy[2 * i];
            ys += xy[2 * i + 1];
            for (const int32_t v : {xy[2 * i], xy[2 * i + 1]})
                hash = (hash ^ uint32_t(v)) * 1099511628211ull;
        }
        shapes += hash;
    }
};

// The map made holds exactly the polygons given.
inline bench::Verdict CheckAdded(const Polygons &made, const Polygons &given)
{
    bench::Checker c;
    c.Equal("polygons", made.count, given.count)
        .Equal("points", made.points, given.points)
        .Equal("sum of x", made.xs, given.xs)
        .Equal("sum of y", made.ys, given.ys)
        .True("the polygons' points differ from those given (in order or place)",
              made.shapes == given.shapes);
    return c.Result();
}

// Each walk saw every one of the objects as a polygon.
inline bench::Verdict CheckSeen(int64_t ours, int64_t reference, int64_t objects)
{
    bench::Checker c;
    c.Equal("polygons seen by dispatch", ours, objects)
        .Equal("polygons seen by the engine", reference, objects);
    return c.Result();
}

} // namespace automation_bench
