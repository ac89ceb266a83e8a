// The editor's geometry against references, each result checked first:
// - a stencil cut of a 10^4-vertex ring by a 10^3-vertex stencil that
//   crosses it 200 times against GEOSIntersection of the same rings, and
//   the clip of a wavy 10^5-vertex ring to a box against GEOS's own
//   rectangle clip (GEOSClipByRect), both sides starting from their rings
//   built beforehand: the pieces must have the reference's area within the
//   rounding of the new crossing points (relative 1e-6), and be valid by
//   GEOS, none overlapping (the clip's parts inside the box each a ring of
//   its own, as GEOS gives them); ratio ours / GEOS, target at most 1.0;
// - the point tree's Nearest among 10^5 points against a plain loop over
//   them: the same point for every query; target: the tree takes at most
//   1/50 of the loop's time;
// - the joining of 3,000 holes of 8 vertices into a ring of 4,000 along
//   bridges, against joining them one by one with every vertex pair of the
//   growing ring and the hole compared: the same ring; target: at most
//   1/20 of the scan's time (the scan grows as the square of the holes).
// Beside the table: the peak memory of one stencil cut and of one
// GEOSIntersection above the start of each, each side measured in a
// process of its own (bench_memory.h).
// Run: build/<config>/bench/editor_geometry/editor_geometry [--rounds=N]
#include "bench/editor_geometry/editor_geometry_checks.h"
#include "bench/support/bench_geos.h"
#include "bench/support/bench_harness.h"
#include "bench/support/bench_memory.h"
#include "tests/editor/shell/geometry/hole_scan.h"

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

// The points of our pieces, for the check.
std::vector<bench::XYRing> PiecesOf(TPolys &pieces)
{
    std::vector<bench::XYRing> rings;
    for (TPoly &p : pieces.Items()) {
        bench::XYRing ring;
        for (const TPoint &q : p.Points.Items())
            ring.emplace_back(q.x, q.y);
        rings.push_back(std::move(ring));
    }
    return rings;
}

GEOSGeometry *GeosPolygonOf(const bench::GeosJudge &geos, const TPoly &ring)
{
    bench::XYRing points;
    for (const TPoint &q : ring.Points.Items())
        points.emplace_back(q.x, q.y);
    return GEOSGeom_createPolygon_r(geos.Handle(), geos.LinearRing(points), nullptr, 0);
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

// Small octagons in rows and columns inside the ring of the cut.
std::vector<TPoly> Holes(int count)
{
    std::vector<TPoly> holes;
    const int side = int(std::ceil(std::sqrt(double(count))));
    for (int k = 0; k < count; ++k) {
        const int32_t cx = (k % side - side / 2) * 20000, cy = (k / side - side / 2) * 20000;
        TPoly hole = Ring(8, 3000, 0, 0, 0, 0);
        hole.MoveBy(cx, cy);
        hole.Reverse();
        holes.push_back(std::move(hole));
    }
    return holes;
}

} // namespace

