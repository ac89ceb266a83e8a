// The tree tool's plot of a survey of 10^4 trees (each with an identifier,
// a category, four canopy radii, a stem diameter and a height, so that it
// draws a stem, a canopy, a root protection area and a shadow) in one undo
// step, against a plain loop that adds the same 4 x 10^4 polygons (the
// same outlines, worked out before the clock starts) on the same layers in
// one undo step. The two run side by side in each round and the ratio is
// the median of the rounds' ratios. Outside the timed part both documents
// are compared: the polygons on each tree layer and their points must
// agree in number before the ratio is printed. Target: the plot takes at
// most twice the plain loop (it also labels every stem with its identifier
// and category).
// Run: build/<config>/bench/trees/trees (TREES_BENCH_COUNT sets another
// number of trees; TREES_BENCH_NOIDENT leaves the identifiers, and so the
// labels, out of the survey).
#include "bench/support/bench_check.h"
#include "bench/support/bench_timing.h"
#include "bench/support/bench_tool_map.h"
#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/tools/tool_framework.h"
#include "editor/tools/trees_tool.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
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

// Medians of the rounds' plot / plain loop, by the processor time the
// process spent (the target's measure: a loaded machine's other programs
// do not move it) and by wall time.
double g_ratio = 0, g_wallRatio = 0;

// The plain loop's outlines, worked out as the plot's trees work them out,
// with the layer slot of each.
std::vector<std::pair<TPoly, int32_t>> PlainOutlines(const TTreeSurvey &survey)
{
    std::vector<std::pair<TPoly, int32_t>> polys;
    for (int i = 0; i < survey.Count(); ++i) {
        TTreeData t = *survey.Tree(i);
        t.MapX = int32_t(t.Easting * 100);
        t.MapY = int32_t(t.Northing * 100);
        polys.emplace_back(t.StemPoly(), tsStems);
        polys.emplace_back(*t.CanopyPoly(), t.Category);
        polys.emplace_back(*t.RPAPoly(), tsRPA);
        polys.emplace_back(*t.ShadowPoly(), tsShadows);
    }
    return polys;
}

// Both sides in every round, the plain loop first, each undone outside the
// timed part, so that a load on the machine weighs on both alike: the ratio
// is the median over the rounds of each round's plot / plain loop. The
// documents of the first round are compared before the ratio is printed.
void BM_PlotOverPlain(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ready) {
        state.SkipWithError("no control");
        return;
    }
    const std::vector<std::pair<TPoly, int32_t>> polys = PlainOutlines(f.survey);
    IKrtObject layers[tsShadows + 1];
    for (int32_t slot = 0; slot <= tsShadows; ++slot)
        layers[slot] = f.map->GetLayerByNumber(kTreeLayerBase + slot);
    // Wall and processor seconds of each side, per round.
    struct Times {
        std::vector<double> wall, processor;
        void Add(const std::function<void()> &f)
        {
            wall.push_back(SecondsOf([&] { processor.push_back(ProcessorSecondsOf(f)); }));
        }
    } plain, plot;
    TCounts plainCounts, plotCounts;
    int notDrawn = 0;
    for (auto _ : state) {
        plain.Add([&] {
            f.map->BeginUndoStep();
            for (const auto &[poly, slot] : polys)
                f.map->AddPolyGeometry(poly, layers[slot]);
            f.map->EndUndoStep(33);
        });
        state.PauseTiming();
        if (plain.wall.size() == 1)
            plainCounts = f.Counts();
        f.map->RunCommand(kUndoCommand);
        state.ResumeTiming();
        plot.Add([&] { notDrawn += f.tool->ProcessTreeSurvey(f.survey, 0); });
        state.PauseTiming();
        if (plot.wall.size() == 1)
            plotCounts = f.Counts();
        f.map->RunCommand(kUndoCommand);
        state.ResumeTiming();
        state.SetIterationTime(plot.wall.back());
    }
    CheckResult(&state, "trees", "trees not drawn", notDrawn, 0);
    for (int32_t slot = 0; slot <= tsShadows; ++slot) {
        if (slot == tsIdents)
            continue;
        const std::string what = "layer slot " + std::to_string(slot);
        CheckResult(&state, "trees", what + " polygons", double(plotCounts[slot].first),
                    double(plainCounts[slot].first));
        CheckResult(&state, "trees", what + " points", double(plotCounts[slot].second),
                    double(plainCounts[slot].second));
    }
    CheckResult(&state, "trees", "polygons in all", double(polys.size()), 4.0 * kTrees);
    std::printf("%d trees: plot %.0f ms, plain loop %.0f ms (medians of wall time over %zu rounds)\n", kTrees,
                1e3 * MedianOf(plot.wall), 1e3 * MedianOf(plain.wall), plot.wall.size());
    g_wallRatio = MedianRatioOf(plot.wall, plain.wall);
    g_ratio = MedianRatioOf(plot.processor, plain.processor);
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    RunTimedByHand(argc, argv, 7, {{"BM_PlotOverPlain", BM_PlotOverPlain}});
    if (ResultsMatched({"trees"}) && g_ratio > 0)
        std::printf(
            "tree survey plot / plain loop: %.3f by processor time, %.3f by wall time (target at most 2)\n",
            g_ratio, g_wallRatio);
    g_fixture.reset(); // before the application object
    return ResultCheckStatus();
}
