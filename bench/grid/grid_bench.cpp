// The grid presentation's interpolation:
// - ordinary kriging (exponential model, sill 1, no nugget, range the
//   largest planar sample distance) of 200 x 200 cell centres from 500
//   samples, against gstat's krige over the same samples and model, timed
//   inside R with system.time (R's start-up and the files left out); every
//   node must agree to 1e-9 relative first; ratio ours / gstat, at most 1.0;
// - inverse distance (power 2, every sample) against a plain loop over the
//   same samples; the values must be equal; speed ours / plain, at least 0.8;
// - the kriging system's peak bytes against 16 (n + 1)^2 (the matrix and
//   its inverse), at most 1.0, and no allocation per node.
#include "bench/support/bench_check.h"
#include "bench/support/bench_timing.h"
#include "engine/presentation/grid/grid_interpolation.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// Bytes in use and their peak, counted by the program's allocation
// functions.
namespace {
std::atomic<long long> gInUse{0}, gPeak{0}, gAllocations{0};
}

void *operator new(std::size_t size)
{
    void *p = std::malloc(size + 16);
    if (!p)
        throw std::bad_alloc();
    *static_cast<std::size_t *>(p) = size;
    const long long now = gInUse += (long long)size;
    long long peak = gPeak.load();
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
    ++gAllocations;
    return static_cast<char *>(p) + 16;
}
void operator delete(void *p) noexcept
{
    if (!p)
        return;
    char *block = static_cast<char *>(p) - 16;
    gInUse -= (long long)*reinterpret_cast<std::size_t *>(block);
    std::free(block);
}
void operator delete(void *p, std::size_t) noexcept { operator delete(p); }

