// The tree tool's plot of a survey of 10^4 trees (each with an identifier,
// a category, four canopy radii, a stem diameter and a height, so that it
// draws a stem, a canopy, a root protection area and a shadow) in one undo
// step, against a plain loop that adds the same 4 x 10^4 polygons (the
// same outlines, worked out before the clock starts) on the same layers in
// one undo step. The two alternate round by round (bench_harness.h), timed
// by the processor time of the process; each side's result is read and
// undone before the other runs, outside the clock. Checked before the
// ratio: on every tree layer both documents hold the same polygons, point
// for point (trees_checks.h), every tree was drawn and every stem
// labelled. Target: the plot takes at most twice the plain loop (it also
// labels every stem with its identifier and category).
// Run: build/<config>/bench/trees/trees [--rounds=N] (TREES_BENCH_COUNT sets
// another number of trees; TREES_BENCH_NOIDENT leaves the identifiers, and
// so the labels, out of the survey).
#include "bench/support/bench_harness.h"
#include "bench/support/bench_tool_map.h"
#include "bench/trees/trees_checks.h"
#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/tools/tool_framework.h"
#include "editor/tools/trees_tool.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

const int kTrees = std::getenv("TREES_BENCH_COUNT") ? std::atoi(std::getenv("TREES_BENCH_COUNT")) : 10000;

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
    // The polygons on the tree layers, by slot, and the texts on the
    // identifiers' layer.
    trees_bench::Outlines Shapes(int64_t &labels) const
    {
        std::map<int32_t, int32_t> slotOf;
        for (int32_t slot = 0; slot <= tsShadows; ++slot)
            if (const IKrtObject layer = map->GetLayerByNumber(kTreeLayerBase + slot))
                slotOf[layer.hObject()] = slot;
        trees_bench::Outlines shapes;
        labels = 0;
        TMapEnumerator e(map->Control().MapObjects());
        for (IKrtObject o = e.Next(); o; o = e.Next()) {
            const auto slot = slotOf.find(o.hLayer());
            if (slot == slotOf.end())
                continue;
            if (o.ObjectType() == otPolygon) {
                const IKrtPoints points = o.Poly().Points();
                std::vector<std::pair<int32_t, int32_t>> xy;
                for (int32_t i = 0; i < points.Count(); ++i) {
                    const IKrtPoint p = points.Item(i);
                    xy.emplace_back(p.x(), p.y());
                }
                shapes[slot->second].push_back(trees_bench::OutlineHash(xy));
            } else if (slot->second == tsIdents && o.ObjectType() == otText) {
                ++labels;
            }
        }
        return shapes;
    }
};

std::unique_ptr<Fixture> g_fixture;
Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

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

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    bench::Harness harness("trees: the plot's processor time / the plain loop's", argc, argv);
    if (harness.BadArguments())
        return 1;
    Fixture &f = fixture();
    if (!f.ready) {
        harness.Fail("tree survey plot / plain loop", "no control or no tree tool");
    } else {
        // The canopies start at a random angle: the plot and the plain
        // outlines draw the same angles from the same seed.
        constexpr uint32_t kSeed = 42;
        f.random.Seed(kSeed);
        const std::vector<std::pair<TPoly, int32_t>> polys = PlainOutlines(f.survey);
        IKrtObject layers[tsShadows + 1];
        for (int32_t slot = 0; slot <= tsShadows; ++slot)
            layers[slot] = f.map->GetLayerByNumber(kTreeLayerBase + slot);
        // What each side left, read before it is undone.
        trees_bench::Outlines plotShapes, plainShapes;
        int64_t plotLabels = 0, plainLabels = 0, notDrawn = 0;
        enum { kEmpty, kPlot, kPlain } inMap = kEmpty;
        const auto readAndUndo = [&] {
            if (inMap == kPlot)
                plotShapes = f.Shapes(plotLabels);
            else if (inMap == kPlain)
                plainShapes = f.Shapes(plainLabels);
            if (inMap != kEmpty)
                f.map->RunCommand(mCmdUndo);
            inMap = kEmpty;
        };
        bench::Case c{std::to_string(kTrees) + " trees: plot / plain loop",
                      [&] {
                          notDrawn = f.tool->ProcessTreeSurvey(f.survey, 0);
                          inMap = kPlot;
                      },
                      [&] {
                          f.map->BeginUndoStep();
                          for (const auto &[poly, slot] : polys)
                              f.map->AddPolyGeometry(poly, layers[slot]);
                          f.map->EndUndoStep(33);
                          inMap = kPlain;
                      },
                      [&] {
                          readAndUndo(); // the plain loop's, the last run
                          // Each stem labelled with its identifier and its category.
                          const bool labelled = !std::getenv("TREES_BENCH_NOIDENT");
                          return trees_bench::CheckPlot(plotShapes, plainShapes, notDrawn, plotLabels,
                                                        labelled ? 2 * int64_t(kTrees) : plotLabels);
                      },
                      2.0};
        c.prepareOurs = [&] {
            readAndUndo();
            f.random.Seed(kSeed);
        };
        c.prepareReference = readAndUndo;
        c.rounds = 7;
        c.minRunSeconds = 0;
        harness.Run(c);
    }
    const int status = harness.Finish();
    g_fixture.reset(); // before the application object
    return status;
}
