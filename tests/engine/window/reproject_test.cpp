#include "engine/view/viewrecord/reproject.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/window_record.h"
#include "engine/view/text/text_object.h"
#include "engine/view/text/window_text.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/editing/window_level/page.h"
#include "platform/wait_cursor.h"
#include "platform/window.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// Stand-ins for a module's Forward entry: a plain shift and its inverse,
// and one that keeps only the first two points of what it is given.
constexpr int32_t kDx = 1000, kDy = -250;

extern "C" int32_t ShiftForward(HGLOBAL, const MAP_COORDPT *src, MAP_COORDPT *dst, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        dst[i] = MAP_COORDPT{src[i].x + kDx, src[i].y + kDy};
    return n;
}

extern "C" int32_t ShiftBack(HGLOBAL, const MAP_COORDPT *src, MAP_COORDPT *dst, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        dst[i] = MAP_COORDPT{src[i].x - kDx, src[i].y - kDy};
    return n;
}

extern "C" int32_t KeepTwo(HGLOBAL, const MAP_COORDPT *src, MAP_COORDPT *dst, int32_t n)
{
    for (int32_t i = 0; i < n && i < 2; ++i)
        dst[i] = src[i];
    return n < 2 ? n : 2;
}

// A shift that stops at the first point with x at or beyond 1,000,000, as a
// module stops at a point outside its domain.
extern "C" int32_t ShiftWithinDomain(HGLOBAL data, const MAP_COORDPT *src, MAP_COORDPT *dst, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        if (src[i].x >= 1000000)
            return ShiftForward(data, src, dst, i);
    return ShiftForward(data, src, dst, n);
}

// A quarter turn (as QuarterTurn below) and a shift that stop at the first
// point with x at or beyond g_limitX, the edge of a module's domain.
int32_t g_limitX = INT32_MAX;
extern "C" int32_t QuarterTurn(HGLOBAL, const MAP_COORDPT *src, MAP_COORDPT *dst, int32_t n);
extern "C" int32_t TurnBelowLimit(HGLOBAL data, const MAP_COORDPT *src, MAP_COORDPT *dst, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        if (src[i].x >= g_limitX)
            return QuarterTurn(data, src, dst, i);
    return QuarterTurn(data, src, dst, n);
}
extern "C" int32_t ShiftBelowLimit(HGLOBAL data, const MAP_COORDPT *src, MAP_COORDPT *dst, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        if (src[i].x >= g_limitX)
            return ShiftForward(data, src, dst, i);
    return ShiftForward(data, src, dst, n);
}

// A shift that notes whether the wait cursor showed while it ran.
bool g_waitShown = false;
extern "C" int32_t ShiftNotingCursor(HGLOBAL data, const MAP_COORDPT *src, MAP_COORDPT *dst, int32_t n)
{
    g_waitShown = g_waitShown || WaitCursor::Showing();
    return ShiftForward(data, src, dst, n);
}

// A quarter turn counter-clockwise about the origin, and back.
extern "C" int32_t QuarterTurn(HGLOBAL, const MAP_COORDPT *src, MAP_COORDPT *dst, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        dst[i] = MAP_COORDPT{-src[i].y, src[i].x};
    return n;
}

extern "C" int32_t QuarterTurnBack(HGLOBAL, const MAP_COORDPT *src, MAP_COORDPT *dst, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        dst[i] = MAP_COORDPT{src[i].y, -src[i].x};
    return n;
}

struct Point3 {
    int32_t x, y, z;
};

