#include "tests/engine/editing/display_fixture.h"
#include "tests/support/saved_map_difference.h"

#include "engine/kernel/map_file.h"
#include "engine/kernel/references.h"
#include "engine/editing/window_level/window_view.h"
#include "engine/editing/window_level/map_painting.h"
#include "engine/editing/window_level/page.h"
#include "engine/editing/window_level/view_display.h"
#include "platform/event.h"
#include "platform/surface_widget.h"
#include "platform/window_dc.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QPixmap>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

using MapPainting = DisplayTest;

const RECT kWhole{0, 0, DisplayTest::W, DisplayTest::H};

TEST_F(MapPainting, DrawsTheMapThenTheSelection)
{
    const OBJHANDLE l = layer({RGB(255, 0, 0), 0, 1, kBlue});
    polygon(kSquare, l);
    const OBJHANDLE chosen = polygon({{40, 10}, {60, 10}, {60, 30}, {40, 30}}, l);
    select(chosen);
    EXPECT_EQ(OnDstrPaint(&rec, dc, &kWhole, 0), 1);
    EXPECT_EQ(pixel(20, 20), kBlue);
    EXPECT_EQ(pixel(40, 20), kBlack) << "the selection's look";
    EXPECT_TRUE(VertexBitmapTest(&rec, 40, H - 10));

    // Only the selection.
    image.fill(0xFFFFFFFFu);
    EXPECT_EQ(OnDstrPaint(&rec, dc, &kWhole, 1), 1);
    EXPECT_EQ(pixel(20, 20), kWhite);
    EXPECT_EQ(pixel(40, 20), kBlack);
}

TEST_F(MapPainting, OnlyTheRectangleIsPaintedAndItsVerticesCleared)
{
    const OBJHANDLE l = layer({RGB(255, 0, 0), 0, 1, kBlue});
    polygon(kSquare, l);
    polygon({{40, 10}, {60, 10}, {60, 30}, {40, 30}}, l);
    VertexBitmapMark(&rec, 50, 5);
    const RECT left{0, 0, 32, H};
    // The answer is the selection run's: an empty selection lies nowhere,
    // so the clip test refuses it.
    EXPECT_EQ(OnDstrPaint(&rec, dc, &left, 0), 0);
    EXPECT_EQ(pixel(20, 20), kBlue);
    EXPECT_EQ(pixel(50, 20), kWhite) << "outside the painted rectangle";
    EXPECT_TRUE(VertexBitmapTest(&rec, 50, 5)) << "outside: kept";
    VertexBitmapMark(&rec, 5, 5);
    EXPECT_EQ(OnDstrPaint(&rec, dc, &left, 1), 0);
    EXPECT_FALSE(VertexBitmapTest(&rec, 5, 5)) << "inside: cleared for the repaint";
}

TEST_F(MapPainting, ALeftOverClipRectangleDoesNotNarrowThePaint)
{
    polygon(kSquare, layer({RGB(255, 0, 0), 0, 1, kBlue}));
    const MAP_COORDRECT leftOver{50, 40, 60, 45};
    LayersClipRectSet(window, 0, &leftOver);
    EXPECT_NE(OnDstrPaint(&rec, dc, &kWhole, 0), -1);
    EXPECT_EQ(pixel(20, 20), kBlue);
    MAP_COORDRECT after{};
    ASSERT_EQ(LayersClipRectGet(window, 0, &after), 1) << "the other call's rectangle is back";
    EXPECT_EQ(after.x1, 50);
    LayersClipRectSet(window, 0, nullptr);
    EXPECT_NE(OnDstrPaint(&rec, dc, &kWhole, 0), -1);
    EXPECT_EQ(LayersClipRectGet(window, 0, &after), 0) << "a paint leaves no rectangle behind";
}

// What a repaint covered is no part of the document: the map saved after a
// repaint of one corner and after one of the whole window is the same.
TEST_F(MapPainting, TheSavedMapDoesNotKeepTheRepaintedArea)
{
    polygon(kSquare, layer({RGB(255, 0, 0), 0, 1, kBlue}));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto savedAfter = [&](const RECT &painted, const char *name) {
        EXPECT_NE(OnDstrPaint(&rec, dc, &painted, 0), -1);
        const std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
        EXPECT_EQ(MapSave(window, path.c_str()), 1) << name;
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return file.readAll();
    };
    const RECT corner{0, 0, 5, 5};
    EXPECT_EQ(SavedMapDifference(savedAfter(corner, "corner.map"), savedAfter(kWhole, "whole.map")), "");
}

// A module that shows map (x, y) at world (x + kFar, y + kFar) and converts
// no world point back.
constexpr int32_t kFar = 1000000;
extern "C" int32_t FarForward(HGLOBAL, const MAP_COORDPT *src, MAP_COORDPT *dst, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        dst[i] = MAP_COORDPT{src[i].x + kFar, src[i].y + kFar};
    return n;
}
extern "C" int32_t NothingBack(HGLOBAL, const MAP_COORDPT *, MAP_COORDPT *, int32_t) { return 0; }

// When the module converts none of the window's points back to the map, the
// painted area is unknown and the whole map is painted: the window's world
// rectangle read as map units would leave the square out.
TEST_F(MapPainting, AWindowTheModuleCannotConvertBackPaintsEverything)
{
    polygon(kSquare, layer({RGB(255, 0, 0), 0, 1, kBlue}));
    PresentationManager *v = rec.displayView;
    struct Restore {
        PresentationManager *v;
        ProjectionTag was;
        MAP_COORDRECT world;
        ~Restore()
        {
            v->projection = was;
            v->worldRect = world;
        }
    } restore{v, v->projection, v->worldRect};
    v->projection.hLib = HMODULE(1);
    v->projection.Forward = FarForward;
    v->projection.Backward = NothingBack;
    v->worldRect = MAP_COORDRECT{kFar, kFar, kFar + W, kFar + H};
    EXPECT_NE(OnDstrPaint(&rec, dc, &kWhole, 0), -1);
    EXPECT_EQ(pixel(20, 20), kBlue);
}

