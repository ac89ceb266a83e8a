// The display clipping of a random polyline of a million segments that
// enters and leaves the clip rectangle again and again (a random walk over
// an area four times the rectangle's: about a quarter of the points lie
// inside and the line crosses the rectangle's edges tens of thousands of
// times), each case in alternating rounds (bench_harness.h) timed by
// processor time, on inputs built before the clock starts:
// - against a plain loop that tests each point against the rectangle and
//   copies it (the floor of any clipper; target: at most twice its time).
//   Checked: our runs against a segment-by-segment clip in doubles
//   (Liang-Barsky, worked out beforehand; the same runs in the same order,
//   every point within one unit: our crossings are truncated to whole
//   units), and the loop's points all among ours in their order;
// - against GEOS's rectangle clip (GEOSClipByRect) of the same line (no
//   target): the same runs in the same order, every point within one unit;
// - the polygon of the same points clipped, timed alone (no reference):
//   closed, inside the rectangle, its source vertices the source points
//   inside the rectangle in order, and its signed area that of a clip of
//   the ring edge by edge in doubles (Sutherland-Hodgman, which keeps the
//   winding number over the rectangle as ours must).
// The checks are in clipping_checks.h.
// Run: build/<config>/bench/clipping/clipping [--rounds=N] [--filter=TEXT]
#include "bench/clipping/clipping_checks.h"
#include "engine/window/engine_startup.h"
#include "bench/support/bench_harness.h"
#include "engine/view/clipping/point_clipping.h"

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using clipping_bench::Point;
using clipping_bench::Runs;

constexpr int32_t kSegments = 1000000;
constexpr int32_t kPoints = kSegments + 1;
constexpr MAP_COORDRECT kRect{0, 0, 400000, 300000};
const clipping_bench::Rect kCheckRect{kRect.x1, kRect.y1, kRect.x2, kRect.y2};

struct Fixture {
    Buffer polyline, polygon, clipped, parts, codes;
    std::vector<MAP_COORDPT> points;
    Fixture()
    {
        std::mt19937 rng(11);
        std::uniform_int_distribution<int32_t> step(-9000, 9000);
        points.resize(kPoints);
        MAP_COORDPT p{200000, 150000};
        for (MAP_COORDPT &q : points) {
            p.x = std::clamp(p.x + step(rng), -200000, 600000);
            p.y = std::clamp(p.y + step(rng), -150000, 450000);
            q = p;
        }
        BufferInit(&polyline, POINTBUFFER_POLYLINE, 8, 20);
        BufferInit(&polygon, POINTBUFFER_POLYGON, 8, 20);
        BufferInit(&clipped, 0, 8, 20);
        BufferInit(&parts, 0, 4, 20);
        BufferInit(&codes, 0, 1, 20);
        BufferFill(&polyline, points.data(), kPoints);
        std::vector<MAP_COORDPT> ring = points;
        ring.push_back(ring.front());
        BufferFill(&polygon, ring.data(), uint32_t(ring.size()));
    }
    ~Fixture()
    {
        for (Buffer *b : {&polyline, &polygon, &clipped, &parts, &codes})
            BufferDelete(b);
    }
    Fixture(const Fixture &) = delete;
    Fixture &operator=(const Fixture &) = delete;

    // The runs a polyline clip left in the buffers.
    Runs ClippedRuns(int32_t runs)
    {
        Runs out;
        const auto *xy = static_cast<const MAP_COORDPT *>(BufferLock(&clipped));
        const auto *pairs = static_cast<const int32_t *>(BufferLock(&parts));
        for (int32_t r = 0; r < runs && xy && pairs; ++r) {
            out.emplace_back();
            for (int32_t k = 0; k < pairs[2 * r + 1]; ++k)
                out.back().emplace_back(xy[pairs[2 * r] + k].x, xy[pairs[2 * r] + k].y);
        }
        BufferUnLock(&parts);
        BufferUnLock(&clipped);
        return out;
    }
};