class Reproject : public AttachedMapWindowTest {
protected:
    void SetUp() override
    {
        AttachedMapWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        kernel = rec.kernel;
        layers = GetRootOBJKern(kernel, rec.rootObject, CLASS_LAYERS);
        layer = GetActiveLayer(kernel, layers);
        ASSERT_NE(layer, 0u);
    }
    // A polyline or polygon with the given points, on the layer.
    OBJHANDLE pointSet(uint16_t cls, const std::vector<MAP_COORDPT> &pts)
    {
        const OBJHANDLE h = CreateOBJect(kernel, cls);
        EXPECT_NE(h, 0u);
        TransferOBJectData(kernel, h, const_cast<MAP_COORDPT *>(pts.data()), uint32_t(pts.size() * 8), 1);
        StoreField(OBJectLock(kernel, h), PS_COUNT, uint32_t(pts.size()));
        finish(h, pts);
        return h;
    }

    OBJHANDLE pointSet3(const std::vector<Point3> &pts)
    {
        const OBJHANDLE h = CreateOBJect(kernel, CLASS_POLYGON);
        TransferOBJectData(kernel, h, const_cast<Point3 *>(pts.data()), uint32_t(pts.size() * 12), 1);
        char *fixed = OBJectLock(kernel, h);
        StoreField(fixed, PS_COUNT, uint32_t(pts.size()));
        StoreField(fixed, PS_ZFLAGS, uint16_t(1));
        std::vector<MAP_COORDPT> xy;
        for (const Point3 &p : pts)
            xy.push_back({p.x, p.y});
        finish(h, xy);
        return h;
    }

    void finish(OBJHANDLE h, const std::vector<MAP_COORDPT> &pts)
    {
        _COORDRECT r;
        InitBoundRect(&r);
        for (const MAP_COORDPT &p : pts)
            PtToBoundRect(&r, &p);
        SendOBJectMessage(kernel, h, h, 0, GRM_SETBOUNDRECT, 0, reinterpret_cast<LPARAM>(&r));
        ASSERT_NE(InsertLayerRef(kernel, h, layer), OBJ_INVALID);
    }

    std::vector<char> dataOf(OBJHANDLE h)
    {
        std::vector<char> d(DataSpaceSize(kernel, h));
        TransferOBJectData(kernel, h, d.data(), uint32_t(d.size()), 0);
        return d;
    }

    _COORDRECT boundOf(OBJHANDLE h)
    {
        _COORDRECT r{};
        SendOBJectMessage(kernel, h, h, 0, GRM_GETBOUNDRECT, 0, reinterpret_cast<LPARAM>(&r));
        return r;
    }

    void forward(ProjConvertProc proc)
    {
        rec.displayView->projection.Forward = proc;
        ASSERT_EQ(PM_ReprojectObjects(window), 1);
    }

    OBJHANDLE text(MAP_COORDPT anchor, int rotation, uint16_t flags)
    {
        OBJHANDLE h = 0;
        EXPECT_EQ(map_text_CreateEx(window, &h, "Bridge\nover the river", &anchor, "Liberation Sans", 12, 0,
                                    RGB(0, 0, 0), rotation, 0, flags, 0, 0, 0),
                  1);
        EXPECT_NE(h, 0u);
        return h;
    }

    struct TextState {
        int32_t x, y, rotation;
    };
    TextState textState(OBJHANDLE h)
    {
        TextState t{};
        EXPECT_EQ(TextObjectPositionGet(kernel, h, &t.x, &t.y), 1);
        EXPECT_EQ(TextObjectRotationGet(kernel, h, &t.rotation), 1);
        return t;
    }

    OBJectKernel *kernel = nullptr;
    OBJHANDLE layers = 0, layer = 0;
};

