// The map control against the engine it wraps:
// - UnitsGet(3) through Invoke against the direct call (target: at most 20
//   times the direct call);
// - a zoom that ends with the drawing thread's finished paint of a map of
//   100 000 objects against the engine's paint of that view into an image
//   (target: at most 1.2 times).
// The sides run in alternating rounds. Outside the clock the results are
// compared: Invoke's answer with the direct call's, the picture the
// control's last timed zoom left on the window with the image the engine's
// last timed paint made of the same view, and one more zoom's picture on the
// window with the engine's paint of that view (kAllowedShare below); the
// ratio counts only when they match.
// Run: build/<config>/bench/control/control
#include "bench/control/control_checks.h"
#include "bench/control/control_app.h"
#include "bench/support/bench_control.h"
#include "bench/support/bench_harness.h"
#include "engine/kernel/graph_classes.h"
#include "engine/editing/window_level/map_painting.h"
#include "engine/editing/window_level/window_points.h"
#include "platform/dc.h"
#include "platform/window.h"
#include "platform/window_dc.h"

#include <QImage>

#include <cstdlib>
#include <vector>

namespace {

// A map of 100 000 small polygons and polylines.
void Fill(HWND window)
{
    for (int i = 0; i < 100000; ++i) {
        const int32_t x = (i % 400) * 25;
        const int32_t y = (i / 400) * 25;
        OBJHANDLE h = 0;
        if (i % 2) {
            const MAP_COORDPT p[] = {{x, y}, {x + 20, y}, {x + 10, y + 18}};
            map_polygon_Create(window, &h, p, 3, 0);
        } else {
            const MAP_COORDPT p[] = {{x, y}, {x + 22, y + 15}};
            map_polyline_Create(window, &h, p, 2, 0);
        }
    }
}

// The control with the map, showing it all.
struct FilledControl : BenchControl {
    FilledControl()
    {
        Fill(ctl->hwnd());
        ctl->Command(mCmdViewAllObjects);
        ctl->WaitForDrawing();
    }
    // One zoom (in and out by turns, so the view stays where it was) and
    // the paint that follows it, to its end.
    void ZoomAndPaint()
    {
        ctl->Zoom(nullptr, zoomIn);
        zoomIn = !zoomIn;
        UpdateWindow(ctl->hwnd());
        ctl->WaitForDrawing();
    }
    // The same zoom; the control's own paint is called off and the engine
    // paints the view into an image of the client's size.
    void ZoomAndEnginePaint(QImage &image)
    {
        ctl->Zoom(nullptr, zoomIn);
        zoomIn = !zoomIn;
        EnginePaint(image);
    }
    void EnginePaint(QImage &image)
    {
        ValidateRect(ctl->hwnd(), nullptr);
        RECT client{};
        GetClientRect(ctl->hwnd(), &client);
        image.fill(Qt::white);
        const HDC dc = CreateImageDC(&image);
        OnDstrPaint(ctl->wndRes(), dc, &client, 0);
        DeleteDC(dc);
    }
    QImage ClientImage() const
    {
        RECT client{};
        GetClientRect(ctl->hwnd(), &client);
        return QImage(client.right, client.bottom, QImage::Format_RGB32);
    }
    bool zoomIn = true;
};

// The same map with the same colours: at most kAllowedShare of the pixels
// may differ.
constexpr double kAllowedShare = 0.0;

// What the timed runs left: the window as the control's last zoom and paint
// left it (the engine's side paints into its image only) against the image
// the engine's last run painted of the same view. Then a zoom's picture on
// the window against the engine's paint of the same view; the control is
// left at the view it had.
bench::Verdict CheckZoomPicture(FilledControl &c, const QImage &timedEngine)
{
    const bench::Verdict timed =
        control_bench::CheckPicture(GetWindowSurface(c.ctl->hwnd()), timedEngine, kAllowedShare,
                                    int64_t(timedEngine.width()) * timedEngine.height() / 1000);
    if (!timed.passed)
        return {false, "the timed runs' pictures: " + timed.why};
    c.ZoomAndPaint();
    const QImage shown = GetWindowSurface(c.ctl->hwnd());
    QImage engine = c.ClientImage();
    c.EnginePaint(engine);
    c.ZoomAndPaint();
    // 10^5 objects over the window: a thousandth of it inked at the least.
    return control_bench::CheckPicture(shown, engine, kAllowedShare,
                                       int64_t(engine.width()) * engine.height() / 1000);
}

} // namespace

int main(int argc, char **argv)
{
    const ControlBenchApp app(argv);
    bench::Harness harness("control: the control's time / the engine's", argc, argv);
    if (harness.BadArguments())
        return 1;
    if (harness.Wanted("UnitsGet through Invoke / direct")) {
        BenchControl c;
        IDispatch *d = c.object.get();
        Variant which = VariantFromLong(3);
        DISPPARAMS params{&which, nullptr, 1, 0};
        Variant result;
        long direct = 0;
        // Ten thousand calls a run, so that the clock's own cost is small.
        constexpr int kCalls = 10000;
        harness.Run({"UnitsGet through Invoke / direct",
                     [&] {
                         for (int i = 0; i < kCalls; ++i)
                             d->Invoke(MapMember::UnitsGet, DISPATCH_METHOD, params, &result, nullptr,
                                       nullptr);
                     },
                     [&] {
                         long last = 0;
                         for (int i = 0; i < kCalls; ++i) {
                             last = c.ctl->UnitsGet(3);
                             // Kept from being folded into one call.
                             asm volatile("" : "+r"(last));
                         }
                         direct = last;
                     },
                     [&] { return control_bench::CheckAnswer(result.lVal, direct); }, 20});
    }
    for (const bool threads : {true, false}) {
        const std::string name =
            std::string(threads ? "threaded" : "synchronous") + " zoom to finished paint / engine paint";
        if (!harness.Wanted(name))
            continue;
        FilledControl c;
        c.ctl->SetUseThreads(threads);
        c.ctl->SetOffscreenDrawing(false);
        QImage image = c.ClientImage();
        // Each side zooms in and out again (the views differ in cost).
        harness.Run({name,
                     [&c] {
                         c.ZoomAndPaint();
                         c.ZoomAndPaint();
                     },
                     [&c, &image] {
                         c.ZoomAndEnginePaint(image);
                         c.ZoomAndEnginePaint(image);
                     },
                     [&c, &image] { return CheckZoomPicture(c, image); }, threads ? 1.2 : 0,
                     bench::Clock::Wall});
    }
    return harness.Finish();
}
