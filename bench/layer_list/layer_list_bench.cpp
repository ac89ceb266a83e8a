// The layer list's Build and Display of a document of 100 000 objects in
// 300 layers and 30 themes, on the real control, against a plain loop that
// reads the same members of the same layers and groups through the control
// (target: at most 2 times the loop), in alternating rounds. Before the
// ratio: the list's layers and theme members are, by name, those the loop
// read, and the list shows a row for each listed layer.
// Run: build/<config>/bench/layer_list/layer_list
#include "bench/layer_list/layer_list_checks.h"
#include "bench/support/bench_harness.h"
#include "editor/shell/layers/layer_model.h"
#include "editor/shell/map/tpmap.h"

#include "platform/automation_server.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <vector>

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
        map = std::make_unique<TPMap>(&tab, kMapCtrlClsid);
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
// and scale range, and every theme's name and members' names. The names of
// the listed layers (plain names) and of the theme members.
std::vector<std::string> ReferenceRead(TPMap &map)
{
    std::vector<std::string> listed;
    volatile double sink = 0;
    ForEachObject(map.Control().MapLayers(), [&](const IKrtObject &o) {
        const IKrtLayer l = o.Layer();
        std::string name = l.Name();
        sink = sink + double(l.Active()) + l.VisibleFromScale() + l.VisibleToScale();
        if (!name.empty() && name[0] != '_' && name != " ")
            listed.push_back(std::move(name));
        return true;
    });
    const IKrtObject root = map.GetRootGroup();
    auto members = [&](const IKrtObject &group) {
        sink = sink + double(group.Group().Name().size());
        ForEachObject(group.Group().Objects(), [&](const IKrtObject &o) {
            if (o.ObjectType() == otLayer) {
                std::string name = o.Layer().Name();
                if (!name.empty() && name[0] != '_')
                    listed.push_back(std::move(name));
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

// The names of the layers the list's model holds: its layers, then each
// theme's members.
std::vector<std::string> ModelNames(const TLayerView &view)
{
    std::vector<std::string> names;
    for (int i = 0; i < view.Layers.Count(); ++i)
        names.push_back(view.Layers.GetItem(i).Layer().Name());
    for (const auto &t : view.Themes.Items)
        for (int i = 0; i < t->Count(); ++i)
            names.push_back(t->GetItem(i).Layer().Name());
    return names;
}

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
    bench::Harness harness("layer list: Build and Display / the plain read", argc, argv);
    if (harness.BadArguments())
        return 1;
    {
        Document &d = Doc();
        TLayerListModel model;
        d.view.Mode = ldmLayers;
        model.Bind(d.map.get(), &d.view);
        std::vector<std::string> read;
        harness.Run({"Build and Display of 300 layers, 30 themes / plain read",
                     [&] {
                         model.Build();
                         model.Display();
                     },
                     [&] { read = ReferenceRead(*d.map); },
                     [&] {
                         return layer_list_bench::CheckListed(ModelNames(d.view), read, model.RowCount(),
                                                              d.view.Layers.Count());
                     },
                     2.0});
        model.Bind(nullptr, nullptr);
    }
    return harness.Finish();
}
