// The editing operations timed against GEOS in the same run: recursive map
// reduction against GEOSSimplify (one random walk of 10^6 vertices, and 10^3
// lines of 10^3), and polygons from 10^4 polylines against GEOSPolygonize.
// Both sides start from the same point arrays and run in alternating
// rounds. Outside the clock the results are compared, and a case whose
// results differ fails: the reductions keep the same points in the same
// order (both are Douglas-Peucker with the same threshold), the polygons
// are as many with the same areas (exact: whole units). A square cut by a
// zigzag line of 2 x 10^4 points is timed against GEOS's noding and
// polygonizing of the same lines; the pieces are as many with the same
// areas.
#include "bench/editing/editing_checks.h"
#include "bench/support/bench_maps.h"
#include "engine/window/engine_startup.h"
#include "bench/support/bench_harness.h"
#include "engine/editing/operations/map_reduction.h"
#include "engine/editing/operations/polygon_building.h"
#include "engine/kernel/map_obj_arr.h"
#include "engine/kernel/window_access.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/editing/window_level/window_objects.h"
#include "engine/editing/window_level/window_points.h"

#include <geos_c.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Points = std::vector<MAP_COORDPT>;

Points RandomWalk(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> d(-20, 20);
    Points out(n);
    MAP_COORDPT p{0, 0};
    for (MAP_COORDPT &q : out) {
        q = p;
        p.x += d(random);
        p.y += d(random);
    }
    return out;
}

constexpr double kThreshold = 50.0;

const std::vector<Points> &Walks(size_t lines, size_t length)
{
    static std::vector<Points> one, many;
    std::vector<Points> &w = lines == 1 ? one : many;
    if (w.empty())
        for (size_t i = 0; i < lines; ++i)
            w.push_back(RandomWalk(length, unsigned(i + 1)));
    return w;
}

// Every line's kept points, for the check (outside the clock).
bench::ShapeTally OursKept(size_t lines, size_t length)
{
    bench::ShapeTally kept;
    Points out(length);
    for (const Points &w : Walks(lines, length)) {
        const unsigned long n = map_Reduce(w.data(), out.data(), w.size(), 0, kThreshold);
        kept.Add(reinterpret_cast<const int32_t *>(out.data()), uint32_t(n));
    }
    return kept;
}

class GeosContext {
public:
    GeosContext() : ctx(GEOS_init_r()) {}
    ~GeosContext() { GEOS_finish_r(ctx); }
    GEOSGeometry *Line(const Points &p) const
    {
        GEOSCoordSequence *s = GEOSCoordSeq_create_r(ctx, unsigned(p.size()), 2);
        for (unsigned i = 0; i < p.size(); ++i)
            GEOSCoordSeq_setXY_r(ctx, s, i, p[i].x, p[i].y);
        return GEOSGeom_createLineString_r(ctx, s);
    }
    GEOSContextHandle_t ctx;
};

bench::ShapeTally GeosKept(size_t lines, size_t length)
{
    const GeosContext geos;
    bench::ShapeTally kept;
    std::vector<int32_t> xy;
    for (const Points &w : Walks(lines, length)) {
        GEOSGeometry *line = geos.Line(w);
        GEOSGeometry *simple = GEOSSimplify_r(geos.ctx, line, kThreshold);
        const GEOSCoordSequence *s = GEOSGeom_getCoordSeq_r(geos.ctx, simple);
        unsigned n = 0;
        GEOSCoordSeq_getSize_r(geos.ctx, s, &n);
        xy.resize(2 * size_t(n));
        for (unsigned i = 0; i < n; ++i) {
            double x = 0, y = 0;
            GEOSCoordSeq_getXY_r(geos.ctx, s, i, &x, &y);
            xy[2 * i] = int32_t(std::lround(x));
            xy[2 * i + 1] = int32_t(std::lround(y));
        }
        kept.Add(xy.data(), n);
        GEOSGeom_destroy_r(geos.ctx, simple);
        GEOSGeom_destroy_r(geos.ctx, line);
    }
    return kept;
}

// A 70 x 70 grid whose every cell side is a polyline (9940 of them), in a
// shuffled order, with a few inner points on each side.
const std::vector<Points> &Network()
{
    static std::vector<Points> lines;
    if (lines.empty()) {
        const int n = 70, side = 30;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j < n; ++j) {
                lines.push_back(
                    {{j * side, i * side}, {j * side + 10, i * side}, {(j + 1) * side, i * side}});
                lines.push_back(
                    {{i * side, j * side}, {i * side, j * side + 10}, {i * side, (j + 1) * side}});
            }
        std::shuffle(lines.begin(), lines.end(), std::mt19937(5));
    }
    return lines;
}

