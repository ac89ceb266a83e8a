// Time of the Boolean entry against GEOS and Clipper on the same inputs:
// two random star polygons (union, intersection, difference) and 10^3 and
// 10^4 overlapping squares united. Each engine starts from its own form of
// the inputs, built before the clocks start, and the runs of ours and of a
// reference alternate, each after the heap was trimmed (so that a small
// case does not run on pages a large one left mapped). Checked before any
// ratio: our result's area against the reference's (kAreaTolerance; from
// 10^5 vertices, by snap rounding, kSnappedAreaTolerance), and
// our rings, holes bridged, a valid multipolygon by GEOS. The references'
// results are judged by GEOS too, after the rounds: a fault there is shown
// beside the ratio (Clipper leaves its crossings rounded to whole units,
// and on the larger cases its edges cross). Ratio ours / reference:
// target at most 1.0 against GEOS and against Clipper. A second table
// holds the growth of our time per decade from 10^4 to 10^6 vertices on
// the stars around one centre against n log n's (at most 1.5 times its).
//
// Stars come in two cases. Around one centre ("stars-same", 10^3..10^6
// vertices) an edge of one star crosses only the few edges of the other in
// its angular sector, so the result grows linearly: the n log n aim is
// judged there. Around two centres ("stars-apart") the spikes of the two
// cross everywhere and the result grows as n^2 (about 5 * 10^5 points at
// 10^4 vertices): no engine can grow n log n on it, and at 10^5 vertices it
// would take every engine many minutes, so it stops at 10^4. On 10^5 stars
// around one centre the references take minutes a run: GEOS runs the union
// only and Clipper all three, once each after the warm-up
// (--skip-slow-references leaves them out); 10^6 has no references and
// is timed in the growth table alone.
//
// The growth is measured as a ratio of like against like: for each
// operation and decade, rounds alternate one run on n vertices and one on
// 10n (after a warm-up of each), and the ratio is the median of the
// rounds' ratios 10n / n. This machine is shared, and its load moves a
// time by half of it within minutes: when the two sizes ran in separate
// blocks of rounds, minutes apart, a change of load between the blocks
// moved the growth of one build from 9.6 to more than 18 times. Within a
// round both sizes meet the same load, so it cancels from the ratio.
// Both sizes' results are checked before any ratio, after the warm-up and
// after the last round: their validity by GEOS up to 10^5 vertices, and at
// every size the identities of the three operations' areas (the inputs'
// areas from GEOS), the one check that judges 10^6 in reasonable time.
// --boolean-way=snap-rounding or =graphs runs ours by that way alone (to
// hold the ways against each other on the same cases).
// Beside the first table: the peak memory of one run of each case it ran,
// ours and each reference's, each side in a process of its own
// (bench_memory.h); no target.
// Run: build/<config>/bench/polygon/polygon [--rounds=N] [--filter=TEXT]
//      [--skip-slow-references] [--boolean-way=WAY]
#include "bench/polygon/polygon_checks.h"
#include "bench/support/bench_harness.h"
#include "bench/support/bench_memory.h"

#include <geos_c.h>
#include <polyclipping/clipper.hpp>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/polygon/polygon_logical.h"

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

// Our engine's input form.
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

GEOSGeometry *GeosPolygons(GEOSContextHandle_t h, const Rings &rings)
{
    std::vector<GEOSGeometry *> polygons;
    for (const Ring &ring : rings) {
        GEOSCoordSequence *seq = GEOSCoordSeq_create_r(h, uint32_t(ring.size() + 1), 2);
        for (size_t i = 0; i <= ring.size(); i++)
            GEOSCoordSeq_setXY_r(h, seq, uint32_t(i), ring[i % ring.size()].x, ring[i % ring.size()].y);
        polygons.push_back(GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0));
    }
    return GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, polygons.data(), uint32_t(polygons.size()));
}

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

// Clipper's outlines have a positive signed area, its holes a negative one.
constexpr int kClipperOuterSign = 1;

std::vector<bench::XYRing> ClipperRings(const ClipperLib::Paths &solution)
{
    std::vector<bench::XYRing> rings;
    for (const ClipperLib::Path &path : solution) {
        bench::XYRing &ring = rings.emplace_back();
        for (const ClipperLib::IntPoint &p : path)
            ring.emplace_back(double(p.X), double(p.Y));
    }
    return rings;
}

