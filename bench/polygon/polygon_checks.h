// What the polygon benchmark checks: our Boolean result's area against a
// reference engine's, and our rings judged valid by GEOS.
#pragma once

#include "bench/support/bench_geos.h"
#include "bench/support/bench_harness.h"

#include <algorithm>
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

// On the stars of 10^6 vertices GEOS cannot judge our results in
// reasonable time (its validity check pairs monotone chains by their
// bounds, and every spike's chain reaches the centre: more than 15 minutes
// a result). There the three operations' areas are held to the identities
// of the true regions instead: the union and the intersection add up to
// the two inputs, and the difference is the first input less the
// intersection. The two stars' edges there run a few units apart, so
// whole-unit crossings move each area by up to about 3e-4 of the inputs'
// sum, by either way of ours (the graphs 1.6e-4, snap rounding 3.1e-4,
// where both hold the identities to 5e-5 at 10^5): the identities are held
// to 1e-3 of that sum, which a lost or doubled region of the size of a
// sector would break, not a lost spike.
constexpr double kIdentityTolerance = 1e-3;

struct OperationAreas {
    double a = NAN, b = NAN;
    double unionArea = NAN, intersectionArea = NAN;
};

inline bench::Verdict CheckAreaIdentities(bool completed, double ours, int code, OperationAreas &areas,
                                          int unionCode, int intersectionCode)
{
    bench::Checker c;
    c.True("our operation did not complete", completed);
    const double scale = areas.a + areas.b;
    c.True("an area beyond both inputs'", ours <= scale * (1 + kSnappedAreaTolerance));
    if (code == unionCode) {
        areas.unionArea = ours;
        c.True("a union smaller than an input",
               ours >= std::max(areas.a, areas.b) * (1 - kSnappedAreaTolerance));
    } else if (code == intersectionCode) {
        areas.intersectionArea = ours;
        if (!std::isnan(areas.unionArea))
            c.Near("union and intersection against the inputs", areas.unionArea + ours, scale,
                   kIdentityTolerance * scale);
    } else if (!std::isnan(areas.intersectionArea)) {
        c.Near("difference against the first input less the intersection", ours,
               areas.a - areas.intersectionArea, kIdentityTolerance * scale);
    }
    return c.Result();
}

} // namespace polygon_bench
