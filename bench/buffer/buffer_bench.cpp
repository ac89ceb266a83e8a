// Time of the buffer zones and of the polygon cut against GEOS on the same
// inputs, in alternating rounds. Buffers: polylines of 10^3 vertices,
// buffered by the default and the extended calculation and by GEOS with the
// same caps, joins and arc fineness. Two kinds of lines:
// - "winding" (10^3 lines): lines that meander about a main direction, as
//   roads and rivers do, and never cross themselves; their outline ring is
//   simple, and both calculations take it as the zone without the Boolean
//   union;
// - "looping" (10^2 lines): the heading wanders freely, so every line
//   crosses itself and the zone needs the union of its ring's overlaps.
// Cut: a star polygon of 10^5 vertices cut by a zigzag polyline that
// crosses it 80 times; GEOS takes the polygon less a thin band around the
// line. Both sides start from their inputs built beforehand.
//
// Checked before any ratio: every zone made, not empty, of GEOS's area
// within kAreaTolerance and a valid polygon by GEOS (its holes bridged);
// the cut's pieces keep the area GEOS keeps within kCutAreaTolerance, are
// about as many as GEOS's (kCutPiecesTolerance) and valid by GEOS. Ratio
// ours / GEOS, target at most 1.0.
// Run: build/<config>/bench/buffer/buffer [--rounds=N] [--filter=TEXT]
#include "bench/buffer/buffer_checks.h"
#include "engine/window/engine_startup.h"
#include "bench/support/bench_harness.h"

#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/polygon/buffer/buffer_outline.h"
#include "engine/polygon/cutting/polygon_cut.h"

namespace {

using Line = std::vector<MAP_COORDPT>;

constexpr int kVertices = 1000;
constexpr int64_t kSize = 50;
constexpr int kCircleSegments = 8;

std::vector<Line> MakeLines(int count, bool looping, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-0.15, 0.15), turn(-0.35, 0.35), step(80, 240),
        start(-1e7, 1e7), heading(0, 2 * M_PI), pace(0.02, 0.12);
    std::vector<Line> out;
    for (int l = 0; l < count; ++l) {
        double x = start(random), y = start(random), a = heading(random);
        const double base = a;
        double phase = 0;
        Line line;
        for (int i = 0; i < kVertices; ++i) {
            line.push_back({int32_t(std::lround(x)), int32_t(std::lround(y))});
            if (looping) {
                a += turn(random);
            } else {
                // Within a right angle of the main direction: never back.
                phase += pace(random);
                a = base + std::sin(phase) + jitter(random);
            }
            const double d = step(random);
            x += d * std::cos(a);
            y += d * std::sin(a);
        }
        out.push_back(std::move(line));
    }
    return out;
}

const std::vector<Line> &Lines(bool looping)
{
    static const std::vector<Line> winding = MakeLines(1000, false, 11);
    static const std::vector<Line> loops = MakeLines(100, true, 12);
    return looping ? loops : winding;
}

struct Style {
    const char *name;
    int corners, endings;
    int geosCap, geosJoin;
};

const Style kStyles[] = {
    {"round", mc_CornerRounded, mc_EndingsRounded, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND},
    {"mitre-square", mc_CornerSharped, mc_EndingsSquared, GEOSBUF_CAP_SQUARE, GEOSBUF_JOIN_MITRE},
    {"mitre-flat", mc_CornerSharped, mc_EndingsNo, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE},
};

BufferParameters Parameters(const Style &style)
{
    BufferParameters p;
    p.size = kSize;
    p.segments = kCircleSegments - 1;
    p.corners = style.corners;
    p.endings = style.endings;
    p.times = 15;
    return p;
}

GEOSGeometry *GeosLine(GEOSContextHandle_t ctx, const Line &line)
{
    GEOSCoordSequence *seq = GEOSCoordSeq_create_r(ctx, uint32_t(line.size()), 2);
    for (size_t i = 0; i < line.size(); ++i)
        GEOSCoordSeq_setXY_r(ctx, seq, uint32_t(i), line[i].x, line[i].y);
    return GEOSGeom_createLineString_r(ctx, seq);
}

GEOSGeometry *GeosZone(GEOSContextHandle_t ctx, const GEOSGeometry *line, const Style &style)
{
    return GEOSBufferWithStyle_r(ctx, line, double(kSize), kCircleSegments, style.geosCap, style.geosJoin,
                                 15.0);
}

const PointRing &CutPolygon()
{
    static const PointRing ring = [] {
        std::mt19937 random(5);
        std::uniform_real_distribution<double> radius(800000, 1000000);
        PointRing out;
        const int n = 100000;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n, r = radius(random);
            out.push_back({int32_t(std::lround(r * std::cos(a))), int32_t(std::lround(r * std::sin(a)))});
        }
        return out;
    }();
    return ring;
}

// A zigzag across the whole polygon: 40 legs from bottom to top and back.
const PointRing &Cutter()
{
    static const PointRing line = [] {
        PointRing out;
        for (int i = 0; i <= 40; ++i)
            out.push_back({-1100000 + i * 55000, (i % 2 ? 1100000 : -1100000)});
        return out;
    }();
    return line;
}

