#include "engine/view/viewrecord/view_transforms.h"
#include "tests/engine/view/viewrecord/view_support.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

struct ScopedBuffer {
    Buffer b;
    ScopedBuffer(uint32_t itemSize) { BufferInit(&b, 0, itemSize, 20); }
    ~ScopedBuffer() { BufferDelete(&b); }
    template <typename T>
    T *items()
    {
        return static_cast<T *>(BufferGetPointer(&b));
    }
};

std::vector<int32_t> Parts(Buffer *parts)
{
    auto *p = static_cast<int32_t *>(BufferGetPointer(parts));
    return std::vector<int32_t>(p, p + 2 * BufferGetValidNumber(parts));
}

const std::vector<MAP_COORDPT> kHoleRing = {{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 6},  {4, 6}, {4, 4},
                                            {6, 4}, {6, 6},  {5, 6},   {5, 10}, {0, 10}, {0, 0}};

} // namespace

TEST(Transforms, WorkedExamples)
{
    ScopedView v;
    v->scale = 2.0;
    v->inverseScale = 0.5;
    v->worldRect = {100, 0, 300, 100};
    const MAP_COORDPT world{150, 40};
    POINT window;
    PM_WorldToWindow(v.get(), &world, &window, 1);
    EXPECT_EQ(window.x, 100);
    EXPECT_EQ(window.y, 120);
    MAP_COORDPT back;
    PM_WindowToWorld(v.get(), &window, &back, 1);
    EXPECT_EQ(back.x, 150);
    EXPECT_EQ(back.y, 40);
    // One unit left of the visible rectangle: rnd(-0.5) = 0, rnd(-1.7) = -1.
    struct Case {
        double scale;
        int32_t x;
    } cases[] = {{0.5, 0}, {1.7, -1}};
    for (const Case &c : cases) {
        v->scale = c.scale;
        const MAP_COORDPT left{99, 100};
        PM_WorldToWindow(v.get(), &left, &window, 1);
        EXPECT_EQ(window.x, c.x) << c.scale;
    }
    EXPECT_EQ(PM_Round(-1.7), -1);
    EXPECT_EQ(PM_Round(-0.7), 0);
    EXPECT_EQ(PM_Round(1e300), INT32_MAX);
    // Without a module rectangles pass unchanged, even unordered.
    const MAP_COORDRECT r{10, 0, 5, 20};
    MAP_COORDRECT out;
    EXPECT_EQ(PM_MapToWorldRect(v.get(), &r, &out), 2);
    EXPECT_EQ(out.x1, 10);
    EXPECT_EQ(out.x2, 5);
}

TEST(Transforms, FarCoordinatesSaturateInsteadOfOverflowing)
{
    ScopedView v;
    v->scale = 1.0;
    v->inverseScale = 1.0;
    v->worldRect = {INT32_MIN + 1, INT32_MIN + 1, INT32_MIN + 100, INT32_MIN + 100};
    const MAP_COORDPT far{INT32_MAX, INT32_MAX};
    POINT w;
    PM_WorldToWindow(v.get(), &far, &w, 1);
    EXPECT_EQ(w.x, INT32_MAX);
    const POINT farWindow{INT32_MAX, INT32_MIN};
    MAP_COORDPT back;
    PM_WindowToWorld(v.get(), &farWindow, &back, 1);
    EXPECT_EQ(back.x, 0);  // -2147483647 + 2147483647, in 64 bits
    EXPECT_EQ(back.y, 99); // -2147483548 + 2147483647
}

