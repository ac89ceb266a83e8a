// Redrawing a map window of 1920 x 1080 pixels through the display pass
// (OnDstrPaint into an image): 10^5 random polylines in plain pens and
// renderer styles of widths 1-8 and 10^4 filled polygons (solid, hatched,
// 50 % transparent), against QPainter drawing the same window points with
// plain aliased pens and brushes, in alternating rounds (no target). The
// areas' layers come first, so the lines are drawn over them, and every
// layer has an ink of its own: the check (display_checks.h) compares the
// two pictures as a whole and each layer's ink, so that a layer left out
// fails it. Then, timed alone, the redraw at 10^4, 10^5 and 10^6 objects
// of the same mix (checked: the pass succeeded and drew), and the redraw
// of a view zoomed to 1 % of the map's area against the full redraw, which
// the clip rectangle and the objects' bounds keep to a small part of it
// (checked: both drew).
// Beside the table: the peak memory of one redraw of the scene and of one
// QPainter paint of it above the start of each, each side measured in a
// process of its own (bench_memory.h).
// Run: build/<config>/bench/display/display [--rounds=N] [--filter=TEXT]
#include "bench/display/display_checks.h"
#include "bench/support/bench_harness.h"
#include "bench/support/bench_memory.h"
#include "bench/support/bench_maps.h"
#include "engine/editing/display_pass.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/layers.h"
#include "engine/editing/window_level/map_painting.h"
#include "engine/window/wndres.h"
#include "platform/dc.h"
#include "platform/window.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

using Look = BenchLayerLook;

// Polylines: plain pens (styles 0-4, wide solid pens) and renderer styles.
const Look kLineLooks[] = {
    {RGB(0, 0, 0), 0, 1, LAYER_NO_FILL, 0},     {RGB(200, 0, 0), 1, 1, LAYER_NO_FILL, 0},
    {RGB(0, 120, 0), 2, 1, LAYER_NO_FILL, 0},   {RGB(0, 0, 200), 3, 1, LAYER_NO_FILL, 0},
    {RGB(90, 90, 0), 4, 1, LAYER_NO_FILL, 0},   {RGB(0, 90, 90), 0, 2, LAYER_NO_FILL, 0},
    {RGB(90, 0, 90), 0, 3, LAYER_NO_FILL, 0},   {RGB(40, 40, 40), 0, 4, LAYER_NO_FILL, 0},
    {RGB(160, 80, 0), 5, 3, LAYER_NO_FILL, 0},  {RGB(0, 80, 160), 7, 8, LAYER_NO_FILL, 0},
    {RGB(80, 0, 160), 12, 5, LAYER_NO_FILL, 0}, {RGB(160, 0, 80), 20, 6, LAYER_NO_FILL, 0},
};
const Look kAreaLooks[] = {
    {RGB(0, 0, 0), 0, 1, 0x60A0FF, 0},
    {RGB(0, 0, 0), 0, 1, 0x008000 | (uint32_t(4 + 1) << 24), 0},
    {RGB(0, 0, 0), 0, 1, 0x0080FF, 50},
};

// One map window with a document: map units are pixels of the full view.
struct Scene : BenchMapPicture {
    // The window points of every object with its layer's look, for QPainter.
    struct Shape {
        const Look *look;
        bool area;
        std::vector<QPoint> points;
    };
    std::vector<Shape> shapes;
    BenchLayers layers;

