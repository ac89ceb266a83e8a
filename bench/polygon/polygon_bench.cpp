// Time of the Boolean entry against GEOS and Clipper on the same inputs:
// two random star polygons (union, intersection, difference) and 10^3 and
// 10^4 overlapping squares united. After the runs a table gives each
// reference's time over ours, the share of our time that the rounding of
// the results to whole units takes, and the growth of our time with the
// size. Every reference's result is checked against ours outside the timed
// part: the areas must agree (kAreaTolerance); a case whose areas differ
// more fails, and the table gives no ratio for it.
//
// Stars come in two cases. Around one centre ("stars-same", 10^3..10^5
// vertices) an edge of one star crosses only the few edges of the other in
// its angular sector, so the result grows linearly: the n log n aim is
// judged there. Around two centres ("stars-apart") the spikes of the two
// cross everywhere and the result grows as n^2 (about 5 * 10^5 points at
// 10^4 vertices): no engine can grow n log n on it, and at 10^5 vertices it
// would take every engine many minutes, so it stops at 10^4.
#include "bench/support/bench_check.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <polyclipping/clipper.hpp>

#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/polygon/engine_polygon.h"
#include "engine/polygon/polygon_logical.h"
#include "engine/polygon/result_rounding.h"

namespace {

using Ring = std::vector<PlgList>;
using Rings = std::vector<Ring>;

Ring Star(int vertices, int64_t cx, int64_t cy, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> radius(500000, 1000000);
    Ring ring;
    for (int i = 0; i < vertices; i++) {
        const double angle = 2 * M_PI * i / vertices;
        const double r = radius(random);
        ring.push_back(
            {int32_t(cx + std::lround(r * std::cos(angle))), int32_t(cy + std::lround(r * std::sin(angle)))});
    }
    return ring;
}

Rings Squares(int count)
{
    std::mt19937 random(7);
    const int field = int(std::sqrt(double(count)) * 60);
    std::uniform_int_distribution<int> position(0, field);
    Rings squares;
    for (int i = 0; i < count; i++) {
        const int x = position(random), y = position(random);
        squares.push_back({{x, y}, {x, y + 100}, {x + 100, y + 100}, {x + 100, y}});
    }
    return squares;
}

struct Case {
    Rings a, b;
};

const Case &StarsApartCase(int vertices)
{
    static std::map<int, Case> cases;
    auto it = cases.find(vertices);
    if (it == cases.end())
        it = cases.emplace(vertices, Case{{Star(vertices, 0, 0, 1)}, {Star(vertices, 300000, 200000, 2)}})
                 .first;
    return it->second;
}

const Case &StarsSameCase(int vertices)
{
    static std::map<int, Case> cases;
    auto it = cases.find(vertices);
    if (it == cases.end())
        it = cases.emplace(vertices, Case{{Star(vertices, 0, 0, 1)}, {Star(vertices, 0, 0, 2)}}).first;
    return it->second;
}

const Case &SquaresCase(int count)
{
    static std::map<int, Case> cases;
    auto it = cases.find(count);
    if (it == cases.end())
        it = cases.emplace(count, Case{Squares(count), {}}).first;
    return it->second;
}

// Mean seconds per run, by case name and engine.
std::map<std::string, std::map<std::string, double>> g_times;

// A result's area, measured once per case and engine in a run
// whose time leaves the measuring out.
struct Measure {
    double area = NAN;
    double seconds = 0; // spent measuring
};
std::map<std::string, std::map<std::string, Measure>> g_measures;

double RingArea(const std::vector<std::pair<double, double>> &ring)
{
    double twice = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const auto &[ax, ay] = ring[i];
        const auto &[bx, by] = ring[(i + 1) % ring.size()];
        twice += ax * by - bx * ay;
    }
    return twice / 2;
}

// Every run starts with the heap trimmed. Otherwise a small case, repeated
// many times, runs on pages that its first run left mapped, while a large
// case, run once, pays for the first touch of every page it uses (about
// 10 us a page on the virtual machines this runs on): the growth from 10^4
// to 10^5 would then mostly measure page faults. Pools that an engine keeps
// itself stay as they are.
//
// For the same reason every case first runs once untimed (warm): a small
// case's mean is over many runs and hardly feels its first, while a large
// case, timed once, would be judged by that first run alone (about twice
// its later runs for our engine on 10^5 stars). Runs that take minutes
// (the references on 10^5 stars) are timed cold, once.
// run(measure) measures its result into *measure when measure is not null:
// in the warm run, or in the first timed one less the time of measuring.
template <class F>
void Timed(benchmark::State &state, const std::string &name, const std::string &engine, bool warm, F run)
{
    Measure measure;
    if (warm) {
        malloc_trim(0);
        run(&measure);
    }
    double total = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        state.ResumeTiming();
        const bool measuring = !warm && runs == 0;
        const auto start = std::chrono::steady_clock::now();
        run(measuring ? &measure : nullptr);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (measuring)
            total -= measure.seconds;
        runs++;
    }
    g_times[name][engine] = total / double(runs);
    g_measures[name][engine] = measure;
}