TEST(Transforms, MapWindowRoundTripsAtSeveralZooms)
{
    ModuleSandbox sandbox;
    sandbox.Register("tm", "tm.so");
    for (bool projected : {false, true}) {
        ScopedView v;
        // Plain: a map in centimetres; projected: geographic thousandths of a
        // second around London shown on the British grid in millimetres.
        const MAP_COORDRECT world{529000000, 179000000, 531000000, 181000000};
        if (projected) {
            ASSERT_TRUE(MakeProjected(v.get(), "BNG"));
        }
        for (double zoom : {1.0, 40.0, 1000.0, 30000.0}) {
            MAP_COORDRECT shown = world;
            WorldRectEnlarge(&shown, 1.0 / zoom - 1.0);
            v->resizeMode = 1;
            ShowWorld(v.get(), shown, 801, 601);
            for (int i = 0; i < 50; ++i) {
                const POINT px{std::rand() % 800, std::rand() % 600};
                MAP_COORDPT map;
                ASSERT_EQ(PM_WindowToMap(v.get(), &px, &map, 1), 1);
                POINT again;
                ASSERT_EQ(PM_MapToWindow(v.get(), &map, &again, 1), 1);
                // Window to world rounds to a world unit (scale pixels at
                // most, half of it each way); a projection adds the rounding
                // of a map unit, about 31 mm of the world here.
                const int tolerance =
                    1 + int(std::ceil(v->scale / 2)) + (projected ? int(std::ceil(32.0 * v->scale)) : 0);
                EXPECT_LE(std::abs(again.x - px.x), tolerance) << zoom << " " << projected;
                EXPECT_LE(std::abs(again.y - px.y), tolerance) << zoom << " " << projected;
            }
            // World to window to world is exact at a pixel's resolution.
            const MAP_COORDPT w{shown.x1 + 12345 % std::max(1, int(shown.x2 - shown.x1)), shown.y2};
            POINT p;
            MAP_COORDPT w2;
            PM_WorldToWindow(v.get(), &w, &p, 1);
            PM_WindowToWorld(v.get(), &p, &w2, 1);
            EXPECT_LE(std::abs(w2.x - w.x), int(v->inverseScale / 2 + 1)) << zoom;
        }
        if (projected) {
            // Map rectangles go through 28 samples; they hold their corners.
            const MAP_COORDRECT map{-600000, 185000000, -400000, 186000000};
            MAP_COORDRECT worldRect, back;
            PM_MapToWorldRect(v.get(), &map, &worldRect);
            PM_WorldToMapRect(v.get(), &worldRect, &back);
            EXPECT_LE(back.x1, map.x1);
            EXPECT_GE(back.x2, map.x2);
            EXPECT_LE(back.y1, map.y1);
            EXPECT_GE(back.y2, map.y2);
        }
    }
}

TEST(Transforms, PolygonSplitsAtItsBridge)
{
    ScopedView v;
    v->scale = v->inverseScale = 1.0;
    v->worldRect = {0, 0, 10, 10};
    v->clipFlag = 0;
    ScopedBuffer source(8), dest(8), parts(4), runs(4), closing(8);
    BufferFill(&source.b, kHoleRing.data(), uint32_t(kHoleRing.size()));
    int bridge = 1;
    EXPECT_EQ(PM_bMapToWindow(v.get(), &source.b, &dest.b, &parts.b, &runs.b, 13, kPolygonClassId, &bridge),
              13);
    EXPECT_EQ(bridge, 1);
    EXPECT_EQ(Parts(&parts.b), (std::vector<int32_t>{0, 4, 4, 6, 10, 3}));
    EXPECT_EQ(dest.items<POINT>()[3].y, 0); // (5, 10) at the top of the window

    // A plain ring has no bridge; a polyline is never split.
    const MAP_COORDPT square[5] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    BufferFill(&source.b, square, 5);
    bridge = 1;
    PM_bMapToWindow(v.get(), &source.b, &dest.b, &parts.b, &runs.b, 5, kPolygonClassId, &bridge);
    EXPECT_EQ(bridge, 0);
    EXPECT_EQ(Parts(&parts.b), (std::vector<int32_t>{0, 5}));
    BufferFill(&source.b, kHoleRing.data(), 13);
    bridge = 1;
    PM_bMapToWindow(v.get(), &source.b, &dest.b, &parts.b, &runs.b, 13, kPolylineClassId, &bridge);
    EXPECT_EQ(bridge, 0);
    bridge = 1;
    PM_PointsToWindow(v.get(), kHoleRing.data(), &dest.b, &parts.b, &runs.b, &closing.b, 13, kPolylineClassId,
                      &bridge);
    EXPECT_EQ(bridge, 1);
    // The array form closes the ring first: 14 points come out.
    bridge = 1;
    EXPECT_EQ(PM_PointsToWindow(v.get(), kHoleRing.data(), &dest.b, &parts.b, &runs.b, &closing.b, 13,
                                kPolygonClassId, &bridge),
              14);
    EXPECT_EQ(bridge, 1);
    EXPECT_EQ(PM_RLTP_CheckPoint(3, kHoleRing.data(), 13), 1);
    EXPECT_EQ(PM_RLTP_CheckPoint(12, kHoleRing.data(), 13), 0);
}