    Scene(int polylines, int polygons, bool keepShapes) : BenchMapPicture(kWidth, kHeight, 0)
    {
        showWhole();

        OBJectKernel *k = rec.kernel;
        layers = AddBenchLayers(&rec, kLineLooks, kAreaLooks, true);

        std::mt19937 rng(1234);
        std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1), step(-40, 40), radius(8, 30),
            corners(4, 7);
        std::uniform_real_distribution<double> jitter(0.7, 1.0);
        std::vector<MAP_COORDPT> pts;
        for (int i = 0; i < polylines; ++i) {
            const MAP_COORDPT start{x(rng), y(rng)};
            RandomWalk(pts, start, 4, [&] { return step(rng); });
            const size_t look = size_t(i) % std::size(kLineLooks);
            add(k, CLASS_POLYLINE, pts, layers.lines[look], keepShapes ? &kLineLooks[look] : nullptr, false);
        }
        for (int i = 0; i < polygons; ++i) {
            const int cx = x(rng), cy = y(rng), r = radius(rng), n = corners(rng);
            RingAround(pts, cx, cy, r, n, [&] { return jitter(rng); });
            const size_t look = size_t(i) % std::size(kAreaLooks);
            add(k, CLASS_POLYGON, pts, layers.areas[look], keepShapes ? &kAreaLooks[look] : nullptr, true);
        }
        // QPainter draws in the display pass's order: layer by layer, the
        // layers in their numbers' order, each layer's objects as added.
        std::stable_sort(shapes.begin(), shapes.end(),
                         [](const Shape &a, const Shape &b) { return layerNumber(a) < layerNumber(b); });
    }
    // The areas' layers first, then the lines'.
    static int layerNumber(const Shape &s)
    {
        return s.area ? int(s.look - kAreaLooks) : int(std::size(kAreaLooks) + size_t(s.look - kLineLooks));
    }
    // Every layer visible, or only the one of this look.
    void showOnly(const Look *look)
    {
        const auto set = [this, look](const std::vector<OBJHANDLE> &handles, const Look *looks) {
            for (size_t i = 0; i < handles.size(); ++i)
                StoreField<uint8_t>(OBJectLock(rec.kernel, handles[i]), offsetof(Layer, visible),
                                    uint8_t(!look || look == looks + i));
        };
        set(layers.lines, kLineLooks);
        set(layers.areas, kAreaLooks);
    }
    // The whole map, one map unit a pixel; or the middle tenth of each side.
    void showWhole() { show(MAP_COORDRECT{0, 0, kWidth, kHeight}); }
    void showZoomed() { show(MAP_COORDRECT{864, 486, 864 + 192, 486 + 108}); }
    void show(const MAP_COORDRECT &world) { ShowBenchWorld(&rec, world, kWidth, kHeight); }

private:
    void add(OBJectKernel *k, uint16_t cls, std::vector<MAP_COORDPT> &pts, OBJHANDLE layer, const Look *look,
             bool area)
    {
        AddBenchObject(k, cls, pts, layer);
        if (look) {
            Shape s{look, area, {}};
            for (const MAP_COORDPT &q : pts) // the window point of the whole view
                s.points.push_back(QPoint(q.x, kHeight - q.y));
            shapes.push_back(std::move(s));
        }
    }
};

// One document at a time, kept for the life of the process: the engine's
// tables are gone by the time static objects are destroyed.
Scene &NewScene(int polylines, int polygons, bool keepShapes = false)
{
    static auto &kept = *new std::unique_ptr<Scene>;
    kept.reset();
    kept = std::make_unique<Scene>(polylines, polygons, keepShapes);
    return *kept;
}

QColor qColour(COLORREF c, int alpha = 255)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c), alpha);
}

// QPainter's picture of the scene: the same window points, plain aliased
// pens of the same widths and colours, brushes solid, hatched (cross) and
// translucent.
void PaintWithQt(const Scene &s, QImage &image, const Look *only = nullptr)
{
    image.fill(0xFFFFFFFFu);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const Scene::Shape &shape : s.shapes) {
        if (only && shape.look != only)
            continue;
        const Look &l = *shape.look;
        painter.setPen(QPen(qColour(l.line), l.width));
        if (shape.area) {
            const QColor fill = qColour(l.fill & 0xFFFFFF, l.transparency ? 127 : 255);
            const bool hatched = (l.fill >> 24) != 0;
            painter.setBrush(QBrush(fill, hatched ? Qt::CrossPattern : Qt::SolidPattern));
            painter.drawPolygon(shape.points.data(), int(shape.points.size()));
        } else {
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(shape.points.data(), int(shape.points.size()));
        }
    }
    painter.end();
}

