// What the parallels benchmark compares: our parallel line against GEOS's
// offset curve of the same line. Both must be lines of at least two points
// with finite coordinates, lie within `tolerance` map units of each other
// (Hausdorff distance, by GEOS) and end where the other ends (in either
// direction: GEOS may walk an offset curve backwards).
#pragma once

#include "bench/support/bench_geos.h"
#include "bench/support/bench_harness.h"

#include <cmath>
#include <string>
#include <vector>

namespace parallels_bench {

using Line = std::vector<bench::XY>;

inline GEOSGeometry *LineString(const bench::GeosJudge &geos, const Line &line)
{
    GEOSCoordSequence *s = GEOSCoordSeq_create_r(geos.Handle(), unsigned(line.size()), 2);
    for (size_t i = 0; i < line.size(); ++i)
        GEOSCoordSeq_setXY_r(geos.Handle(), s, unsigned(i), line[i].first, line[i].second);
    return GEOSGeom_createLineString_r(geos.Handle(), s);
}

inline double Distance(const bench::XY &a, const bench::XY &b)
{
    return std::hypot(a.first - b.first, a.second - b.second);
}

inline bench::Verdict CheckParallel(const Line &ours, const Line &reference, double tolerance)
{
    bench::Checker c;
    for (const auto &[what, line] : {std::pair{"our line", &ours}, std::pair{"GEOS's curve", &reference}}) {
        c.True(std::string(what) + " has fewer than two points", line->size() >= 2);
        for (const bench::XY &p : *line)
            if (!std::isfinite(p.first) || !std::isfinite(p.second)) {
                c.Fail(std::string(what) + " has a coordinate that is not finite");
                break;
            }
    }
    if (!c.Passed())
        return c.Result();
    const bench::GeosJudge geos;
    GEOSGeometry *a = LineString(geos, ours), *b = LineString(geos, reference);
    double hausdorff = -1;
    if (!a || !b || GEOSHausdorffDistance_r(geos.Handle(), a, b, &hausdorff) != 1)
        c.Fail("GEOS could not measure the Hausdorff distance");
    else
        c.Near("Hausdorff distance to GEOS's curve (map units)", hausdorff, 0, tolerance);
    for (GEOSGeometry *g : {a, b})
        if (g)
            GEOSGeom_destroy_r(geos.Handle(), g);
    const double forwards =
        std::max(Distance(ours.front(), reference.front()), Distance(ours.back(), reference.back()));
    const double backwards =
        std::max(Distance(ours.front(), reference.back()), Distance(ours.back(), reference.front()));
    c.Near("distance of the ends from GEOS's ends (map units)", std::min(forwards, backwards), 0, tolerance);
    return c.Result();
}

} // namespace parallels_bench
