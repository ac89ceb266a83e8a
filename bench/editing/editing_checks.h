// What the editing benchmark compares: the points a reduction kept and the
// faces built from polylines, ours against GEOS's.
#pragma once

#include "bench/support/bench_harness.h"

#include <array>
#include <cstdint>
#include <vector>

namespace editing_bench {

// Both are Douglas-Peucker with the same threshold: every line keeps the
// same points in the same order (counts, sums and an ordered hash).
inline bench::Verdict CheckReduction(const bench::ShapeTally &ours, const bench::ShapeTally &geos)
{
    return ours.Compare("reduced lines", geos);
}

// The faces' areas, one record each (exact: whole units, halves at most).
using FaceAreas = std::vector<std::array<double, 1>>;

// As many faces with the same areas, whatever their order.
inline bench::Verdict CheckFaces(const FaceAreas &ours, const FaceAreas &geos)
{
    bench::Checker c;
    c.Equal("faces", int64_t(ours.size()), int64_t(geos.size()));
    double oursTotal = 0, geosTotal = 0;
    for (const auto &a : ours)
        oursTotal += a[0];
    for (const auto &a : geos)
        geosTotal += a[0];
    c.Near("total area", oursTotal, geosTotal, 1e-6, 1e-12);
    c.True("no faces", !geos.empty());
    c.SameRecords("face areas", ours, geos, 1e-6);
    return c.Result();
}

} // namespace editing_bench
