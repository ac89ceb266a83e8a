// What the editor geometry benchmark compares: the pieces of a cut or clip
// against the reference's area, judged valid by GEOS; the nearest points
// against a plain scan's.
#pragma once

#include "bench/support/bench_geos.h"
#include "bench/support/bench_harness.h"

#include <cstdint>
#include <string>
#include <vector>

namespace editor_geometry_bench {

// The relative difference of areas the rounding of new crossing points to
// whole units allows.
constexpr double kAreaTolerance = 1e-6;

// Our pieces (outlines in map units) against the reference's area; with
// judgeValidity each piece must be valid by GEOS, none overlapping.
inline bench::Verdict CheckPieces(const std::vector<bench::XYRing> &ours, double referenceArea,
                                  bool judgeValidity)
{
    bench::Checker c;
    c.True("no pieces", !ours.empty());
    c.Near("area", bench::PiecesArea(ours), referenceArea, 0, kAreaTolerance);
    if (judgeValidity)
        bench::CheckPiecesValid(c, "the pieces", ours);
    return c.Result();
}

// The index of the nearest point for every query, ours against the scan's.
inline bench::Verdict CheckNearest(const std::vector<size_t> &ours, const std::vector<size_t> &scan)
{
    bench::Checker c;
    c.Equal("answers", int64_t(ours.size()), int64_t(scan.size()));
    int64_t differing = 0;
    for (size_t i = 0; i < ours.size() && i < scan.size(); ++i)
        differing += ours[i] != scan[i];
    c.Equal("queries answered otherwise than by the scan", differing, 0);
    return c.Result();
}

} // namespace editor_geometry_bench
