// A macro of 10 000 commands (layer, colour, selection and move commands)
// over 1 000 polygons on 10 layers, run by TMacro::Run with the trace log
// on, against the same control calls made directly, each on a map of its
// own built alike, in alternating rounds timed by the processor time of
// the process. Checked before the ratio (macros_checks.h): both maps end
// alike, polygon by polygon (its layer, whether it is selected) and layer
// by layer (line and fill colours), with the same active layer, every
// macro run completed, and the runs moved polygons and recoloured layers.
// Target: at most 1.5 times the direct calls.
// Run: build/<config>/bench/macros/macros [--rounds=N]
#include "bench/macros/macros_checks.h"
#include "bench/support/bench_editor_map.h"
#include "bench/support/bench_harness.h"
#include "editor/shell/geometry/poly.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/tools/macro.h"

#include <QApplication>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kObjects = 1000;
constexpr int kLayers = 10;
constexpr int kCycles = 1000; // of 10 commands

std::string LayerName(int k) { return "L" + std::to_string(k % kLayers); }
std::string Id(int j) { return "P" + std::to_string(j % kObjects); }
std::string Hex(uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}
uint32_t LineColour(int i) { return uint32_t(i * 7919) & 0xFFFFFFu; }
uint32_t FillColour(int i) { return uint32_t(i * 104729) & 0xFFFFFFu; }

// The macro's lines, cycle by cycle.
std::vector<std::string> MacroLines()
{
    std::vector<std::string> lines;
    for (int i = 0; i < kCycles; ++i) {
        const int k = i % kLayers, j = i * 37;
        lines.push_back("setlayer(" + LayerName(k) + ")");
        lines.push_back("setlayerline(" + Hex(LineColour(i)) + ")");
        lines.push_back("setlayerfill(" + Hex(FillColour(i)) + ")");
        lines.push_back("clearselection()");
        lines.push_back("selectid(" + Id(j) + ")");
        lines.push_back("selectid(" + Id(j + 1) + ")");
        lines.push_back("moveselectionto(" + LayerName(k + 1) + ")");
        lines.push_back("selectlayerobjects(" + LayerName(k + 3) + ")");
        lines.push_back("clearselection()");
        lines.push_back("setactivelayer(" + LayerName(k) + ")");
    }
    return lines;
}

// The same calls, made directly.
void Direct(TPMap &map)
{
    IKrtObject current = map.GetActiveLayer();
    for (int i = 0; i < kCycles; ++i) {
        const int k = i % kLayers, j = i * 37;
        current = map.GetLayerByName(LayerName(k));
        map.SetLayerLineStyle(current, 0, 1, int32_t(LineColour(i)), 0);
        map.SetLayerFill(current, FillColour(i), 0, 1);
        map.HoldEvent(meSelectionChanged);
        map.SetCommand(mCmdDeselect);
        for (const int id : {j, j + 1})
            if (const IKrtObject o = map.FindObject(Id(id)))
                o.PutIsSelected(true);
        if (const IKrtObject target = map.GetLayerByName(LayerName(k + 1))) {
            std::vector<IKrtObject> selected;
            TMapEnumerator e(map.GetSelected());
            for (IKrtObject o = e.Next(); o; o = e.Next())
                selected.push_back(o);
            for (const IKrtObject &o : selected)
                o.PuthLayer(target.hObject());
        }
        if (const IKrtObject layer = map.GetLayerByName(LayerName(k + 3))) {
            TMapEnumerator e(layer.Layer().Objects());
            for (IKrtObject o = e.Next(); o; o = e.Next())
                o.PutIsSelected(true);
        }
        map.SetCommand(mCmdDeselect);
        if (const IKrtObject layer = map.GetLayerByName(LayerName(k)))
            map.SetActiveLayer(layer);
    }
    map.HoldEvent(meNone);
    map.FireEvent(meContentChanged);
    map.FireEvent(meSelectionChanged);
}

macros_bench::MapState StateOf(TPMap &map)
{
    macros_bench::MapState s;
    std::map<int32_t, std::string> names;
    for (int k = 0; k < kLayers; ++k) {
        const IKrtObject layer = map.GetLayerByName(LayerName(k));
        if (!layer)
            continue;
        names[layer.hObject()] = LayerName(k);
        const IKrtLayer l = layer.Layer();
        s.layers[LayerName(k)] = {l.LineStyle().Color(), l.NoFillColor() ? -1 : l.FillColor()};
    }
    TMapEnumerator e(map.Control().MapObjects());
    for (IKrtObject o = e.Next(); o; o = e.Next())
        if (o.ObjectType() == otPolygon)
            s.objects[o.PrimaryID()] = {names[o.hLayer()], o.IsSelected()};
    const IKrtObject active = map.GetActiveLayer();
    s.active = active ? names[active.hObject()] : "";
    return s;
}

// Two maps built alike on the real control, and the trace log on.
struct Fixture : BenchEditorMap {
    std::unique_ptr<TPMap> second;
    TMacro macro;
    macros_bench::MapState start;
    bool ready = false;

    Fixture() : BenchEditorMap(MAP_REAL_CONTROL)
    {
        if (!registered)
            return;
        second = std::make_unique<TPMap>(tab.get());
        for (TPMap *m : {map.get(), second.get()}) {
            m->Control().UnitsSet(1, 3);
            m->Control().UnitsSet(2, 3);
            std::vector<IKrtObject> layers;
            for (int k = 0; k < kLayers; ++k)
                layers.push_back(m->NewLayer(LayerName(k), 120 + k));
            for (int j = 0; j < kObjects; ++j) {
                const int32_t x = (j % 40) * 1000, y = (j / 40) * 1000;
                TPoly p(true);
                p.AddXY(x, y);
                p.AddXY(x + 800, y);
                p.AddXY(x + 800, y + 800);
                p.AddXY(x, y + 800);
                const IKrtObject o = m->AddPolyGeometry(p, layers[size_t(j % kLayers)]);
                if (!o)
                    return;
                o.PutPrimaryID(Id(j));
            }
            m->ClearUndoHistory();
        }
        for (const std::string &line : MacroLines()) {
            std::string normalised;
            if (!TMacro::ParseLine(line, normalised) || macro.Add(normalised) < 0) {
                std::fprintf(stderr, "a line the macro refuses: %s\n", line.c_str());
                return;
            }
        }
        macro.Map = map.get();
        Global().StartLog(dir.path().toStdString());
        start = StateOf(*map);
        ready = start == StateOf(*second);
    }
    ~Fixture() { Global().StopLog(); }
};

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    bench::Harness harness("macros: the macro's processor time / the direct calls'", argc, argv);
    if (harness.BadArguments())
        return 1;
    const std::string name = "macro of 10000 commands / the same calls made directly";
    {
        Fixture f;
        if (!f.ready) {
            harness.Fail(name, "no control, or the two maps were not built alike");
        } else {
            // Each run sets every polygon's layer, selection and colours the
            // same way whatever the run before left, so that every run of
            // either side starts from, and leaves, the same map.
            int64_t failedRuns = 0;
            bench::Case c{name, [&] { failedRuns += f.macro.Run() ? 0 : 1; }, [&] { Direct(*f.second); },
                          [&] {
                              return macros_bench::CheckEnds(StateOf(*f.map), StateOf(*f.second), f.start,
                                                             kObjects, failedRuns);
                          }};
            c.minRunSeconds = 0;
            c.rounds = 5; // a run of each side takes seconds
            c.target = 1.5;
            harness.Run(c);
        }
    } // the maps go before the application object
    return harness.Finish();
}
