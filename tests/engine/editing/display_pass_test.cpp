#include "tests/engine/editing/display_fixture.h"

#include "engine/geometry/point_set.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/kernel/references.h"
#include "engine/editing/window_level/object_wrappers.h"
#include "platform/event.h"
#include "platform/window_dc.h"

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

using DisplayPass = DisplayTest;

// n points of a circle around (32, 24), each coordinate cut to a whole unit.
std::vector<MAP_COORDPT> circle(double radius, int n)
{
    std::vector<MAP_COORDPT> ring;
    for (int i = 0; i < n; ++i) {
        const double t = 2 * 3.14159265358979 * i / n;
        ring.push_back({int32_t(32 + radius * std::cos(t)), int32_t(24 + radius * std::sin(t))});
    }
    return ring;
}

TEST_F(DisplayPass, EmptyLayersTreeIsWalked)
{
    EXPECT_EQ(runLayers(), 1);
    EXPECT_EQ(runSelection(), 1);
    EXPECT_EQ(countNotWhite(), 0);
}

TEST_F(DisplayPass, LayerScaleBoundsAreInclusive)
{
    struct Case {
        double largest, smallest, denominator;
        bool drawn;
    } cases[] = {{0, 0, 5000, true},     {0, 10000, 5000, false},  {0, 10000, 10000, true},
                 {2000, 0, 5000, false}, {5000, 1000, 5000, true}, {2000, 10000, 0, true}};
    bool first = true;
    for (const Case &c : cases) {
        if (!first) { // a fresh window per case
            TearDown();
            SetUp();
        }
        first = false;
        const OBJHANDLE l = layer({kBlack, 0, 1, kBlue});
        LayerZoomSet(rec.kernel, l, c.largest, c.smallest);
        polygon(kSquare, l);
        rec.displayView->scaleDenominator = c.denominator;
        EXPECT_EQ(runLayers(), 1);
        EXPECT_EQ(pixel(20, 20) == kBlue, c.drawn) << c.largest << " " << c.smallest << " " << c.denominator;
    }
}

TEST_F(DisplayPass, StopSignalledBeforeTheCallDrawsNothing)
{
    const OBJHANDLE h = polygon(kSquare, layer({kBlack, 0, 1, kBlue}));
    select(h);
    polygon({{40, 10}, {60, 10}, {60, 30}}, layer({kRed, 0, 1, kRed}));
    SetEvent(rec.stopEvent);
    EXPECT_EQ(runLayers(), -1);
    EXPECT_EQ(runSelection(), -1);
    EXPECT_EQ(countNotWhite(), 0);
    EXPECT_EQ(vertexBits(), 0);
    EXPECT_EQ(StopAndWaitDrawing(&rec), 1);
    EXPECT_EQ(WaitForSingleObject(rec.stopEvent, 0), WAIT_TIMEOUT) << "the event is clear again";
    EXPECT_EQ(runLayers(), 1);
    EXPECT_GT(countColour(kRed), 0);
}

TEST_F(DisplayPass, SelectedObjectsOnlyInTheSelectionRun)
{
    const OBJHANDLE l = layer({kRed, 0, 1, kBlue});
    const OBJHANDLE chosen = polygon(kSquare, l);
    polygon({{40, 10}, {60, 10}, {60, 30}, {40, 30}}, l);
    select(chosen);
    EXPECT_EQ(runLayers(), 1);
    EXPECT_EQ(pixel(20, 20), kWhite);
    EXPECT_EQ(pixel(50, 20), kBlue);
    EXPECT_EQ(runSelection(), 1);
    EXPECT_EQ(pixel(10, 20), kBlack) << "drawn by the selection run, in the page layer's look";
    EXPECT_EQ(pixel(40, 20), kRed);
}

TEST_F(DisplayPass, EmptyAttributeMaskIsNotDrawn)
{
    LayerLook none{kRed, 0, 1, kBlue};
    none.mask = 0;
    const OBJHANDLE l = layer(none);
    StoreField<uint32_t>(OBJectLock(rec.kernel, l), offsetof(Layer, fill), LAYER_NO_FILL);
    polygon(kSquare, l);
    EXPECT_EQ(runLayers(), 1);
    EXPECT_EQ(countNotWhite(), 0);
    EXPECT_EQ(vertexBits(), 0);
}