TEST_F(Reproject, PointSetsWithAndWithoutHeightsGoThereAndBack)
{
    const OBJHANDLE line = pointSet(CLASS_POLYLINE, {{0, 0}, {100, 50}, {-20, 300}});
    const OBJHANDLE area = pointSet(CLASS_POLYGON, {{10, 10}, {60, 10}, {60, 40}});
    const OBJHANDLE hill = pointSet3({{5, 5, 111}, {25, 5, 222}, {25, 45, 333}});
    const auto lineBefore = dataOf(line), areaBefore = dataOf(area), hillBefore = dataOf(hill);

    forward(ShiftForward);
    const std::vector<char> hillMoved = dataOf(hill);
    Point3 first;
    std::memcpy(&first, hillMoved.data(), sizeof first);
    EXPECT_EQ(first.x, 5 + kDx);
    EXPECT_EQ(first.y, 5 + kDy);
    EXPECT_EQ(first.z, 111) << "heights stay, and points step by 12 bytes";
    Point3 third;
    std::memcpy(&third, hillMoved.data() + 24, sizeof third);
    EXPECT_EQ(third.x, 25 + kDx);
    EXPECT_EQ(third.z, 333);
    const _COORDRECT b = boundOf(line);
    EXPECT_EQ(b.x1, -20 + kDx);
    EXPECT_EQ(b.x2, 100 + kDx);
    const _COORDRECT lb = boundOf(layer);
    EXPECT_EQ(lb.x1, -20 + kDx) << "the layer's rectangle is rebuilt from its objects";
    EXPECT_EQ(lb.y2, 300 + kDy);

    forward(ShiftBack);
    EXPECT_EQ(dataOf(line), lineBefore);
    EXPECT_EQ(dataOf(area), areaBefore);
    EXPECT_EQ(dataOf(hill), hillBefore);
}

TEST_F(Reproject, WaitCursorShowsWhileConvertingOnly)
{
    pointSet(CLASS_POLYLINE, {{0, 0}, {10, 0}});
    g_waitShown = false;
    forward(ShiftNotingCursor);
    EXPECT_TRUE(g_waitShown);
    EXPECT_FALSE(WaitCursor::Showing()) << "the cursor is put back";
}