// Rings walked on a 3 x 3 grid repeat their segments both ways often; the
// split must cut exactly where the one-segment test finds a bridge, and
// several parts must each be cut on their own.
TEST(Transforms, SplitAtBridgesCutsWhereEachSegmentIsWalkedBack)
{
    std::srand(7);
    for (int round = 0; round < 300; ++round) {
        const int32_t n = 4 + std::rand() % 40;
        std::vector<MAP_COORDPT> ring(static_cast<size_t>(n));
        for (MAP_COORDPT &p : ring)
            p = {std::rand() % 3, std::rand() % 3};
        const int32_t cut = 1 + std::rand() % (n - 1);
        std::vector<int32_t> expected;
        for (auto [start, length] : {std::pair{0, cut}, std::pair{cut, n - cut}}) {
            int32_t runStart = start, runLength = 0;
            for (int32_t j = start; j < start + length; ++j) {
                ++runLength;
                if (PM_RLTP_CheckPoint(j, ring.data(), n)) {
                    if (runLength > 1)
                        expected.insert(expected.end(), {runStart, runLength});
                    runStart = j + 1;
                    runLength = 0;
                }
            }
            if (runLength > 1)
                expected.insert(expected.end(), {runStart, runLength});
        }
        ScopedBuffer parts(4), runs(4);
        const int32_t twoParts[4] = {0, cut, cut, n - cut};
        BufferFill(&parts.b, twoParts, 4);
        BufferSetValidNumber(&parts.b, 2);
        PM_SplitPartsAtBridges(kPolygonClassId, &parts.b, &runs.b, ring.data(), n, nullptr);
        ASSERT_EQ(Parts(&parts.b), expected) << "round " << round;
        ASSERT_EQ(Parts(&runs.b), expected) << "round " << round;
    }
}

TEST(Transforms, BufferFormsUseTheModuleCount)
{
    ModuleSandbox sandbox;
    sandbox.Register("r", "recording.so");
    ScopedView v;
    PM_InitStructTag init{};
    init.baseKind = init.transformedKind = CS_CARTESIAN;
    init.baseUnit = init.transformedUnit = 4;
    std::strcpy(init.modulePath, "recording.so");
    ASSERT_EQ(PM_InitFromInitStruct(v.get(), &init), 1);
    v->scale = v->inverseScale = 1.0;
    v->worldRect = {1000, 2000, 1100, 2100};
    v->clipFlag = 0;
    ScopedBuffer source(8), dest(8), parts(4), runs(4);
    const MAP_COORDPT pts[2] = {{0, 0}, {50, 100}};
    BufferFill(&source.b, pts, 2);
    BufferSetType(&source.b, 1);
    int bridge = 0;
    EXPECT_EQ(PM_bMapToWindow(v.get(), &source.b, &dest.b, &parts.b, &runs.b, 2, kPolylineClassId, &bridge),
              2);
    EXPECT_EQ(dest.items<POINT>()[0].x, 0);
    EXPECT_EQ(dest.items<POINT>()[0].y, 100);
    EXPECT_EQ(dest.items<POINT>()[1].x, 50);
    EXPECT_EQ(dest.items<POINT>()[1].y, 0);
    EXPECT_EQ(BufferGetType(&v->worldPoints), 1u);
    ScopedBuffer world(8);
    EXPECT_EQ(PM_bMapToWorld(v.get(), &source.b, &world.b, 2), 2);
    EXPECT_EQ(world.items<MAP_COORDPT>()[1].y, 2100);
    const MAP_COORDRECT r{0, 0, 10, 20};
    const MAP_COORDPT vec = PM_MapVectorToWorldVectorFromRect(v.get(), &r, 3, 4);
    EXPECT_EQ(vec.x, 3);
    EXPECT_EQ(vec.y, 4);
}

namespace {

// The conversion as the 32-bit design states it, step by step and one point
// at a time: the difference in 64-bit integers, times the scale, plus a half
// pixel, clamped to 32 bits and truncated toward zero.
int32_t StatedWindowCoordinate(int64_t difference, double scale)
{
    const double v = double(difference) * scale + 0.5;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return int32_t(v);
}

} // namespace

