// The display pass over 10^5 polygons that carry a ranges presentation
// (each polygon's fill taken from its class through the painters' style
// override, the presentation objects on "Pres_Layer" walked too) against
// the plain pass over the same polygons without it, whose layers give each
// polygon its class colour as its own fill. Both pictures must be the same
// pixels, each class's colour showing, before the ratio (ranges / plain,
// at most 1.2) counts.
#include "bench/ranges/ranges_checks.h"
#include "bench/support/bench_harness.h"
#include "bench/support/bench_maps.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/references.h"
#include "engine/presentation/pres_ranges.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/range_sets.h"
#include "engine/editing/window_level/map_painting.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/window/wndres.h"
#include "platform/dc.h"
#include "platform/window.h"

#include <QImage>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kColumns = 400, kRows = 250; // 10^5 polygons
constexpr COLORREF kClassColours[4] = {RGB(200, 40, 40), RGB(40, 160, 40), RGB(40, 40, 200),
                                       RGB(200, 160, 0)};

// The value of the polygon in cell (c, r) and its class.
double valueOf(int c, int r) { return double((c * 7 + r * 3) % 40); }
int classOf(double value) { return int(value) / 10; }

struct Scene : BenchMapPicture {
    explicit Scene(bool ranges) : BenchMapPicture(kWidth, kHeight, 0)
    {
        ShowBenchWorld(&rec, MAP_COORDRECT{0, 0, kWidth, kHeight}, kWidth, kHeight);
        // Plain: one layer per class with the class colour as its fill.
        // Ranges: one layer of grey polygons that the classes recolour.
        std::vector<BenchLayerLook> looks;
        if (ranges)
            looks.push_back({RGB(0, 0, 0), 0, 1, RGB(128, 128, 128), 0});
        else
            for (COLORREF c : kClassColours)
                looks.push_back({RGB(0, 0, 0), 0, 1, c, 0});
        const BenchLayers layers = AddBenchLayers(&rec, {}, looks);
        OBJHANDLE descr = 0;
        if (ranges) {
            OBJHANDLE presLayer = 0;
            map_layer_Create(window, &presLayer, nullptr, 0, -1, kPresLayerName, 0, -1, 0, 1, 3, 0, 1);
            descr = CreatePresDescr(rec.kernel, PRES_RANGES, "bench");
            InsertRefInPos(rec.kernel, GetRootOBJect(window, CLASS_PRESLIST), REF_PRES_DESCR, descr, -1, -1);
            RangeHeader h{};
            h.to = 40;
            std::vector<RangeInterval> classes;
            for (int k = 0; k < 4; ++k)
                classes.push_back({k * 10.0, k * 10.0 + 9.5, kClassColours[k], kHatchSolid, {}, 0});
            RangeBlockWrite(rec.kernel, descr, h, classes);
        }
        const int cw = kWidth / kColumns, ch = kHeight / kRows;
        std::vector<MAP_COORDPT> pts;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const int x = c * cw, y = r * ch;
                pts = {{x, y}, {x + cw - 2, y}, {x + cw - 2, y + ch - 2}, {x, y + ch - 2}};
                const double value = valueOf(c, r);
                const OBJHANDLE layer = ranges ? layers.areas[0] : layers.areas[size_t(classOf(value))];
                const OBJHANDLE polygon = AddBenchObject(rec.kernel, CLASS_POLYGON, pts, layer);
                if (ranges)
                    RangesAddPresent(window, descr, polygon, value);
            }
    }
};

Scene &scene(bool ranges)
{
    // Kept for the life of the process: the engine's tables are gone by the
    // time static objects are destroyed.
    static std::unique_ptr<Scene> *scenes = new std::unique_ptr<Scene>[2];
    std::unique_ptr<Scene> &s = scenes[ranges ? 1 : 0];
    if (!s)
        s = std::make_unique<Scene>(ranges);
    return *s;
}

} // namespace

int main(int argc, char **argv)
{
    bench::Harness harness("ranges: the ranges presentation's display pass / the plain pass", argc, argv);
    if (harness.BadArguments())
        return 1;
    Scene &plain = scene(false), &ranges = scene(true); // built before either clock starts
    std::vector<QRgb> colours;
    for (const COLORREF c : kClassColours)
        colours.push_back(qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
    // A class has a quarter of the polygons; at least a pixel of each of a
    // quarter of them must show its colour.
    constexpr int64_t kLeastPerClass = int64_t(kColumns) * kRows / 16;
    harness.Run(
        {"ranges / plain", [&] { ranges.redraw(); }, [&] { plain.redraw(); },
         [&] { return ranges_bench::CheckPictures(ranges.image(), plain.image(), colours, kLeastPerClass); },
         1.2});
    return harness.Finish();
}
