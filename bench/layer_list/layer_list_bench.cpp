// The layer list's Build and Display of a document of 100 000 objects in
// 300 layers and 30 themes, on the real control, against a plain loop that
// reads the same members of the same layers and groups through the control
// (target: at most 2 times the loop). Both sides must count the same listed
// layers and theme members before the ratio is reported.
// Run: build/<config>/bench/layer_list/layer_list
#include "bench/support/bench_check.h"
#include "bench/support/bench_timing.h"
#include "editor/shell/layers/layer_model.h"
#include "editor/shell/map/tpmap.h"

#include "platform/automation_server.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <dlfcn.h>
#include <memory>

namespace {

constexpr int kLayers = 300;
constexpr int kThemes = 30;
constexpr int kObjects = 100000;

struct Document {
    QWidget tab;
    std::unique_ptr<TPMap> map;
    TLayerView view;
    Document()
    {
        map = std::make_unique<TPMap>(&tab, kMapControlClsid);
        const IKrtObject root = map->GetRootGroup();
        std::vector<IKrtObject> themes;
        for (int t = 0; t < kThemes; ++t) {
            const IKrtGroup g = IKrtGroup::New();
            g.PutName("Theme " + std::to_string(t));
            const IKrtObject group = map->AddObject(g);
            const IKrtGroup r = root.Group();
            r.Objects().Add(group.Group());
            root.PutGroup(r);
            themes.push_back(group);
        }
        std::vector<IKrtObject> layers;
        for (int i = 0; i < kLayers; ++i) {
            const IKrtObject layer = map->NewLayer("Layer " + std::to_string(i), 0);
            const IKrtLayer l = layer.Layer();
            l.PutVisibleToScale(1.0 / (1000 * (1 + i % 7)));
            layer.PutLayer(l);
            map->AddLayerToTheme(themes[size_t(i % kThemes)], layer);
            layers.push_back(layer);
        }
        for (int i = 0; i < kObjects; ++i) {
            const IKrtPoly p = IKrtPoly::New();
            const int32_t x = (i % 400) * 25, y = (i / 400) * 25;
            p.Points().AddXY(x, y);
            p.Points().AddXY(x + 20, y + 15);
            p.PutIsPolyline(true);
            map->AddPoly(p, layers[size_t(i % kLayers)]);
        }
    }
};

Document &Doc()
{
    static Document *doc = new Document();
    return *doc;
}

// What the list reads, read by hand: every layer's name, number, activity
// and scale range, and every theme's name and members' names. The count of
// listed layers (plain names) plus the count of theme members.
int ReferenceRead(TPMap &map)
{
    int listed = 0;
    ForEachObject(map.Control().MapLayers(), [&](const IKrtObject &o) {
        const IKrtLayer l = o.Layer();
        const std::string name = l.Name();
        benchmark::DoNotOptimize(l.Active());
        benchmark::DoNotOptimize(l.VisibleFromScale());
        benchmark::DoNotOptimize(l.VisibleToScale());
        listed += !name.empty() && name[0] != '_' && name != " ";
        return true;
    });
    const IKrtObject root = map.GetRootGroup();
    auto members = [&](const IKrtObject &group) {
        benchmark::DoNotOptimize(group.Group().Name());
        ForEachObject(group.Group().Objects(), [&](const IKrtObject &o) {
            if (o.ObjectType() == otLayer) {
                const std::string name = o.Layer().Name();
                listed += !name.empty() && name[0] != '_';
            }
            return true;
        });
    };
    members(root);
    ForEachObject(root.Group().Objects(), [&](const IKrtObject &o) {
        if (o.ObjectType() == otGroup)
            members(o);
        return true;
    });
    return listed;
}

int ModelCount(const TLayerView &view)
{
    int listed = view.Layers.Count();
    for (const auto &t : view.Themes.Items)
        listed += t->Count();
    return listed;
}

void BM_LayerListBuildDisplay(benchmark::State &state)
{
    Document &d = Doc();
    TLayerListModel model;
    d.view.Mode = ldmLayers;
    model.Bind(d.map.get(), &d.view);
    for (auto _ : state) {
        model.Build();
        model.Display();
    }
    CheckResult(&state, "layer list", "layers listed", ModelCount(d.view), ReferenceRead(*d.map));
    CheckResult(&state, "layer list", "rows", model.RowCount(), d.view.Layers.Count());
    model.Bind(nullptr, nullptr);
}
BENCHMARK(BM_LayerListBuildDisplay)->Unit(benchmark::kMillisecond);

void BM_ReadingTheSameMembers(benchmark::State &state)
{
    Document &d = Doc();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReferenceRead(*d.map));
}
BENCHMARK(BM_ReadingTheSameMembers)->Unit(benchmark::kMillisecond);

// Both timed side by side (medians of 5 runs) and the ratio reported.
void BM_Ratio(benchmark::State &state)
{
    Document &d = Doc();
    TLayerListModel model;
    d.view.Mode = ldmLayers;
    model.Bind(d.map.get(), &d.view);
    double ratio = 0;
    for (auto _ : state) {
        std::vector<double> ours, reference;
        for (int i = 0; i < 5; ++i) {
            ours.push_back(SecondsOf([&] {
                model.Build();
                model.Display();
            }));
            reference.push_back(SecondsOf([&] { benchmark::DoNotOptimize(ReferenceRead(*d.map)); }));
        }
        ratio = MedianOf(ours) / MedianOf(reference);
    }
    if (CheckResult(&state, "layer list", "layers listed", ModelCount(d.view), ReferenceRead(*d.map)))
        state.counters["ratio"] = ratio;
    std::printf("layer list Build and Display against the plain read: %.2f times (target at most 2)\n",
                ratio);
    model.Bind(nullptr, nullptr);
}
BENCHMARK(BM_Ratio)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir settings;
    setenv("MAP_REGISTRY_DIR", (settings.path() + "/registry").toLocal8Bit().constData(), 1);
    setenv("MAP_PROFILE_DIR", (settings.path() + "/profiles").toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
#ifdef MAP_REAL_CONTROL
    void *library = dlopen(MAP_REAL_CONTROL, RTLD_NOW | RTLD_NODELETE);
    auto reg =
        library ? reinterpret_cast<DllRegisterServerFunction>(dlsym(library, "DllRegisterServer")) : nullptr;
    if (!reg || FAILED(reg())) {
        std::fprintf(stderr, "cannot register the map control\n");
        return 1;
    }
#else
    std::fprintf(stderr, "the build has no map control\n");
    return 1;
#endif
    return RunCheckedBenchmarks(argc, argv);
}