// Window coordinates of point arrays at the places where the rounding and
// the limits act: half pixels either side of zero, the far ends of the
// coordinate range, scales that overflow a double, and arrays of every
// length up to a few vector widths (the loop's tail), through the array and
// the buffer forms alike.
TEST(Transforms, WindowRoundingAndClampingAtTheEdges)
{
    const int32_t lo = INT32_MIN, hi = INT32_MAX;
    struct Case {
        const char *name;
        int32_t left, top;
        double scale;
        MAP_COORDPT world;
        POINT window;
    };
    const Case cases[] = {
        // (X - left) * s + 0.5 truncated: -0.5 -> 0, -1.0 -> -1, +1.0 -> 1.
        {"half pixel left of the edge", 0, 0, 0.5, {-1, 0}, {0, 0}},
        {"a pixel and a half left", 0, 0, 0.5, {-3, 0}, {-1, 0}},
        {"half a pixel below the top", 0, 0, 0.5, {0, 1}, {0, 0}},
        {"a pixel and a half above the top", 0, 0, 0.5, {0, 3}, {0, -1}},
        {"just under half left", 0, 0, 0.25, {-3, 0}, {0, 0}},
        {"half pixel right", 0, 0, 0.5, {1, -1}, {1, 1}},
        {"negative edges", -100, -200, 1.0, {-101, -198}, {0, -1}},
        // Differences of 33 bits, exact in 64-bit integers.
        {"widest difference, saturated", lo, lo, 1.0, {hi, hi}, {hi, INT32_MIN}},
        {"widest difference the other way", hi, hi, 1.0, {lo, lo}, {INT32_MIN, hi}},
        {"widest difference scaled in", lo + 1, hi, 0.25, {hi, lo + 1}, {1073741824, 1073741824}},
        {"odd widest difference", lo, hi, 0.5, {hi, lo}, {2147483647, 2147483647}},
        {"overflowing scale", 0, 0, 1e300, {hi, lo}, {hi, hi}},
        {"overflowing scale, negative", 0, 0, 1e300, {lo, hi}, {INT32_MIN, INT32_MIN}},
        {"negative scale", 10, 10, -2.0, {14, 6}, {-7, -7}},
        {"zero scale", 10, 10, 0.0, {lo, hi}, {0, 0}},
        {"tiny scale", lo, hi, 1e-300, {hi, lo}, {0, 0}},
    };
    for (const Case &c : cases) {
        ScopedView v;
        v->scale = c.scale;
        v->worldRect = {c.left, 0, 0, c.top};
        POINT out{12345, 12345};
        EXPECT_EQ(PM_WorldToWindow(v.get(), &c.world, &out, 1), 1) << c.name;
        EXPECT_EQ(out.x, c.window.x) << c.name;
        EXPECT_EQ(out.y, c.window.y) << c.name;
        EXPECT_EQ(out.x, StatedWindowCoordinate(int64_t(c.world.x) - c.left, c.scale)) << c.name;
        EXPECT_EQ(out.y, StatedWindowCoordinate(int64_t(c.top) - c.world.y, c.scale)) << c.name;
    }

    // Arrays of every length to 19 over points near the edges, half-pixel
    // points and far points, at scales whose products round either way.
    std::vector<MAP_COORDPT> points;
    for (int32_t k = -6; k <= 6; ++k)
        points.push_back({k, -k});
    for (const int32_t far : {lo, lo + 1, hi - 1, hi, 1 << 30, -(1 << 30) - 7})
        points.push_back({far, -(far / 3)});
    for (const double scale : {1.0 / 3.0, 0.5, 1.5, 7.0 / 9.0, 3.0, 1e-9, 4096.5}) {
        for (const int32_t left : {0, -7, 1000, lo, hi}) {
            ScopedView v;
            v->scale = scale;
            v->clipFlag = 0;
            v->worldRect = {left, 0, 0, -(left / 2)};
            for (size_t n = 0; n <= points.size(); ++n) {
                std::vector<POINT> out(n + 1, POINT{-99, -99});
                ASSERT_EQ(PM_WorldToWindow(v.get(), points.data(), out.data(), int32_t(n)), int32_t(n));
                ScopedBuffer source(8), dest(8), parts(4), runs(4);
                if (n)
                    BufferFill(&source.b, points.data(), uint32_t(n));
                int bridge = 0;
                ASSERT_EQ(PM_bMapToWindow(v.get(), &source.b, &dest.b, &parts.b, &runs.b, int32_t(n),
                                          kPolylineClassId, &bridge),
                          int32_t(n));
                for (size_t i = 0; i < n; ++i) {
                    const int32_t x = StatedWindowCoordinate(int64_t(points[i].x) - left, scale),
                                  y = StatedWindowCoordinate(-int64_t(left / 2) - points[i].y, scale);
                    ASSERT_EQ(out[i].x, x) << scale << " " << left << " n " << n << " at " << i;
                    ASSERT_EQ(out[i].y, y) << scale << " " << left << " n " << n << " at " << i;
                    ASSERT_EQ(dest.items<POINT>()[i].x, x) << scale << " " << left << " at " << i;
                    ASSERT_EQ(dest.items<POINT>()[i].y, y) << scale << " " << left << " at " << i;
                }
                // Nothing is written past the n points.
                ASSERT_EQ(out[n].x, -99) << n;
            }
        }
    }
}

