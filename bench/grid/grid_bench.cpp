// The grid presentation's interpolation, each case on samples built before
// the clock starts, in alternating rounds (bench_harness.h):
// - ordinary kriging (exponential model, sill 1, no nugget, range the
//   largest planar sample distance) of 200 x 200 cell centres from 500
//   samples, against gstat's krige over the same samples, nodes and model
//   inside R: ours by the processor time of this process, gstat's by the
//   processor time (user and system) R's system.time gives for the krige
//   call alone (R's start-up and the files left out). gstat's krige always
//   gives the kriging variance beside the prediction (no argument asks for
//   the prediction alone), so ours computes both at every node too: the
//   same work. Every node's value within 1e-9 of gstat's, relatively, and
//   its variance within 1e-7 (the sill is 1); target: ours takes at most
//   gstat's time. Without Rscript and gstat the case is skipped, and says
//   why;
// - inverse distance (power 2, every sample) against a plain loop over the
//   same samples: the same value at every node; target: ours takes at most
//   1.25 times the loop (at least 0.8 of its speed);
// - the kriging system's set-up and 4 000 node estimates, timed alone:
//   checked, no allocation while nodes are estimated; its peak bytes are
//   printed against their target, at most 16 (n + 1)^2 (room for two
//   matrices; the system holds one), beside the table (a missed target, as a missed ratio, does
//   not fail the program).
// The checks are in grid_checks.h.
// Run: build/<config>/bench/grid/grid [--rounds=N] [--filter=TEXT]
#include "bench/grid/grid_checks.h"
#include "engine/window/engine_startup.h"
#include "bench/support/bench_harness.h"
#include "engine/presentation/grid/grid_interpolation.h"

#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <random>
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
constexpr size_t kNodeCount = size_t(kSide) * kSide;
constexpr double kExtent = 1000.0, kCell = kExtent / kSide;
const GridNodes kNodes{0.0, 0.0, kCell, kCell, kSide, kSide};

std::vector<GridSample> MakeSamples()
{
    std::mt19937 rng(500);
    std::uniform_real_distribution<double> pos(0.0, kExtent), val(10.0, 100.0);
    std::vector<GridSample> out(kSamples);
    for (GridSample &g : out)
        g = {pos(rng), pos(rng), val(rng)};
    return out;
}

// The prediction and the kriging variance at every node, as gstat gives.
void KrigeOurs(const std::vector<GridSample> &samples, std::vector<double> &values,
               std::vector<double> &variances)
{
    values.clear();
    variances.clear();
    const std::optional<KrigingEstimator> k =
        KrigingEstimator::Make(samples, GRID_VARIOGRAM_EXPONENTIAL, nullptr, nullptr, true);
    if (!k)
        return;
    variances.reserve(kNodeCount);
    GridFillNodes(kNodes, values, nullptr, nullptr, nullptr, [&](double x, double y) {
        variances.push_back(k->Variance(x, y));
        return k->Value(x, y);
    });
}

// gstat's krige in R: the samples and the script written once, each run
// one R process that writes the processor seconds of its krige call and
// the grid.
class Gstat {
public:
    explicit Gstat(const std::vector<GridSample> &samples)
    {
        if (!dir_.isValid()) {
            why_ = "no temporary folder for R's files";
            return;
        }
        base_ = dir_.path().toStdString();
        {
            std::ofstream s(base_ + "/samples.csv");
            s << "x,y,v\n";
            char line[128];
            for (const GridSample &g : samples) {
                std::snprintf(line, sizeof line, "%.17g,%.17g,%.17g\n", g.x, g.y, g.value);
                s << line;
            }
        }
        {
            std::ofstream r(base_ + "/krige.R");
            r << "suppressPackageStartupMessages({library(sp); library(gstat)})\n"
                 "s <- read.csv('"
              << base_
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
                 "write(formatC(t[['user.self']] + t[['sys.self']], digits = 17, format = 'g'), '"
              << base_
              << "/seconds.txt')\n"
                 "write(formatC(k$var1.pred, digits = 17, format = 'g'), '"
              << base_
              << "/grid.txt', ncolumns = 1)\n"
                 "write(formatC(k$var1.var, digits = 17, format = 'g'), '"
              << base_ << "/variance.txt', ncolumns = 1)\n";
        }
        const std::string probe =
            "Rscript -e 'suppressPackageStartupMessages({library(sp); library(gstat)})' "
            ">/dev/null 2>&1";
        if (std::system(probe.c_str()) != 0)
            why_ = "Rscript with the sp and gstat packages was not found";
    }
    // Why gstat cannot be run; empty when it can.
    const std::string &Unavailable() const { return why_; }