namespace {

constexpr int kSamples = 500, kSide = 200;
constexpr double kExtent = 1000.0, kCell = kExtent / kSide;

const std::vector<GridSample> &samples()
{
    static const std::vector<GridSample> s = [] {
        std::mt19937 rng(500);
        std::uniform_real_distribution<double> pos(0.0, kExtent), val(10.0, 100.0);
        std::vector<GridSample> out(kSamples);
        for (GridSample &g : out)
            g = {pos(rng), pos(rng), val(rng)};
        return out;
    }();
    return s;
}

const GridNodes kNodes{0.0, 0.0, kCell, kCell, kSide, kSide};

std::vector<double> krigeOurs()
{
    std::vector<double> values;
    const std::optional<KrigingEstimator> k =
        KrigingEstimator::Make(samples(), GRID_VARIOGRAM_EXPONENTIAL, nullptr, nullptr);
    if (!k)
        return values;
    GridFillNodes(kNodes, values, nullptr, nullptr, nullptr,
                  [&](double x, double y) { return k->Value(x, y); });
    return values;
}

// gstat's grid and the seconds of its krige call, once per process.
struct Gstat {
    std::vector<double> values;
    double seconds = -1;
};
const Gstat &gstat()
{
    static const Gstat g = [] {
        Gstat out;
        QTemporaryDir dir;
        const std::string base = dir.path().toStdString();
        {
            std::ofstream s(base + "/samples.csv");
            s << "x,y,v\n";
            char line[128];
            for (const GridSample &g : samples()) {
                std::snprintf(line, sizeof line, "%.17g,%.17g,%.17g\n", g.x, g.y, g.value);
                s << line;
            }
        }
        {
            std::ofstream r(base + "/krige.R");
            r << "suppressPackageStartupMessages({library(sp); library(gstat)})\n"
                 "s <- read.csv('"
              << base
              << "/samples.csv')\n"
                 "a <- max(dist(as.matrix(s[, c('x', 'y')])))\n"
                 "coordinates(s) <- ~x + y\n"
                 "n <- expand.grid(x = "
              << kCell / 2 << " + " << kCell << " * (0:" << kSide - 1 << "), y = " << kCell / 2 << " + "
              << kCell << " * (0:" << kSide - 1
              << "))\n"
                 "coordinates(n) <- ~x + y\n"
                 "m <- vgm(1, 'Exp', a, 0)\n"
                 "t <- system.time(k <- krige(v ~ 1, s, n, model = m, debug.level = 0))\n"
                 "write(formatC(t[['elapsed']], digits = 17, format = 'g'), '"
              << base
              << "/seconds.txt')\n"
                 "write(formatC(k$var1.pred, digits = 17, format = 'g'), '"
              << base << "/grid.txt', ncolumns = 1)\n";
        }
        const std::string command = "Rscript '" + base + "/krige.R' 2>&1";
        if (std::system(command.c_str()) != 0)
            return out;
        std::ifstream seconds(base + "/seconds.txt"), grid(base + "/grid.txt");
        seconds >> out.seconds;
        double v;
        while (grid >> v)
            out.values.push_back(v);
        return out;
    }();
    return g;
}

bool checkKriging(benchmark::State &state)
{
    const std::vector<double> ours = krigeOurs();
    const Gstat &g = gstat();
    if (!CheckResult(&state, "kriging", "nodes", double(ours.size()), double(g.values.size())) ||
        !CheckResult(&state, "kriging", "nodes", double(ours.size()), double(kSide * kSide)))
        return false;
    double worst = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        worst = std::max(worst, std::fabs(ours[i] - g.values[i]) / std::fabs(g.values[i]));
    return CheckResult(&state, "kriging", "largest relative difference", worst, 0, {1e-9, 0});
}

double idwPlain(const std::vector<GridSample> &s, double x, double y)
{
    double num = 0, den = 0;
    for (const GridSample &g : s) {
        const double d = std::sqrt((g.x - x) * (g.x - x) + (g.y - y) * (g.y - y));
        if (d == 0.0)
            return g.value;
        const double w = 1.0 / (d * d);
        num += w * g.value;
        den += w;
    }
    return num / den;
}

std::vector<double> idwGrid(bool plain)
{
    std::vector<double> values;
    if (plain)
        GridFillNodes(kNodes, values, nullptr, nullptr, nullptr,
                      [&](double x, double y) { return idwPlain(samples(), x, y); });
    else
        GridFillNodes(kNodes, values, nullptr, nullptr, nullptr,
                      [&](double x, double y) { return InverseDistanceAll(samples(), x, y, 2); });
    return values;
}

bool checkIdw(benchmark::State &state)
{
    const std::vector<double> ours = idwGrid(false), plain = idwGrid(true);
    double differing = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        differing += ours[i] != plain[i];
    return CheckResult(&state, "inverse distance", "nodes", double(ours.size()), double(plain.size())) &&
           CheckResult(&state, "inverse distance", "differing nodes", differing, 0);
}

void BM_KrigingOurs(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(krigeOurs());
}

void BM_KrigingOverGstat(benchmark::State &state)
{
    if (!checkKriging(state))
        return;
    std::vector<double> seconds;
    for (auto _ : state)
        seconds.push_back(SecondsOf([] { benchmark::DoNotOptimize(krigeOurs()); }));
    const double ratio = MedianOf(seconds) / gstat().seconds;
    state.counters["ours/gstat"] = ratio;
    if (ResultsMatched({"kriging"}))
        std::printf("kriging over gstat's krige: %.3f (%.3f s against %.3f s; target at most 1.0)\n", ratio,
                    MedianOf(seconds), gstat().seconds);
}

void BM_InverseDistanceOverPlain(benchmark::State &state)
{
    if (!checkIdw(state))
        return;
    std::vector<double> ratios;
    for (auto _ : state) {
        const double plain = SecondsOf([] { benchmark::DoNotOptimize(idwGrid(true)); });
        const double ours = SecondsOf([] { benchmark::DoNotOptimize(idwGrid(false)); });
        ratios.push_back(plain / ours);
    }
    const double speed = MedianOf(ratios);
    state.counters["speed ours/plain"] = speed;
    if (ResultsMatched({"inverse distance"}))
        std::printf("inverse distance, speed against the plain loop: %.3f (target at least 0.8)\n", speed);
}

void BM_KrigingPeakMemory(benchmark::State &state)
{
    const size_t n = samples().size();
    const double budget = 16.0 * double(n + 1) * double(n + 1);
    double ratio = 0;
    long long perNode = -1;
    for (auto _ : state) {
        const long long base = gInUse.load();
        gPeak = base;
        std::optional<KrigingEstimator> k =
            KrigingEstimator::Make(samples(), GRID_VARIOGRAM_EXPONENTIAL, nullptr, nullptr);
        ratio = double(gPeak.load() - base) / budget;
        const long long before = gAllocations.load();
        double sum = 0;
        for (int j = 0; j < kSide; j += 10)
            for (int i = 0; i < kSide; ++i)
                sum += k->Value(i * kCell + kCell / 2, j * kCell + kCell / 2);
        benchmark::DoNotOptimize(sum);
        perNode = gAllocations.load() - before;
    }
    state.counters["peak/16(n+1)^2"] = ratio;
    if (CheckResult(&state, "kriging memory", "allocations in the node loop", double(perNode), 0))
        std::printf("kriging system's peak bytes against 16(n+1)^2: %.3f (target at most 1.0)\n", ratio);
}

} // namespace

BENCHMARK(BM_KrigingOurs)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KrigingOverGstat)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InverseDistanceOverPlain)->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KrigingPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return RunCheckedBenchmarks(argc, argv); }
