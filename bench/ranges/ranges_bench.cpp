// The display pass over 10^5 polygons that carry a ranges presentation
// (each polygon's fill taken from its class through the painters' style
// override, the presentation objects on "Pres_Layer" walked too) against
// the plain pass over the same polygons without it, whose layers give each
// polygon its class colour as its own fill. Both pictures must be the same
// pixels before the ratio (ranges / plain, at most 1.2) is reported; both
// are timed side by side in each round so that a load weighs on both.
#include "bench/support/bench_check.h"
#include "bench/support/bench_maps.h"
#include "bench/support/bench_timing.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/references.h"
#include "engine/presentation/pres_ranges.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/range_sets.h"
#include "engine/window/map_painting.h"
#include "engine/window/window_layers.h"
#include "engine/window/wndres.h"
#include "platform/dc.h"
#include "platform/window.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kColumns = 400, kRows = 250; // 10^5 polygons
constexpr COLORREF kClassColours[4] = {RGB(200, 40, 40), RGB(40, 160, 40), RGB(40, 40, 200),
                                       RGB(200, 160, 0)};

// The value of the polygon in cell (c, r) and its class.
double valueOf(int c, int r) { return double((c * 7 + r * 3) % 40); }
int classOf(double value) { return int(value) / 10; }

struct Scene : BenchMapPicture {
    explicit Scene(bool ranges) : BenchMapPicture(kWidth, kHeight, 0)
    {
        ShowBenchWorld(&rec, MAP_COORDRECT{0, 0, kWidth, kHeight}, kWidth, kHeight);
        // Plain: one layer per class with the class colour as its fill.
        // Ranges: one layer of grey polygons that the classes recolour.
        std::vector<BenchLayerLook> looks;
        if (ranges)
            looks.push_back({RGB(0, 0, 0), 0, 1, RGB(128, 128, 128), 0});
        else
            for (COLORREF c : kClassColours)
                looks.push_back({RGB(0, 0, 0), 0, 1, c, 0});
        const BenchLayers layers = AddBenchLayers(&rec, {}, looks);
        OBJHANDLE descr = 0;
        if (ranges) {
            OBJHANDLE presLayer = 0;
            map_layer_Create(window, &presLayer, nullptr, 0, -1, kPresLayerName, 0, -1, 0, 1, 3, 0, 1);
            descr = CreatePresDescr(rec.kernel, PRES_RANGES, "bench");
            InsertRefInPos(rec.kernel, GetRootOBJect(window, CLASS_PRESLIST), REF_PRES_DESCR, descr, -1, -1);
            RangeHeader h{};
            h.to = 40;
            std::vector<RangeInterval> classes;
            for (int k = 0; k < 4; ++k)
                classes.push_back({k * 10.0, k * 10.0 + 9.5, kClassColours[k], kHatchSolid, {}, 0});
            RangeBlockWrite(rec.kernel, descr, h, classes);
        }
        const int cw = kWidth / kColumns, ch = kHeight / kRows;
        std::vector<MAP_COORDPT> pts;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const int x = c * cw, y = r * ch;
                pts = {{x, y}, {x + cw - 2, y}, {x + cw - 2, y + ch - 2}, {x, y + ch - 2}};
                const double value = valueOf(c, r);
                const OBJHANDLE layer = ranges ? layers.areas[0] : layers.areas[size_t(classOf(value))];
                const OBJHANDLE polygon = AddBenchObject(rec.kernel, CLASS_POLYGON, pts, layer);
                if (ranges)
                    RangesAddPresent(window, descr, polygon, value);
            }
    }
};

Scene &scene(bool ranges)
{
    // Kept for the life of the process: the engine's tables are gone by the
    // time static objects are destroyed.
    static std::unique_ptr<Scene> *scenes = new std::unique_ptr<Scene>[2];
    std::unique_ptr<Scene> &s = scenes[ranges ? 1 : 0];
    if (!s)
        s = std::make_unique<Scene>(ranges);
    return *s;
}

bool checkPictures(benchmark::State &state)
{
    Scene &plain = scene(false), &ranges = scene(true);
    plain.redraw();
    ranges.redraw();
    double differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            differing += plain.image().pixel(x, y) != ranges.image().pixel(x, y);
    return CheckResult(&state, "ranges", "differing pixels", differing, 0);
}

void BM_PlainPass(benchmark::State &state)
{
    Scene &s = scene(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.redraw());
}

void BM_RangesPass(benchmark::State &state)
{
    Scene &s = scene(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.redraw());
    checkPictures(state);
}

// Ranges against plain, side by side: the median over the rounds of each
// round's ratio.
void BM_RangesOverPlain(benchmark::State &state)
{
    if (!checkPictures(state))
        return;
    Scene &plain = scene(false), &ranges = scene(true);
    const double ratio = SideBySideRatio(
        state, [&] { benchmark::DoNotOptimize(plain.redraw()); },
        [&] { benchmark::DoNotOptimize(ranges.redraw()); });
    state.counters["ranges/plain"] = ratio;
    if (ResultsMatched({"ranges"}))
        std::printf("ranges over plain: %.3f (target at most 1.2)\n", ratio);
}

} // namespace

BENCHMARK(BM_PlainPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RangesPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RangesOverPlain)->Iterations(9)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return RunCheckedBenchmarks(argc, argv); }
