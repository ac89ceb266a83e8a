// The editor's geometry against references, each result checked first:
// - a stencil cut of a 10^4-vertex ring by a 10^3-vertex stencil that
//   crosses it 200 times, and the clip of a wavy 10^5-vertex ring to a box,
//   against GEOSIntersection of the same rings built beforehand: the areas
//   must agree within the rounding of the new crossing points (relative
//   1e-6); ratio ours / GEOS, target at most 1.0;
// - the point tree's Nearest among 10^5 points against a plain loop over
//   them: the same point for every query; ratio loop / ours, target at
//   least 50.
#include "bench/support/bench_check.h"
#include "bench/support/bench_times.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include "editor/shell/geometry/clip_box.h"
#include "editor/shell/geometry/points_tree.h"
#include "editor/shell/geometry/poly.h"
#include "editor/shell/geometry/stencil.h"

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// A ring round the origin whose radius is base + amplitude * sin(waves * a)
// + a random jitter of up to jitter units.
TPoly Ring(int vertices, double base, double amplitude, int waves, int jitter, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-jitter, jitter);
    TPoly ring(true);
    for (int i = 0; i < vertices; i++) {
        const double a = 2 * M_PI * i / vertices;
        const double r = base + amplitude * std::sin(waves * a) + noise(random);
        ring.AddXY(int32_t(std::lround(r * std::cos(a))), int32_t(std::lround(r * std::sin(a))));
    }
    ring.SetClockwise(false);
    return ring;
}

// The polygon of the cut: nearly a circle of 10 km; the stencil: a flower of
// 100 petals whose outline crosses the circle twice per petal.
TPoly CutPolygon() { return Ring(10000, 1000000, 0, 0, 100, 1); }
TPoly CutStencil() { return Ring(1000, 1000000, 50000, 100, 0, 2); }
// The ring of the clip: a wavy outline of 10 km radius, 40 waves of 2 km,
// whose waves the box's sides cut many times.
TPoly ClipRing() { return Ring(100000, 1000000, 200000, 40, 100, 3); }
const TClipBox kBox({-600000, -400000}, {700000, 800000});

struct Geos {
    Geos() : h(GEOS_init_r()) {}
    ~Geos() { GEOS_finish_r(h); }
    GEOSGeometry *Polygon(const TPoly &ring) const
    {
        const std::vector<TPoint> &p = ring.Points.Items();
        GEOSCoordSequence *s = GEOSCoordSeq_create_r(h, unsigned(p.size() + 1), 2);
        for (size_t i = 0; i <= p.size(); i++)
            GEOSCoordSeq_setXY_r(h, s, unsigned(i), p[i % p.size()].x, p[i % p.size()].y);
        return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, s), nullptr, 0);
    }
    double Area(const GEOSGeometry *g) const
    {
        double a = 0;
        GEOSArea_r(h, g, &a);
        return a;
    }
    GEOSContextHandle_t h;
};

// Square map units of the pieces.
double AreaOf(TPolys &pieces)
{
    double area = 0;
    for (TPoly &p : pieces.Items())
        area += p.Area() * 10000;
    return area;
}

constexpr Tolerance kAreaTolerance{0, 1e-6};

// GEOSIntersection of the two rings, timed; its area for the check.
double GeosIntersection(benchmark::State &state, const TPoly &a, const TPoly &b)
{
    const Geos geos;
    GEOSGeometry *ga = geos.Polygon(a), *gb = geos.Polygon(b);
    double area = 0;
    for (auto _ : state) {
        GEOSGeometry *result = GEOSIntersection_r(geos.h, ga, gb);
        state.PauseTiming();
        area = geos.Area(result);
        GEOSGeom_destroy_r(geos.h, result);
        state.ResumeTiming();
    }
    GEOSGeom_destroy_r(geos.h, ga);
    GEOSGeom_destroy_r(geos.h, gb);
    return area;
}

double GeosReferenceArea(const TPoly &a, const TPoly &b)
{
    const Geos geos;
    GEOSGeometry *ga = geos.Polygon(a), *gb = geos.Polygon(b);
    GEOSGeometry *result = GEOSIntersection_r(geos.h, ga, gb);
    const double area = geos.Area(result);
    for (GEOSGeometry *g : {ga, gb, result})
        GEOSGeom_destroy_r(geos.h, g);
    return area;
}

