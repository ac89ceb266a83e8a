// Map-to-window conversion of a million-point Buffer through a view against
// a plain loop of the same arithmetic, in alternating rounds. Before the
// ratio (ours / the loop, target at most 1.25: at least 0.8 of the loop's
// speed) counts, the converted points are checked against the loop's (the
// same count, every coordinate within one pixel).
#include "bench/support/bench_harness.h"
#include "engine/window/engine_startup.h"
#include "bench/transforms/transforms_checks.h"
#include "engine/view/viewrecord/view_transforms.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int32_t kPoints = 1000000;

struct Fixture {
    PresentationManager view;
    Buffer source, destination, parts, runs;
    std::vector<MAP_COORDPT> points;
    Fixture()
    {
        PM_Constructor(&view);
        view.clipFlag = 0;
        view.worldRect = {1000000, 2000000, 1400000, 2300000};
        view.scale = 0.002;
        view.inverseScale = 500.0;
        BufferInit(&source, 1, 8, 20);
        BufferInit(&destination, 0, 8, 20);
        BufferInit(&parts, 0, 4, 20);
        BufferInit(&runs, 0, 4, 20);
        std::mt19937 rng(7);
        std::uniform_int_distribution<int32_t> x(900000, 1500000), y(1900000, 2400000);
        points.resize(kPoints);
        for (MAP_COORDPT &p : points)
            p = MAP_COORDPT{x(rng), y(rng)};
        BufferFill(&source, points.data(), kPoints);
    }
    ~Fixture()
    {
        BufferDelete(&source);
        BufferDelete(&destination);
        BufferDelete(&parts);
        BufferDelete(&runs);
        PM_Destructor(&view);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    bench::Harness harness("transforms: our time / the plain loop's", argc, argv);
    if (harness.BadArguments())
        return 1;
    // The whole engine, started as the first map window record starts it.
    EngineStartup();
    Fixture &f = fixture(); // built before either clock starts
    int bridge = 0;
    int32_t converted = 0;
    std::vector<POINT> out(kPoints);
    harness.Run({"map to window / plain loop",
                 [&] {
                     converted = PM_bMapToWindow(&f.view, &f.source, &f.destination, &f.parts, &f.runs,
                                                 kPoints, kPolylineClassId, &bridge);
                 },
                 // The same arithmetic written inline: offset, scale, add
                 // 0.5, truncate.
                 [&] {
                     const double s = f.view.scale;
                     const int64_t left = f.view.worldRect.x1, top = f.view.worldRect.y2;
                     const MAP_COORDPT *in = f.points.data();
                     for (int32_t i = 0; i < kPoints; ++i) {
                         out[size_t(i)].x = int32_t(double(in[i].x - left) * s + 0.5);
                         out[size_t(i)].y = int32_t(double(top - in[i].y) * s + 0.5);
                     }
                 },
                 [&] {
                     const auto *ours = static_cast<const POINT *>(BufferLock(&f.destination));
                     const bench::Verdict v =
                         transforms_bench::CheckConverted(ours, converted, out.data(), kPoints, 1);
                     BufferUnLock(&f.destination);
                     return v;
                 },
                 1.25});
    return harness.Finish();
}
