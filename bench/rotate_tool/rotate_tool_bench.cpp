// The rotate tool's whole drag by 30 degrees of 100 selected polygons of
// 1000 vertices (its activation, one drag step, the finish and its undo
// step) against a plain loop that makes the same control calls (each vertex
// read with Points.Item, each rotated one added with AddXY, the polygons
// replaced in one undo step) with the rotation done inline. Target: the
// tool takes at most 1.2 times the plain loop. Outside the timed part the
// two results are compared vertex by vertex (within one map unit, the two
// roundings); the ratio is printed only when they match. Beside them, with
// no target, the engine's own TransformSelection turns the same selection
// by the same angle in one undo step, its result checked against the
// tool's in the same way before its ratio is printed.
// Run: build/<config>/bench/rotate_tool/rotate_tool

// The engine's headers come before Qt's, whose "slots" macro they would meet.
#include "engine/editing/tools/transform.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"

#include "bench/support/bench_check.h"
#include "bench/support/bench_tool_map.h"
#include "control/map_ctrl.h"
#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/tools/tool_framework.h"
#include "editor/tools/adjust_tools.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kPolygons = 100;
constexpr int kVertices = 1000;
constexpr int32_t kUndoCommand = 459;

// The real control, a map with the polygons selected and a tool manager
// over it.
struct Fixture : BenchToolMap {
    IKrtObject layer;
    TPoint centre;
    std::vector<std::vector<TPoint>> start;
    bool ready = false;

    Fixture() : BenchToolMap(MAP_REAL_CONTROL)
    {
        if (!registered)
            return;
        layer = map->NewLayer("Shapes", 120);
        for (int k = 0; k < kPolygons; ++k) {
            TPoly p(true);
            const int32_t cx = (k % 10) * 30000, cy = (k / 10) * 30000;
            for (int i = 0; i < kVertices; ++i) {
                const double a = 2 * M_PI * i / kVertices;
                p.AddXY(cx + int32_t(std::lround(10000 * std::cos(a))),
                        cy + int32_t(std::lround(7000 * std::sin(a))));
            }
            map->AddPolyGeometry(p, layer);
        }
        map->ClearUndoHistory();
        SelectAll();
        start = Shapes();
        ready = true;
    }
    std::vector<IKrtObject> Polygons() const
    {
        std::vector<IKrtObject> all;
        TMapEnumerator e(map->Control().MapObjects());
        for (IKrtObject o = e.Next(); o; o = e.Next())
            if (o.ObjectType() == otPolygon && o.hLayer() == layer.hObject())
                all.push_back(o);
        return all;
    }
    void SelectAll()
    {
        for (const IKrtObject &o : Polygons())
            o.PutIsSelected(true);
        map->UpdateSelectionTypes();
    }
    std::vector<std::vector<TPoint>> Shapes() const
    {
        std::vector<std::vector<TPoint>> shapes;
        for (const IKrtObject &o : Polygons()) {
            TPoly p;
            FromKrtPoly(p, o.Poly());
            shapes.push_back(p.Points.Items());
        }
        std::sort(shapes.begin(), shapes.end(), [](const auto &a, const auto &b) {
            return std::make_pair(a[0].x, a[0].y) < std::make_pair(b[0].x, b[0].y);
        });
        return shapes;
    }
    // Back to the start: the step undone, the polygons selected again.
    void Restore()
    {
        map->RunCommand(kUndoCommand);
        SelectAll();
    }
};

std::unique_ptr<Fixture> g_fixture;
Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// The pointer: east of the selection's centre, then turned 30 degrees.
TPoint StartPoint(const TPoint &c) { return {c.x + 50000, c.y}; }
TPoint TurnedPoint(const TPoint &c)
{
    return {c.x + int32_t(std::lround(50000 * std::cos(M_PI / 6))),
            c.y + int32_t(std::lround(50000 * std::sin(M_PI / 6)))};
}

std::vector<std::vector<TPoint>> g_toolResult, g_plainResult, g_engineResult;
double g_toolSeconds = 0, g_plainSeconds = 0, g_engineSeconds = 0;

double MaxDeviation(const std::vector<std::vector<TPoint>> &a, const std::vector<std::vector<TPoint>> &b)
{
    if (a.size() != b.size())
        return 1e9;
    double worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return 1e9;
        for (size_t j = 0; j < a[i].size(); ++j)
            worst = std::max(
                {worst, std::fabs(double(a[i][j].x) - b[i][j].x), std::fabs(double(a[i][j].y) - b[i][j].y)});
    }
    return worst;
}

void BM_RotateTool(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ready) {
        state.SkipWithError("no control");
        return;
    }
    auto &tool = dynamic_cast<TRotateTool &>(*f.mgr->FindTool(kRotateToolId));
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        f.mgr->ToolClick(nullptr, kRotateToolId);
        const TPoint s = StartPoint(f.centre), t = TurnedPoint(f.centre);
        f.map->MouseEvent(s.x, s.y, 512, 4);
        f.map->MouseEvent(t.x, t.y, 512, 4);
        f.map->MouseEvent(t.x, t.y, 512, 0);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        state.PauseTiming();
        g_toolResult = f.Shapes();
        f.Restore();
        state.ResumeTiming();
    }
    std::sort(times.begin(), times.end());
    g_toolSeconds = times[times.size() / 2];
    CheckResult(&state, "rotate", "centre x", tool.Centre().x, f.centre.x);
    CheckResult(&state, "rotate", "centre y", tool.Centre().y, f.centre.y);
}