double RingArea(const Points &ring)
{
    double twice = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const MAP_COORDPT &a = ring[i], &b = ring[(i + 1) % ring.size()];
        twice += double(a.x) * b.y - double(b.x) * a.y;
    }
    return std::fabs(twice) / 2;
}

// The faces' areas by each side, for the check (outside the clock).
editing_bench::FaceAreas OursFaces()
{
    CPolylineList edges;
    for (const Points &l : Network())
        edges.Add(l, 0);
    editing_bench::FaceAreas areas;
    for (const Points &ring : FindFaceRings(edges))
        areas.push_back({RingArea(ring)});
    return areas;
}

editing_bench::FaceAreas GeosFaces()
{
    const GeosContext geos;
    std::vector<GEOSGeometry *> geoms;
    for (const Points &l : Network())
        geoms.push_back(geos.Line(l));
    GEOSGeometry *result = GEOSPolygonize_r(geos.ctx, geoms.data(), unsigned(geoms.size()));
    editing_bench::FaceAreas areas;
    for (int i = 0; i < GEOSGetNumGeometries_r(geos.ctx, result); ++i) {
        double area = 0;
        GEOSArea_r(geos.ctx, GEOSGetGeometryN_r(geos.ctx, result, i), &area);
        areas.push_back({area});
    }
    GEOSGeom_destroy_r(geos.ctx, result);
    for (GEOSGeometry *g : geoms)
        GEOSGeom_destroy_r(geos.ctx, g);
    return areas;
}

// A square of side 10^6 and a zigzag line of 2 x 10^4 points across its
// middle, each point 49 right of the last and 100 up or down.
constexpr int32_t kCutSide = 1000000;

Points CutSquare() { return {{0, 0}, {0, kCutSide}, {kCutSide, kCutSide}, {kCutSide, 0}}; }

Points Zigzag()
{
    Points line{{-10, kCutSide / 2}};
    for (int32_t i = 0; i < 20000; ++i)
        line.push_back({10 + i * 49, kCutSide / 2 + (i % 2 ? 50 : -50)});
    // Level at both sides, so that both crossings are whole points.
    line.push_back({kCutSide - 10, kCutSide / 2});
    line.push_back({kCutSide + 10, kCutSide / 2});
    return line;
}

// The pieces of the square cut by the zigzag, as our cut makes them in the
// window's map; the pieces are deleted again, so that every run starts alike.
editing_bench::FaceAreas OursCut(HWND window, OBJHANDLE square, OBJHANDLE line)
{
    CMapObjArr pieces;
    PolylineCutPolygon(window, square, line, &pieces, 0);
    editing_bench::FaceAreas areas;
    for (int32_t i = 0; i < pieces.GetSize(); ++i) {
        int32_t n = 0;
        map_polygon_Get(window, pieces[i], &n, nullptr, 0);
        Points ring(size_t(std::max(n, 0)));
        ring.resize(size_t(map_polygon_Get(window, pieces[i], &n, ring.data(), n)));
        areas.push_back({RingArea(ring)});
        OBJHANDLE h = pieces[i];
        map_objects_Delete(window, &h, 1, 0);
    }
    return areas;
}

editing_bench::FaceAreas GeosCut(const GeosContext &geos)
{
    Points outline = CutSquare();
    outline.push_back(outline.front());
    GEOSGeometry *lines[2] = {geos.Line(outline), geos.Line(Zigzag())};
    GEOSGeometry *both = GEOSGeom_createCollection_r(geos.ctx, GEOS_MULTILINESTRING, lines, 2);
    GEOSGeometry *noded = GEOSUnaryUnion_r(geos.ctx, both);
    GEOSGeometry *faces = GEOSPolygonize_r(geos.ctx, &noded, 1);
    editing_bench::FaceAreas areas;
    for (int i = 0; i < GEOSGetNumGeometries_r(geos.ctx, faces); ++i) {
        double area = 0;
        GEOSArea_r(geos.ctx, GEOSGetGeometryN_r(geos.ctx, faces, i), &area);
        areas.push_back({area});
    }
    GEOSGeom_destroy_r(geos.ctx, faces);
    GEOSGeom_destroy_r(geos.ctx, noded);
    GEOSGeom_destroy_r(geos.ctx, both);
    return areas;
}

} // namespace