// Each layer drawn alone by both sides. The renderer's styles (5 and up)
// draw dashes, marks and double lines where QPainter draws a plain pen, and
// a hatch starts at another origin: their pictures share less. Measured
// shares of unmatched inked pixels: plain pens and fills up to 0.08, the
// renderer's styles up to 0.24, the hatch 0.35; a layer left out is 1.
std::vector<display_bench::LayerPictures> LayersAlone(Scene &s)
{
    std::vector<display_bench::LayerPictures> pictures;
    const auto alone = [&](const Look &look, const std::string &name, double allowedShare) {
        s.showOnly(&look);
        s.redraw();
        QImage qt(kWidth, kHeight, QImage::Format_RGB32);
        PaintWithQt(s, qt, &look);
        pictures.push_back({name, s.image().copy(), qt, allowedShare});
    };
    for (size_t i = 0; i < std::size(kLineLooks); ++i)
        alone(kLineLooks[i], "of lines " + std::to_string(i), kLineLooks[i].style >= 5 ? 0.4 : 0.15);
    for (size_t i = 0; i < std::size(kAreaLooks); ++i)
        alone(kAreaLooks[i], "of areas " + std::to_string(i), (kAreaLooks[i].fill >> 24) ? 0.5 : 0.15);
    s.showOnly(nullptr);
    return pictures;
}

} // namespace

int main(int argc, char **argv)
{
    // The child of a peak measure: the scene, then one redraw or one paint.
    if (argc == 3 && std::string(argv[1]) == "--peak-of") {
        Scene &s = NewScene(100000, 10000, true);
        s.showWhole();
        QImage qt(kWidth, kHeight, QImage::Format_RGB32);
        if (std::string(argv[2]) == "ours")
            return bench::PrintPeakRise([&] {
                s.redraw();
                return true;
            });
        return bench::PrintPeakRise([&] {
            PaintWithQt(s, qt);
            return true;
        });
    }
    bench::Harness harness("display: our time / QPainter's", argc, argv);
    if (harness.BadArguments())
        return 1;
    std::string peakLine;
    // The pass ran to its end (its result is the selection's drawing,
    // 0 when the selection is empty, -1 when stopped) and inked the picture.
    const auto drew = [](long result, const QImage &image) {
        bench::Checker c;
        c.True("the display pass was stopped", result >= 0);
        c.AtMost("share of white pixels", 1.0 - double(InkedPixels(image)) / (double(kWidth) * kHeight), 0.9);
        return c.Result();
    };

    if (harness.Wanted("scene")) {
        Scene &s = NewScene(100000, 10000, true);
        s.showWhole();
        QImage qt(kWidth, kHeight, QImage::Format_RGB32);
        harness.Run({"scene of 10^5 lines and 10^4 areas / QPainter", [&] { s.redraw(); },
                     [&] { PaintWithQt(s, qt); },
                     [&] {
                         const QImage ours = s.image().copy();
                         return display_bench::CheckPicture(ours, qt, LayersAlone(s));
                     }});
        const std::string self = bench::SelfProgram();
        peakLine =
            bench::PeakLine("one redraw of the scene", bench::ChildPeakRiseKiB({self, "--peak-of", "ours"}),
                            "QPainter", bench::ChildPeakRiseKiB({self, "--peak-of", "qt"}));
    }
    for (const int n : {10000, 100000, 1000000}) {
        const std::string name = "redraw of " + std::to_string(n) + " objects";
        if (!harness.Wanted(name))
            continue;
        Scene &s = NewScene(n - n / 11, n / 11);
        s.showWhole();
        long result = 0;
        bench::Case c{name, [&] { result = s.redraw(); }, {}, [&] { return drew(result, s.image()); }};
        c.rounds = n >= 1000000 ? 5 : 0;
        harness.Run(c);
    }
    if (harness.Wanted("zoomed")) {
        Scene &s = NewScene(100000 - 100000 / 11, 100000 / 11);
        long zoomedResult = 0, fullResult = 0;
        harness.Run({"zoomed to 1 % of the map / full redraw, 10^5 objects",
                     [&] {
                         s.showZoomed();
                         zoomedResult = s.redraw();
                     },
                     [&] {
                         s.showWhole();
                         fullResult = s.redraw();
                     },
                     [&] {
                         // The last run was the full view's; the zoomed one drawn again.
                         bench::Verdict v = drew(fullResult, s.image());
                         s.showZoomed();
                         const long again = s.redraw();
                         s.showWhole();
                         return v.passed ? drew(std::min(zoomedResult, again), s.image()) : v;
                     }});
    }
    const int status = harness.Finish();
    if (!peakLine.empty())
        std::printf("%s\n", peakLine.c_str());
    return status;
}
