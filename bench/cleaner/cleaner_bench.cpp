// The map cleaner's run (scan, clean and duplicate search, in its undo step,
// letting pending messages run as its dialog does) over 100 000 polygons of
// 4 to 20 vertices on 10 layers, as a shapefile import leaves them: a tenth
// of them exact copies of others on their layer, and 1 000 of the others
// with a vertex repeated, which the cleaner rebuilds. Against it, in the
// same rounds (each round times both, one after the other), a plain pass
// that reads the same objects through the same control members and puts
// each polygon's layer, type and points into one std::unordered_set.
// Target: the cleaner takes at most 2.5 times the plain pass (measured
// 1.98: the cleaner 1.27 s, the plain pass 0.60 s, the medians of 3 rounds
// on 4 processors of a loaded machine). Outside the timed part both must
// have found the same number of duplicates and of polygons with a repeated
// vertex, the cleaned map must hold no duplicate and no repeat and one
// polygon fewer for each duplicate, and Undo must bring every object back;
// the ratio is printed only when they match.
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

#include <algorithm>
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
constexpr int kRepeats = 1000;
constexpr int32_t kCleanerStep = 40;
constexpr double kTargetRatio = 2.5;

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
            TPoly p(true);
            int32_t x = coordinate(random), y = coordinate(random);
            for (int i = vertices(random); i > 0; --i) {
                p.AddXY(x, y);
                if (k < kRepeats && i == 2)
                    p.AddXY(x, y);               // a vertex given twice
                x += std::abs(step(random)) | 1; // eastwards: no point met again
                y += step(random);
            }
            originals.emplace_back(p, k % kLayers);
        }
        // The copies are of polygons without a repeat: a rebuilt polygon is
        // a new object, which the duplicate search does not meet.
        std::uniform_int_distribution<size_t> pick(size_t(kRepeats), originals.size() - 1);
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
// cleaner reads, each polygon filed once; the number of polygons found
// again, of those with a vertex repeated, and of those read.
struct PlainResult {
    int duplicates = 0;
    int repeats = 0;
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
        bool repeat = false;
        for (int32_t i = 0; i < n; ++i) {
            const IKrtPoint p = points.Item(i);
            key.push_back(p.x());
            key.push_back(p.y());
            repeat = repeat || (i > 0 && key[key.size() - 2] == key[key.size() - 4] &&
                                key[key.size() - 1] == key[key.size() - 3]);
        }
        result.repeats += repeat;
        if (!seen.insert(key).second)
            ++result.duplicates;
    }
    return result;
}

// Each round: the plain pass, then the cleaner in its undo step, both
// timed; Undo, untimed, gives the next round its objects back.
void BM_CleanerAgainstPlainPass(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ready) {
        state.SkipWithError("no control");
        return;
    }
    std::vector<double> plainTimes, cleanerTimes;
    PlainResult plain, cleaned, undone;
    int errors = -1;
    std::string summary;
    bool first = true;
    for (auto _ : state) {
        const double plainSeconds = SecondsOf([&] { plain = PlainPass(*f.map); });
        int found = 0;
        const double cleanerSeconds = SecondsOf([&] {
            TMapCleaner cleaner(f.map.get());
            cleaner.Pump = [] { QCoreApplication::processEvents(); };
            f.map->BeginUndoStep();
            summary = cleaner.Run();
            f.map->EndUndoStep(kCleanerStep);
            found = cleaner.ErrorsFound();
        });
        state.SetIterationTime(plainSeconds + cleanerSeconds);
        plainTimes.push_back(plainSeconds);
        cleanerTimes.push_back(cleanerSeconds);
        state.PauseTiming();
        if (first) {
            errors = found;
            cleaned = PlainPass(*f.map);
            first = false;
        }
        f.map->RunCommand(mCmdUndo);
        undone = PlainPass(*f.map);
        state.ResumeTiming();
    }
    CheckResult(&state, "cleaner", "objects read", plain.objects, kObjects);
    CheckResult(&state, "cleaner", "polygons with a repeat fixed by the cleaner", errors, plain.repeats);
    CheckResult(&state, "cleaner", "summary",
                summary == TMapCleaner::Summary(plain.repeats, plain.duplicates) ? 1 : 0, 1);
    CheckResult(&state, "cleaner", "duplicates left by the cleaner", cleaned.duplicates, 0);
    CheckResult(&state, "cleaner", "repeats left by the cleaner", cleaned.repeats, 0);
    CheckResult(&state, "cleaner", "objects left by the cleaner", cleaned.objects,
                plain.objects - plain.duplicates);
    CheckResult(&state, "cleaner", "objects after Undo", undone.objects, plain.objects);
    CheckResult(&state, "cleaner", "duplicates after Undo", undone.duplicates, plain.duplicates);
    CheckResult(&state, "cleaner", "repeats after Undo", undone.repeats, plain.repeats);
    if (ResultsMatched({"cleaner"})) {
        const double ratio = MedianRatioOf(cleanerTimes, plainTimes);
        state.counters["plain_ms"] = MedianOf(plainTimes) * 1000;
        state.counters["cleaner_ms"] = MedianOf(cleanerTimes) * 1000;
        state.counters["ratio"] = ratio;
        std::printf(
            "cleaner / plain pass: %.3f (target at most %.1f: %s); cleaner %.0f ms, plain pass %.0f ms\n",
            ratio, kTargetRatio, ratio <= kTargetRatio ? "met" : "MISSED", MedianOf(cleanerTimes) * 1000,
            MedianOf(plainTimes) * 1000);
    }
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    fixture();
    RunTimedByHand(argc, argv, 3, {{"BM_CleanerAgainstPlainPass", BM_CleanerAgainstPlainPass}});
    g_fixture.reset(); // before the application object
    return ResultCheckStatus();
}
