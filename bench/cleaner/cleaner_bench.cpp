// The map cleaner's run (scan, clean and duplicate search, in its undo step,
// letting pending messages run as its dialog does) over 100 000 polylines
// and polygons of 4 to 20 vertices on 10 layers, a tenth of them exact
// copies of others on their layer, against a plain pass that reads the same
// objects through the same control members and puts each object's layer,
// type and points into one std::unordered_set. Target: the cleaner takes
// at most 3 times the plain pass. Outside the timed part both must have
// found the same number of duplicates, the cleaned map must hold no
// duplicate and one object fewer for each, and Undo must bring every object
// back; the ratio is printed only when they match.
// Run: build/<config>/bench/cleaner/cleaner
#include "bench/support/bench_check.h"
#include "bench/support/bench_editor_map.h"
#include "bench/support/bench_timing.h"
#include "editor/shell/geometry/poly.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"
#include "editor/tools/map_cleaner.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kObjects = 100000;
constexpr int kLayers = 10;
constexpr int kCopies = kObjects / 10;
constexpr int32_t kUndoCommand = 459;
constexpr int32_t kCleanerStep = 40;

// One object as the plain pass files it: layer, type, then x and y of each
// point.
struct KeyHash {
    size_t operator()(const std::vector<int32_t> &key) const
    {
        uint64_t h = 1469598103934665603ull;
        for (const int32_t v : key)
            h = (h ^ uint32_t(v)) * 1099511628211ull;
        return size_t(h);
    }
};

// The real control and a map holding the objects.
struct Fixture : BenchEditorMap {
    bool ready = false;

    Fixture() : BenchEditorMap(MAP_REAL_CONTROL)
    {
        if (!registered)
            return;
        std::vector<IKrtObject> layers;
        for (int l = 0; l < kLayers; ++l)
            layers.push_back(map->NewLayer("Layer " + std::to_string(l), 120 + l));
        std::mt19937 random(20261212);
        std::uniform_int_distribution<int32_t> coordinate(0, 50000000), step(-5000, 5000), vertices(4, 20);
        std::vector<std::pair<TPoly, int>> originals;
        for (int k = 0; k < kObjects - kCopies; ++k) {
            TPoly p(k % 2 == 1);
            int32_t x = coordinate(random), y = coordinate(random);
            for (int i = vertices(random); i > 0; --i) {
                p.AddXY(x, y);
                x += step(random) | 1; // never a repeated point
                y += step(random);
            }
            originals.emplace_back(p, k % kLayers);
        }
        std::uniform_int_distribution<size_t> pick(0, originals.size() - 1);
        std::vector<std::pair<TPoly, int>> all = originals;
        for (int k = 0; k < kCopies; ++k)
            all.push_back(originals[pick(random)]);
        std::shuffle(all.begin(), all.end(), random);
        for (const auto &[poly, layer] : all)
            map->AddPolyGeometry(poly, layers[size_t(layer)]);
        map->ClearUndoHistory();
        ready = true;
    }
};

std::unique_ptr<Fixture> g_fixture;
Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// The plain pass: every map object read through the control members the
// cleaner reads, each polyline and polygon filed once; the number of
// polylines and polygons found again, and of those read.
struct PlainResult {
    int duplicates = 0;
    int objects = 0;
};
PlainResult PlainPass(TPMap &map)
{
    PlainResult result;
    std::unordered_set<std::vector<int32_t>, KeyHash> seen;
    seen.reserve(size_t(kObjects));
    TMapEnumerator e(map.Control().MapObjects());
    std::vector<int32_t> key;
    for (IKrtObject o = e.Next(); o; o = e.Next()) {
        const int32_t type = o.ObjectType();
        if (type != otPolyline && type != otPolygon)
            continue;
        ++result.objects;
        const IKrtPoints points = o.Poly().Points();
        const int32_t n = points.Count();
        key.assign({o.hLayer(), type});
        for (int32_t i = 0; i < n; ++i) {
            const IKrtPoint p = points.Item(i);
            key.push_back(p.x());
            key.push_back(p.y());
        }
        if (!seen.insert(key).second)
            ++result.duplicates;
    }
    return result;
}

int g_cleanerRemoved = -1;
PlainResult g_plain, g_cleaned, g_undone;
double g_cleanerSeconds = 0, g_plainSeconds = 0;

void BM_Cleaner(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ready) {
        state.SkipWithError("no control");
        return;
    }
    std::vector<double> times;
    bool first = true;
    for (auto _ : state) {
        std::string summary;
        const double seconds = SecondsOf([&] {
            TMapCleaner cleaner(f.map.get());
            cleaner.Pump = [] { QCoreApplication::processEvents(); };
            f.map->BeginUndoStep();
            summary = cleaner.Run();
            f.map->EndUndoStep(kCleanerStep);
        });
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        state.PauseTiming();
        if (first) {
            g_cleanerRemoved = std::atoi(summary.c_str());
            g_cleaned = PlainPass(*f.map);
            first = false;
        }
        f.map->RunCommand(kUndoCommand);
        g_undone = PlainPass(*f.map);
        state.ResumeTiming();
    }
    g_cleanerSeconds = MedianOf(times);
}

void BM_PlainPass(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ready) {
        state.SkipWithError("no control");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        const double seconds = SecondsOf([&] { g_plain = PlainPass(*f.map); });
        state.SetIterationTime(seconds);
        times.push_back(seconds);
    }
    g_plainSeconds = MedianOf(times);
    CheckResult(&state, "cleaner", "objects read", g_plain.objects, kObjects);
    CheckResult(&state, "cleaner", "duplicates removed by the cleaner", g_cleanerRemoved, g_plain.duplicates);
    CheckResult(&state, "cleaner", "duplicates left by the cleaner", g_cleaned.duplicates, 0);
    CheckResult(&state, "cleaner", "objects left by the cleaner", g_cleaned.objects,
                g_plain.objects - g_plain.duplicates);
    CheckResult(&state, "cleaner", "objects after Undo", g_undone.objects, g_plain.objects);
    CheckResult(&state, "cleaner", "duplicates after Undo", g_undone.duplicates, g_plain.duplicates);
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    fixture();
    RunTimedByHand(argc, argv, 3, {{"BM_Cleaner", BM_Cleaner}, {"BM_PlainPass", BM_PlainPass}});
    if (ResultsMatched({"cleaner"}) && g_plainSeconds > 0)
        std::printf("cleaner / plain pass: %.3f (target at most 3)\n", g_cleanerSeconds / g_plainSeconds);
    g_fixture.reset(); // before the application object
    return ResultCheckStatus();
}