// Measures into *measure (when given) what measureOf measures, timing it.
template <class F>
void MeasureInto(Measure *measure, F measureOf)
{
    if (!measure)
        return;
    const auto start = std::chrono::steady_clock::now();
    measureOf(measure);
    measure->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ------------------------------------------------------------ our engine

struct Set {
    std::vector<PlgListWithNumPoints> polygons;
    std::vector<PlgList> points;
    PlgOpResult result{};
    explicit Set(const Rings &rings)
    {
        for (const Ring &ring : rings) {
            polygons.push_back({int32_t(points.size()), int32_t(ring.size())});
            points.insert(points.end(), ring.begin(), ring.end());
        }
        result = {polygons.data(), points.data(), int32_t(points.size()), int32_t(polygons.size())};
    }
};

// Our rings are clockwise with their holes joined by bridges: the area is
// the sum of their areas' magnitudes. A failed or partial operation has no
// area.
void Ours(const Case &c, int code, Measure *measure)
{
    Set a(c.a), b(c.b);
    PlgOpStatus status;
    PlgOpResult *result = main_polygon_logical(&a.result, &b.result, code, &status);
    if (status != PLG_OP_OK)
        std::fprintf(stderr, "our engine: status %d\n", status);
    benchmark::DoNotOptimize(result->totalPoints);
    MeasureInto(measure, [&](Measure *m) {
        m->area = 0;
        for (int32_t i = 0; i < result->numPolygons; i++) {
            const PlgListWithNumPoints &polygon = result->polygons[i];
            std::vector<std::pair<double, double>> ring;
            for (int32_t k = 0; k < polygon.numPoints; k++)
                ring.emplace_back(result->points[polygon.firstPoint + k].x,
                                  result->points[polygon.firstPoint + k].y);
            m->area += std::fabs(RingArea(ring));
        }
        if (status != PLG_OP_OK)
            m->area = NAN;
    });
    DeletePlgOpResult(result);
}

// The rounding of the results to whole units on its own: the operation
// runs untimed on the working list, then only the rounding is timed (the
// table gives its share of the whole operation).
void OursRoundingOnly(benchmark::State &state, const std::string &name, const Case &c, int code)
{
    EnginePolygonList list;
    for (int group = 0; group < 2; group++)
        for (const Ring &ring : group ? c.b : c.a) {
            std::vector<LPoint> points;
            for (const PlgList &p : ring)
                points.emplace_back(p.x, p.y);
            (group ? AppendGroupBPolygon : AppendGroupAPolygon)(&list, points.data(), int32_t(points.size()));
        }
    RunPolygonListOperation(&list, code);
    std::vector<std::vector<LPoint>> rings;
    DL_Iter<EnginePolygon *> iter(&list);
    while (iter.iterate()) {
        std::vector<LPoint> ring;
        DL_Iter<LPoint *> points(&iter.item()->points);
        while (points.iterate())
            ring.push_back(*points.item());
        rings.push_back(std::move(ring));
    }
    Timed(state, name, "rounding", true,
          [&](Measure *) { benchmark::DoNotOptimize(RoundResultRings(rings).size()); });
}

// ------------------------------------------------------------ GEOS

GEOSContextHandle_t Geos()
{
    static GEOSContextHandle_t ctx = GEOS_init_r();
    return ctx;
}

GEOSGeometry *GeosPolygons(const Rings &rings)
{
    std::vector<GEOSGeometry *> polygons;
    for (const Ring &ring : rings) {
        GEOSCoordSequence *seq = GEOSCoordSeq_create_r(Geos(), uint32_t(ring.size() + 1), 2);
        for (size_t i = 0; i <= ring.size(); i++)
            GEOSCoordSeq_setXY_r(Geos(), seq, uint32_t(i), ring[i % ring.size()].x, ring[i % ring.size()].y);
        polygons.push_back(
            GEOSGeom_createPolygon_r(Geos(), GEOSGeom_createLinearRing_r(Geos(), seq), nullptr, 0));
    }
    return GEOSGeom_createCollection_r(Geos(), GEOS_MULTIPOLYGON, polygons.data(), uint32_t(polygons.size()));
}

void WithGeos(const Case &c, int code, Measure *measure)
{
    GEOSGeometry *a = GeosPolygons(c.a);
    GEOSGeometry *result;
    if (c.b.empty()) {
        result = GEOSUnaryUnion_r(Geos(), a);
    } else {
        GEOSGeometry *b = GeosPolygons(c.b);
        result = code == PLG_UNION          ? GEOSUnion_r(Geos(), a, b)
                 : code == PLG_INTERSECTION ? GEOSIntersection_r(Geos(), a, b)
                                            : GEOSDifference_r(Geos(), a, b);
        GEOSGeom_destroy_r(Geos(), b);
    }
    benchmark::DoNotOptimize(result);
    MeasureInto(measure, [&](Measure *m) {
        if (!result || !GEOSArea_r(Geos(), result, &m->area))
            m->area = NAN;
    });
    GEOSGeom_destroy_r(Geos(), result);
    GEOSGeom_destroy_r(Geos(), a);
}

// ------------------------------------------------------------ Clipper

ClipperLib::Paths ClipperPaths(const Rings &rings)
{
    ClipperLib::Paths paths;
    for (const Ring &ring : rings) {
        ClipperLib::Path path;
        for (const PlgList &p : ring)
            path.push_back({p.x, p.y});
        paths.push_back(path);
    }
    return paths;
}

// Clipper's outer rings turn one way and its holes the other: the signed
// areas add up to the area.
void WithClipper(const Case &c, int code, Measure *measure)
{
    ClipperLib::Clipper clipper;
    clipper.AddPaths(ClipperPaths(c.a), ClipperLib::ptSubject, true);
    if (!c.b.empty())
        clipper.AddPaths(ClipperPaths(c.b), ClipperLib::ptClip, true);
    const ClipperLib::ClipType type = code == PLG_UNION          ? ClipperLib::ctUnion
                                      : code == PLG_INTERSECTION ? ClipperLib::ctIntersection
                                                                 : ClipperLib::ctDifference;
    ClipperLib::Paths solution;
    const bool done = clipper.Execute(type, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    benchmark::DoNotOptimize(solution.size());
    MeasureInto(measure, [&](Measure *m) {
        m->area = 0;
        for (const ClipperLib::Path &path : solution) {
            std::vector<std::pair<double, double>> ring;
            for (const ClipperLib::IntPoint &p : path)
                ring.emplace_back(double(p.X), double(p.Y));
            m->area += RingArea(ring);
        }
        if (!done)
            m->area = NAN;
    });
}

// Ours measured for the check when its run was not asked for.
Measure OursMeasured(const Case &c, int code)
{
    Measure m;
    Ours(c, code, &m);
    return m;
}

// The areas agree to 1e-5 of the reference's: ours and Clipper round every
// vertex to whole units, GEOS does not, and on these stars that moves the
// area by up to about 1.3e-6 of it; the squares' areas come out equal.
constexpr Tolerance kAreaTolerance{0, 1e-5};

// The reference engine's result against ours, under "<case>/<engine>".
void CheckAgainstOurs(benchmark::State &state, const std::string &name, const std::string &engine,
                      const Case &c, int code)
{
    auto &measures = g_measures[name];
    if (!measures.count("ours"))
        measures["ours"] = OursMeasured(c, code);
    const Measure &reference = measures[engine];
    CheckResult(&state, name + "/" + engine, "area", measures["ours"].area, reference.area, kAreaTolerance);
}

// ------------------------------------------------------------ registration

const char *OperationName(int code)
{
    return code == PLG_UNION ? "union" : code == PLG_INTERSECTION ? "intersection" : "difference";
}

// Case names sort by size within a kind: "stars-same/010000/union".
std::string CaseName(const std::string &kind, int size, const std::string &operation)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06d", size);
    return kind + "/" + digits + "/" + operation;
}

enum References { kBoth, kGeosOnly, kNone };

void Register(const std::string &name, const Case &(*make)(int), int size, int code,
              References references = kBoth)
{
    const std::string caseName = CaseName(name, size, OperationName(code));
    struct Engine {
        const char *name;
        void (*run)(const Case &, int, Measure *);
    } engines[] = {{"ours", Ours}, {"geos", WithGeos}, {"clipper", WithClipper}};
    benchmark::RegisterBenchmark((caseName + "/rounding").c_str(), [=](benchmark::State &state) {
        OursRoundingOnly(state, caseName, make(size), code);
    })->Unit(benchmark::kMillisecond);
    for (const Engine &engine : engines) {
        if ((references == kNone && engine.run != Ours) ||
            (references == kGeosOnly && engine.run == WithClipper))
            continue;
        benchmark::RegisterBenchmark((caseName + "/" + engine.name).c_str(), [=](benchmark::State &state) {
            const Case &c = make(size);
            Timed(state, caseName, engine.name, size < 100000 || engine.run == Ours,
                  [&](Measure *measure) { engine.run(c, code, measure); });
            if (engine.run != Ours)
                CheckAgainstOurs(state, caseName, engine.name, c, code);
        })->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // On 10^5 stars around one centre both references take minutes per run
    // (GEOS about 100 s, Clipper about 120 s, on a 2.1 GHz machine): GEOS runs
    // the union only there, to keep the whole run within a few minutes.
    for (int vertices : {1000, 10000, 100000})
        for (int code : {PLG_UNION, PLG_INTERSECTION, PLG_A_MINUS_B})
            Register("stars-same", StarsSameCase, vertices, code,
                     vertices < 100000   ? kBoth
                     : code == PLG_UNION ? kGeosOnly
                                         : kNone);
    for (int vertices : {1000, 10000})
        for (int code : {PLG_UNION, PLG_INTERSECTION, PLG_A_MINUS_B})
            Register("stars-apart", StarsApartCase, vertices, code);
    for (int count : {1000, 10000})
        Register("squares", SquaresCase, count, PLG_UNION);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%-34s %12s %12s %12s %10s %10s %10s\n", "case", "ours ms", "geos ms", "clipper ms",
                "geos/ours", "clip/ours", "round %");
    // Named copies: lambdas cannot take structured bindings in every
    // compiler the build supports.
    for (const auto &entry : g_times) {
        const auto &name = entry.first;
        const auto &times = entry.second;
        auto time = [&](const char *engine) {
            auto it = times.find(engine);
            return it == times.end() ? 0.0 : it->second;
        };
        const double ours = time("ours");
        // Over ours, when both were timed and their results matched.
        auto ratio = [&](const char *engine) {
            char text[16] = "-";
            if (!times.count(engine) || !ours)
                return std::string(text);
            if (!ResultsMatched({name + "/" + engine}))
                return std::string("mismatch");
            std::snprintf(text, sizeof text, "%.2f", time(engine) / ours);
            return std::string(text);
        };
        std::printf("%-34s %12.3f %12.3f %12.3f %10s %10s %10.1f\n", name.c_str(), ours * 1e3,
                    time("geos") * 1e3, time("clipper") * 1e3, ratio("geos").c_str(),
                    ratio("clipper").c_str(), ours ? 100 * time("rounding") / ours : 0.0);
    }
    // Growth exponents of the times, log(t2/t1) / log(n2/n1), against n log n's
    // over the same sizes (1 + log(log n2 / log n1) / log(n2/n1)).
    std::printf("\n%-34s %10s %10s %10s %10s\n", "growth", "ours", "geos", "clipper", "n log n");
    auto growth = [&](const std::string &kind, int n1, int n2, const char *op) {
        const auto &small = g_times[CaseName(kind, n1, op)];
        const auto &large = g_times[CaseName(kind, n2, op)];
        const double sizes = std::log(double(n2) / n1);
        std::printf("%-34s",
                    (kind + " " + op + " " + std::to_string(n1) + "->" + std::to_string(n2)).c_str());
        for (const char *engine : {"ours", "geos", "clipper"}) {
            auto a = small.find(engine), b = large.find(engine);
            if (a != small.end() && b != large.end() && a->second > 0)
                std::printf(" %10.2f", std::log(b->second / a->second) / sizes);
            else
                std::printf(" %10s", "-");
        }
        std::printf(" %10.2f\n", 1 + std::log(std::log(double(n2)) / std::log(double(n1))) / sizes);
    };
    for (const char *op : {"union", "intersection", "difference"}) {
        growth("stars-same", 10000, 100000, op);
        growth("stars-same", 1000, 10000, op);
        growth("stars-apart", 1000, 10000, op);
    }
    return ResultCheckStatus();
}