TEST_F(DisplayPass, WhilePrintingTheWindowIsNotDrawn)
{
    polygon(kSquare, layer({kBlack, 0, 1, kBlue}));
    rec.printerOnly = 1;
    EXPECT_EQ(runLayers(), 1);
    EXPECT_EQ(countNotWhite(), 0);
    rec.printerOnly = 0;
    EXPECT_EQ(runLayers(), 1);
    EXPECT_EQ(pixel(20, 20), kBlue);
}

TEST_F(DisplayPass, LayersDrawInOrderAndLinkedLayersShowTheirSource)
{
    const OBJHANDLE below = layer({kBlack, 0, 1, kBlue});
    const OBJHANDLE above = layer({kBlack, 0, 1, kRed});
    polygon(kSquare, below);
    polygon({{20, 20}, {40, 20}, {40, 40}, {20, 40}}, above);
    EXPECT_EQ(runLayers(), 1);
    EXPECT_EQ(pixel(25, 25), kRed);
    EXPECT_EQ(pixel(15, 15), kBlue);

    // A linked layer draws its source's objects in its own look.
    const OBJHANDLE linked = layer({kBlack, 0, 1, RGB(0, 255, 0)});
    LayerFlagSet(rec.kernel, linked, 1);
    InsertRefInPos(rec.kernel, linked, REF_LAYER_LINK_BACK, below, -1, -1);
    EXPECT_EQ(runLayers(), 1);
    EXPECT_EQ(pixel(15, 15), RGB(0, 255, 0));
}

// A repaint stores its rectangle on the layers root: a layer that shows
// another layer's objects holds none itself and still shows them.
TEST_F(DisplayPass, ARepaintRectangleShowsLinkedLayersAndEmptyTrees)
{
    const MAP_COORDRECT all{0, 0, W, H};
    ASSERT_EQ(LayersClipRectSet(window, layers, &all), 1);
    EXPECT_EQ(runLayers(), 1) << "an empty tree";
    const OBJHANDLE below = layer({kBlack, 0, 1, kBlue});
    const OBJHANDLE linked = layer({kBlack, 0, 1, RGB(0, 255, 0)});
    LayerFlagSet(rec.kernel, linked, 1);
    InsertRefInPos(rec.kernel, linked, REF_LAYER_LINK_BACK, below, -1, -1);
    polygon(kSquare, below);
    EXPECT_EQ(runLayers(), 1);
    EXPECT_EQ(pixel(15, 15), RGB(0, 255, 0));
    LayersClipRectSet(window, layers, nullptr);
}

TEST_F(DisplayPass, HiddenSelectedNodesGetNoMarks)
{
    const OBJHANDLE h = polygon(kSquare, layer({kRed, 0, 1}));
    select(h);
    rec.showSelectedNodes = 0;
    EXPECT_EQ(runSelection(), 1);
    EXPECT_EQ(pixel(10, 10), kBlack) << "the outline's corner, not inverted";
}

TEST_F(DisplayPass, InvertedDrawingTwiceLeavesSurfaceAndBitmap)
{
    const OBJHANDLE l = layer({kRed, 0, 1, kBlue});
    polygon({{40, 10}, {60, 10}, {60, 30}}, l); // something under it
    const OBJHANDLE a = polygon(kSquare, l);
    const OBJHANDLE b = polyline({{5, 40}, {50, 40}, {50, 5}}, l);
    select(a);
    select(b);
    EXPECT_EQ(runLayers(), 1);
    PointsClear(window);
    const QImage before = image.copy();
    const std::vector<uint8_t> bits = vertexBitmapCopy();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(runSelection(DM_SELECTION | DM_INVERT_CLEAR), 1);
    EXPECT_EQ(image, before);
    EXPECT_EQ(vertexBitmapCopy(), bits);
    // Drawn once it shows.
    EXPECT_EQ(runSelection(DM_SELECTION | DM_INVERT_CLEAR), 1);
    EXPECT_NE(image, before);
}

