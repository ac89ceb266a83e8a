// What the buffer benchmark checks: every zone made, of GEOS's area and a
// valid polygon by GEOS; the cut's pieces as many as GEOS's, of its area,
// and valid.
#pragma once

#include "bench/support/bench_geos.h"
#include "bench/support/bench_harness.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace buffer_bench {

// A zone's area may differ from GEOS's by this share: both draw the arcs
// with 8 segments to the quarter turn, but not through the same points.
constexpr double kAreaTolerance = 0.002;
// The cut's pieces together cover the polygon less GEOS's band of half a
// unit along the line, within this share; their number is GEOS's within
// the second share (where the line grazes a corner of the star, the band
// cuts off a sliver that the cut leaves on its piece, or the other way).
constexpr double kCutAreaTolerance = 1e-4;
constexpr double kCutPiecesTolerance = 0.005;

// Our zones turn clockwise and carry their holes by bridges.
constexpr int kZoneOuterSign = -1;

// One of our zones: whether it was made, and its rings.
struct Zone {
    bool made = false;
    std::vector<bench::XYRing> rings;
};

inline double ZoneArea(const Zone &zone)
{
    double area = 0;
    for (const bench::XYRing &r : zone.rings)
        area -= bench::TwiceSignedArea(r) / 2;
    return area;
}

// Every zone made, not empty, of GEOS's area within kAreaTolerance and
// valid by GEOS; the first wrong zone is described.
inline bench::Verdict CheckZones(const std::vector<Zone> &ours, const std::vector<double> &geosAreas)
{
    bench::Checker c;
    c.Equal("zones", int64_t(ours.size()), int64_t(geosAreas.size()));
    const bench::GeosJudge geos;
    int64_t wrong = 0;
    std::string first;
    for (size_t i = 0; i < ours.size() && i < geosAreas.size(); ++i) {
        const double area = ZoneArea(ours[i]);
        std::string why;
        if (!ours[i].made)
            why = "not made";
        else if (!(area > 0))
            why = "empty";
        else if (!(std::fabs(area - geosAreas[i]) <= kAreaTolerance * geosAreas[i]))
            why = "area " + std::to_string(area) + " against GEOS's " + std::to_string(geosAreas[i]);
        else
            why = geos.BridgedRingsInvalidity(ours[i].rings, kZoneOuterSign);
        if (why.empty())
            continue;
        if (wrong++ == 0)
            first = "zone " + std::to_string(i) + ": " + why;
    }
    if (wrong)
        c.Fail(std::to_string(wrong) + " wrong zones, first " + first);
    return c.Result();
}

// The cut's pieces against GEOS's polygon less a thin band along the line.
inline bench::Verdict CheckCut(const std::vector<bench::XYRing> &pieces, int64_t geosPieces, double geosArea)
{
    bench::Checker c;
    c.Near("pieces", double(pieces.size()), double(geosPieces), 0, kCutPiecesTolerance);
    c.Near("area of the pieces", bench::PiecesArea(pieces), geosArea, 0, kCutAreaTolerance);
    bench::CheckPiecesValid(c, "the pieces", pieces);
    return c.Result();
}

} // namespace buffer_bench
