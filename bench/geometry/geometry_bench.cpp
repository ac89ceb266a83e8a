// Point-in-polygon, perimeter and area of one ring of 10^3 .. 10^6 vertices,
// by the editing geometry and by GEOS, in alternating rounds on rings built
// beforehand:
// - contains: 1000 queries, each side preparing the ring once in the run
//   (ours PolygonPrepared, its edges sorted into bands of height; GEOS
//   GEOSPrepare with the index it builds at the first question) and asking
//   the same 1000: the way of both for many questions on one ring, the
//   index paid in the run as a caller with these questions pays it;
// - many queries: the same 1000 queries, on a ring each side prepared and
//   indexed before the clock starts (the questions alone);
// - length and area against GEOSLength and GEOSArea.
// Checked first: the same answer to every query, length and area within
// 1e-9 of GEOS's (both sum the same doubles, in another order). Ratio
// ours / GEOS, target at most 1.0.
// Run: build/<config>/bench/geometry/geometry [--rounds=N] [--filter=TEXT]
#include "bench/geometry/geometry_checks.h"
#include "engine/window/engine_startup.h"
#include "bench/support/bench_harness.h"

#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/geometry/point_set.h"
#include "engine/editing/set_geometry.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"

namespace {
std::vector<MAP_COORDPT> Star(int vertices, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> radius(500000, 1000000);
    std::vector<MAP_COORDPT> ring;
    for (int i = 0; i < vertices; i++) {
        const double angle = 2 * M_PI * i / vertices;
        const double r = radius(random);
        ring.push_back(
            {int32_t(std::lround(r * std::cos(angle))), int32_t(std::lround(r * std::sin(angle)))});
    }
    return ring;
}

std::vector<MAP_COORDPT> Queries(int n)
{
    std::mt19937 random(99);
    std::uniform_int_distribution<int> c(-900000, 900000);
    std::vector<MAP_COORDPT> q(n);
    for (MAP_COORDPT &p : q)
        p = {c(random), c(random)};
    return q;
}

// The ring as an engine polygon in a store of its own.
struct EngineRing {
    explicit EngineRing(const std::vector<MAP_COORDPT> &points)
    {
        static const bool classes = InitGraphClasses(0) == 1;
        (void)classes;
        kernel = KernelNew(EngineStartup());
        object = CreateOBJect(kernel, CLASS_POLYGON);
        PointSetReplacePoints(kernel, &object, points.data(), uint32_t(points.size()));
    }
    ~EngineRing() { KernelDelete(kernel); }
    OBJectKernel *kernel = nullptr;
    OBJHANDLE object = 0;
};

struct GeosRing {
    explicit GeosRing(const std::vector<MAP_COORDPT> &points)
    {
        h = GEOS_init_r();
        GEOSCoordSequence *s = GEOSCoordSeq_create_r(h, unsigned(points.size() + 1), 2);
        for (size_t i = 0; i <= points.size(); ++i) {
            const MAP_COORDPT &p = points[i % points.size()];
            GEOSCoordSeq_setXY_r(h, s, unsigned(i), p.x, p.y);
        }
        polygon = GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, s), nullptr, 0);
    }
    ~GeosRing()
    {
        GEOSGeom_destroy_r(h, polygon);
        GEOS_finish_r(h);
    }
    GEOSContextHandle_t h;
    GEOSGeometry *polygon;
};

// The query points (Queries) as GEOS points in a ring's context, destroyed
// with this.
struct GeosPoints {
    GeosPoints(const GeosRing &ring, int queries) : h(ring.h)
    {
        for (const MAP_COORDPT &p : Queries(queries)) {
            GEOSCoordSequence *s = GEOSCoordSeq_create_r(h, 1, 2);
            GEOSCoordSeq_setXY_r(h, s, 0, p.x, p.y);
            all.push_back(GEOSGeom_createPoint_r(h, s));
        }
    }
    ~GeosPoints()
    {
        for (GEOSGeometry *p : all)
            GEOSGeom_destroy_r(h, p);
    }
    GEOSContextHandle_t h;
    std::vector<GEOSGeometry *> all;
};

