// The display pass over 10^4 polygons at 1920 x 1080 that carry one kind of
// presentation each run (20 dots per polygon; 4-column pies; symbols;
// 2-line texts) against the plain pass over the same polygons, in
// alternating rounds. Before a ratio (kind / plain, target at most 1.5)
// counts the kind's pass must have drawn what it stands for: every dot (one
// pixel each, counted) and every pie, symbol and text block (each stores
// the rectangle it drew), and every polygon's cell must differ from the
// plain picture's.
//
// Pies, symbols and texts are sized on the printed page: the page's scale
// makes the map's polygons (19 x 10 units, one pixel a unit) about 7 x 3.5
// millimetres on paper, so that a 12-point line is 6 pixels high and a pie
// of 3.5 millimetres 5 pixels across, as a map of 10^4 labelled places on
// one screen shows them.
#include "bench/presentations/presentations_checks.h"
#include "bench/support/bench_harness.h"
#include "bench/support/bench_maps.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/references.h"
#include "engine/presentation/pres_dots.h"
#include "engine/presentation/pres_kind_common.h"
#include "engine/presentation/pres_pie.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_symbols.h"
#include "engine/presentation/pres_texts.h"
#include "engine/editing/window_level/map_painting.h"
#include "engine/editing/window_level/page.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/window/wndres.h"
#include "platform/dc.h"
#include "platform/window.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kColumns = 100, kRows = 100; // 10^4 polygons
constexpr int kDotsPerPolygon = 20;
constexpr COLORREF kDotColour = RGB(250, 0, 0);
constexpr uint16_t kPlain = 0;
// The page's width in map units, and its origin: off the view, so that its
// frame is not drawn over the polygons.
constexpr int32_t kPageWidth = 300;
constexpr MAP_COORDPT kPageOrigin{100000, 100000};

struct Scene {
    _WNDRES rec{};
    HWND window = 0;
    QImage image{kWidth, kHeight, QImage::Format_RGB32};
    HDC dc = 0;
    OBJHANDLE descr = 0;
    std::vector<OBJHANDLE> presents;