namespace {

// A module's Forward that shifts the first g_converts points by (10, 20)
// and stops there, as a module stops at a point outside its domain.
int32_t g_converts = 0;
extern "C" int32_t ShiftSome(HGLOBAL, const MAP_COORDPT *src, MAP_COORDPT *dst, int32_t n)
{
    const int32_t m = std::min(n, g_converts);
    for (int32_t i = 0; i < m; ++i)
        dst[i] = MAP_COORDPT{src[i].x + 10, src[i].y + 20};
    return m;
}

// A rectangle taken through ShiftSome when it converts that many of the
// rectangle's samples, and the rectangle wanted.
struct SampledCase {
    int32_t converts;
    MAP_COORDRECT want;
};

// Each case's rectangle as `convert` gives it (returning 2, its success).
void ExpectSampledRects(const std::vector<SampledCase> &cases,
                        const std::function<int(MAP_COORDRECT *)> &convert)
{
    for (const SampledCase &c : cases) {
        SCOPED_TRACE(c.converts);
        g_converts = c.converts;
        MAP_COORDRECT out{};
        EXPECT_EQ(convert(&out), 2);
        EXPECT_TRUE(out.x1 == c.want.x1 && out.y1 == c.want.y1 && out.x2 == c.want.x2 && out.y2 == c.want.y2)
            << out.x1 << " " << out.y1 << " " << out.x2 << " " << out.y2;
    }
}

} // namespace

// A rectangle through a module is bounded by the samples it converts; one
// of which it converts none stays as it was (ordered), never the empty
// rectangle, which would make a view or a placement of no size at the far
// ends of the plane.
TEST(Transforms, SampledRectanglesBoundTheConvertedSamples)
{
    ScopedView v;
    ASSERT_EQ(v->projection.hLib, HMODULE(0));
    v->projection.hLib = HMODULE(1);
    v->projection.Forward = ShiftSome;
    const MAP_COORDRECT given{700, 400, 0, 0}; // made negative on the way
    ExpectSampledRects(
        {
            {28, {10, 20, 710, 420}},
            // The corners (700, 400), (700, 0) and (0, 400) come first.
            {3, {10, 20, 710, 420}},
            {2, {710, 20, 710, 420}},
            {0, {0, 0, 700, 400}},
        },
        [&](MAP_COORDRECT *out) { return PM_MapToWorldRect(v.get(), &given, out); });
    v->projection.hLib = 0;
}

// A window rectangle goes to the world and then through the module by its
// 28 samples. When the module converts none of them the answer is the empty
// rectangle: its callers read that as nowhere (picks find nothing, a nail
// keeps its own place) or, painting, widen it to the whole plane, where the
// window's world rectangle would stand in the wrong units.
TEST(Transforms, WindowRectanglesBoundTheConvertedSamples)
{
    ScopedView v;
    ASSERT_EQ(v->projection.hLib, HMODULE(0));
    ShowWorld(v.get(), MAP_COORDRECT{0, 0, 8000, 6000}, 801, 601);
    const RECT window{100, 50, 700, 450};
    MAP_COORDRECT w{};
    ASSERT_EQ(PM_WindowToWorldRect(v.get(), &window, &w), 2);
    ASSERT_LT(w.x1, w.x2);
    ASSERT_LT(w.y1, w.y2);
    v->projection.hLib = HMODULE(1);
    v->projection.Backward = ShiftSome;
    ExpectSampledRects(
        {
            {28, {w.x1 + 10, w.y1 + 20, w.x2 + 10, w.y2 + 20}},
            // The window's left-top and left-bottom corners come first.
            {2, {w.x1 + 10, w.y1 + 20, w.x1 + 10, w.y2 + 20}},
            {0, {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}},
        },
        [&](MAP_COORDRECT *out) { return PM_WindowToMapRect(v.get(), &window, out); });
    v->projection.hLib = 0;
}