TEST_F(Reproject, FewerPointsFromTheModuleShortenTheObject)
{
    const OBJHANDLE line = pointSet(CLASS_POLYLINE, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    forward(KeepTwo);
    EXPECT_EQ(LoadField<uint32_t>(OBJectLock(kernel, line), PS_COUNT), 2u);
    const _COORDRECT b = boundOf(line);
    EXPECT_EQ(b.y2, 0) << "the rectangle comes from the kept points";
}

// The parts a projection would not convert whole are counted, and nothing
// is changed: a point set with a point outside the domain (with heights or
// without), a text anchored outside, and the page reaching outside; those
// inside count nothing.
TEST_F(Reproject, ShortfallsCountWhatAConversionWouldCutShort)
{
    const MAP_COORDPT origin{-500, -800}, small{21010, 29690}, reaching{2000000, 29690};
    ASSERT_EQ(PageSetOrgExtInWindow(window, &origin, &small), 1);
    ProjectionTag &projection = rec.displayView->projection;
    // A module stands behind the entry while the test runs, however it ends.
    struct Module {
        ProjectionTag &p;
        HMODULE was;
        ~Module() { p.hLib = was; }
    } module{projection, projection.hLib};
    projection.hLib = HMODULE(1);
    projection.Forward = ShiftWithinDomain;
    EXPECT_EQ(PM_ReprojectShortfalls(window, projection), 0) << "an empty map inside the domain";

    const OBJHANDLE inside = pointSet(CLASS_POLYLINE, {{0, 0}, {999999, 10}});
    const OBJHANDLE line = pointSet(CLASS_POLYLINE, {{0, 0}, {1000000, 10}, {20, 30}});
    const auto lineBefore = dataOf(line);
    EXPECT_EQ(PM_ReprojectShortfalls(window, projection), 1);
    pointSet3({{5, 5, 1}, {1500000, 5, 2}, {25, 45, 3}});
    EXPECT_EQ(PM_ReprojectShortfalls(window, projection), 2);
    text({1200000, 0}, 0, 0);
    text({1000, 2000}, 0, 0);
    EXPECT_EQ(PM_ReprojectShortfalls(window, projection), 3);
    ASSERT_EQ(PageSetOrgExtInWindow(window, &origin, &reaching), 1);
    EXPECT_EQ(PM_ReprojectShortfalls(window, projection), 4);
    EXPECT_EQ(dataOf(line), lineBefore) << "nothing is converted";
    EXPECT_EQ(LoadField<uint32_t>(OBJectLock(kernel, inside), PS_COUNT), 2u);
}

// Objects placed by a rectangle are converted through its samples, and a
// text through its axis (and a screen-locked one through the corners of its
// box): one of those outside the domain counts the object, whatever its
// anchor. Each case stands alone on the map, with the domain's edge placed
// by the object's own rectangle; a limit past all of it counts nothing.
TEST_F(Reproject, ShortfallsCountPlacementsAndTextAxesOutsideTheDomain)
{
    const MAP_COORDPT origin{-500, -800}, small{21010, 29690};
    ASSERT_EQ(PageSetOrgExtInWindow(window, &origin, &small), 1);
    ProjectionTag &projection = rec.displayView->projection;
    struct Module {
        ProjectionTag &p;
        HMODULE was;
        ~Module()
        {
            p.hLib = was;
            g_limitX = INT32_MAX;
        }
    } module{projection, projection.hLib};
    projection.Forward = ShiftBelowLimit;
    // A module stands behind the entry while the shortfalls are counted
    // (the objects are made and measured without one).
    const auto shortfalls = [&] {
        projection.hLib = HMODULE(1);
        const int n = PM_ReprojectShortfalls(window, projection);
        projection.hLib = module.was;
        return n;
    };

    // A placed object with its anchor (symbols) at (400, 700) and its
    // rectangle from (390, 690) to (60000, 710).
    const auto placed = [&](uint16_t cls, uint16_t type) {
        const OBJHANDLE h = CreateOBJect(kernel, cls);
        EXPECT_NE(h, 0u);
        if (cls == CLASS_PRESENT) {
            char data[16] = {};
            const MAP_COORDPT anchor{400, 700};
            std::memcpy(data, &anchor, sizeof anchor);
            TransferOBJectData(kernel, h, data, sizeof data, 1);
            StoreField(OBJectLock(kernel, h), 28, type);
        }
        finish(h, {{390, 690}, {60000, 710}});
        return h;
    };
    struct Case {
        const char *what;
        std::function<OBJHANDLE()> make;
        // The first x outside the domain that still counts the object,
        // from its rectangle once made.
        std::function<int32_t(OBJHANDLE)> edge;
        int counted;
    };
    const auto right = [&](OBJHANDLE h) { return boundOf(h).x2; };
    const auto anchorX = [&](OBJHANDLE h) { return textState(h).x + 1; };
    const Case cases[] = {
        {"legend", [&] { return placed(CLASS_LEGEND, 0); }, right, 1},
        {"raster", [&] { return placed(CLASS_BITMAP, 0); }, right, 1},
        {"boxed symbol", [&] { return placed(CLASS_PRESENT, 1028); }, right, 1},
        {"other symbol", [&] { return placed(CLASS_PRESENT, 1027); }, right, 0},
        // The axis reaches past the right of the anchor; the anchor itself
        // lies inside.
        {"text along x",
         [&] {
             return text({500000, 0}, 0, 0);
         },
         anchorX, 1},
        // Turned upright, the axis runs through the middle of the box and
        // the anchor lies left of its right edge: only the box's corner is
        // outside, which counts for a screen-locked text alone. A
        // screen-locked text is measured when drawn: here its box is given
        // as a drawing would.
        {"upright screen text",
         [&] {
             const OBJHANDLE h = text({500000, 0}, 900, TEXT_LOCK_SCREEN);
             const _COORDRECT drawn{499000, 0, 501000, 3000};
             SendOBJectMessage(kernel, h, h, 0, GRM_SETBOUNDRECT, 0, reinterpret_cast<LPARAM>(&drawn));
             return h;
         },
         right, 1},
        {"upright text",
         [&] {
             return text({500000, 0}, 900, 0);
         },
         right, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const OBJHANDLE h = c.make();
        ASSERT_NE(h, 0u);
        const std::vector<char> before = dataOf(h);
        const _COORDRECT boundBefore = boundOf(h);
        g_limitX = c.edge(h);
        ASSERT_LT(small.x + origin.x, g_limitX) << "the page lies inside";
        EXPECT_EQ(shortfalls(), c.counted);
        // Past the rectangle and past any text's axis (at most half the
        // box's diagonal, or 10000, beyond its middle).
        g_limitX = boundBefore.x2 + (boundBefore.y2 - boundBefore.y1) + 10001;
        EXPECT_EQ(shortfalls(), 0) << "wholly inside";
        EXPECT_EQ(dataOf(h), before) << "nothing is converted";
        const _COORDRECT boundAfter = boundOf(h);
        EXPECT_TRUE(boundAfter.x1 == boundBefore.x1 && boundAfter.y1 == boundBefore.y1 &&
                    boundAfter.x2 == boundBefore.x2 && boundAfter.y2 == boundBefore.y2);
        OBJectDelete(kernel, h);
    }
}

// A text whose axis the module converts at one end only (the other lies
// outside its domain) keeps its rotation, where the line from the converted
// end to the unconverted one would turn it anywhere; its anchor, inside,
// is converted. Away from the edge the same module turns a text a quarter.
TEST_F(Reproject, ATextWithAHalfConvertedAxisKeepsItsRotation)
{
    const OBJHANDLE atEdge = text({500000, 3000}, 0, 0);
    const OBJHANDLE inside = text({1000, 3000}, 0, 0);
    g_limitX = 500001;
    rec.displayView->projection.Forward = TurnBelowLimit;
    ASSERT_EQ(PM_ReprojectObjects(window), 1);
    g_limitX = INT32_MAX;
    const TextState edge = textState(atEdge);
    EXPECT_EQ(edge.rotation, 0);
    EXPECT_EQ(edge.x, -3000);
    EXPECT_EQ(edge.y, 500000);
    EXPECT_EQ(textState(inside).rotation, 900);
}

// Called directly with a projection that cannot place some objects (the
// dialog refuses such a map first), the conversion leaves each of those
// whole in the old system and counts it, where a partly converted anchor,
// box or placement rectangle would put the object half in each system: a
// raster or legend squeezed onto its converted part, a symbol's box moved
// without its anchor, a text's box spanning both systems.
TEST_F(Reproject, ObjectsTheModuleCannotPlaceAreLeftWholeAndCounted)
{
    const OBJHANDLE inside = pointSet(CLASS_POLYLINE, {{0, 0}, {100, 100}});
    const auto placed = [&](uint16_t cls, uint16_t type) {
        const OBJHANDLE h = CreateOBJect(kernel, cls);
        EXPECT_NE(h, 0u);
        if (cls == CLASS_PRESENT) {
            char data[16] = {};
            const MAP_COORDPT anchor{400, 700};
            std::memcpy(data, &anchor, sizeof anchor);
            TransferOBJectData(kernel, h, data, sizeof data, 1);
            StoreField(OBJectLock(kernel, h), 28, type);
        }
        finish(h, {{390, 690}, {60000, 710}});
        return h;
    };
    struct Kept {
        const char *what;
        OBJHANDLE h;
        std::vector<char> data;
        _COORDRECT bound;
    };
    std::vector<Kept> kept;
    const auto keep = [&](const char *what, OBJHANDLE h) {
        kept.push_back({what, h, dataOf(h), boundOf(h)});
    };
    keep("legend", placed(CLASS_LEGEND, 0));
    keep("raster", placed(CLASS_BITMAP, 0));
    keep("symbol", placed(CLASS_PRESENT, 1028));
    keep("text anchored outside", text({40000, 0}, 450, 0));
    const TextState outsideBefore = textState(kept.back().h);
    // A screen-locked text anchored inside whose box (as a drawing gave it)
    // reaches outside: it moves, and its box moves with its anchor.
    const OBJHANDLE screen = text({20000, 0}, 0, TEXT_LOCK_SCREEN);
    const _COORDRECT drawn{19000, 0, 31000, 3000};
    SendOBJectMessage(kernel, screen, screen, 0, GRM_SETBOUNDRECT, 0, reinterpret_cast<LPARAM>(&drawn));

    ProjectionTag &projection = rec.displayView->projection;
    struct Module {
        ProjectionTag &p;
        HMODULE was;
        ~Module()
        {
            p.hLib = was;
            g_limitX = INT32_MAX;
        }
    } module{projection, projection.hLib};
    projection.hLib = HMODULE(1);
    projection.Forward = ShiftBelowLimit;
    g_limitX = 30000;
    int unconverted = -1;
    ASSERT_EQ(PM_ReprojectObjects(window, &unconverted), 1);
    projection.hLib = module.was;

    for (const Kept &k : kept) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(dataOf(k.h), k.data);
        const _COORDRECT b = boundOf(k.h);
        EXPECT_TRUE(b.x1 == k.bound.x1 && b.y1 == k.bound.y1 && b.x2 == k.bound.x2 && b.y2 == k.bound.y2)
            << b.x1 << " " << b.y1 << " " << b.x2 << " " << b.y2;
    }
    const TextState outside = textState(kept[3].h);
    EXPECT_EQ(outside.x, outsideBefore.x);
    EXPECT_EQ(outside.y, outsideBefore.y);
    EXPECT_EQ(outside.rotation, 450);

    const TextState moved = textState(screen);
    EXPECT_EQ(moved.x, 20000 + kDx);
    EXPECT_EQ(moved.y, kDy);
    const _COORDRECT box = boundOf(screen);
    EXPECT_TRUE(box.x1 == drawn.x1 + kDx && box.y1 == drawn.y1 + kDy && box.x2 == drawn.x2 + kDx &&
                box.y2 == drawn.y2 + kDy)
        << box.x1 << " " << box.y1 << " " << box.x2 << " " << box.y2;
    EXPECT_EQ(boundOf(inside).x1, kDx);
    // The four left as they were, and the screen text, whose axis reaches
    // outside and which keeps its rotation.
    EXPECT_EQ(unconverted, 5);
}

// An object the conversion leaves alone (a symbol of another type) is still
// within its layer's rectangle, which the conversion builds anew.
TEST_F(Reproject, ObjectsLeftAloneStayInTheirLayersRectangle)
{
    pointSet(CLASS_POLYLINE, {{0, 0}, {100, 100}});
    const OBJHANDLE h = CreateOBJect(kernel, CLASS_PRESENT);
    ASSERT_NE(h, 0u);
    char data[16] = {};
    TransferOBJectData(kernel, h, data, sizeof data, 1);
    StoreField(OBJectLock(kernel, h), 28, uint16_t(1027));
    finish(h, {{-90000, -5000}, {-80000, 5000}});
    int unconverted = -1;
    rec.displayView->projection.Forward = ShiftForward;
    ASSERT_EQ(PM_ReprojectObjects(window, &unconverted), 1);
    EXPECT_EQ(unconverted, 0);
    const _COORDRECT lb = boundOf(layer);
    EXPECT_EQ(lb.x1, -90000);
    EXPECT_EQ(lb.y1, -5000);
    EXPECT_EQ(lb.x2, 100 + kDx);
    EXPECT_EQ(lb.y2, 5000);
}

TEST_F(Reproject, TextsAndThePageGoThereAndBack)
{
    const OBJHANDLE line = pointSet(CLASS_POLYLINE, {{0, 0}, {5000, 2500}});
    const OBJHANDLE hill = pointSet3({{5, 5, 111}, {2500, 5, 222}, {2500, 4500, 333}});
    struct Case {
        MAP_COORDPT anchor;
        int rotation;
        uint16_t flags;
    };
    const Case cases[] = {
        {{1000, 2000}, 0, 0},
        {{-3000, 700}, 450, TEXT_ALIGN_HCENTER | TEXT_ALIGN_BOTTOM},
        {{200, -200}, 3150, TEXT_LOCK_MAP},
        {{4000, 4000}, 1234, TEXT_LOCK_SCREEN},
    };
    std::vector<OBJHANDLE> texts;
    for (const Case &c : cases)
        texts.push_back(text(c.anchor, c.rotation, c.flags));
    const MAP_COORDPT origin{-500, -800}, extension{21010, 29690};
    ASSERT_EQ(PageSetOrgExtInWindow(window, &origin, &extension), 1);
    const auto lineBefore = dataOf(line), hillBefore = dataOf(hill);
    // The layer and the layers root keep exactly their members' rectangles:
    // none keeps the box a text has left.
    const auto expectTightLists = [&] {
        const OBJHANDLE layer = GetOBJectLayer(kernel, texts[0]);
        const OBJHANDLE root = GetRootOBJect(window, CLASS_LAYERS);
        for (const OBJHANDLE list : {layer, root}) {
            _COORDRECT want;
            InitBoundRect(&want);
            for (const OBJHANDLE m : ReferenceTargets(kernel, list, REF_LAYER_MEMBER)) {
                const _COORDRECT r = boundOf(m);
                SumBoundRect(&want, &r);
            }
            const _COORDRECT now = boundOf(list);
            EXPECT_TRUE(now.x1 == want.x1 && now.y1 == want.y1 && now.x2 == want.x2 && now.y2 == want.y2)
                << (list == root ? "layers root " : "layer ") << now.x1 << " " << now.y1 << " " << now.x2
                << " " << now.y2 << " for " << want.x1 << " " << want.y1 << " " << want.x2 << " " << want.y2;
        }
    };

    forward(ShiftForward);
    expectTightLists();
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        const TextState t = textState(texts[i]);
        EXPECT_EQ(t.x, cases[i].anchor.x + kDx);
        EXPECT_EQ(t.y, cases[i].anchor.y + kDy);
        EXPECT_EQ(t.rotation, cases[i].rotation) << "a shift keeps the direction of a text";
        const _COORDRECT b = boundOf(texts[i]);
        EXPECT_TRUE(b.x1 <= t.x && t.x <= b.x2 && b.y1 <= t.y && t.y <= b.y2)
            << "the box is measured again around the moved anchor";
    }
    MAP_COORDPT o{}, e{};
    ASSERT_EQ(PageGetOrgExtInWindow(window, &o, &e), 1);
    EXPECT_EQ(o.x, origin.x + kDx);
    EXPECT_EQ(o.y, origin.y + kDy);
    EXPECT_EQ(e.x, extension.x);
    EXPECT_EQ(e.y, extension.y);

    forward(ShiftBack);
    expectTightLists();
    for (size_t i = 0; i < texts.size(); ++i) {
        const TextState t = textState(texts[i]);
        EXPECT_EQ(t.x, cases[i].anchor.x);
        EXPECT_EQ(t.y, cases[i].anchor.y);
        EXPECT_EQ(t.rotation, cases[i].rotation);
    }
    ASSERT_EQ(PageGetOrgExtInWindow(window, &o, &e), 1);
    EXPECT_EQ(o.x, origin.x);
    EXPECT_EQ(o.y, origin.y);
    EXPECT_EQ(dataOf(line), lineBefore);
    EXPECT_EQ(dataOf(hill), hillBefore);
}