GEOSGeometry *GeosCutResult(GEOSContextHandle_t ctx, const GEOSGeometry *polygon, const GEOSGeometry *line)
{
    GEOSGeometry *band = GEOSBufferWithStyle_r(ctx, line, 0.5, 1, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, 5);
    GEOSGeometry *cut = GEOSDifference_r(ctx, polygon, band);
    GEOSGeom_destroy_r(ctx, band);
    return cut;
}

GEOSGeometry *GeosPolygon(GEOSContextHandle_t ctx, const PointRing &ring)
{
    GEOSCoordSequence *seq = GEOSCoordSeq_create_r(ctx, uint32_t(ring.size() + 1), 2);
    for (size_t i = 0; i <= ring.size(); ++i)
        GEOSCoordSeq_setXY_r(ctx, seq, uint32_t(i), ring[i % ring.size()].x, ring[i % ring.size()].y);
    return GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, seq), nullptr, 0);
}

// The rings of one of our zones, for the check.
buffer_bench::Zone ZoneOf(const BufferResult &r)
{
    buffer_bench::Zone zone;
    zone.made = r.outcome == BufferOutcome::Made && r.set;
    for (int32_t i = 0; zone.made && i < r.set->numPolygons; ++i) {
        bench::XYRing ring;
        const PlgList *p = r.set->points + r.set->polygons[i].firstPoint;
        for (int32_t k = 0; k < r.set->polygons[i].numPoints; ++k)
            ring.emplace_back(p[k].x, p[k].y);
        zone.rings.push_back(std::move(ring));
    }
    return zone;
}

bench::XYRing XYOf(const PointRing &ring)
{
    bench::XYRing out;
    for (const MAP_COORDPT &p : ring)
        out.emplace_back(p.x, p.y);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    bench::Harness harness("buffer: our time / GEOS's", argc, argv);
    if (harness.BadArguments())
        return 1;
    // The whole engine, started as the first map window record starts it.
    EngineStartup();
    const GEOSContextHandle_t h = GEOS_init_r();
    for (bool looping : {false, true}) {
        const std::vector<Line> &lines = Lines(looping);
        std::vector<GEOSGeometry *> geosLines;
        for (const Line &line : lines)
            geosLines.push_back(GeosLine(h, line));
        for (const Style &style : kStyles) {
            const BufferParameters parameters = Parameters(style);
            std::vector<GEOSGeometry *> geosZones;
            const auto dropGeos = [&] {
                for (GEOSGeometry *z : geosZones)
                    GEOSGeom_destroy_r(h, z);
                geosZones.clear();
            };
            const auto geosRun = [&] {
                dropGeos();
                for (GEOSGeometry *line : geosLines)
                    geosZones.push_back(GeosZone(h, line, style));
            };
            for (const int calculation : {0, 1}) {
                const std::string name = std::string(looping ? "looping/" : "winding/") + style.name +
                                         (calculation ? "/extended" : "/default") + " / GEOS";
                if (!harness.Wanted(name))
                    continue;
                std::vector<BufferResult> ours;
                const auto dropOurs = [&] {
                    for (const BufferResult &r : ours)
                        DeletePlgOpResult(r.set);
                    ours.clear();
                };
                harness.Run({name,
                             [&] {
                                 dropOurs();
                                 for (const Line &line : lines)
                                     ours.push_back(calculation
                                                        ? ExtendedBufferOutline(line, false, parameters)
                                                        : DefaultBufferOutline(line, false, parameters));
                             },
                             geosRun,
                             [&] {
                                 std::vector<buffer_bench::Zone> zones;
                                 for (const BufferResult &r : ours)
                                     zones.push_back(ZoneOf(r));
                                 std::vector<double> areas;
                                 for (GEOSGeometry *z : geosZones) {
                                     double area = 0;
                                     GEOSArea_r(h, z, &area);
                                     areas.push_back(area);
                                 }
                                 return buffer_bench::CheckZones(zones, areas);
                             },
                             1.0});
                dropOurs();
            }
            dropGeos();
        }
        for (GEOSGeometry *line : geosLines)
            GEOSGeom_destroy_r(h, line);
    }

    if (harness.Wanted("cut/100000 / GEOS")) {
        GEOSGeometry *polygon = GeosPolygon(h, CutPolygon());
        GEOSGeometry *line = GeosLine(h, Cutter());
        std::vector<PointRing> pieces;
        GEOSGeometry *cut = nullptr;
        harness.Run({"cut/100000 / GEOS", [&] { pieces = SplitRingByPolyline(CutPolygon(), Cutter()); },
                     [&] {
                         GEOSGeom_destroy_r(h, cut);
                         cut = GeosCutResult(h, polygon, line);
                     },
                     [&] {
                         std::vector<bench::XYRing> rings;
                         for (const PointRing &piece : pieces)
                             rings.push_back(XYOf(piece));
                         double area = 0;
                         if (!cut || !GEOSArea_r(h, cut, &area))
                             return bench::Verdict{false, "GEOS made no cut"};
                         return buffer_bench::CheckCut(rings, GEOSGetNumGeometries_r(h, cut), area);
                     },
                     1.0});
        for (GEOSGeometry *g : {polygon, line, cut})
            if (g)
                GEOSGeom_destroy_r(h, g);
    }
    GEOS_finish_r(h);
    return harness.Finish();
}
