// The parallel line of a 10^4-vertex polyline (a wave whose turns stay
// under 90 degrees, offset where its bends cross themselves) against
// GEOSOffsetCurve of the same coordinates on the same side with mitred
// joins, both from lines built before the clock starts, in alternating
// rounds (bench_harness.h) timed by processor time. Checked after the
// warm-up and the last round (parallels_checks.h): the two lines lie within
// 1.5 map units of each other (Hausdorff distance) and end at the same
// places: the editor moves each edge by a whole number of units and rounds
// its corners to whole units, which over ten thousand corners of shallow
// turns comes to a little over one unit somewhere. Target: ours takes at
// most GEOS's time.
// Run: build/<config>/bench/parallels/parallels [--rounds=N]
#include "bench/parallels/parallels_checks.h"
#include "bench/support/bench_harness.h"

#include <geos_c.h>

#include "editor/tools/parallels_tool.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kVertices = 10000;
constexpr int32_t kSpacing = 600;
constexpr double kTolerance = 1.5;

TPoly Wave()
{
    TPoly line(false);
    for (int i = 0; i < kVertices; ++i)
        line.AddXY(i * 1000, int32_t(std::lround(3000 * std::sin(i * 0.35) + 800 * std::sin(i * 0.013))));
    return line;
}

parallels_bench::Line PointsOf(const TPoly &poly)
{
    parallels_bench::Line out;
    for (const TPoint &p : poly.Points.Items())
        out.emplace_back(p.x, p.y);
    return out;
}

parallels_bench::Line PointsOf(GEOSContextHandle_t h, const GEOSGeometry *g)
{
    parallels_bench::Line out;
    const GEOSCoordSequence *s =
        g && GEOSGeomTypeId_r(h, g) == GEOS_LINESTRING ? GEOSGeom_getCoordSeq_r(h, g) : nullptr;
    unsigned n = 0;
    if (!s || !GEOSCoordSeq_getSize_r(h, s, &n))
        return out;
    for (unsigned i = 0; i < n; ++i) {
        double x = 0, y = 0;
        GEOSCoordSeq_getXY_r(h, s, i, &x, &y);
        out.emplace_back(x, y);
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    bench::Harness harness("parallels: our processor time / GEOS's", argc, argv);
    if (harness.BadArguments())
        return 1;
    const TPoly line = Wave();
    const parallels_bench::Line linePoints = PointsOf(line);
    const bench::GeosJudge geos;
    const GEOSContextHandle_t h = geos.Handle();
    GEOSGeometry *source = parallels_bench::LineString(geos, linePoints);
    TPoly ours;
    GEOSGeometry *reference = nullptr;
    harness.Run(
        {"parallel line / GEOSOffsetCurve", [&] { ours = TParallelModel::Parallel(line, kSpacing); },
         [&] {
             GEOSGeom_destroy_r(h, reference);
             reference = GEOSOffsetCurve_r(h, source, -kSpacing, 8, GEOSBUF_JOIN_MITRE, 10.0);
         },
         [&] { return parallels_bench::CheckParallel(PointsOf(ours), PointsOf(h, reference), kTolerance); },
         1.0});
    GEOSGeom_destroy_r(h, reference);
    GEOSGeom_destroy_r(h, source);
    return harness.Finish();
}
