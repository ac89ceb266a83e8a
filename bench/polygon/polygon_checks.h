// What the polygon benchmark checks: our Boolean result's area against a
// reference engine's, and our rings judged valid by GEOS.
#pragma once

#include "bench/support/bench_geos.h"
#include "bench/support/bench_harness.h"

#include <cmath>
#include <vector>

namespace polygon_bench {

// The areas agree to 1e-5 of the reference's: ours and Clipper round every
// vertex to whole units, GEOS does not, and on the stars that moves the
// area by up to about 1.3e-6 of it; the squares' areas come out equal.
constexpr double kAreaTolerance = 1e-5;
// From 10^5 vertices the stars around one centre go by snap rounding, which
// bends every edge through each hot pixel it passes, by up to half a unit:
// where 10^5 spikes meet, an edge passes many, and the difference's area
// comes to 2.8e-5 of GEOS's exact one (Clipper's 0.9e-5). Validity is
// judged apart, by GEOS.
constexpr double kSnappedAreaTolerance = 5e-5;

// Our rings turn clockwise and carry their holes by bridges.
constexpr int kOuterSign = -1;

// The area of our rings: a ring with bridged holes has outline less holes
// as its signed area, so the magnitudes add up.
inline double RingsArea(const std::vector<bench::XYRing> &rings)
{
    double area = 0;
    for (const bench::XYRing &r : rings)
        area += std::fabs(bench::TwiceSignedArea(r)) / 2;
    return area;
}

// Our result (completed, its rings) against the reference's area (NaN when
// the case has no reference: validity alone).
inline bench::Verdict CheckBoolean(bool completed, const std::vector<bench::XYRing> &ours,
                                   double referenceArea, double tolerance = kAreaTolerance)
{
    bench::Checker c;
    c.True("our operation did not complete", completed);
    if (!std::isnan(referenceArea))
        c.Near("area", RingsArea(ours), referenceArea, 0, tolerance);
    bench::CheckBridgedRingsValid(c, "our result", ours, kOuterSign);
    return c.Result();
}

} // namespace polygon_bench