// A thematic symbol's data begins with its map point; its presentation type
// follows the graphical head.
TEST_F(Reproject, OnlyBoxedSymbolTypesMove)
{
    struct Case {
        uint16_t type;
        bool moves;
    };
    for (const Case c :
         {Case{1028, true}, Case{1029, true}, Case{1030, true}, Case{1027, false}, Case{1031, false}}) {
        const OBJHANDLE h = CreateOBJect(kernel, CLASS_PRESENT);
        ASSERT_NE(h, 0u);
        char data[16] = {};
        const MAP_COORDPT anchor{400, 700};
        std::memcpy(data, &anchor, sizeof anchor);
        TransferOBJectData(kernel, h, data, sizeof data, 1);
        StoreField(OBJectLock(kernel, h), 28, c.type);
        finish(h, {{390, 690}, {410, 710}});
        const std::vector<char> before = dataOf(h);
        const _COORDRECT boundBefore = boundOf(h);

        // A module stands behind the view, so that rectangles go through
        // its Forward entry too.
        ProjectionTag &projection = rec.displayView->projection;
        const HMODULE module = projection.hLib;
        projection.hLib = HMODULE(1);
        forward(ShiftForward);
        projection.hLib = module;
        MAP_COORDPT moved;
        std::memcpy(&moved, dataOf(h).data(), sizeof moved);
        const _COORDRECT bound = boundOf(h);
        if (c.moves) {
            EXPECT_EQ(moved.x, anchor.x + kDx) << c.type;
            EXPECT_EQ(moved.y, anchor.y + kDy) << c.type;
            EXPECT_EQ(bound.x1, boundBefore.x1 + kDx) << c.type << ": the box moves with the symbol";
            EXPECT_EQ(bound.y2, boundBefore.y2 + kDy) << c.type;
        } else {
            EXPECT_EQ(dataOf(h), before) << c.type;
            EXPECT_EQ(bound.x1, boundBefore.x1) << c.type;
            EXPECT_EQ(bound.y2, boundBefore.y2) << c.type;
        }
        OBJectDelete(kernel, h);
    }
}