void OursStencilCut(benchmark::State &state)
{
    TPoly polygon = CutPolygon(), stencil = CutStencil();
    TStencil cutter;
    double area = 0;
    for (auto _ : state) {
        TCutResult result = cutter.Cut(polygon, stencil);
        state.PauseTiming();
        area = result.Outcome == TCutResult::Pieces ? AreaOf(result.Polys) : -1;
        state.ResumeTiming();
    }
    CheckResult(&state, "stencil cut", "crossings", double(cutter.StencilPoints().size()), 200);
    CheckResult(&state, "stencil cut", "area", area, GeosReferenceArea(polygon, stencil), kAreaTolerance);
}

void GeosStencilCut(benchmark::State &state)
{
    benchmark::DoNotOptimize(GeosIntersection(state, CutPolygon(), CutStencil()));
}

void OursBoxClip(benchmark::State &state)
{
    const TPoly ring = ClipRing();
    double area = 0;
    for (auto _ : state) {
        TPolys result = kBox.Clip(ring);
        state.PauseTiming();
        area = AreaOf(result);
        state.ResumeTiming();
    }
    TPoly box = GeometryFactory().Rectangle(kBox.Min.x, kBox.Min.y, kBox.Max.x, kBox.Max.y);
    CheckResult(&state, "box clip", "area", area, GeosReferenceArea(ring, box), kAreaTolerance);
}

void GeosBoxClip(benchmark::State &state)
{
    TPoly box = GeometryFactory().Rectangle(kBox.Min.x, kBox.Min.y, kBox.Max.x, kBox.Max.y);
    benchmark::DoNotOptimize(GeosIntersection(state, ClipRing(), box));
}

// 10^5 points over a national grid's extent and the positions asked about.
constexpr int kTreePoints = 100000;
constexpr int kQueries = 1000;

std::vector<TPoint> RandomPoints(int n, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> x(0, 70000000), y(0, 130000000);
    std::vector<TPoint> points(size_t(n), TPoint{});
    for (TPoint &p : points)
        p = {x(random), y(random)};
    return points;
}

// Differences within the grid's extent: the squares and their sums fit 64
// bits.
int64_t Square(int64_t d) { return d * d; }

// The index of the nearest point by exact squared distance, the first on
// ties.
size_t BruteNearest(const std::vector<TPoint> &points, const TPoint &to)
{
    size_t best = 0;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < points.size(); i++)
        if (const int64_t d = Square(int64_t(points[i].x) - to.x) + Square(int64_t(points[i].y) - to.y);
            d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    return best;
}

void OursNearest(benchmark::State &state)
{
    const std::vector<TPoint> points = RandomPoints(kTreePoints, 4), queries = RandomPoints(kQueries, 5);
    std::vector<size_t> index(points.size());
    TPointsTree tree;
    for (size_t i = 0; i < points.size(); i++) {
        index[i] = i;
        tree.Add(points[i], &index[i]);
    }
    std::vector<size_t> answers(queries.size());
    for (auto _ : state)
        for (size_t q = 0; q < queries.size(); q++)
            answers[q] = *static_cast<const size_t *>(tree.Nearest(queries[q])->Data);
    int same = 0;
    for (size_t q = 0; q < queries.size(); q++)
        same += answers[q] == BruteNearest(points, queries[q]);
    CheckResult(&state, "nearest", "queries answered alike", same, double(queries.size()));
}

void LoopNearest(benchmark::State &state)
{
    const std::vector<TPoint> points = RandomPoints(kTreePoints, 4), queries = RandomPoints(kQueries, 5);
    size_t sum = 0;
    for (auto _ : state)
        for (const TPoint &q : queries)
            sum += BruteNearest(points, q);
    benchmark::DoNotOptimize(sum);
}

BENCHMARK(OursStencilCut)->Unit(benchmark::kMillisecond);
BENCHMARK(GeosStencilCut)->Unit(benchmark::kMillisecond);
BENCHMARK(OursBoxClip)->Unit(benchmark::kMillisecond);
BENCHMARK(GeosBoxClip)->Unit(benchmark::kMillisecond);
BENCHMARK(OursNearest)->Unit(benchmark::kMillisecond);
BENCHMARK(LoopNearest)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunRatioBenchmarks(
        argc, argv, 34,
        {{"stencil cut: ours / GEOS", "OursStencilCut", "GeosStencilCut", "stencil cut", "<= 1.0"},
         {"box clip: ours / GEOS", "OursBoxClip", "GeosBoxClip", "box clip", "<= 1.0"},
         {"nearest: plain loop / ours", "LoopNearest", "OursNearest", "nearest", ">= 50"}});
}