// The signed areas of outlines and holes add up to the area.
double ClipperArea(const ClipperLib::Paths &solution)
{
    double area = 0;
    for (const bench::XYRing &ring : ClipperRings(solution))
        area += bench::TwiceSignedArea(ring) / 2;
    return area;
}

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

enum References { kBoth, kClipperOnly };

// The rounds of the growth from 10^5 to 10^6 vertices, each of a run on
// each size (about 9 s); from 10^4 to 10^5 the harness's own.
constexpr int kGrowthRoundsTo1e6 = 5;

// Our result, kept until the next run replaces it.
struct OursResult {
    PlgOpResult *result = nullptr;
    PlgOpStatus status = PLG_OP_OK;
    void Reset(PlgOpResult *fresh, PlgOpStatus s)
    {
        if (result)
            DeletePlgOpResult(result);
        result = fresh;
        status = s;
    }
    ~OursResult() { Reset(nullptr, PLG_OP_OK); }
    std::vector<bench::XYRing> Rings() const
    {
        std::vector<bench::XYRing> rings;
        for (int32_t i = 0; result && i < result->numPolygons; i++) {
            const PlgListWithNumPoints &polygon = result->polygons[i];
            bench::XYRing ring;
            for (int32_t k = 0; k < polygon.numPoints; k++)
                ring.emplace_back(result->points[polygon.firstPoint + k].x,
                                  result->points[polygon.firstPoint + k].y);
            rings.push_back(std::move(ring));
        }
        return rings;
    }
};

// The operation by each engine, as timed and as measured for its peak.
void OursOperation(const Set &a, const Set &b, int code, OursResult &ours)
{
    PlgOpStatus status = PLG_OP_OK;
    PlgOpResult *result = main_polygon_logical(&a.result, &b.result, code, &status);
    ours.Reset(result, status);
}

GEOSGeometry *GeosOperation(GEOSContextHandle_t h, const GEOSGeometry *a, const GEOSGeometry *b, int code)
{
    return !b                         ? GEOSUnaryUnion_r(h, a)
           : code == PLG_UNION        ? GEOSUnion_r(h, a, b)
           : code == PLG_INTERSECTION ? GEOSIntersection_r(h, a, b)
                                      : GEOSDifference_r(h, a, b);
}