TEST_F(Reproject, TextsTurnWithTheProjection)
{
    // A quarter turn adds 90 degrees to every text, to the tenth, and turns
    // the page's corner (the extent keeps its size with its signs turned).
    const struct {
        int rotation, turned;
    } cases[] = {{0, 900}, {450, 1350}, {2700, 0}, {3599, 899}, {1, 901}};
    std::vector<OBJHANDLE> texts;
    for (const auto &c : cases)
        texts.push_back(text({1500, 2500}, c.rotation, 0));
    forward(QuarterTurn);
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        const TextState t = textState(texts[i]);
        EXPECT_EQ(t.x, -2500);
        EXPECT_EQ(t.y, 1500);
        EXPECT_EQ(t.rotation, cases[i].turned);
    }
    forward(QuarterTurnBack);
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(textState(texts[i]).rotation, cases[i].rotation);
}

TEST_F(Reproject, EmptyDocumentAndBadWindows)
{
    MAP_COORDPT origin{}, extension{};
    ASSERT_EQ(PageGetOrgExtInWindow(window, &origin, &extension), 1);
    rec.displayView->projection.Forward = ShiftForward;
    EXPECT_EQ(PM_ReprojectObjects(window), 1);
    MAP_COORDPT moved{};
    ASSERT_EQ(PageGetOrgExtInWindow(window, &moved, &extension), 1);
    EXPECT_EQ(moved.x, origin.x + kDx) << "the page moves even without objects";
    EXPECT_EQ(moved.y, origin.y + kDy);
    HWND bare = CreateHeadlessWindow(nullptr);
    EXPECT_EQ(PM_ReprojectObjects(bare), 0);
    EXPECT_EQ(PM_ReprojectObjects(0), 0);
    PM_ReprojectPage(bare);
    DestroyWindow(bare);
}

} // namespace