    explicit Scene(uint16_t kind)
    {
        window = OpenBenchMapWindow(&rec, kWidth, kHeight, 1);
        ShowBenchWorld(&rec, MAP_COORDRECT{0, 0, kWidth, kHeight}, kWidth, kHeight);
        dc = CreateImageDC(&image);
        const MAP_COORDPT pageExtent{kPageWidth, kPageWidth * 297 / 210};
        PageSetOrgExtInWindow(window, &kPageOrigin, &pageExtent);
        const BenchLayerLook look{RGB(0, 0, 0), 0, 1, RGB(230, 230, 230), 0};
        const BenchLayers layers = AddBenchLayers(&rec, {}, std::span<const BenchLayerLook>(&look, 1));
        if (kind != kPlain) {
            OBJHANDLE presLayer = 0;
            map_layer_Create(window, &presLayer, nullptr, 0, -1, "Pres_Layer", 0, -1, 0, 1, 3, 0, 1);
            descr = CreatePresDescr(rec.kernel, PRES_NONE, "bench");
            const int columns = kind == PRES_PIE ? 4 : kind == PRES_TEXT ? 2 : 1;
            for (int c = 0; c < columns; ++c)
                FillPresCol(rec.kernel, CreatePresCol(rec.kernel, descr), c + 1,
                            ("c" + std::to_string(c)).c_str(), 0, LINK_CLIPBOARD, "Clipboard", 0);
            ReDefPresentation(window, descr, kind);
            InsertRefInPos(rec.kernel, GetRootOBJect(window, CLASS_PRESLIST), REF_PRES_DESCR, descr, -1, -1);
            if (kind == PRES_DOTS) {
                DotDensityBlock b;
                PresBlockRead(rec.kernel, descr, PRES_DOTS, &b);
                b.colour = kDotColour;
                PresBlockWrite(rec.kernel, descr, PRES_DOTS, b);
            }
        }
        const int cw = kWidth / kColumns, ch = kHeight / kRows;
        std::vector<MAP_COORDPT> pts;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const int x = c * cw, y = r * ch;
                pts = {{x, y}, {x + cw - 2, y}, {x + cw - 2, y + ch - 2}, {x, y + ch - 2}};
                const OBJHANDLE polygon = AddBenchObject(rec.kernel, CLASS_POLYGON, pts, layers.areas[0]);
                if (kind != kPlain)
                    attach(kind, polygon, MAP_COORDPT{x + (cw - 2) / 2, y + (ch - 2) / 2}, c, r);
            }
        if (kind == PRES_PIE) {
            PieBlock b;
            PresBlockRead(rec.kernel, descr, PRES_PIE, &b);
            b.valueHigh = 7; // the totals run from 4 to 7
            b.valueLow = 4;
            b.rHi = 0.35;
            b.rLo = 0.2;
            PresBlockWrite(rec.kernel, descr, PRES_PIE, b);
        }
        if (kind == PRES_SYMBOLS) {
            SymbolsBlock b;
            PresBlockRead(rec.kernel, descr, PRES_SYMBOLS, &b);
            b.valueHigh = 10;
            b.valueLow = 0;
            b.sizeMax = 8;
            b.sizeMin = 4;
            PresBlockWrite(rec.kernel, descr, PRES_SYMBOLS, b);
        }
    }
    void attach(uint16_t kind, OBJHANDLE polygon, const MAP_COORDPT &anchor, int c, int r)
    {
        OBJectKernel *k = rec.kernel;
        if (kind == PRES_DOTS) {
            const OBJHANDLE p = CreatePresentObject(k, descr);
            PresentRecord pr;
            PresentRead(k, p, &pr);
            const MAP_COORDRECT b = PresBoundsOf(k, polygon);
            std::memcpy(pr.bound, &b, sizeof b);
            pr.type = PRES_DOTS;
            PresentWrite(k, p, pr);
            const double value = kDotsPerPolygon;
            PresDataWrite(k, p, CLASS_PRESENT, 0, &value, sizeof value);
            InsertRefInPos(k, descr, REF_PRES_RESULT, p, -1, -1);
            InsertRefInPos(k, polygon, REF_PRES_OBJECT, p, -1, -1);
            if (const OBJHANDLE layer = PresLayerOf(window))
                InsertLayerRef(k, p, layer);
            presents.push_back(p);
            return;
        }
        const OBJHANDLE p = PresAnchoredPresent(window, descr, polygon, anchor, true);
        presents.push_back(p);
        if (kind == PRES_PIE) {
            const double values[4] = {1.0 + c % 3, 1.0 + r % 2, 1, 1};
            PresDataWrite(k, p, CLASS_PRESENT, kPiePresentValuesOffset, values, sizeof values);
        } else if (kind == PRES_SYMBOLS) {
            const double value = double((c + r) % 10);
            PresDataWrite(k, p, CLASS_PRESENT, 8, &value, sizeof value);
        } else {
            PresTextAppend(k, p, std::to_string(c).c_str(), 0);
            PresTextAppend(k, p, std::to_string(r).c_str(), 1);
        }
    }
    ~Scene()
    {
        DeleteDC(dc);
        WndRes_Destructor(&rec);
        DestroyWindow(window);
    }
    long redraw()
    {
        image.fill(0xFFFFFFFFu);
        const RECT client{0, 0, kWidth, kHeight};
        return OnDstrPaint(&rec, dc, &client, 0);
    }
    // The presentation objects whose stored rectangle is more than the
    // anchor point they were made with.
    int drawnBlocks() const
    {
        int n = 0;
        for (OBJHANDLE p : presents) {
            PresentRecord r;
            n += PresentRead(rec.kernel, p, &r) && (r.bound[0] != r.bound[2] || r.bound[1] != r.bound[3]);
        }
        return n;
    }
};

Scene &scene(uint16_t kind)
{
    // Kept for the life of the process: the engine's tables are gone by the
    // time static objects are destroyed.
    static auto *scenes = new std::map<uint16_t, std::unique_ptr<Scene>>;
    std::unique_ptr<Scene> &s = (*scenes)[kind];
    if (!s)
        s = std::make_unique<Scene>(kind);
    return *s;
}

const char *nameOf(uint16_t kind)
{
    switch (kind) {
    case PRES_DOTS:
        return "dots";
    case PRES_PIE:
        return "pies";
    case PRES_SYMBOLS:
        return "symbols";
    default:
        return "texts";
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Symbols, texts and pie labels draw text, which needs a GUI
    // application; no screen is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    bench::Harness harness("presentations: a kind's display pass / the plain pass", argc, argv);
    if (harness.BadArguments())
        return 1;
    // The map's y runs up the window: the grid's rows fill the window from
    // its bottom.
    const presentations_bench::Grid grid{kColumns,        kRows, kWidth / kColumns,
                                         kHeight / kRows, 0,     kHeight - kRows * (kHeight / kRows)};
    Scene &plain = scene(kPlain);
    for (const uint16_t kind : {PRES_DOTS, PRES_PIE, PRES_SYMBOLS, PRES_TEXT}) {
        const std::string name = std::string(nameOf(kind)) + " / plain";
        if (!harness.Wanted(name))
            continue;
        Scene &s = scene(kind); // built before either clock starts
        harness.Run({name, [&s] { s.redraw(); }, [&plain] { plain.redraw(); },
                     [&, kind] {
                         if (kind == PRES_DOTS)
                             return presentations_bench::CheckDots(
                                 s.image, plain.image, grid, qRgb(250, 0, 0),
                                 int64_t(kColumns) * kRows * kDotsPerPolygon, 0.05);
                         return presentations_bench::CheckBlocks(s.image, plain.image, grid, s.drawnBlocks(),
                                                                 int64_t(kColumns) * kRows);
                     },
                     1.5});
    }
    return harness.Finish();
}
