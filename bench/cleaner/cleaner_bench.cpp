// The map cleaner's run (scan, clean and duplicate search, in its undo step,
// letting pending messages run as its dialog does) over 100 000 polygons of
// 4 to 20 vertices on 10 layers, as a shapefile import leaves them: a tenth
// of them exact copies of others on their layer, and 1 000 of the others
// with a vertex repeated, which the cleaner rebuilds. Against it, in
// alternating rounds (bench_harness.h), a plain pass that reads the same
// objects through the same control members and puts each polygon's layer,
// type and points into one std::unordered_set. Timed by the processor time
// of the process; before each run of the plain pass, untimed, the map the
// cleaner left is read and Undo gives the objects back. Checked after the
// warm-up and the last round (cleaner_checks.h): the plain pass read the
// polygons the fixture made (so Undo gave every one back), and the cleaner
// left exactly the plain pass's distinct polygons, each without its
// repeated vertex, found as many polygons with a repeat and said so in its
// summary. Target: the cleaner takes at most 2.5 times the plain pass.
// Run: build/<config>/bench/cleaner/cleaner [--rounds=N]
#include "bench/cleaner/cleaner_checks.h"
#include "bench/support/bench_editor_map.h"
#include "bench/support/bench_harness.h"
#include "editor/shell/geometry/poly.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"
#include "editor/tools/map_cleaner.h"

#include <QApplication>

#include <algorithm>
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

using cleaner_bench::Key;

struct KeyHash {
    size_t operator()(const Key &key) const
    {
        uint64_t h = 1469598103934665603ull;
        for (const int32_t v : key)
            h = (h ^ uint32_t(v)) * 1099511628211ull;
        return size_t(h);
    }
};

// The keys of the map's polylines and polygons, read through the control.
std::vector<Key> KeysOf(TPMap &map)
{
    std::vector<Key> keys;
    TMapEnumerator e(map.Control().MapObjects());
    for (IKrtObject o = e.Next(); o; o = e.Next()) {
        const int32_t type = o.ObjectType();
        if (type != otPolyline && type != otPolygon)
            continue;
        const IKrtPoints points = o.Poly().Points();
        Key key{o.hLayer(), type};
        for (int32_t i = 0; i < points.Count(); ++i) {
            const IKrtPoint p = points.Item(i);
            key.push_back(p.x());
            key.push_back(p.y());
        }
        keys.push_back(std::move(key));
    }
    return keys;
}

// The real control and a map holding the objects.
struct Fixture : BenchEditorMap {
    bool ready = false;
    std::vector<Key> made; // the keys of the objects added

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
        made = KeysOf(*map);
        ready = int(made.size()) == kObjects;
    }
};

std::unique_ptr<Fixture> g_fixture;

using KeySet = std::unordered_set<Key, KeyHash>;

// The plain pass: every map object read through the control members the
// cleaner reads, each polygon filed once in `seen` (empty before).
cleaner_bench::PlainResult PlainPass(TPMap &map, KeySet &seen)
{
    cleaner_bench::PlainResult result;
    seen.reserve(size_t(kObjects));
    TMapEnumerator e(map.Control().MapObjects());
    Key key;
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

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    bench::Harness harness("cleaner: the cleaner's processor time / the plain pass's", argc, argv);
    if (harness.BadArguments())
        return 1;
    const std::string name = "map cleaner / plain pass";
    if (harness.Wanted(name)) {
        g_fixture = std::make_unique<Fixture>();
        Fixture &f = *g_fixture;
        if (!f.ready) {
            harness.Fail(name, "no control, or the map does not hold the polygons added");
        } else {
            cleaner_bench::PlainResult plain;
            KeySet seen; // the plain pass's, emptied before each of its runs
            cleaner_bench::CleanerResult cleaned;
            bool cleanedInMap = false;
            // Reads the map the cleaner left, then gives the objects back.
            const auto readAndUndo = [&] {
                if (!cleanedInMap)
                    return;
                cleaned.left = KeysOf(*f.map);
                f.map->RunCommand(mCmdUndo);
                cleanedInMap = false;
            };
            bench::Case c{name,
                          [&] {
                              TMapCleaner cleaner(f.map.get());
                              cleaner.Pump = [] { QCoreApplication::processEvents(); };
                              f.map->BeginUndoStep();
                              cleaned.summary = cleaner.Run();
                              f.map->EndUndoStep(kCleanerStep);
                              cleaned.errorsFound = cleaner.ErrorsFound();
                              cleanedInMap = true;
                          },
                          [&] { plain = PlainPass(*f.map, seen); },
                          [&] {
                              readAndUndo();
                              cleaner_bench::PlainResult found = plain;
                              found.distinct.assign(seen.begin(), seen.end());
                              cleaned.expectedSummary =
                                  TMapCleaner::Summary(int(found.repeats), int(found.duplicates));
                              return cleaner_bench::CheckCleaner(cleaned, found, f.made);
                          },
                          kTargetRatio};
            c.prepareOurs = readAndUndo;
            c.prepareReference = [&] {
                readAndUndo();
                seen = KeySet();
            };
            c.rounds = 5;
            c.minRunSeconds = 0;
            harness.Run(c);
        }
    }
    const int status = harness.Finish();
    g_fixture.reset(); // before the application object
    return status;
}
