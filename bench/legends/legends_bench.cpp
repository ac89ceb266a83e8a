// The display pass over a page of 10^4 polygons with ten legends of mixed
// kinds (dot density, ranges, grid, pie, symbols, texts) against the same
// page without them. Before the ratio (legends / plain, at most 1.3) is
// reported, the two pictures must be the same pixels outside the legends'
// rectangles, and every legend must have drawn inside its own; both passes
// are timed side by side in each round so that a load weighs on both.
#include "bench/support/bench_check.h"
#include "bench/support/bench_maps.h"
#include "bench/support/bench_timing.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/layers.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/editing/window_level/map_painting.h"
#include "engine/editing/window_level/page.h"
#include "platform/dc.h"
#include "platform/global_memory.h"
#include "platform/window.h"
#include "tests/engine/presentation/legend/legend_kinds.h"

#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1600, kHeight = 1200;
constexpr int kSide = 100; // 100 x 100 polygons
constexpr int32_t kWorld = 200000, kWorldHeight = 150000;

struct Scene : BenchMapPicture {
    std::vector<QRect> legendAreas;

    explicit Scene(bool legends) : BenchMapPicture(kWidth, kHeight, 1)
    {
        ShowBenchWorld(&rec, MAP_COORDRECT{0, 0, kWorld, kWorldHeight}, kWidth, kHeight);
        // A page of 1 : 1 000 000: ten points are 3527 map units.
        const int32_t paper = 2100;
        std::memcpy(static_cast<char *>(GlobalLock(rec.pageSetup)) + 64, &paper, sizeof paper);
        GlobalUnlock(rec.pageSetup);
        const MAP_COORDPT origin{0, 0}, extension{210000, 297000};
        PageSetOrgExtInWindow(window, &origin, &extension);
        rec.displayView->projection.transformedUnit = 4; // metres
        const BenchLayerLook areas[] = {{RGB(0, 0, 0), 0, 1, RGB(170, 200, 230), 0}};
        const BenchLayers layers = AddBenchLayers(&rec, {}, areas);
        const int32_t cw = kWorld / kSide, ch = kWorldHeight / kSide;
        std::vector<MAP_COORDPT> pts;
        for (int r = 0; r < kSide; ++r)
            for (int c = 0; c < kSide; ++c) {
                const int32_t x = c * cw, y = r * ch;
                pts = {{x, y}, {x + cw - 300, y}, {x + cw - 300, y + ch - 300}, {x, y + ch - 300}};
                AddBenchObject(rec.kernel, CLASS_POLYGON, pts, layers.areas[0]);
            }
        if (!legends)
            return;
        OBJHANDLE legendLayer = 0;
        const BenchLayerLook plain[] = {{RGB(0, 0, 0), 0, 1, LAYER_NO_FILL, 0}};
        legendLayer = AddBenchLayers(&rec, {}, plain).areas[0];
        const std::vector<LegendKind> &kinds = LegendKinds();
        for (int i = 0; i < 10; ++i) {
            const POINT corner{60 + (i % 5) * 300, 80 + (i / 5) * 500};
            MAP_COORDPT at{};
            PM_WindowToMap(rec.displayView, &corner, &at, 1);
            const OBJHANDLE l =
                PlaceLegend(window, rec.kernel, kinds[size_t(i) % kinds.size()], at, legendLayer);
            LegendRecord r{};
            LegendRead(rec.kernel, l, &r);
            RECT w{};
            LegendWindowRect(window, r, &w);
            legendAreas.push_back(QRect(QPoint(w.left, w.top), QPoint(w.right, w.bottom)));
        }
    }
};

Scene &scene(bool legends)
{
    static std::unique_ptr<Scene> *scenes = new std::unique_ptr<Scene>[2];
    std::unique_ptr<Scene> &s = scenes[legends ? 1 : 0];
    if (!s)
        s = std::make_unique<Scene>(legends);
    return *s;
}

bool checkPictures(benchmark::State &state)
{
    Scene &plain = scene(false), &legends = scene(true);
    plain.redraw();
    legends.redraw();
    auto inLegend = [&](int x, int y) {
        for (const QRect &a : legends.legendAreas)
            if (a.adjusted(-1, -1, 1, 1).contains(x, y))
                return true;
        return false;
    };
    double outside = 0, silent = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (!inLegend(x, y))
                outside += plain.image().pixel(x, y) != legends.image().pixel(x, y);
    for (const QRect &a : legends.legendAreas) {
        int changed = 0;
        for (int y = a.top(); y <= a.bottom(); ++y)
            for (int x = a.left(); x <= a.right(); ++x)
                changed += plain.image().pixel(x, y) != legends.image().pixel(x, y);
        silent += changed < 50;
    }
    return CheckResult(&state, "legends", "differing pixels outside the legends", outside, 0) &&
           CheckResult(&state, "legends", "legends that drew nothing", silent, 0);
}

void BM_PlainPage(benchmark::State &state)
{
    Scene &s = scene(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.redraw());
}

void BM_PageWithLegends(benchmark::State &state)
{
    Scene &s = scene(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.redraw());
    checkPictures(state);
}

// Legends against plain, side by side: the median over the rounds of each
// round's ratio.
void BM_LegendsOverPlain(benchmark::State &state)
{
    if (!checkPictures(state))
        return;
    Scene &plain = scene(false), &legends = scene(true);
    const double ratio = SideBySideRatio(
        state, [&] { benchmark::DoNotOptimize(plain.redraw()); },
        [&] { benchmark::DoNotOptimize(legends.redraw()); });
    state.counters["legends/plain"] = ratio;
    if (ResultsMatched({"legends"}))
        std::printf("legends over plain: %.3f (target at most 1.3)\n", ratio);
}

} // namespace

BENCHMARK(BM_PlainPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageWithLegends)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegendsOverPlain)->Iterations(9)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Legends draw text, which needs a GUI application; no screen is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RunCheckedBenchmarks(argc, argv);
}