TEST_F(DisplayPass, EdgeMidpointsOfTheSelectedVertex)
{
    const OBJHANDLE l = layer({kRed, 0, 1});
    const OBJHANDLE gon = polygon(kSquare, l);
    select(gon);
    StoreField<_COORDPT>(OBJectLock(rec.kernel, gon), GOH_SELPOINT, _COORDPT{10, 10});
    EXPECT_EQ(runSelection(), 1);
    // Index 0 of 4: edges (0, 3) and (0, 1), midpoints (10, 20), (20, 10);
    // the hollow square's corner 3 pixels up-left of each.
    EXPECT_EQ(pixel(10 - 3, 20 + 3), kBlack);
    EXPECT_EQ(pixel(20 - 3, 10 + 3), kBlack);
    const char *list = OBJectLock(rec.kernel, selection);
    EXPECT_EQ(LoadField<_COORDPT>(list, offsetof(SelList, points)).x, 10);
    EXPECT_EQ(LoadField<_COORDPT>(list, offsetof(SelList, points)).y, 20);
    EXPECT_EQ(LoadField<_COORDPT>(list, offsetof(SelList, points) + 8).x, 20);
    EXPECT_TRUE(VertexBitmapTest(&rec, 10, H - 20));

    // A polyline's end vertex has one neighbour.
    SetSelection(window, nullptr, 0, 0, 0);
    const OBJHANDLE line = polyline({{10, 40}, {30, 40}, {30, 44}}, l);
    select(line);
    StoreField<_COORDPT>(OBJectLock(rec.kernel, line), GOH_SELPOINT, _COORDPT{10, 40});
    EXPECT_EQ(runSelection(), 1);
    list = OBJectLock(rec.kernel, selection);
    EXPECT_EQ(LoadField<_COORDPT>(list, offsetof(SelList, points)).x, 0x7FFFFFFF);
    EXPECT_EQ(LoadField<_COORDPT>(list, offsetof(SelList, points) + 8).x, 20);
}

TEST_F(DisplayPass, AClippedPolylineRecordsOnlyItsOwnVertices)
{
    // Out through the clip rectangle's right edge and back in: the part
    // that comes back starts where the line crosses the edge, which is no
    // vertex of it and must not be snapped to.
    rec.displayView->clipFlag = 1;
    rec.displayView->clipRect = MAP_COORDRECT{0, 0, 50, H};
    const OBJHANDLE l = layer({kRed, 0, 1});
    polyline({{10, 10}, {200, 10}, {200, 20}, {20, 20}, {20, 30}}, l);
    EXPECT_EQ(runLayers(), 1);
    EXPECT_EQ(pixel(40, 20), kRed) << "the part that came back is drawn";
    EXPECT_TRUE(VertexBitmapTest(&rec, 10, H - 10)) << "the first point";
    EXPECT_TRUE(VertexBitmapTest(&rec, 20, H - 20)) << "the vertex inside";
    EXPECT_TRUE(VertexBitmapTest(&rec, 20, H - 30)) << "the last point";
    EXPECT_EQ(vertexBits(), 3) << "no point on the clip edge";
}

TEST_F(DisplayPass, GroupCycleOfADamagedFileEnds)
{
    const OBJHANDLE l = layer({kRed, 0, 1, kBlue});
    const OBJHANDLE a = CreateGroupWnd(window);
    const OBJHANDLE b = CreateGroupWnd(window);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    InsertRefInPos(rec.kernel, a, REF_GROUP_MEMBER, b, -1, -1);
    InsertRefInPos(rec.kernel, b, REF_GROUP_MEMBER, a, -1, -1);
    const OBJHANDLE h = polygon(kSquare, l);
    InsertRefInPos(rec.kernel, b, REF_GROUP_MEMBER, h, -1, -1);
    EXPECT_EQ(SetOfObjectsDisplay(&rec, dc, a, DM_MAP_OBJECTS, nullptr, nullptr, 0, 0), 1);
    EXPECT_EQ(pixel(10, 20), kRed) << "drawn once, in its own look";
    EXPECT_EQ(pixel(20, 20), kBlue);
}