constexpr int kQueries = 1000; // per ring and run

} // namespace

int main(int argc, char **argv)
{
    bench::Harness harness("geometry: our time / GEOS's", argc, argv);
    if (harness.BadArguments())
        return 1;
    // The whole engine, started as the first map window record starts it.
    EngineStartup();
    for (const int n : {1000, 10000, 100000, 1000000}) {
        const std::string size = std::to_string(n);
        for (const bool preparedBefore : {false, true}) {
            if (preparedBefore && n != 1000 && n != 100000)
                continue;
            const std::string name = preparedBefore ? "many queries/" + size + " / ring prepared beforehand"
                                                    : "contains/" + size + " / ring prepared in the run";
            if (!harness.Wanted(name))
                continue;
            const auto ring = Star(n, 1);
            const auto points = Queries(kQueries);
            EngineRing e(ring);
            const GeosRing g(ring);
            const GeosPoints pts(g, kQueries);
            const GEOSPreparedGeometry *prepared = preparedBefore ? GEOSPrepare_r(g.h, g.polygon) : nullptr;
            if (prepared) // the index is built at the first query, before the clock starts
                GEOSPreparedContains_r(g.h, prepared, pts.all[0]);
            const PreparedRing ready = preparedBefore ? PolygonPrepared(e.kernel, e.object) : PreparedRing();
            std::vector<char> ours(points.size()), geos(points.size());
            bench::Case c{name,
                          [&] {
                              const PreparedRing made =
                                  preparedBefore ? PreparedRing() : PolygonPrepared(e.kernel, e.object);
                              const PreparedRing &ask = preparedBefore ? ready : made;
                              for (size_t i = 0; i < points.size(); ++i)
                                  ours[i] = char(ask.Contains(points[i]));
                          },
                          [&] {
                              const GEOSPreparedGeometry *ask =
                                  prepared ? prepared : GEOSPrepare_r(g.h, g.polygon);
                              for (size_t i = 0; i < pts.all.size(); ++i)
                                  geos[i] = char(GEOSPreparedContains_r(g.h, ask, pts.all[i]));
                              if (!prepared)
                                  GEOSPreparedGeom_destroy_r(g.h, ask);
                          },
                          [&] { return geometry_bench::CheckAnswers(ours, geos); }, 1.0};
            harness.Run(c);
            if (prepared)
                GEOSPreparedGeom_destroy_r(g.h, prepared);
        }
        // A ring's measure by both sides: the engine's from the object, GEOS's
        // from its polygon.
        struct Measure {
            const char *name, *what;
            uint32_t seed;
            double (*ours)(const EngineRing &);
            int (*geos)(GEOSContextHandle_t, const GEOSGeometry *, double *);
        };
        const Measure measures[] = {
            {"length", "perimeter", 2,
             [](const EngineRing &e) { return SetOfLinesegmentLength(e.kernel, e.object, 1); }, GEOSLength_r},
            {"area", "area", 3,
             [](const EngineRing &e) {
                 PointSetAccess a;
                 LockPointSet(e.kernel, e.object, a);
                 return std::fabs(PointSetArea(a));
             },
             GEOSArea_r},
        };
        for (const Measure &m : measures) {
            const std::string name = std::string(m.name) + "/" + size + " / GEOS";
            if (!harness.Wanted(name))
                continue;
            const auto ring = Star(n, m.seed);
            const EngineRing e(ring);
            const GeosRing g(ring);
            double ours = 0, geos = 0;
            harness.Run({name, [&] { ours = m.ours(e); }, [&] { m.geos(g.h, g.polygon, &geos); },
                         [&] { return geometry_bench::CheckMeasure(m.what, ours, geos); }, 1.0});
        }
    }
    return harness.Finish();
}