bool ClipperOperation(const ClipperLib::Paths &a, const ClipperLib::Paths &b, int code,
                      ClipperLib::Paths &solution)
{
    const ClipperLib::ClipType type = code == PLG_UNION          ? ClipperLib::ctUnion
                                      : code == PLG_INTERSECTION ? ClipperLib::ctIntersection
                                                                 : ClipperLib::ctDifference;
    ClipperLib::Clipper clipper;
    clipper.AddPaths(a, ClipperLib::ptSubject, true);
    if (!b.empty())
        clipper.AddPaths(b, ClipperLib::ptClip, true);
    solution.clear();
    return clipper.Execute(type, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
}

// One input and operation against each reference it has.
void RunCase(bench::Harness &harness, GEOSContextHandle_t h, const std::string &kind, const Rings &a,
             const Rings &b, int size, int code, References references)
{
    const std::string name = CaseName(kind, size, OperationName(code));
    // The references take minutes a run on the largest cases they run.
    const int rounds = size >= 100000 ? 1 : size >= 10000 ? 5 : 0;
    const Set setA(a), setB(b);
    OursResult ours;
    const auto runOurs = [&] { OursOperation(setA, setB, code, ours); };
    const auto trim = [] { malloc_trim(0); };
    const auto check = [&](double referenceArea) {
        return polygon_bench::CheckBoolean(
            ours.status == PLG_OP_OK && ours.result, ours.Rings(), referenceArea,
            size >= 100000 ? polygon_bench::kSnappedAreaTolerance : polygon_bench::kAreaTolerance);
    };

    if (references == kBoth && harness.Wanted(name + " / GEOS")) {
        GEOSGeometry *ga = GeosPolygons(h, a), *gb = b.empty() ? nullptr : GeosPolygons(h, b);
        GEOSGeometry *result = nullptr;
        bench::Case c{name + " / GEOS", runOurs,
                      [&] {
                          GEOSGeom_destroy_r(h, result);
                          result = GeosOperation(h, ga, gb, code);
                      },
                      [&] {
                          double area = NAN;
                          if (!result || !GEOSArea_r(h, result, &area))
                              return bench::Verdict{false, "GEOS made no result"};
                          return check(area);
                      },
                      1.0};
        c.prepareOurs = c.prepareReference = trim;
        c.checkReference = [&] {
            bench::Checker judged;
            bench::CheckGeometryValid(judged, "the result", h, result);
            return judged.Result();
        };
        c.rounds = rounds;
        harness.Run(c);
        for (GEOSGeometry *g : {ga, gb, result})
            if (g)
                GEOSGeom_destroy_r(h, g);
    }
    if (harness.Wanted(name + " / Clipper")) {
        const ClipperLib::Paths pa = ClipperPaths(a), pb = ClipperPaths(b);
        ClipperLib::Paths solution;
        bool done = false;
        bench::Case c{name + " / Clipper", runOurs, [&] { done = ClipperOperation(pa, pb, code, solution); },
                      [&] {
                          if (!done)
                              return bench::Verdict{false, "Clipper made no result"};
                          return check(ClipperArea(solution));
                      },
                      1.0};
        c.prepareOurs = c.prepareReference = trim;
        c.checkReference = [&] {
            bench::Checker judged;
            bench::CheckBridgedRingsValid(judged, "the result", ClipperRings(solution), kClipperOuterSign);
            return judged.Result();
        };
        c.rounds = rounds;
        harness.Run(c);
    }
}

// The stars around one centre of one size for the growth, in GEOS's form
// (for the inputs' areas) and ours, and our last result on them.
struct GrowthInput {
    int size;
    Rings ringsA, ringsB;
    Set a, b;
    OursResult ours;
    explicit GrowthInput(int vertices)
        : size(vertices), ringsA{Star(vertices, 0, 0, 1)}, ringsB{Star(vertices, 0, 0, 2)}, a(ringsA),
          b(ringsB)
    {
    }
};

// The growth's target: at most this many times n log n's ratio.
constexpr double kGrowthAllowance = 1.5;

// n log n's ratio of times from n to 10n.
double NLogNRatio(int n) { return 10 * std::log(10.0 * n) / std::log(double(n)); }

// Our time on 10n vertices over our time on n, for one operation on the
// stars around one centre. Each round runs one size and then the other,
// so that both meet the machine's load of the moment (see the opening
// comment); `identities` holds each size's areas from one operation to
// the next (union, intersection, difference in that order).
void RunGrowth(bench::Harness &growth, GEOSContextHandle_t h, int n, int code,
               std::map<int, polygon_bench::OperationAreas> &identities)
{
    char smallDigits[16];
    std::snprintf(smallDigits, sizeof smallDigits, "%06d", n);
    const std::string name = CaseName("stars-same", 10 * n, OperationName(code)) + " / " + smallDigits;
    if (!growth.Wanted(name))
        return;
    GrowthInput small(n), large(10 * n);
    for (const GrowthInput *input : {&small, &large}) {
        polygon_bench::OperationAreas &areas = identities[input->size];
        if (!std::isnan(areas.a))
            continue;
        for (auto [rings, area] :
             {std::pair{&input->ringsA, &areas.a}, std::pair{&input->ringsB, &areas.b}}) {
            GEOSGeometry *g = GeosPolygons(h, *rings);
            if (!g || !GEOSArea_r(h, g, area))
                *area = NAN;
            GEOSGeom_destroy_r(h, g);
        }
    }
    const auto run = [code](GrowthInput &input) {
        PlgOpStatus status = PLG_OP_OK;
        PlgOpResult *result = main_polygon_logical(&input.a.result, &input.b.result, code, &status);
        input.ours.Reset(result, status);
    };
    // Validity by GEOS up to 10^5 vertices (beyond, it takes GEOS more
    // than a quarter of an hour a result), the areas' identities at every
    // size.
    const auto judge = [&](GrowthInput &input, bench::Checker &c) {
        const bool completed = input.ours.status == PLG_OP_OK && input.ours.result;
        const std::vector<bench::XYRing> rings = input.ours.Rings();
        const std::string size = std::to_string(input.size) + " vertices: ";
        if (input.size <= 100000)
            if (const bench::Verdict v = polygon_bench::CheckBoolean(completed, rings, NAN); !v.passed)
                c.Fail(size + v.why);
        if (const bench::Verdict v =
                polygon_bench::CheckAreaIdentities(completed, polygon_bench::RingsArea(rings), code,
                                                   identities[input.size], PLG_UNION, PLG_INTERSECTION);
            !v.passed)
            c.Fail(size + v.why);
    };
    bench::Case c{name, [&] { run(large); }, [&] { run(small); },
                  [&] {
                      bench::Checker both;
                      judge(small, both);
                      judge(large, both);
                      return both.Result();
                  },
                  kGrowthAllowance * NLogNRatio(n)};
    c.prepareOurs = c.prepareReference = [] { malloc_trim(0); };
    c.rounds = n >= 100000 ? kGrowthRoundsTo1e6 : 0;
    growth.Run(c);
}

// The cases of the table, in its order.
struct CaseSpec {
    std::string kind;
    int size, code;
    References references;
};

std::vector<CaseSpec> Cases(bool skipSlowReferences)
{
    std::vector<CaseSpec> cases;
    for (int count : {1000, 10000})
        cases.push_back({"squares", count, PLG_UNION, kBoth});
    for (int vertices : {1000, 10000})
        for (int code : {PLG_UNION, PLG_INTERSECTION, PLG_A_MINUS_B})
            cases.push_back({"stars-apart", vertices, code, kBoth});
    for (int vertices : {1000, 10000, 100000})
        for (int code : {PLG_UNION, PLG_INTERSECTION, PLG_A_MINUS_B})
            if (vertices < 100000 || !skipSlowReferences)
                cases.push_back({"stars-same", vertices, code,
                                 vertices < 100000 || code == PLG_UNION ? kBoth : kClipperOnly});
    return cases;
}

std::pair<Rings, Rings> CaseInputs(const std::string &kind, int size)
{
    if (kind == "squares")
        return {Squares(size), {}};
    if (kind == "stars-apart")
        return {{Star(size, 0, 0, 1)}, {Star(size, 300000, 200000, 2)}};
    return {{Star(size, 0, 0, 1)}, {Star(size, 0, 0, 2)}};
}

// The child of a peak measure: one side's inputs in its own form, then one
// run of the operation.
int PeakChild(const std::string &side, const std::string &kind, int size, int code)
{
    const auto [a, b] = CaseInputs(kind, size);
    if (side == "ours") {
        const Set setA(a), setB(b);
        OursResult ours;
        return bench::PrintPeakRise([&] {
            OursOperation(setA, setB, code, ours);
            return ours.status == PLG_OP_OK && ours.result;
        });
    }
    if (side == "GEOS") {
        const GEOSContextHandle_t h = GEOS_init_r();
        GEOSGeometry *ga = GeosPolygons(h, a), *gb = b.empty() ? nullptr : GeosPolygons(h, b);
        GEOSGeometry *result = nullptr;
        const int exit =
            bench::PrintPeakRise([&] { return (result = GeosOperation(h, ga, gb, code)) != nullptr; });
        for (GEOSGeometry *g : {ga, gb, result})
            if (g)
                GEOSGeom_destroy_r(h, g);
        GEOS_finish_r(h);
        return exit;
    }
    const ClipperLib::Paths pa = ClipperPaths(a), pb = ClipperPaths(b);
    ClipperLib::Paths solution;
    return bench::PrintPeakRise([&] { return ClipperOperation(pa, pb, code, solution); });
}

// Beside the table: the peak memory of one run of each case it ran, each
// side in a process of its own (bench_memory.h), ours by the same way.
void PrintPeaks(const bench::Harness &harness, const std::vector<CaseSpec> &cases,
                const std::string &wayArgument)
{
    const std::string self = bench::SelfProgram();
    for (const CaseSpec &spec : cases) {
        const std::string name = CaseName(spec.kind, spec.size, OperationName(spec.code));
        std::vector<std::string> sides;
        if (spec.references == kBoth && harness.Wanted(name + " / GEOS"))
            sides.push_back("GEOS");
        if (harness.Wanted(name + " / Clipper"))
            sides.push_back("Clipper");
        if (sides.empty())
            continue;
        const auto peak = [&](const std::string &side) {
            std::vector<std::string> command = {
                self, "--peak-of", side, spec.kind, std::to_string(spec.size), std::to_string(spec.code)};
            if (!wayArgument.empty())
                command.push_back(wayArgument);
            return bench::ChildPeakRiseKiB(command);
        };
        std::vector<std::pair<std::string, long>> references;
        for (const std::string &side : sides)
            references.emplace_back(side, peak(side));
        std::printf("%s\n", bench::PeakLine(name, peak("ours"), references).c_str());
    }
}

} // namespace

