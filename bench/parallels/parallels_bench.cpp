// The parallel line of a 10^4-vertex polyline (a wave whose turns stay
// under 90 degrees, offset where its bends cross themselves) against
// GEOSOffsetCurve of the same coordinates on the same side with mitred
// joins. Before the ratio counts, the two lines must lie within 1.5 map
// units of each other (Hausdorff distance): the editor moves each edge by a
// whole number of units and rounds its corners to whole units, which over
// ten thousand corners of shallow turns comes to a little over one unit
// somewhere. Ratio ours / GEOS, target at most 1.0.
#include "bench/support/bench_check.h"
#include "bench/support/bench_times.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include "editor/tools/parallels_tool.h"

#include <cmath>
#include <string>

namespace {

constexpr int kVertices = 10000;
constexpr int32_t kSpacing = 600;

TPoly Wave()
{
    TPoly line(false);
    for (int i = 0; i < kVertices; ++i)
        line.AddXY(i * 1000, int32_t(std::lround(3000 * std::sin(i * 0.35) + 800 * std::sin(i * 0.013))));
    return line;
}

struct Geos {
    Geos() : h(GEOS_init_r()) {}
    ~Geos() { GEOS_finish_r(h); }
    GEOSGeometry *Line(const TPoly &poly) const
    {
        const std::vector<TPoint> &p = poly.Points.Items();
        GEOSCoordSequence *s = GEOSCoordSeq_create_r(h, unsigned(p.size()), 2);
        for (size_t i = 0; i < p.size(); i++)
            GEOSCoordSeq_setXY_r(h, s, unsigned(i), p[i].x, p[i].y);
        return GEOSGeom_createLineString_r(h, s);
    }
    GEOSGeometry *Offset(const GEOSGeometry *g) const
    {
        return GEOSOffsetCurve_r(h, g, -kSpacing, 8, GEOSBUF_JOIN_MITRE, 10.0);
    }
    GEOSContextHandle_t h;
};

void OursParallel(benchmark::State &state)
{
    const TPoly line = Wave();
    TPoly result;
    for (auto _ : state) {
        result = TParallelModel::Parallel(line, kSpacing);
        benchmark::DoNotOptimize(result);
    }
    const Geos geos;
    GEOSGeometry *source = geos.Line(line);
    GEOSGeometry *reference = geos.Offset(source);
    GEOSGeometry *ours = geos.Line(result);
    double hausdorff = -1;
    GEOSHausdorffDistance_r(geos.h, ours, reference, &hausdorff);
    CheckResult(&state, "parallel", "Hausdorff distance to GEOS's curve (map units)", hausdorff, 0, {1.5, 0});
    for (GEOSGeometry *g : {source, reference, ours})
        GEOSGeom_destroy_r(geos.h, g);
}

void GeosParallel(benchmark::State &state)
{
    const Geos geos;
    GEOSGeometry *source = geos.Line(Wave());
    for (auto _ : state) {
        GEOSGeometry *result = geos.Offset(source);
        benchmark::DoNotOptimize(result);
        GEOSGeom_destroy_r(geos.h, result);
    }
    GEOSGeom_destroy_r(geos.h, source);
}

BENCHMARK(OursParallel)->Unit(benchmark::kMillisecond);
BENCHMARK(GeosParallel)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunRatioBenchmarks(
        argc, argv, 34, {{"parallel: ours / GEOS", "OursParallel", "GeosParallel", "parallel", "<= 1.0"}});
}