    // One run: the seconds of its krige call (0 when it failed, values and
    // variances emptied).
    double Run(std::vector<double> &values, std::vector<double> &variances)
    {
        values.clear();
        variances.clear();
        for (const char *file : {"/seconds.txt", "/grid.txt", "/variance.txt"})
            std::remove((base_ + file).c_str());
        const std::string command = "Rscript '" + base_ + "/krige.R' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return 0;
        std::ifstream seconds(base_ + "/seconds.txt"), grid(base_ + "/grid.txt"),
            variance(base_ + "/variance.txt");
        double s = 0;
        seconds >> s;
        for (double v; grid >> v;)
            values.push_back(v);
        for (double v; variance >> v;)
            variances.push_back(v);
        return s;
    }

private:
    QTemporaryDir dir_;
    std::string base_, why_;
};

double IdwPlain(const std::vector<GridSample> &s, double x, double y)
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

} // namespace

int main(int argc, char **argv)
{
    bench::Harness harness("grid: our processor time / the reference's", argc, argv);
    if (harness.BadArguments())
        return 1;
    // The whole engine, started as the first map window record starts it.
    EngineStartup();
    const std::vector<GridSample> samples = MakeSamples();
    std::string skipped, peakLine;

    const std::string krigingName = "kriging / gstat krige";
    if (harness.Wanted(krigingName)) {
        Gstat gstat(samples);
        if (!gstat.Unavailable().empty()) {
            skipped = krigingName + ": SKIPPED, no reference (" + gstat.Unavailable() + ")";
            std::printf("%s\n", skipped.c_str());
        } else {
            std::vector<double> ours, reference, oursVariance, referenceVariance;
            bench::Case c{krigingName, [&] { KrigeOurs(samples, ours, oursVariance); }, nullptr,
                          [&] {
                              bench::Checker checks;
                              for (const bench::Verdict &v :
                                   {grid_bench::CheckNodes(ours, reference, kNodeCount, 1e-9),
                                    grid_bench::CheckNodes(oursVariance, referenceVariance, kNodeCount, 0,
                                                           1e-7, "variance")})
                                  checks.True(v.why, v.passed);
                              return checks.Result();
                          },
                          1.0};
            c.referenceMeasured = [&] { return gstat.Run(reference, referenceVariance); };
            c.rounds = 5;
            harness.Run(c);
        }
    }

    {
        std::vector<double> ours, plain;
        harness.Run({"inverse distance / plain loop",
                     [&] {
                         GridFillNodes(kNodes, ours, nullptr, nullptr, nullptr, [&](double x, double y) {
                             return InverseDistanceAll(samples, x, y, 2);
                         });
                     },
                     [&] {
                         GridFillNodes(kNodes, plain, nullptr, nullptr, nullptr,
                                       [&](double x, double y) { return IdwPlain(samples, x, y); });
                     },
                     [&] { return grid_bench::CheckNodes(ours, plain, kNodeCount, 0); }, 1.25});
    }

    const std::string memoryName = "kriging system set-up and 4000 nodes";
    if (harness.Wanted(memoryName)) {
        const double budget = 16.0 * double(samples.size() + 1) * double(samples.size() + 1);
        long long peak = 0, nodeLoopAllocations = -1;
        bool made = false;
        double estimates = 0; // kept, so that the estimates are made
        harness.Run({memoryName,
                     [&] {
                         const long long base = gInUse.load();
                         gPeak = base;
                         const std::optional<KrigingEstimator> k =
                             KrigingEstimator::Make(samples, GRID_VARIOGRAM_EXPONENTIAL, nullptr, nullptr);
                         peak = gPeak.load() - base;
                         made = bool(k);
                         if (!k)
                             return;
                         const long long before = gAllocations.load();
                         double sum = 0;
                         for (int j = 0; j < kSide; j += 10)
                             for (int i = 0; i < kSide; ++i)
                                 sum += k->Value(i * kCell + kCell / 2, j * kCell + kCell / 2);
                         nodeLoopAllocations = gAllocations.load() - before;
                         estimates = sum;
                     },
                     nullptr,
                     [&] { return grid_bench::CheckKrigingSystem(made, estimates, nodeLoopAllocations); }});
        char line[200];
        std::snprintf(line, sizeof line,
                      "kriging system's peak bytes / 16 (n + 1)^2: %.4f (%lld bytes; target at most 1: %s)",
                      double(peak) / budget, peak, double(peak) <= budget ? "met" : "missed");
        peakLine = line;
    }
    const int status = harness.Finish();
    for (const std::string &line : {peakLine, skipped})
        if (!line.empty())
            std::printf("%s\n", line.c_str());
    return status;
}