void BM_PlainLoop(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ready) {
        state.SkipWithError("no control");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const TPoint c = f.centre, s = StartPoint(c), t = TurnedPoint(c);
        const double angle = std::atan2(double(t.y) - c.y, double(t.x) - c.x) -
                             std::atan2(double(s.y) - c.y, double(s.x) - c.x);
        const double cs = std::cos(angle), sn = std::sin(angle);
        f.map->BeginUndoStep();
        std::vector<IKrtObject> selected;
        TMapEnumerator e(f.map->GetSelected());
        for (IKrtObject o = e.Next(); o; o = e.Next())
            selected.push_back(o);
        for (const IKrtObject &o : selected) {
            const IKrtPoints points = o.Poly().Points();
            const IKrtPoly rotated = IKrtPoly::New();
            const IKrtPoints out = rotated.Points();
            const int32_t n = points.Count();
            for (int32_t i = 0; i < n; ++i) {
                const IKrtPoint p = points.Item(i);
                const double dx = double(p.x()) - c.x, dy = double(p.y()) - c.y;
                out.AddXY(int32_t(std::nearbyint(c.x + dx * cs - dy * sn)),
                          int32_t(std::nearbyint(c.y + dx * sn + dy * cs)));
            }
            rotated.PutIsPolyline(false);
            f.map->AddPoly(rotated, f.map->GetObject(o.hLayer()));
            f.map->DeleteObject(o);
        }
        f.map->EndUndoStep(38);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        state.PauseTiming();
        g_plainResult = f.Shapes();
        f.Restore();
        state.ResumeTiming();
    }
    std::sort(times.begin(), times.end());
    g_plainSeconds = times[times.size() / 2];
    CheckResult(&state, "rotate", "largest vertex difference from the tool's",
                MaxDeviation(g_plainResult, g_toolResult), 0, {1, 0});
}

// The engine's turn of the selection about the same centre by the same
// angle, in one undo step of the rotate tool's code, on the control's own
// window record.
void BM_EngineTransformSelection(benchmark::State &state)
{
    Fixture &f = fixture();
    const CMapCtrl *control = nullptr;
    if (f.ready)
        for (QObject *child : f.tab->findChildren<QObject *>())
            if ((control = dynamic_cast<const CMapCtrl *>(child)))
                break;
    const HWND window = control ? control->hwnd() : HWND(0);
    _WNDRES *record = window ? GetWndRes(window) : nullptr;
    if (!record || !record->kernel) {
        state.SkipWithError("no window record of the control");
        return;
    }
    std::vector<double> times;
    int allDone = 1;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const TPoint c = f.centre, s = StartPoint(c), t = TurnedPoint(c);
        const double degrees = (std::atan2(double(t.y) - c.y, double(t.x) - c.x) -
                                std::atan2(double(s.y) - c.y, double(s.x) - c.x)) *
                               180 / M_PI;
        const int done = TransformSelection(window, c.x, c.y, 0, 0, 1.0, 1.0, degrees, 1);
        Undo_SetNewStep(window, record->kernel, 38);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        state.PauseTiming();
        allDone &= done;
        g_engineResult = f.Shapes();
        f.Restore();
        state.ResumeTiming();
    }
    std::sort(times.begin(), times.end());
    g_engineSeconds = times[times.size() / 2];
    CheckResult(&state, "engine", "TransformSelection's result", allDone, 1);
    CheckResult(&state, "engine", "largest vertex difference from the tool's",
                MaxDeviation(g_engineResult, g_toolResult), 0, {1, 0});
    CheckResult(&state, "engine", "undone to the start", MaxDeviation(f.Shapes(), f.start), 0, {0, 0});
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    Fixture &f = fixture();
    if (f.ready) {
        // The centre the tool turns about: that of the selection's box.
        const TBounds b = f.map->GetSelectionBounds();
        f.centre = {int32_t(std::nearbyint(double(std::max(b.Min.x, b.Max.x)) / 2 +
                                           double(std::min(b.Min.x, b.Max.x)) / 2)),
                    int32_t(std::nearbyint(double(std::max(b.Min.y, b.Max.y)) / 2 +
                                           double(std::min(b.Min.y, b.Max.y)) / 2))};
    }
    RunTimedByHand(argc, argv, 5,
                   {{"BM_RotateTool", BM_RotateTool},
                    {"BM_PlainLoop", BM_PlainLoop},
                    {"BM_EngineTransformSelection", BM_EngineTransformSelection}});
    if (ResultsMatched({"rotate"}) && g_plainSeconds > 0)
        std::printf("rotate tool / plain loop: %.3f (target at most 1.2)\n", g_toolSeconds / g_plainSeconds);
    if (ResultsMatched({"engine"}) && g_plainSeconds > 0)
        std::printf("engine TransformSelection / plain loop: %.3f (no target)\n",
                    g_engineSeconds / g_plainSeconds);
    g_fixture.reset(); // before the application object
    return ResultCheckStatus();
}