int main(int argc, char **argv)
{
    const bench::GeosJudge geos;
    const GEOSContextHandle_t h = geos.Handle();
    // The child of a peak measure: the rings, then one cut or one
    // intersection.
    if (argc == 3 && std::string(argv[1]) == "--peak-of") {
        TPoly polygon = CutPolygon(), stencil = CutStencil();
        if (std::string(argv[2]) == "ours") {
            TStencil cutter;
            return bench::PrintPeakRise(
                [&] { return cutter.Cut(polygon, stencil).Outcome == TCutResult::Pieces; });
        }
        GEOSGeometry *a = GeosPolygonOf(geos, polygon), *b = GeosPolygonOf(geos, stencil);
        return bench::PrintPeakRise([&] {
            GEOSGeometry *cut = GEOSIntersection_r(h, a, b);
            const bool made = cut != nullptr;
            GEOSGeom_destroy_r(h, cut);
            return made;
        });
    }
    bench::Harness harness("editor geometry: our time / the reference's", argc, argv);
    if (harness.BadArguments())
        return 1;
    std::string peakLine;
    const auto geosArea = [h](const GEOSGeometry *g) {
        double a = -1;
        if (g)
            GEOSArea_r(h, g, &a);
        return a;
    };

    if (harness.Wanted("stencil cut")) {
        TPoly polygon = CutPolygon(), stencil = CutStencil();
        GEOSGeometry *a = GeosPolygonOf(geos, polygon), *b = GeosPolygonOf(geos, stencil);
        TStencil cutter;
        TCutResult ours;
        GEOSGeometry *reference = nullptr;
        harness.Run({"stencil cut / GEOSIntersection", [&] { ours = cutter.Cut(polygon, stencil); },
                     [&] {
                         GEOSGeom_destroy_r(h, reference);
                         reference = GEOSIntersection_r(h, a, b);
                     },
                     [&] {
                         if (ours.Outcome != TCutResult::Pieces)
                             return bench::Verdict{false, "the cut made no pieces: " + ours.Reason};
                         bench::Verdict v = editor_geometry_bench::CheckPieces(PiecesOf(ours.Polys),
                                                                               geosArea(reference), true);
                         if (v.passed && cutter.StencilPoints().size() != 200)
                             v = {false, "crossings: " + std::to_string(cutter.StencilPoints().size()) +
                                             " where the stencil crosses 200 times"};
                         return v;
                     },
                     1.0});
        for (GEOSGeometry *g : {a, b, reference})
            GEOSGeom_destroy_r(h, g);
        const std::string self = bench::SelfProgram();
        peakLine = bench::PeakLine("one stencil cut", bench::ChildPeakRiseKiB({self, "--peak-of", "ours"}),
                                   "GEOSIntersection", bench::ChildPeakRiseKiB({self, "--peak-of", "geos"}));
    }

    if (harness.Wanted("box clip")) {
        const TPoly ring = ClipRing();
        GEOSGeometry *a = GeosPolygonOf(geos, ring);
        TPolys ours;
        GEOSGeometry *reference = nullptr;
        bench::Case c{"box clip / GEOSClipByRect", [&] { ours = kBox.Clip(ring); },
                      [&] {
                          GEOSGeom_destroy_r(h, reference);
                          reference = GEOSClipByRect_r(h, a, kBox.Min.x, kBox.Min.y, kBox.Max.x, kBox.Max.y);
                      },
                      [&] {
                          bench::Checker c;
                          const bench::Verdict pieces =
                              editor_geometry_bench::CheckPieces(PiecesOf(ours), geosArea(reference), true);
                          c.True(pieces.why, pieces.passed);
                          c.Equal("parts", ours.Count(), GEOSGetNumGeometries_r(h, reference));
                          return c.Result();
                      },
                      1.0};
        // GEOS's rectangle clip is the fast one that may give invalid polygons.
        c.checkReference = [&] {
            bench::Checker judged;
            bench::CheckGeometryValid(judged, "the clip", h, reference);
            return judged.Result();
        };
        harness.Run(c);
        GEOSGeom_destroy_r(h, a);
        GEOSGeom_destroy_r(h, reference);
    }

    if (harness.Wanted("nearest")) {
        const std::vector<TPoint> points = RandomPoints(kTreePoints, 4), queries = RandomPoints(kQueries, 5);
        std::vector<size_t> index(points.size());
        TPointsTree tree;
        for (size_t i = 0; i < points.size(); i++) {
            index[i] = i;
            tree.Add(points[i], &index[i]);
        }
        std::vector<size_t> ours(queries.size()), scan(queries.size());
        harness.Run({"nearest: tree / plain loop",
                     [&] {
                         for (size_t q = 0; q < queries.size(); q++)
                             ours[q] = *static_cast<const size_t *>(tree.Nearest(queries[q])->Data);
                     },
                     [&] {
                         for (size_t q = 0; q < queries.size(); q++)
                             scan[q] = BruteNearest(points, queries[q]);
                     },
                     [&] { return editor_geometry_bench::CheckNearest(ours, scan); }, 1.0 / 50});
    }
    if (harness.Wanted("holes")) {
        const TPoly ring = Ring(4000, 1500000, 0, 0, 100, 6);
        const std::vector<TPoly> holes = Holes(3000);
        TPoly ours, scanned;
        harness.Run({"holes joined: trees / every pair",
                     [&] {
                         ours = ring;
                         ours.AddHoles(holes);
                     },
                     [&] {
                         scanned = ring;
                         for (const TPoly &hole : holes)
                             JoinByScanningEveryPair(scanned, hole);
                     },
                     [&] {
                         bench::Checker c;
                         c.Equal("points", int64_t(ours.Count()), int64_t(scanned.Count()));
                         c.Equal("points placed otherwise than by the scan",
                                 int64_t(ours.Points.Items() != scanned.Points.Items()), 0);
                         return c.Result();
                     },
                     1.0 / 20});
    }
    const int status = harness.Finish();
    if (!peakLine.empty())
        std::printf("%s\n", peakLine.c_str());
    return status;
}
