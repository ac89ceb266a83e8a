// The display pass over a page of 10^4 polygons with ten legends of mixed
// kinds (dot density, ranges, grid, pie, symbols, texts) against the same
// page without them, in alternating rounds (target: at most 1.3 times). Before the ratio (legends /
// plain) counts, the two pictures must be the same pixels outside the
// legends' rectangles, and every legend must have drawn its key inside its
// own rectangle in the colours of its presentation's items.
#include "bench/legends/legends_checks.h"
#include "bench/support/bench_harness.h"
#include "bench/support/bench_maps.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/layers.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/editing/window_level/map_painting.h"
#include "engine/editing/window_level/page.h"
#include "platform/dc.h"
#include "platform/global_memory.h"
#include "platform/window.h"
#include "tests/engine/presentation/legend/legend_kinds.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1600, kHeight = 1200;
constexpr int kSide = 100; // 100 x 100 polygons
constexpr int32_t kWorld = 200000, kWorldHeight = 150000;
constexpr int kLegends = 10;

// The colours each kind's key draws its items in (the presentations of
// legend_kinds.h): the dot, the class boxes, the grid's classes, the pie's
// sectors, the symbol, the text columns other than the black one.
const std::map<std::string, std::vector<QRgb>> &KeyColours()
{
    static const std::map<std::string, std::vector<QRgb>> colours = {
        {"dots", {qRgb(200, 0, 0)}},
        {"ranges", {qRgb(220, 0, 0), qRgb(0, 160, 0), qRgb(0, 0, 200)}},
        {"grid", {qRgb(250, 200, 0), qRgb(0, 120, 120)}},
        {"pie", {qRgb(230, 120, 0), qRgb(0, 150, 60), qRgb(90, 0, 160)}},
        {"symbols", {qRgb(160, 0, 80)}},
        {"texts", {qRgb(0, 100, 0), qRgb(150, 0, 0)}},
    };
    return colours;
}

struct Scene : BenchMapPicture {
    std::vector<legends_bench::Legend> legends;

    explicit Scene(bool withLegends) : BenchMapPicture(kWidth, kHeight, 1)
    {
        ShowBenchWorld(&rec, MAP_COORDRECT{0, 0, kWorld, kWorldHeight}, kWidth, kHeight);
        // A page of 1 : 1 000 000: ten points are 3527 map units.
        const int32_t paper = 2100;
        std::memcpy(static_cast<char *>(GlobalLock(rec.pageSetup)) + 64, &paper, sizeof paper);
        GlobalUnlock(rec.pageSetup);
        const MAP_COORDPT origin{0, 0}, extension{210000, 297000};
        PageSetOrgExtInWindow(window, &origin, &extension);
        rec.displayView->projection.transformedUnit = 4; // metres
        const BenchLayerLook areas[] = {{RGB(0, 0, 0), 0, 1, RGB(170, 200, 230), 0}};
        const BenchLayers layers = AddBenchLayers(&rec, {}, areas);
        const int32_t cw = kWorld / kSide, ch = kWorldHeight / kSide;
        std::vector<MAP_COORDPT> pts;
        for (int r = 0; r < kSide; ++r)
            for (int c = 0; c < kSide; ++c) {
                const int32_t x = c * cw, y = r * ch;
                pts = {{x, y}, {x + cw - 300, y}, {x + cw - 300, y + ch - 300}, {x, y + ch - 300}};
                AddBenchObject(rec.kernel, CLASS_POLYGON, pts, layers.areas[0]);
            }
        if (!withLegends)
            return;
        const BenchLayerLook plain[] = {{RGB(0, 0, 0), 0, 1, LAYER_NO_FILL, 0}};
        const OBJHANDLE legendLayer = AddBenchLayers(&rec, {}, plain).areas[0];
        const std::vector<LegendKind> &kinds = LegendKinds();
        for (int i = 0; i < kLegends; ++i) {
            const LegendKind &kind = kinds[size_t(i) % kinds.size()];
            const POINT corner{60 + (i % 5) * 300, 80 + (i / 5) * 500};
            MAP_COORDPT at{};
            PM_WindowToMap(rec.displayView, &corner, &at, 1);
            const OBJHANDLE l = PlaceLegend(window, rec.kernel, kind, at, legendLayer);
            LegendRecord r{};
            LegendRead(rec.kernel, l, &r);
            RECT w{};
            LegendWindowRect(window, r, &w);
            legends.push_back({kind.name, QRect(QPoint(w.left, w.top), QPoint(w.right, w.bottom)),
                               KeyColours().at(kind.name)});
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Legends draw text, which needs a GUI application; no screen is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    bench::Harness harness("legends: the page with legends / the plain page", argc, argv);
    if (harness.BadArguments())
        return 1;
    const std::string name = "page with 10 legends / plain page";
    if (harness.Wanted(name)) {
        // Both pages built before either clock starts; kept for the life of
        // the process (the engine's tables are gone by the time static
        // objects are destroyed).
        Scene &withLegends = *new Scene(true);
        Scene &plain = *new Scene(false);
        // Each legend here draws well over 1000 pixels and each of its key
        // colours over 400: a legend or an item left out falls far short.
        harness.Run({name, [&] { withLegends.redraw(); }, [&] { plain.redraw(); },
                     [&] {
                         return legends_bench::CheckLegendPage(withLegends.image(), plain.image(),
                                                               withLegends.legends, kLegends, 500, 100);
                     },
                     1.3});
    }
    return harness.Finish();
}