// The page layer styled as the editor styles the page outline (red, two
// pixels, no fill) lends its look to the selection on the screen only: a
// filled polygon stays filled in the layer walk and in a group walked
// outside the selection look (pictures of the map).
TEST_F(DisplayPass, ThePageOutlinesStyleIsTheSelectionLookOnly)
{
    char *page = OBJectLock(rec.kernel, GetPageLayer(window));
    ASSERT_NE(page, nullptr);
    StoreField<COLORREF>(page, offsetof(Layer, lineColor), kRed);
    StoreField<uint32_t>(page, offsetof(Layer, lineWidth), 2);
    StoreField<uint32_t>(page, offsetof(Layer, fill), LAYER_NO_FILL);
    const OBJHANDLE l = layer({kBlack, 0, 1, kBlue});
    const OBJHANDLE h = polygon(kSquare, l);
    const OBJHANDLE group = CreateGroupWnd(window);
    ASSERT_NE(group, 0u);
    InsertRefInPos(rec.kernel, group, REF_GROUP_MEMBER, h, -1, -1);

    const struct {
        const char *walk;
        bool selected;
        std::function<int()> run;
        COLORREF edge, inside;
    } cases[] = {
        {"layers", false, [&] { return runLayers(); }, kBlack, kBlue},
        {"group", false,
         [&] { return SetOfObjectsDisplay(&rec, dc, group, DM_DRAW, nullptr, nullptr, 0, 0); }, kBlack,
         kBlue},
        {"group in the selection look", false,
         [&] {
             return SetOfObjectsDisplay(&rec, dc, group, DM_DRAW | DM_EDGE_MIDPOINTS, nullptr, nullptr, 0, 0);
         },
         kRed, kWhite},
        {"selection", true, [&] { return runSelection(); }, kRed, kWhite},
        {"picture of the selection", true,
         [&] {
             return SetOfObjectsDisplay(&rec, dc, selection, DM_SELECTED_ONLY | DM_DRAW, nullptr, nullptr, 0,
                                        0);
         },
         kBlack, kBlue},
    };
    for (const auto &c : cases) {
        SelListClear(rec.kernel, selection);
        if (c.selected)
            select(h);
        image.fill(0xFFFFFFFFu);
        EXPECT_EQ(c.run(), 1) << c.walk;
        EXPECT_EQ(pixel(20, 20), c.inside) << c.walk;
        EXPECT_EQ(pixel(10, 20), c.edge) << c.walk;
    }
}

// A polygon of a half-transparent layer keeps that transparency in every
// walk that draws it in its own fill: the layers run, a group walked for a
// picture and the selection drawn plainly for a picture.
TEST_F(DisplayPass, APolygonKeepsItsLayersTransparencyInGroupAndSelectionWalks)
{
    const OBJHANDLE l = layer({kBlack, 0, 1, kBlue, LayerLook{}.mask, 0, 50});
    const OBJHANDLE h = polygon(kSquare, l);
    const OBJHANDLE group = CreateGroupWnd(window);
    ASSERT_NE(group, 0u);
    InsertRefInPos(rec.kernel, group, REF_GROUP_MEMBER, h, -1, -1);
    // alpha = 255 - 50 x 2.55 = 127 over white
    const uint8_t half = uint8_t((255 * 128 + 127) / 255);
    const COLORREF blended = RGB(half, half, 255);

    const struct {
        const char *walk;
        bool selected;
        std::function<int()> run;
    } cases[] = {
        {"layers", false, [&] { return runLayers(); }},
        {"group", false,
         [&] { return SetOfObjectsDisplay(&rec, dc, group, DM_DRAW, nullptr, nullptr, 0, 0); }},
        {"picture of the selection", true,
         [&] {
             return SetOfObjectsDisplay(&rec, dc, selection, DM_SELECTED_ONLY | DM_DRAW, nullptr, nullptr, 0,
                                        0);
         }},
    };
    for (const auto &c : cases) {
        SelListClear(rec.kernel, selection);
        if (c.selected)
            select(h);
        image.fill(0xFFFFFFFFu);
        EXPECT_EQ(c.run(), 1) << c.walk;
        EXPECT_EQ(pixel(20, 20), blended) << c.walk;
        EXPECT_EQ(pixel(10, 20), kBlack) << c.walk;
    }
}

