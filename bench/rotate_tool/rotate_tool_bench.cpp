// The rotate tool's whole drag by 30 degrees of 100 selected polygons of
// 1000 vertices (its activation, one drag step, the finish and its undo
// step) against a plain loop that makes the same control calls (each vertex
// read with Points.Item, each rotated one added with AddXY, the polygons
// replaced in one undo step) with the rotation done inline, in alternating
// rounds; before each run the last one's step is undone (untimed). Target:
// the tool takes at most 1.2 times the plain loop. Outside the clock the
// two results are compared vertex by vertex (within one map unit, the two
// roundings) and must have turned. Beside them, with no target, the
// engine's own TransformSelection turns the same selection by the same
// angle in one undo step against the same plain loop, its result checked
// in the same way.
// Run: build/<config>/bench/rotate_tool/rotate_tool

// The engine's headers come before Qt's, whose "slots" macro they would meet.
#include "engine/editing/tools/transform.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"

#include "bench/rotate_tool/rotate_tool_checks.h"
#include "bench/support/bench_harness.h"
#include "bench/support/bench_tool_map.h"
#include "control/map_ctrl.h"
#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/tools/tool_framework.h"
#include "editor/tools/adjust_tools.h"

#include <QApplication>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kPolygons = 100;
constexpr int kVertices = 1000;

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
        map->RunCommand(mCmdUndo);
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

using Shapes = std::vector<std::vector<TPoint>>;

// The tool's whole drag.
void DragRotateTool(Fixture &f)
{
    f.mgr->ToolClick(nullptr, kRotateToolId);
    const TPoint s = StartPoint(f.centre), t = TurnedPoint(f.centre);
    f.map->MouseEvent(s.x, s.y, 512, 4);
    f.map->MouseEvent(t.x, t.y, 512, 4);
    f.map->MouseEvent(t.x, t.y, 512, 0);
}

// The same control calls with the rotation inline.
void PlainLoop(Fixture &f)
{
    const TPoint c = f.centre, s = StartPoint(c), t = TurnedPoint(c);
    const double angle =
        std::atan2(double(t.y) - c.y, double(t.x) - c.x) - std::atan2(double(s.y) - c.y, double(s.x) - c.x);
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
}

// The window of the control behind the map; 0 when there is none.
HWND ControlWindow(Fixture &f)
{
    const CMapCtrl *control = nullptr;
    for (QObject *child : f.tab->findChildren<QObject *>())
        if ((control = dynamic_cast<const CMapCtrl *>(child)))
            break;
    const HWND window = control ? control->hwnd() : HWND(0);
    const _WNDRES *record = window ? GetWndRes(window) : nullptr;
    return record && record->kernel ? window : HWND(0);
}

// The shapes a run left, kept for the check, and the map back at the
// start: each run is followed by this before the next (untimed), and the
// check calls it for the last run.
struct Turns {
    explicit Turns(Fixture &fixture) : f(fixture) {}
    Fixture &f;
    enum Side { None, Ours, Reference } last = None;
    Shapes ours, reference;

    void Settle()
    {
        if (last == None)
            return;
        (last == Ours ? ours : reference) = f.Shapes();
        f.Restore();
        last = None;
    }
    void Ran(Side side) { last = side; }
    // The last run settled; both sides' turns alike and turned by more
    // than leastMove; the map back at the start after the undo.
    void Check(bench::Checker &c, double leastMove)
    {
        Settle();
        const bench::Verdict v = rotate_tool_bench::CheckTurned(ours, reference, f.start, 1, leastMove);
        c.True(v.why, v.passed);
        c.True("the map is not back at the start after the undo",
               rotate_tool_bench::LargestDifference(f.Shapes(), f.start) == 0);
    }
};

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    bench::Harness harness("rotate_tool: our time / the plain loop's", argc, argv);
    if (harness.BadArguments())
        return 1;
    Fixture &f = fixture();
    if (!f.ready) {
        harness.Fail("rotate tool / plain loop", "no control");
        g_fixture.reset();
        return harness.Finish();
    }
    {
        // The centre the tool turns about: that of the selection's box.
        const TBounds b = f.map->GetSelectionBounds();
        f.centre = {int32_t(std::nearbyint(double(std::max(b.Min.x, b.Max.x)) / 2 +
                                           double(std::min(b.Min.x, b.Max.x)) / 2)),
                    int32_t(std::nearbyint(double(std::max(b.Min.y, b.Max.y)) / 2 +
                                           double(std::min(b.Min.y, b.Max.y)) / 2))};
    }
    // A vertex 10 km from its polygon's centre moves by 5 km in a turn of
    // 30 degrees; any turned shape moves far more than this somewhere.
    constexpr double kLeastMove = 1000;
    auto &tool = dynamic_cast<TRotateTool &>(*f.mgr->FindTool(kRotateToolId));
    Turns turns{f};
    bench::Case drag(
        "rotate tool / plain loop",
        [&] {
            DragRotateTool(f);
            turns.Ran(Turns::Ours);
        },
        [&] {
            PlainLoop(f);
            turns.Ran(Turns::Reference);
        },
        [&] {
            bench::Checker c;
            c.Equal("the tool's centre x", tool.Centre().x, f.centre.x)
                .Equal("the tool's centre y", tool.Centre().y, f.centre.y);
            turns.Check(c, kLeastMove);
            return c.Result();
        },
        1.2, bench::Clock::Wall);
    drag.prepareOurs = drag.prepareReference = [&] { turns.Settle(); };
    drag.minRunSeconds = 0; // every run starts from the undone map
    harness.Run(drag);

    // The engine's turn of the selection about the same centre by the same
    // angle, in one undo step, on the control's own window record.
    const HWND window = ControlWindow(f);
    if (!window) {
        harness.Fail("engine TransformSelection / plain loop", "no window record of the control");
    } else {
        int allDone = 1;
        Turns engine{f};
        bench::Case transform(
            "engine TransformSelection / plain loop",
            [&] {
                const TPoint c = f.centre, s = StartPoint(c), t = TurnedPoint(c);
                const double degrees = (std::atan2(double(t.y) - c.y, double(t.x) - c.x) -
                                        std::atan2(double(s.y) - c.y, double(s.x) - c.x)) *
                                       180 / M_PI;
                allDone &= TransformSelection(window, c.x, c.y, 0, 0, 1.0, 1.0, degrees, 1);
                Undo_SetNewStep(window, GetWndRes(window)->kernel, 38);
                engine.Ran(Turns::Ours);
            },
            [&] {
                PlainLoop(f);
                engine.Ran(Turns::Reference);
            },
            [&] {
                bench::Checker c;
                c.Equal("TransformSelection's result", allDone, 1);
                engine.Check(c, kLeastMove);
                return c.Result();
            },
            0, bench::Clock::Wall);
        transform.prepareOurs = transform.prepareReference = [&] { engine.Settle(); };
        transform.minRunSeconds = 0;
        harness.Run(transform);
    }
    const int status = harness.Finish();
    g_fixture.reset(); // before the application object
    return status;
}