int main(int argc, char **argv)
{
    bench::Harness harness("editing: our time / GEOS's", argc, argv);
    if (harness.BadArguments())
        return 1;
    // The whole engine, started as the first map window record starts it.
    EngineStartup();
    const GeosContext geos;
    struct Reduction {
        const char *name;
        size_t lines, length;
    };
    for (const Reduction &r : {Reduction{"reduce one walk of 10^6", 1, 1000000},
                               Reduction{"reduce 10^3 lines of 10^3", 1000, 1000}}) {
        if (!harness.Wanted(r.name))
            continue;
        const std::vector<Points> &walks = Walks(r.lines, r.length); // made before either clock starts
        Points out(r.length);
        size_t oursKept = 0, geosKept = 0;
        harness.Run({r.name,
                     [&] {
                         oursKept = 0;
                         for (const Points &w : walks)
                             oursKept += map_Reduce(w.data(), out.data(), w.size(), 0, kThreshold);
                     },
                     [&] {
                         geosKept = 0;
                         for (const Points &w : walks) {
                             GEOSGeometry *line = geos.Line(w);
                             GEOSGeometry *simple = GEOSSimplify_r(geos.ctx, line, kThreshold);
                             geosKept += size_t(GEOSGetNumCoordinates_r(geos.ctx, simple));
                             GEOSGeom_destroy_r(geos.ctx, simple);
                             GEOSGeom_destroy_r(geos.ctx, line);
                         }
                     },
                     [&] {
                         bench::Checker c;
                         c.Equal("points kept in the timed runs", int64_t(oursKept), int64_t(geosKept));
                         const bench::Verdict v = editing_bench::CheckReduction(OursKept(r.lines, r.length),
                                                                                GeosKept(r.lines, r.length));
                         c.True(v.why, v.passed);
                         return c.Result();
                     },
                     0});
    }
    if (harness.Wanted("polygons from 9940 polylines")) {
        const std::vector<Points> &lines = Network();
        size_t oursFaces = 0;
        int geosFaces = 0;
        harness.Run({"polygons from 9940 polylines",
                     [&] {
                         CPolylineList edges;
                         for (const Points &l : lines)
                             edges.Add(l, 0);
                         oursFaces = FindFaceRings(edges).size();
                     },
                     [&] {
                         std::vector<GEOSGeometry *> geoms;
                         geoms.reserve(lines.size());
                         for (const Points &l : lines)
                             geoms.push_back(geos.Line(l));
                         GEOSGeometry *result =
                             GEOSPolygonize_r(geos.ctx, geoms.data(), unsigned(geoms.size()));
                         geosFaces = GEOSGetNumGeometries_r(geos.ctx, result);
                         GEOSGeom_destroy_r(geos.ctx, result);
                         for (GEOSGeometry *g : geoms)
                             GEOSGeom_destroy_r(geos.ctx, g);
                     },
                     [&] {
                         bench::Checker c;
                         c.Equal("faces in the timed runs", int64_t(oursFaces), geosFaces);
                         const bench::Verdict v = editing_bench::CheckFaces(OursFaces(), GeosFaces());
                         c.True(v.why, v.passed);
                         return c.Result();
                     },
                     0});
    }
    if (harness.Wanted("cut a square by a zigzag of 2 x 10^4 points")) {
        _WNDRES &rec = KeptForTheProcess<_WNDRES>();
        const HWND window = OpenBenchMapWindow(&rec, 100, 100, 0);
        Points square = CutSquare(), zigzag = Zigzag();
        OBJHANDLE layer = 0, polygon = 0, line = 0;
        map_layer_Create(window, &layer, nullptr, 0, -1, "Cut", 0, -1, 0, 1, 3, 0, 1);
        map_polygon_Create(window, &polygon, square.data(), int32_t(square.size()), 0);
        map_polyline_Create(window, &line, zigzag.data(), int32_t(zigzag.size()), 0);
        editing_bench::FaceAreas ours, reference;
        harness.Run({"cut a square by a zigzag of 2 x 10^4 points",
                     [&] { ours = OursCut(window, polygon, line); }, [&] { reference = GeosCut(geos); },
                     [&] {
                         bench::Checker c;
                         const bench::Verdict v = editing_bench::CheckFaces(ours, reference);
                         c.True(v.why, v.passed);
                         c.Equal("pieces", int64_t(ours.size()), 2);
                         return c.Result();
                     },
                     1.0});
    }
    return harness.Finish();
}