// The runs of a polyline inside the rectangle by clipping each segment on
// its own (Liang-Barsky, in doubles): a run goes on while each segment's
// clipped part starts where the last one ended.
Runs ReferenceRuns(const std::vector<MAP_COORDPT> &points, const MAP_COORDRECT &r)
{
    Runs runs;
    bool open = false;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const double x0 = points[i].x, y0 = points[i].y;
        const double dx = points[i + 1].x - x0, dy = points[i + 1].y - y0;
        double t0 = 0, t1 = 1;
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {x0 - r.x1, r.x2 - x0, y0 - r.y1, r.y2 - y0};
        bool visible = true;
        for (int k = 0; k < 4 && visible; ++k) {
            if (p[k] == 0) {
                visible = q[k] >= 0;
            } else {
                const double t = q[k] / p[k];
                if (p[k] < 0)
                    t0 = std::max(t0, t);
                else
                    t1 = std::min(t1, t);
                visible = t0 <= t1;
            }
        }
        if (!visible) {
            open = false;
            continue;
        }
        if (!open || t0 > 0) {
            runs.push_back({{x0 + t0 * dx, y0 + t0 * dy}});
            open = true;
        }
        runs.back().push_back({x0 + t1 * dx, y0 + t1 * dy});
        open = t1 == 1;
    }
    return runs;
}

// The ring (closed) clipped edge by edge to each side of the rectangle in
// turn (Sutherland-Hodgman, in doubles); its signed area.
double ReferencePolygonArea(const std::vector<MAP_COORDPT> &points, const MAP_COORDRECT &r)
{
    std::vector<Point> ring;
    for (const MAP_COORDPT &p : points)
        ring.emplace_back(p.x, p.y);
    // Each side: a coordinate (0: x, 1: y), its limit, and whether inside
    // is at most the limit.
    const struct {
        int axis;
        double limit;
        bool below;
    } sides[] = {
        {0, double(r.x1), false}, {0, double(r.x2), true}, {1, double(r.y1), false}, {1, double(r.y2), true}};
    for (const auto &side : sides) {
        const auto value = [&](const Point &p) { return side.axis == 0 ? p.first : p.second; };
        const auto in = [&](const Point &p) {
            return side.below ? value(p) <= side.limit : value(p) >= side.limit;
        };
        std::vector<Point> out;
        for (size_t i = 0; i < ring.size(); ++i) {
            const Point &a = ring[i], &b = ring[(i + 1) % ring.size()];
            if (in(a))
                out.push_back(a);
            if (in(a) != in(b)) {
                const double t = (side.limit - value(a)) / (value(b) - value(a));
                out.emplace_back(a.first + t * (b.first - a.first), a.second + t * (b.second - a.second));
            }
        }
        ring = std::move(out);
    }
    if (!ring.empty())
        ring.push_back(ring.front());
    return clipping_bench::TwiceArea(ring) / 2;
}

std::vector<Point> InsidePoints(const std::vector<MAP_COORDPT> &points)
{
    std::vector<Point> inside;
    for (const MAP_COORDPT &p : points)
        if (kCheckRect.Holds({p.x, p.y}))
            inside.emplace_back(p.x, p.y);
    return inside;
}

// GEOS's clip: its lines, in order (a line string or a collection of them;
// a lone point where the line only touches the rectangle is not a run).
Runs GeosRuns(GEOSContextHandle_t h, const GEOSGeometry *g)
{
    Runs runs;
    if (!g)
        return runs;
    const int parts = GEOSGetNumGeometries_r(h, g);
    for (int i = 0; i < parts; ++i) {
        const GEOSGeometry *part = GEOSGetGeometryN_r(h, g, i);
        if (GEOSGeomTypeId_r(h, part) != GEOS_LINESTRING)
            continue;
        const GEOSCoordSequence *s = GEOSGeom_getCoordSeq_r(h, part);
        unsigned n = 0;
        GEOSCoordSeq_getSize_r(h, s, &n);
        runs.emplace_back();
        for (unsigned k = 0; k < n; ++k) {
            double x = 0, y = 0;
            GEOSCoordSeq_getXY_r(h, s, k, &x, &y);
            runs.back().emplace_back(x, y);
        }
    }
    return runs;
}

} // namespace

