// The tree tool's plot of a survey of 10^4 trees (each with an identifier,
// a category, four canopy radii, a stem diameter and a height, so that it
// draws a stem, a canopy, a root protection area and a shadow) in one undo
// step, against a plain loop that adds the same 4 x 10^4 polygons (the
// same outlines, worked out before the clock starts) on the same layers in
// one undo step. Outside the timed part both documents are compared: the
// polygons on each tree layer and their points must agree in number before
// the ratio is printed. Target: the plot takes at most twice the plain
// loop (it also labels every stem with its identifier and category).
// Run: build/<config>/bench/trees/trees (TREES_BENCH_COUNT sets another
// number of trees; TREES_BENCH_NOIDENT leaves the identifiers, and so the
// labels, out of the survey).
#include "bench/support/bench_check.h"
#include "bench/support/bench_tool_map.h"
#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/tools/tool_framework.h"
#include "editor/tools/trees_tool.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace {

const int kTrees = std::getenv("TREES_BENCH_COUNT") ? std::atoi(std::getenv("TREES_BENCH_COUNT")) : 10000;
constexpr int32_t kUndoCommand = 459;

// Per tree layer slot: polygons and their points.
using TCounts = std::map<int32_t, std::pair<int64_t, int64_t>>;

struct Fixture : BenchToolMap {
    TTreesTool *tool = nullptr;
    TTreeRandom random{42};
    TTreeSurvey survey;
    bool ready = false;

    Fixture() : BenchToolMap(MAP_REAL_CONTROL)
    {
        if (!registered)
            return;
        map->SetGridSystem(61);
        tool = dynamic_cast<TTreesTool *>(mgr->FindTool(kTreesToolId));
        if (!tool)
            return;
        // The layers stay: both sides draw on them.
        tool->EnsureLayers();
        for (int i = 0; i < kTrees; ++i) {
            TTreeData &t = *survey.Add();
            t.Random = &random;
            t.Ident = "T" + std::to_string(i + 1);
            t.HasIdent = !std::getenv("TREES_BENCH_NOIDENT");
            t.Category = 1 + i % 4;
            t.Easting = 412000 + (i % 100) * 20;
            t.Northing = 134000 + (i / 100) * 20;
            t.SetRadii(3 + i % 3, 4, 5, 2 + i % 5);
            t.StemDiameter = 300 + i % 700;
            t.Height = 6 + i % 20;
        }
        map->ClearUndoHistory();
        ready = true;
    }
    TCounts Counts() const
    {
        std::map<int32_t, int32_t> slotOf;
        for (int32_t slot = 0; slot <= tsShadows; ++slot)
            if (const IKrtObject layer = map->GetLayerByNumber(kTreeLayerBase + slot))
                slotOf[layer.hObject()] = slot;
        TCounts counts;
        TMapEnumerator e(map->Control().MapObjects());
        for (IKrtObject o = e.Next(); o; o = e.Next())
            if (o.ObjectType() == otPolygon && slotOf.count(o.hLayer())) {
                auto &c = counts[slotOf[o.hLayer()]];
                ++c.first;
                c.second += o.Poly().Points().Count();
            }
        return counts;
    }
};

std::unique_ptr<Fixture> g_fixture;
Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

TCounts g_plotCounts, g_plainCounts;
double g_plotSeconds = 0, g_plainSeconds = 0;

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void BM_PlotSurvey(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ready) {
        state.SkipWithError("no control");
        return;
    }
    std::vector<double> times;
    int notDrawn = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        notDrawn += f.tool->ProcessTreeSurvey(f.survey, 0);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        state.PauseTiming();
        g_plotCounts = f.Counts();
        f.map->RunCommand(kUndoCommand);
        state.ResumeTiming();
    }
    g_plotSeconds = Median(times);
    CheckResult(&state, "trees", "trees not drawn", notDrawn, 0);
}

void BM_PlainLoop(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ready) {
        state.SkipWithError("no control");
        return;
    }
    // The outlines of the plot, as its trees work them out, on their slots.
    std::vector<std::pair<TPoly, int32_t>> polys;
    for (int i = 0; i < f.survey.Count(); ++i) {
        TTreeData t = *f.survey.Tree(i);
        t.MapX = int32_t(t.Easting * 100);
        t.MapY = int32_t(t.Northing * 100);
        polys.emplace_back(t.StemPoly(), tsStems);
        polys.emplace_back(*t.CanopyPoly(), t.Category);
        polys.emplace_back(*t.RPAPoly(), tsRPA);
        polys.emplace_back(*t.ShadowPoly(), tsShadows);
    }
    IKrtObject layers[tsShadows + 1];
    for (int32_t slot = 0; slot <= tsShadows; ++slot)
        layers[slot] = f.map->GetLayerByNumber(kTreeLayerBase + slot);
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        f.map->BeginUndoStep();
        for (const auto &[poly, slot] : polys)
            f.map->AddPolyGeometry(poly, layers[slot]);
        f.map->EndUndoStep(33);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        state.PauseTiming();
        g_plainCounts = f.Counts();
        f.map->RunCommand(kUndoCommand);
        state.ResumeTiming();
    }
    g_plainSeconds = Median(times);
    for (int32_t slot = 0; slot <= tsShadows; ++slot) {
        if (slot == tsIdents)
            continue;
        const std::string what = "layer slot " + std::to_string(slot);
        CheckResult(&state, "trees", what + " polygons", double(g_plotCounts[slot].first),
                    double(g_plainCounts[slot].first));
        CheckResult(&state, "trees", what + " points", double(g_plotCounts[slot].second),
                    double(g_plainCounts[slot].second));
    }
    CheckResult(&state, "trees", "polygons in all", double(polys.size()), 4.0 * kTrees);
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    RunTimedByHand(argc, argv, 3, {{"BM_PlotSurvey", BM_PlotSurvey}, {"BM_PlainLoop", BM_PlainLoop}});
    if (ResultsMatched({"trees"}) && g_plainSeconds > 0)
        std::printf("tree survey plot / plain loop: %.3f (target at most 2)\n",
                    g_plotSeconds / g_plainSeconds);
    g_fixture.reset(); // before the application object
    return ResultCheckStatus();
}