// The legend painter is handed the walk's mode word with the whole-object
// bit added, in the layers run and in the selection run alike.
std::vector<std::pair<OBJHANDLE, uint16_t>> &legendCalls()
{
    static std::vector<std::pair<OBJHANDLE, uint16_t>> calls;
    return calls;
}

TEST_F(DisplayPass, ALegendIsHandedTheModeWithTheWholeObjectBit)
{
    legendCalls().clear();
    editingServices.legendDisplay = [](HWND, HDC, OBJHANDLE legend, uint16_t flags, uint16_t) {
        legendCalls().emplace_back(legend, flags);
        return 1;
    };
    const OBJHANDLE l = layer({kRed, 0, 1, kBlue});
    const OBJHANDLE legend = CreateOBJect(rec.kernel, CLASS_LEGEND);
    ASSERT_NE(legend, 0u);
    _COORDRECT bound{10, 10, 30, 30};
    SendOBJectMessage(rec.kernel, 0, legend, 0, GRM_SETBOUNDRECT, 0, LPARAM(&bound));
    InsertLayerRef(rec.kernel, legend, l);
    rec.showSelectedNodes = 1;

    EXPECT_EQ(runLayers(), 1);
    ASSERT_EQ(legendCalls().size(), 1u);
    EXPECT_EQ(legendCalls()[0], std::make_pair(legend, uint16_t(DM_MAP_OBJECTS | DM_WHOLE_OBJECT)));

    legendCalls().clear();
    select(legend);
    EXPECT_EQ(runLayers(), 1);
    EXPECT_TRUE(legendCalls().empty()) << "selected: left to the selection run";
    EXPECT_EQ(runSelection(), 1);
    ASSERT_EQ(legendCalls().size(), 1u);
    EXPECT_EQ(legendCalls()[0], std::make_pair(legend, uint16_t(DM_SELECTION | DM_WHOLE_OBJECT)));
}

// The marks on the middles of the edges beside a selected vertex far off
// (a view zoomed in far, a figure reaching the plane's edge, no clip
// rectangle) map to the ends of the window's 32-bit range: their places are
// taken without passing the range and the marks, far outside, left out.
TEST_F(DisplayPass, EdgeMarksAtTheEndsOfTheWindowRangeAreLeftOut)
{
    PresentationManager *v = rec.displayView;
    v->scale = 4;
    v->inverseScale = 0.25;
    v->clipFlag = 0;
    const OBJHANDLE l = layer({kRed, 0, 1, kBlue});
    const MAP_COORDPT far{INT32_MIN, INT32_MAX};
    const std::vector<MAP_COORDPT> ring = {far, {INT32_MIN, INT32_MAX - 100}, {5, 5}};
    const OBJHANDLE area = polygon(ring, l);
    const OBJHANDLE line = polyline(ring, l);
    const MAP_COORDPT middle{INT32_MIN, INT32_MAX - 50};
    POINT w{};
    PM_MapToWindow(v, &middle, &w, 1);
    ASSERT_EQ(w.x, INT32_MIN);
    ASSERT_EQ(w.y, INT32_MIN);
    GraphDispl a{GD_LINECOLOR | GD_LINESTYLE | GD_LINEWIDTH | GD_FILLCOLOR, kRed, 0, 1, kBlue, 0xFFFF, 0};
    EXPECT_EQ(PolygonDisplay(window, dc, area, DM_EDGE_MIDPOINTS, &a, nullptr, far.x, far.y, 0, 0), 1);
    EXPECT_EQ(PolylineDisplay(window, dc, line, DM_EDGE_MIDPOINTS, &a, nullptr, far.x, far.y, 0), 1);
    EXPECT_EQ(countNotWhite(), 0) << "nothing lands in the window";
}