int main(int argc, char **argv)
{
    bench::Harness harness("clipping: our processor time / the reference's", argc, argv);
    if (harness.BadArguments())
        return 1;
    // The whole engine, started as the first map window record starts it.
    EngineStartup();
    Fixture f;

    int32_t runs = 0;
    const auto clipPolyline = [&] {
        ClipPolyline(&f.polyline, kPoints, &f.clipped, &f.parts, &kRect, &runs);
    };

    const std::string plainName = "polyline clip / plain inside-and-copy loop";
    if (harness.Wanted(plainName)) {
        const Runs reference = ReferenceRuns(f.points, kRect);
        std::vector<MAP_COORDPT> out(kPoints);
        int32_t kept = 0;
        harness.Run({plainName, clipPolyline,
                     [&] {
                         const MAP_COORDPT *in = f.points.data();
                         const MAP_COORDRECT r = kRect;
                         int32_t m = 0;
                         for (int32_t i = 0; i < kPoints; ++i)
                             if (in[i].x >= r.x1 && in[i].x <= r.x2 && in[i].y >= r.y1 && in[i].y <= r.y2)
                                 out[size_t(m++)] = in[i];
                         kept = m;
                     },
                     [&] {
                         const Runs ours = f.ClippedRuns(runs);
                         std::vector<Point> inside;
                         for (int32_t i = 0; i < kept; ++i)
                             inside.emplace_back(out[size_t(i)].x, out[size_t(i)].y);
                         bench::Verdict v = clipping_bench::CheckRuns(ours, reference, 1);
                         if (v.passed)
                             v = clipping_bench::CheckInsideKept(ours, inside);
                         return v;
                     },
                     2.0});
    }

    const std::string geosName = "polyline clip / GEOSClipByRect";
    if (harness.Wanted(geosName)) {
        const GEOSContextHandle_t h = GEOS_init_r();
        GEOSCoordSequence *s = GEOSCoordSeq_create_r(h, unsigned(kPoints), 2);
        for (int32_t i = 0; i < kPoints; ++i)
            GEOSCoordSeq_setXY_r(h, s, unsigned(i), f.points[size_t(i)].x, f.points[size_t(i)].y);
        GEOSGeometry *line = GEOSGeom_createLineString_r(h, s);
        GEOSGeometry *clipped = nullptr;
        harness.Run({geosName, clipPolyline,
                     [&] {
                         if (clipped)
                             GEOSGeom_destroy_r(h, clipped);
                         clipped = GEOSClipByRect_r(h, line, kRect.x1, kRect.y1, kRect.x2, kRect.y2);
                     },
                     [&] {
                         const Runs ours = f.ClippedRuns(runs);
                         size_t repeated = 0;
                         for (const clipping_bench::Run &run : ours)
                             repeated += run.size() - clipping_bench::WithoutRepeats(run).size();
                         std::printf("polyline clip: %zu point(s) of ours repeat the point before them\n",
                                     repeated);
                         return clipping_bench::CheckRuns(ours, GeosRuns(h, clipped), 1, true);
                     }});
        if (clipped)
            GEOSGeom_destroy_r(h, clipped);
        GEOSGeom_destroy_r(h, line);
        GEOS_finish_r(h);
    }

    const std::string polygonName = "polygon clip (no reference)";
    if (harness.Wanted(polygonName)) {
        std::vector<MAP_COORDPT> ring = f.points;
        ring.push_back(ring.front());
        const double referenceArea = ReferencePolygonArea(f.points, kRect);
        const std::vector<Point> inside = InsidePoints(f.points);
        int32_t written = 0;
        harness.Run({polygonName,
                     [&] {
                         written = ClipPolygon(&f.polygon, kPoints + 1, &f.clipped, &f.parts, &f.codes,
                                               &kRect, &runs);
                     },
                     nullptr,
                     [&] {
                         std::vector<Point> ours;
                         std::vector<uint8_t> codes;
                         const auto *xy = static_cast<const MAP_COORDPT *>(BufferLock(&f.clipped));
                         const auto *code = static_cast<const uint8_t *>(BufferLock(&f.codes));
                         for (int32_t i = 0; i < written && xy && code; ++i) {
                             ours.emplace_back(xy[i].x, xy[i].y);
                             codes.push_back(code[i]);
                         }
                         BufferUnLock(&f.codes);
                         BufferUnLock(&f.clipped);
                         size_t offSide = 0;
                         std::printf("polygon clip: signed area %.17g, the reference's %.17g, allowed "
                                     "difference %.6g, %d points\n",
                                     clipping_bench::TwiceArea(ours) / 2, referenceArea,
                                     codes.empty() ? 0.0
                                                   : clipping_bench::TruncationAreaBound(
                                                         ours, codes, CLIPCODE_SOURCE, kCheckRect, offSide),
                                     written);
                         return clipping_bench::CheckClippedPolygon(ours, codes, CLIPCODE_SOURCE, kCheckRect,
                                                                    inside, referenceArea);
                     }});
    }
    return harness.Finish();
}
