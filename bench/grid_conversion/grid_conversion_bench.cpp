// The grid library's projection against PROJ: 10^6 seeded positions in
// Britain projected onto the National Grid's transverse Mercator (the
// library's LatLonToTM against PROJ's C library with the definition that
// cs2cs is given for the National Grid, GRS80). Only the projections are
// timed; the node shift of a synthetic complete OSTN02 file (made in a
// temporary folder) and the grid reference texts are the same code on both
// sides and run outside the timed loops, in the check: the projected metres
// within a millimetre of PROJ's, and the library's whole conversion
// (TGeoLib.LatLonToGrid, shift included) giving the same grid reference for
// every position as PROJ's metres shifted by the same node file. Ratio
// ours / PROJ, target at most 1.0.
// Run: build/<config>/bench/grid_conversion/grid_conversion [--rounds=N]
#include "bench/grid_conversion/grid_conversion_checks.h"
#include "bench/support/bench_harness.h"
#include "editor/shell/geo/geo_lib.h"
#include "editor/shell/geo/transverse_mercator.h"
#include "tests/editor/shell/geo/ostn_fixture.h"

#include <proj.h>

#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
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

std::string Reference(double e, double n)
{
    return TGeoLib::GridReference(int64_t(std::nearbyint(e * 100)), int64_t(std::nearbyint(n * 100)));
}

} // namespace

int main(int argc, char **argv)
{
    bench::Harness harness("grid conversion: our time / PROJ's", argc, argv);
    if (harness.BadArguments())
        return 1;
    const Positions &p = Seeded();
    TGeoLib geo(NodeFile());
    if (!geo.Correction().Loaded()) {
        harness.Fail("projection / PROJ", "the synthetic node file was not read as complete");
        return harness.Finish();
    }
    PJ_CONTEXT *context = proj_context_create();
    PJ *projection = proj_create(context, kDefinition);
    if (!projection) {
        proj_context_destroy(context);
        harness.Fail("projection / PROJ", "PROJ refused the definition");
        return harness.Finish();
    }

    // The library's whole conversion, shift included, and its references.
    std::vector<std::string> oursReferences(p.lat.size());
    for (size_t i = 0; i < p.lat.size(); ++i) {
        double e = 0, n = 0;
        geo.LatLonToGrid(kGridOSGB, p.lon[i], p.lat[i], e, n);
        oursReferences[i] = Reference(e, n);
    }

    grid_conversion_bench::Projected ours{std::vector<double>(p.lat.size()),
                                          std::vector<double>(p.lat.size())};
    grid_conversion_bench::Projected proj{std::vector<double>(p.lat.size()),
                                          std::vector<double>(p.lat.size())};
    harness.Run({"projection / PROJ",
                 [&] {
                     for (size_t i = 0; i < p.lat.size(); ++i)
                         LatLonToTM(kOSGBProjection, p.lat[i], p.lon[i], ours.east[i], ours.north[i]);
                 },
                 [&] {
                     for (size_t i = 0; i < p.lat.size(); ++i) {
                         proj.east[i] = proj_torad(p.lon[i]);
                         proj.north[i] = proj_torad(p.lat[i]);
                     }
                     proj_trans_generic(projection, PJ_FWD, proj.east.data(), sizeof(double),
                                        proj.east.size(), proj.north.data(), sizeof(double),
                                        proj.north.size(), nullptr, 0, 0, nullptr, 0, 0);
                 },
                 [&] {
                     bench::Verdict v = grid_conversion_bench::CheckProjected(ours, proj);
                     if (!v.passed)
                         return v;
                     std::vector<std::string> projReferences(p.lat.size());
                     for (size_t i = 0; i < p.lat.size(); ++i) {
                         double e = proj.east[i], n = proj.north[i];
                         geo.Correction().Apply(e, n, false);
                         projReferences[i] = Reference(e, n);
                     }
                     return grid_conversion_bench::CheckReferences(oursReferences, projReferences);
                 },
                 1.0});
    proj_destroy(projection);
    proj_context_destroy(context);
    return harness.Finish();
}
