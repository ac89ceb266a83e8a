// The grid library against PROJ: 10^6 seeded positions in Britain to OSGB
// grid references, with the node shifts of a synthetic complete OSTN02 file
// made in a temporary folder. The reference projects the same positions
// through PROJ's C library with the transverse Mercator that cs2cs is given
// for the National Grid (GRS80), then takes the same node shift and writes
// the same reference. Checked first: every grid reference the same, and the
// projected metres within a millimetre of PROJ's. Ratio ours / PROJ, target
// at most 1.0.
#include "bench/support/bench_check.h"
#include "bench/support/bench_times.h"
#include "editor/shell/geo/geo_lib.h"
#include "editor/shell/geo/transverse_mercator.h"
#include "tests/editor/shell/geo/ostn_fixture.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t kPositions = 1000000;
constexpr const char *kDefinition =
    "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=GRS80 +units=m +no_defs";

struct Positions {
    std::vector<double> lat, lon;
};

// Seeded positions inside the British outline, south of 440 km north, where
// the synthetic file has its nodes.
const Positions &Seeded()
{
    static const Positions p = [] {
        Positions out;
        std::mt19937_64 random(45);
        std::uniform_real_distribution<double> lat(50.0, 53.9), lon(-5.7, 1.7);
        while (out.lat.size() < kPositions) {
            const double a = lat(random), b = lon(random);
            double e = 0, n = 0;
            if (TGeoLib::SuggestGrid(kGridOSGB, a, b) != kGridOSGB ||
                !LatLonToTM(kOSGBProjection, a, b, e, n) || n >= 440000)
                continue;
            out.lat.push_back(a);
            out.lon.push_back(b);
        }
        return out;
    }();
    return p;
}

// The synthetic node file, made once.
const std::string &NodeFile()
{
    static QTemporaryDir dir;
    static const std::string file = [] {
        const std::string f = dir.filePath("OSTN02.dat").toStdString();
        if (!synthetic_ostn::Write(f, synthetic_ostn::Bytes()))
            std::fprintf(stderr, "cannot write %s\n", f.c_str());
        return f;
    }();
    return file;
}

struct Results {
    std::vector<std::string> references;
    std::vector<double> east, north; // projected, before the shift
};

std::map<std::string, Results> g_results;

std::string Reference(double e, double n)
{
    return TGeoLib::GridReference(int64_t(std::nearbyint(e * 100)), int64_t(std::nearbyint(n * 100)));
}

void Ours(benchmark::State &state)
{
    const Positions &p = Seeded();
    TGeoLib geo(NodeFile());
    if (!geo.Correction().Loaded()) {
        state.SkipWithError("the synthetic node file was not read as complete");
        return;
    }
    std::vector<std::string> refs(p.lat.size());
    for (auto _ : state)
        for (size_t i = 0; i < p.lat.size(); ++i) {
            double e = 0, n = 0;
            geo.LatLonToGrid(kGridOSGB, p.lon[i], p.lat[i], e, n);
            refs[i] = Reference(e, n);
        }
    Results &r = g_results["ours"];
    r.references = std::move(refs);
    r.east.resize(p.lat.size());
    r.north.resize(p.lat.size());
    for (size_t i = 0; i < p.lat.size(); ++i)
        LatLonToTM(kOSGBProjection, p.lat[i], p.lon[i], r.east[i], r.north[i]);
}

void Proj(benchmark::State &state)
{
    const Positions &p = Seeded();
    PJ_CONTEXT *context = proj_context_create();
    PJ *projection = proj_create(context, kDefinition);
    if (!projection) {
        state.SkipWithError("PROJ refused the definition");
        proj_context_destroy(context);
        return;
    }
    TOSGBCorrection correction(NodeFile());
    std::vector<double> x(p.lat.size()), y(p.lat.size());
    std::vector<std::string> refs(p.lat.size());
    Results &r = g_results["proj"];
    for (auto _ : state) {
        for (size_t i = 0; i < p.lat.size(); ++i) {
            x[i] = proj_torad(p.lon[i]);
            y[i] = proj_torad(p.lat[i]);
        }
        proj_trans_generic(projection, PJ_FWD, x.data(), sizeof(double), x.size(), y.data(), sizeof(double),
                           y.size(), nullptr, 0, 0, nullptr, 0, 0);
        for (size_t i = 0; i < p.lat.size(); ++i) {
            double e = x[i], n = y[i];
            correction.Apply(e, n, false);
            refs[i] = Reference(e, n);
        }
    }
    r.east = x;
    r.north = y;
    r.references = std::move(refs);
    proj_destroy(projection);
    proj_context_destroy(context);
}

void Compare()
{
    const Results &ours = g_results["ours"], &proj = g_results["proj"];
    if (ours.references.size() != kPositions || proj.references.size() != kPositions) {
        CheckResult(nullptr, "grid references", "positions converted", double(ours.references.size()),
                    double(proj.references.size()));
        return;
    }
    size_t same = 0;
    double worst = 0;
    for (size_t i = 0; i < kPositions; ++i) {
        same += ours.references[i] == proj.references[i] && !ours.references[i].empty();
        worst = std::max(
            {worst, std::fabs(ours.east[i] - proj.east[i]), std::fabs(ours.north[i] - proj.north[i])});
    }
    CheckResult(nullptr, "grid references", "references alike", double(same), double(kPositions));
    CheckResult(nullptr, "grid references", "largest difference of the projected metres", worst, 0,
                {0.001, 0});
}

BENCHMARK(Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Proj)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunRatioBenchmarks(argc, argv, 34,
                              {{"grid references: ours / PROJ", "Ours", "Proj", "grid references", "<= 1.0"}},
                              Compare);
}