int main(int argc, char **argv)
{
    // --skip-slow-references leaves out the references' runs of minutes
    // (the 10^5-vertex stars around one centre); the harness reads the rest.
    bool skipSlowReferences = false;
    BooleanWay way = BooleanWay::AUTOMATIC;
    std::string wayArgument;
    std::vector<char *> arguments;
    for (int i = 0; i < argc; i++) {
        const std::string argument = argv[i];
        if (i > 0 && argument == "--skip-slow-references")
            skipSlowReferences = true;
        else if (i > 0 && argument == "--boolean-way=snap-rounding")
            way = BooleanWay::SNAP_ROUNDING, wayArgument = argument;
        else if (i > 0 && argument == "--boolean-way=graphs")
            way = BooleanWay::GRAPHS, wayArgument = argument;
        else
            arguments.push_back(argv[i]);
    }
    const BooleanWayScope wayScope(way);
    // The child of a peak measure: --peak-of SIDE KIND SIZE CODE.
    if (arguments.size() == 6 && std::string_view(arguments[1]) == "--peak-of")
        return PeakChild(arguments[2], arguments[3], std::atoi(arguments[4]), std::atoi(arguments[5]));
    bench::Harness harness("polygon: our time / the reference's", int(arguments.size()), arguments.data());
    if (harness.BadArguments())
        return 1;
    const GEOSContextHandle_t h = GEOS_init_r();
    const std::vector<CaseSpec> cases = Cases(skipSlowReferences);
    for (const CaseSpec &spec : cases) {
        const auto [a, b] = CaseInputs(spec.kind, spec.size);
        RunCase(harness, h, spec.kind, a, b, spec.size, spec.code, spec.references);
    }
    const int status = harness.Finish();
    PrintPeaks(harness, cases, wayArgument);

    // Our time's growth per decade of vertices on the stars around one
    // centre: the time on 10n over the time on n, held to at most 1.5
    // times n log n's ratio.
    bench::Harness growth("polygon: growth of our time per decade of vertices, 10n / n, rounds alternating "
                          "the two sizes (target: 1.5 times n log n's)",
                          int(arguments.size()), arguments.data());
    growth.SetSideNames("10n", "n");
    std::map<int, polygon_bench::OperationAreas> identities;
    for (const int n : {10000, 100000})
        for (int code : {PLG_UNION, PLG_INTERSECTION, PLG_A_MINUS_B})
            RunGrowth(growth, h, n, code, identities);
    GEOS_finish_r(h);
    const int growthStatus = growth.Finish();

    // As powers of n: log(t2/t1) / log(n2/n1) against n log n's
    // 1 + log(log n2 / log n1) / log(n2/n1).
    const double decade = std::log(10.0);
    int missed = 0;
    for (const bench::Row &r : growth.Rows()) {
        if (!r.passed)
            continue;
        missed += !r.Met();
        const double nLogN = r.target / kGrowthAllowance;
        std::printf("  %s: %.1f times the time, as n^%.2f (n log n: %.1f times, n^%.2f)\n", r.name.c_str(),
                    r.ratio, std::log(r.ratio) / decade, nLogN, std::log(nLogN) / decade);
    }
    return status != 0 ? status : growthStatus != 0 ? growthStatus : missed != 0 ? 1 : 0;
}