TEST_F(DisplayPass, BadInputDrawsWhatItCanAndNothingElse)
{
    const OBJHANDLE l = layer({kRed, 0, 1, kBlue});
    const OBJHANDLE one = polygon({{5, 5}}, l);
    const OBJHANDLE two = polygon({{5, 40}, {25, 40}}, l);
    GraphDispl a{GD_LINECOLOR | GD_LINESTYLE | GD_LINEWIDTH | GD_FILLCOLOR, kRed, 0, 1, kBlue, 0xFFFF, 0};
    PolygonDisplay(window, dc, one, DM_MAP_OBJECTS, &a, nullptr, 0, 0, 0, 0);
    EXPECT_EQ(countNotWhite(), 0) << "a polygon of one point draws nothing";
    EXPECT_EQ(PolygonDisplay(window, dc, two, DM_MAP_OBJECTS, &a, nullptr, 0, 0, 0, 0), 1);
    EXPECT_EQ(pixel(15, 40), kRed) << "two points: a line";
    EXPECT_EQ(PolygonDisplay(window, dc, 0, DM_MAP_OBJECTS, &a, nullptr, 0, 0, 0, 0), 0);
    EXPECT_EQ(PolygonDisplay(window, dc, l, DM_MAP_OBJECTS, &a, nullptr, 0, 0, 0, 0), 0);
    EXPECT_EQ(PolylineDisplay(window, dc, one, DM_MAP_OBJECTS, &a, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(PolygonDisplay(0, dc, two, DM_MAP_OBJECTS, &a, nullptr, 0, 0, 0, 0), 0);
    EXPECT_EQ(PolygonDisplay(window, dc, two, DM_MAP_OBJECTS, nullptr, nullptr, 0, 0, 0, 0), 1);
    EXPECT_EQ(SetOfObjectsDisplay(nullptr, dc, layers, DM_MAP_OBJECTS, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(SetOfObjectsDisplay(&rec, dc, 0, DM_MAP_OBJECTS, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(SetOfObjectsDisplay(&rec, dc, 999999, DM_MAP_OBJECTS, nullptr, nullptr, 0, 0), 0);

    // Without a context the painters draw on the window's own.
    const OBJHANDLE sq = polygon(kSquare, l);
    EXPECT_EQ(PolygonDisplay(window, 0, sq, DM_MAP_OBJECTS, &a, nullptr, 0, 0, 0, 0), 1);
    const QImage surface = GetWindowSurface(window);
    ASSERT_FALSE(surface.isNull());
    EXPECT_EQ(gdi::FromPixel(surface.pixel(20, H - 20)), kBlue);
}

TEST_F(DisplayPass, TheBridgeToAHoleIsNeverStroked)
{
    // A square with a square hole hung on its corner by a diagonal bridge,
    // outlined in red without a fill: plain and selected (with its vertex
    // marks), the rings are drawn and the bridge's middle stays white.
    const OBJHANDLE l = layer({kRed, 0, 1, kBlue});
    const OBJHANDLE holed = polygon(
        {{4, 4}, {14, 14}, {14, 34}, {34, 34}, {34, 14}, {14, 14}, {4, 4}, {44, 4}, {44, 44}, {4, 44}}, l);
    GraphDispl a{GD_LINECOLOR | GD_LINESTYLE | GD_LINEWIDTH, kRed, 0, 1, 0, 0xFFFF, 0};
    for (const uint16_t mode : {DM_MAP_OBJECTS, DM_SELECTION}) {
        SCOPED_TRACE(mode);
        image.fill(0xFFFFFFFFu);
        ASSERT_EQ(PolygonDisplay(window, dc, holed, mode, &a, nullptr, 0, 0, 0, 0), 1);
        EXPECT_EQ(pixel(4, 24), kRed) << "the outer ring";
        EXPECT_EQ(pixel(14, 24), kRed) << "the hole";
        for (int k = 8; k <= 10; ++k)
            EXPECT_EQ(pixel(k, k), kWhite) << "the bridge at " << k;
    }
}

TEST_F(DisplayPass, ARingOfMorePointsThanOneCallTakesIsFilledWholeAroundItsHole)
{
    // A ring of radius 16,000 pixels around the window, of 34,000 distinct
    // window points (more than 32,766), with a square hole in the window
    // hung on it by a bridge: the window lies inside the area and the hole
    // stays open.
    const OBJHANDLE l = layer({kRed, 0, 1, kBlue});
    std::vector<MAP_COORDPT> ring = circle(16000, 34000);
    ring.push_back(ring.front());
    for (const MAP_COORDPT &h :
         std::vector<MAP_COORDPT>{{44, 24}, {44, 34}, {20, 34}, {20, 14}, {44, 14}, {44, 24}})
        ring.push_back(h);
    polygon(ring, l);
    EXPECT_EQ(runLayers(), 1);
    EXPECT_EQ(pixel(32, 24), kWhite) << "the hole";
    EXPECT_EQ(pixel(20, 24), kRed) << "the hole's side";
    for (const MAP_COORDPT &at : std::vector<MAP_COORDPT>{{5, 5}, {60, 44}, {10, 24}, {50, 40}})
        EXPECT_EQ(pixel(at.x, at.y), kBlue) << "the area at " << at.x << "," << at.y;
}

TEST_F(DisplayPass, HugeAndFarObjectsAreClippedAndDrawn)
{
    const OBJHANDLE l = layer({kRed, 0, 1, kBlue});
    // A ring of a million points, most of them on their neighbours' pixels.
    const std::vector<MAP_COORDPT> ring = circle(12, 1000000);
    polygon(ring, l);
    // Far outside the window at a high zoom.
    polyline({{-2000000000, -2000000000}, {2000000000, 2000000000}}, l);
    polygon({{1000000000, 1000000000}, {1000000100, 1000000000}, {1000000100, 1000000100}}, l);
    EXPECT_EQ(runLayers(), 1);
    // The diagonal crosses the ring's middle row on top of the fill (the
    // clipped line may sit a pixel off the exact one).
    int redInside = 0;
    for (int x = 22; x <= 27; ++x)
        redInside += gdi::FromPixel(image.pixel(x, H - 24)) == kRed;
    EXPECT_EQ(redInside, 1);
    EXPECT_EQ(pixel(28, 24), kBlue);
    EXPECT_EQ(pixel(32, 40), kWhite);
}

} // namespace

namespace {

// Random layers (styles, widths, hatches, transparency), shapes running off
// the window, shared vertices and random selections with random selected
// vertices: drawn inverted twice, the selection leaves the surface as it
// was.
TEST_F(DisplayPass, RandomSelectionsDrawnInvertedTwiceLeaveTheSurface)
{
    std::mt19937 rng(1521);
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    const uint32_t fills[] = {LAYER_NO_FILL, kBlue, 0x01000000u | kRed, 0x05000000u | kBlue, 0x06000000u};
    std::vector<OBJHANDLE> layers, shapes;
    for (int k = 0; k < 3; ++k)
        layers.push_back(layer({RGB(pick(256), pick(256), pick(256)), uint8_t(pick(9)), uint32_t(pick(9)),
                                fills[pick(5)], LayerLook{}.mask, uint8_t(pick(8)), pick(3) * 50}));
    const MAP_COORDPT shared{pick(W), pick(H)};
    auto coordinate = [&](int size) { return pick(5) ? pick(size) : pick(4 * size) - 2 * size; };
    for (int k = 0; k < 14; ++k) {
        std::vector<MAP_COORDPT> ring;
        const int n = 2 + pick(5);
        for (int i = 0; i < n; ++i)
            ring.push_back(pick(4) ? MAP_COORDPT{coordinate(W), coordinate(H)} : shared);
        const OBJHANDLE l = layers[size_t(pick(3))];
        shapes.push_back(pick(2) ? polygon(ring, l) : polyline(ring, l));
    }
    int shown = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        SetSelection(window, nullptr, 0, 0, 0);
        for (OBJHANDLE h : shapes)
            if (pick(3) == 0) {
                select(h);
                PointSetAccess a;
                if (pick(2) && LockPointSet(rec.kernel, h, a) && a.count)
                    StoreField<_COORDPT>(a.fixed, GOH_SELPOINT, a.at(uint32_t(pick(int(a.count)))));
            }
        image.fill(0xFFFFFFFFu);
        EXPECT_EQ(runLayers(), 1);
        const QImage before = image.copy();
        const uint16_t inverted = pick(2) ? DM_INVERT_CLEAR : DM_INVERT;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(runSelection(uint16_t(DM_SELECTION | inverted)), 1);
            shown += i == 0 && image != before;
        }
        EXPECT_EQ(image, before);
        if (image != before)
            break;
    }
    EXPECT_GT(shown, 15) << "drawn once, the selection shows";
}

} // namespace