// The paint is narrowed to where the page and the objects lie: an object
// well away from a small page is drawn all the same.
TEST_F(MapPainting, ObjectsAwayFromThePageAreDrawn)
{
    const MAP_COORDPT origin{0, 8}, extension{8, 8};
    ASSERT_EQ(PageSetOrgExtInWindow(window, &origin, &extension), 1);
    ASSERT_NE(PageUpdateInWindow(window), 0u);
    const OBJHANDLE l = layer({RGB(255, 0, 0), 0, 1, kBlue});
    polygon({{30, 20}, {50, 20}, {50, 40}, {30, 40}}, l);
    polyline({{40, 5}, {60, 5}}, l);
    MAP_COORDRECT shown{};
    ASSERT_EQ(PM_GetDisplayBoundRect(window, &shown), 1);
    EXPECT_LE(shown.x1, 0);
    EXPECT_GE(shown.x2, 60);
    EXPECT_GE(shown.y2, 40);
    EXPECT_NE(OnDstrPaint(&rec, dc, &kWhole, 0), -1);
    EXPECT_EQ(pixel(40, 30), kBlue) << "the polygon's fill";
    EXPECT_EQ(pixel(55, 5), RGB(255, 0, 0)) << "the polyline";
}

TEST_F(MapPainting, StopBeforeTheCallDrawsNothing)
{
    const OBJHANDLE h = polygon(kSquare, layer({RGB(255, 0, 0), 0, 1, kBlue}));
    select(h);
    SetEvent(rec.stopEvent);
    EXPECT_EQ(OnDstrPaint(&rec, dc, &kWhole, 0), -1);
    EXPECT_EQ(countNotWhite(), 0);
    StopAndWaitDrawing(&rec);
}

TEST_F(MapPainting, BadInput)
{
    EXPECT_EQ(OnDstrPaint(nullptr, dc, &kWhole, 0), 0);
    EXPECT_EQ(OnDstrPaint(&rec, 0, &kWhole, 0), 0);
    EXPECT_EQ(OnDstrPaint(&rec, dc, nullptr, 0), 0);
    // A document without Layers root.
    RemoveReference(rec.kernel, rec.rootObject, REF_ROOT, layers);
    EXPECT_EQ(OnDstrPaint(&rec, dc, &kWhole, 0), 0);
    EXPECT_EQ(countNotWhite(), 0);
    EXPECT_EQ(OnDstrRBD(window, POINT{5, 5}), 1);
}

TEST_F(MapPainting, RefreshInvalidatesTheWholeClientArea)
{
    ValidateRect(window, nullptr);
    RefreshMapWindow(window);
    RECT r{};
    ASSERT_TRUE(GetUpdateRect(window, &r, FALSE));
    EXPECT_EQ(r.right, W);
    EXPECT_EQ(r.bottom, H);
}

// A paint on a second thread into the window's retained surface, stopped
// by the user-interface thread; the widget shows what the surface holds.
TEST_F(MapPainting, PaintOnADrawingThreadStopsAtTheStopEvent)
{
    // The map window as a widget, with this record attached to it.
    WndRes_Destructor(&rec);
    ASSERT_EQ(WndRes_Constructor(&rec), 1);
    SurfaceWidget widget(nullptr);
    widget.resize(W, H);
    widget.show();
    QApplication::processEvents();
    const HWND hwnd = widget.handle();
    ASSERT_EQ(WndRes_AttachToWindow(&rec, hwnd, 1), 1);
    const HWND headless = window;
    window = hwnd;
    SetUpViewOnly();
    const OBJHANDLE l = layer({RGB(255, 0, 0), 0, 1, kBlue});
    // Enough objects that the pass is still running when it is stopped.
    for (int i = 0; i < 40000; ++i)
        polyline({{i % 30, (i / 30) % 20}, {i % 30 + 3, (i / 30) % 20 + 2}}, l);
    const OBJHANDLE chosen = polygon({{40, 10}, {60, 10}, {60, 30}, {40, 30}}, l);
    select(chosen);

    std::atomic<long> result{2};
    std::thread drawing([&] {
        const HDC surface = GetDC(hwnd);
        RECT client{};
        GetClientRect(hwnd, &client);
        result = OnDstrPaint(&rec, surface, &client, 0);
        InvalidateRect(hwnd, nullptr, FALSE); // queued to the widget's thread
    });
    for (int spins = 0; DisplayPassesRunning(&rec) == 0 && result == 2 && spins < 10000000; ++spins)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(StopAndWaitDrawing(&rec), 1);
    const auto waited = std::chrono::steady_clock::now() - start;
    drawing.join();
    EXPECT_EQ(result, -1);
    EXPECT_LT(waited, std::chrono::seconds(2)) << "the pass polls the event before every object";
    EXPECT_EQ(DisplayPassesRunning(&rec), 0);

    const QImage surface = GetWindowSurface(hwnd);
    ASSERT_EQ(surface.size(), QSize(W, H));
    for (int y = H - 30; y <= H - 10; ++y)
        for (int x = 40; x <= 60; ++x)
            ASSERT_EQ(gdi::FromPixel(surface.pixel(x, y)), kWhite) << "the selection is not drawn";

    QApplication::processEvents();
    const QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, surface.convertToFormat(QImage::Format_RGB32));
    WndRes_Destructor(&rec);
    ASSERT_EQ(WndRes_Constructor(&rec), 1);
    window = headless;
}

} // namespace
