#include "draw_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>

namespace {

TEST(LineStyleRenderer, DashLengthsFollowThePattern)
{
    // Style 1 at width 4: dash 32, gap 20; style 3: dash 8, gap 7, dash 28, gap 7.
    const std::string one = DrawFigure(1, 4, kLineSquareEnds, {{2, 4}, {150, 4}}, 150, 8);
    const std::vector<int> r1 = RowRuns(one, 4);
    ASSERT_GE(r1.size(), 3u);
    EXPECT_EQ(r1[0], 31) << "the first step lies one pixel outside the image";
    EXPECT_EQ(r1[1], 20);
    EXPECT_EQ(r1[2], 32);
    const std::string three = DrawFigure(3, 4, kLineSquareEnds, {{2, 4}, {150, 4}}, 150, 8);
    const std::vector<int> r3 = RowRuns(three, 4);
    ASSERT_GE(r3.size(), 6u);
    EXPECT_EQ(std::vector<int>(r3.begin() + 1, r3.begin() + 6), (std::vector<int>{7, 28, 7, 8, 7}));
}

TEST(LineStyleRenderer, AlternatingMarksOfStyle55)
{
    // Stroke B (chevron opening backwards), stroke A, no mark, and again.
    Canvas c(200, 16);
    LineStyleContext ctx;
    LineStyleContextInit(&ctx, 55, c.dc, 0, 6, kLineSquareEnds);
    const int period = ctx.period, markAt = ctx.markInnerStart;
    const POINT pts[] = {{3, 8}, {199, 8}};
    LineStyleDrawPolyline(&ctx, pts, 2, c.dc);
    LineStyleContextRelease(&ctx);
    // The pixels off the base line in each of the first three periods: two
    // different marks (stroke B, stroke A), then none.
    const int firstStep = 3 - 3 - 1; // square end shift 3, walk starts a step before
    std::vector<std::vector<std::pair<int, int>>> marks(3);
    for (int p = 0; p < 3; ++p)
        for (int x = 0; x < period; ++x)
            for (int y = 0; y < 16; ++y) {
                const int px = firstStep + p * period + x;
                if ((y < 7 || y > 8) && px >= 0 && (c.image.pixel(px, y) & 0xFFFFFF) == 0)
                    marks[p].push_back({x - markAt, y});
            }
    EXPECT_FALSE(marks[0].empty());
    EXPECT_FALSE(marks[1].empty());
    EXPECT_TRUE(marks[2].empty());
    EXPECT_NE(marks[0], marks[1]);
}

TEST(LineStyleRenderer, Style60ShortFirstSegmentGetsTheStartArrowOnly)
{
    // b0 + ceil(W) > the first segment's length: no end arrow on it.
    const std::string shortLine = DrawFigure(60, 8, kLineSquareEnds, {{6, 8}, {16, 8}}, 24, 16);
    const std::string startOnly = DrawFigure(59, 8, kLineSquareEnds, {{6, 8}, {16, 8}}, 24, 16);
    EXPECT_EQ(shortLine, startOnly);
    const std::string longLine = DrawFigure(60, 8, kLineSquareEnds, {{6, 8}, {46, 8}}, 56, 16);
    const std::string longStart = DrawFigure(59, 8, kLineSquareEnds, {{6, 8}, {46, 8}}, 56, 16);
    EXPECT_NE(longLine, longStart) << "both arrows when the segment holds them";
}

TEST(LineStyleRenderer, FastSolidPathDrawsWhatTheCallbackDraws)
{
    // The inline walk of style 0 at width 1 against the per-pixel callback.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> d(-10, 70);
    for (int k = 0; k < 200; ++k) {
        std::vector<POINT> pts;
        for (int i = 0; i < 5; ++i)
            pts.push_back({d(rng), d(rng)});
        Canvas a(64, 64), b(64, 64);
        for (Canvas *c : {&a, &b}) {
            LineStyleContext ctx;
            LineStyleContextInit(&ctx, 0, c->dc, 0, 1, k % 2 ? kLineSquareEnds : 0);
            if (c == &b)
                ctx.lineProc = [](int x, int y, LPARAM data) { LineProcSolid(x, y, data); };
            LineStyleDrawPolyline(&ctx, pts.data(), int(pts.size()), c->dc);
            LineStyleContextRelease(&ctx);
        }
        ASSERT_EQ(a.Art(), b.Art()) << k;
    }
}

TEST(LineStyleRenderer, FastSolidPathPastTheCountsEnd)
{
    // About 65,500 pixels walked off the picture along the row y = -10, then
    // a 45-degree run across it: the pixel count of the solid style stops at
    // its 16-bit end, so no pixel of the run starts a new piece without its
    // diagonal bridge, however many pixels came before.
    for (int k = 0; k <= 30; ++k) {
        const std::vector<POINT> pts{{0, -10}, {-30000, -10}, {0, -10},     {-2740, -10},
                                     {0, -10}, {-k, -10},     {-k + 70, 60}};
        Canvas a(64, 64), b(64, 64);
        for (Canvas *c : {&a, &b}) {
            LineStyleContext ctx;
            LineStyleContextInit(&ctx, 0, c->dc, 0, 1, 0);
            if (c == &b)
                ctx.lineProc = [](int x, int y, LPARAM data) { LineProcSolid(x, y, data); };
            LineStyleDrawPolyline(&ctx, pts.data(), int(pts.size()), c->dc);
            LineStyleContextRelease(&ctx);
        }
        EXPECT_EQ(a.Art(), b.Art()) << k;
    }
}

TEST(LineStyleRenderer, StylesOutsideTheCatalogueDrawAsStyle0AtWidth1)
{
    const std::vector<POINT> zig{{2, 2}, {20, 12}, {38, 2}};
    const std::string solid = DrawFigure(0, 1, 0, zig, 40, 16);
    for (int style : {74, 75, 65535, -1})
        for (int width : {1, 5, 40})
            EXPECT_EQ(DrawFigure(style, width, 0, zig, 40, 16), solid) << style << " " << width;
}

TEST(LineStyleRenderer, BadInputDrawsNothingAndNullArraysAreRefused)
{
    const std::string blank = Canvas(20, 10).Art();
    // width 0 or negative: nothing
    for (int width : {0, -3})
        EXPECT_EQ(DrawFigure(3, width, 0, {{1, 1}, {18, 8}}, 20, 10), blank) << width;
    // one point, identical points: nothing
    EXPECT_EQ(DrawFigure(0, 5, 0, {{5, 5}}, 20, 10), blank);
    EXPECT_EQ(DrawFigure(0, 5, 0, {{5, 5}, {5, 5}, {5, 5}}, 20, 10), blank);
    EXPECT_EQ(DrawFigure(25, 5, 0, {{5, 5}, {5, 5}}, 20, 10, true), blank);
    // repeated points inside a figure change nothing
    EXPECT_EQ(DrawFigure(27, 5, 0, {{2, 2}, {2, 2}, {10, 7}, {10, 7}, {18, 2}, {18, 2}}, 20, 10),
              DrawFigure(27, 5, 0, {{2, 2}, {10, 7}, {18, 2}}, 20, 10));
    // null arrays are refused
    Canvas c(4, 4);
    LineStyleContext ctx;
    LineStyleContextInit(&ctx, 0, c.dc, 0, 3, 0);
    EXPECT_EQ(LineStyleDrawPolyline(&ctx, nullptr, 3, c.dc), 0);
    EXPECT_EQ(LineStyleDrawPolygon(&ctx, 0, nullptr, 3, c.dc), 0);
    LineStyleDrawSegment(&ctx, nullptr, nullptr, c.dc);
    const POINT p{1, 1};
    LineStyleDrawSegment(&ctx, &p, &p, c.dc);
    EXPECT_EQ(LineStyleDrawPolyline(&ctx, &p, 1, 999999), 1) << "a bad device context draws nothing";
    LineStyleContextRelease(&ctx);
    EXPECT_EQ(c.Count(), 0);
}

TEST(LineStyleRenderer, CoordinatesAtThe32BitLimitsAreClippedNotWrapped)
{
    // A horizontal line across the whole 32-bit range at width 3 covers rows
    // 4 to 6 of the image and nothing else.
    for (int style : {0, 1, 25, 37, 61}) {
        const std::string art = DrawFigure(style, 3, kLineSquareEnds, {{INT_MIN, 5}, {INT_MAX, 5}}, 30, 10);
        for (int y : {0, 1, 2, 8, 9})
            EXPECT_EQ(RowRuns(art, y).size(), 0u) << style << " row " << y;
        if (style == 0) {
            EXPECT_EQ(RowRuns(art, 5), std::vector<int>{30});
        }
    }
    // A polygon far larger than the guard square, filled: the whole image.
    Canvas c(16, 16);
    LineStyleContext ctx;
    LineStyleContextInit(&ctx, 1, c.dc, 0, 2, 0);
    HBRUSH fill = CreateSolidBrush(0);
    const POINT big[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}};
    LineStyleDrawPolygon(&ctx, fill, big, 4, c.dc);
    // a zigzag whose points wrap 16-bit values: drawn where it really runs
    const POINT wraps[] = {{8, 8}, {8 + 65536, 8}};
    LineStyleDrawPolyline(&ctx, wraps, 2, c.dc);
    LineStyleContextRelease(&ctx);
    DeleteObject(fill);
    EXPECT_EQ(c.Count(), 16 * 16);
    Canvas d(16, 16);
    LineStyleContextInit(&ctx, 0, d.dc, 0, 1, kLineSquareEnds);
    LineStyleDrawPolyline(&ctx, wraps, 2, d.dc);
    LineStyleContextRelease(&ctx);
    EXPECT_EQ(RowRuns(d.Art(), 8), (std::vector<int>{9}))
        << "from a step before x = 8 to the right edge only";
    EXPECT_EQ(d.Count(), 9);
}

// A polygonal corner at a near reversal is cut by the mitre limit: nothing
// of it reaches farther from the figure than the limit lets the outer join
// point go (half the limit back, the whole limit on: 9 widths), for the
// plain line, the decorated styles (whose inner width meets far beyond the
// corner), the arrow style 60 and the multi-line styles too narrow for their
// parallels, drawn as style 0, whose pattern words carry 0x10 or 0x20.
TEST(LineStyleRenderer, ANearReversalStaysWithinTheMitreLimit)
{
    struct Case {
        int style, width;
        std::vector<POINT> points;
    };
    const std::vector<POINT> oblique{{203, 224}, {141, 185}, {182, 211}};
    const std::vector<POINT> level{{100, 200}, {300, 201}, {100, 203}};
    const Case cases[] = {
        {0, 12, oblique},  {25, 12, oblique}, {30, 12, oblique},
        {37, 12, oblique}, {61, 12, oblique}, {60, 4, level},
        {62, 2, level},    {63, 4, level},    {25, 9, {{150, 129}, {222, 216}, {165, 144}}},
    };
    for (const Case &c : cases) {
        Canvas canvas(400, 400);
        LineStyleContext ctx;
        LineStyleContextInit(&ctx, c.style, canvas.dc, 0, c.width, 0);
        LineStyleDrawPolyline(&ctx, c.points.data(), int(c.points.size()), canvas.dc);
        LineStyleContextRelease(&ctx);
        int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
        for (const POINT &p : c.points) {
            left = std::min<int>(left, p.x);
            right = std::max<int>(right, p.x);
            top = std::min<int>(top, p.y);
            bottom = std::max<int>(bottom, p.y);
        }
        const int reach = 9 * c.width + 2;
        int outside = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x)
                if ((canvas.image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF &&
                    (x < left - reach || x > right + reach || y < top - reach || y > bottom + reach))
                    ++outside;
        EXPECT_EQ(outside, 0) << "style " << c.style << " width " << c.width;
        EXPECT_GT(canvas.Count(), 0) << "style " << c.style << " width " << c.width;
    }
}

// A line that turns exactly back on itself, in any direction, as a polyline
// or as a two-point polygon: the segments' edges are parallel, nothing is
// trimmed at the vertex, and the return runs on the way out's own line
// rather than a width beside it. Every pixel lies within half the width
// (and a pixel) of the centre line, the rounded end included.
TEST(LineStyleRenderer, AnExactReversalStaysOnItsLine)
{
    // Steep and shallow ways, whose span offsets truncate to one axis, and
    // the axes and diagonals.
    const POINT a{110, 100};
    const POINT turns[] = {{100, 188}, {120, 188}, {120, 12},  {188, 90}, {188, 110},
                           {22, 110},  {22, 90},   {190, 100}, {110, 20}, {170, 160}};
    for (const int style : {0, 1, 25, 62, 64, 66})
        for (const int width : {5, 8})
            for (const POINT b : turns)
                for (const bool polygon : {false, true}) {
                    Canvas c(200, 200);
                    LineStyleContext ctx;
                    LineStyleContextInit(&ctx, style, c.dc, 0, width, 0); // rounded ends, polygonal corners
                    const std::vector<POINT> out{a, b, a}, ring{a, b};
                    if (polygon)
                        LineStyleDrawPolygon(&ctx, 0, ring.data(), 2, c.dc);
                    else
                        LineStyleDrawPolyline(&ctx, out.data(), 3, c.dc);
                    LineStyleContextRelease(&ctx);
                    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
                    double farthest = 0;
                    for (int y = 0; y < 200; ++y)
                        for (int x = 0; x < 200; ++x) {
                            if ((c.image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF)
                                continue;
                            const double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0);
                            farthest = std::max(farthest, std::hypot(a.x + t * dx - x, a.y + t * dy - y));
                        }
                    EXPECT_LE(farthest, width / 2.0 + 1.5)
                        << "style " << style << " width " << width << " to " << b.x << "," << b.y
                        << (polygon ? " polygon" : " polyline");
                }
}

// An exact reversal far from the window's origin, for the styles whose
// strokes the corner keeps between the inner width's edges: those edges,
// offset in doubles, are in one line and meet nowhere, though rounding would
// have them meet some 10^18 pixels off, a number no window coordinate holds
// (the sanitizer build stops on it). Here the guard clipping leaves the ring
// a reversal between (-18000, 14910) and (-11524, 18000), off the picture.
TEST(LineStyleRenderer, AnExactReversalFarOffKeepsItsStrokesInWindowCoordinates)
{
    const std::vector<POINT> ring{{-23721, 12180}, {-1574, 22748}, {-23721, 12180}, {-1574, 22748}};
    for (const int style : {25, 37, 55})
        for (const int width : {300, 2000}) {
            Canvas c(64, 64);
            LineStyleContext ctx;
            LineStyleContextInit(&ctx, style, c.dc, 0, width, 0); // polygonal corners
            LineStyleDrawPolygon(&ctx, 0, ring.data(), int(ring.size()), c.dc);
            LineStyleDrawPolyline(&ctx, ring.data(), int(ring.size()), c.dc);
            LineStyleContextRelease(&ctx);
            EXPECT_EQ(c.Count(), 0) << "style " << style << " width " << width;
        }
}

// Style 61 stands one disc on an open figure, b0 pixels after its first
// point, however long the figure: its pixel count stops at the largest
// 16-bit number rather than wrapping round to the disc's step again after
// 65,536 pixels. A zigzag of 70 rows of 1060 pixels is about 75,000 long.
TEST(LineStyleRenderer, Style61StandsOneDiscOnALongFigure)
{
    const int rows = 70;
    std::vector<POINT> points;
    for (int i = 0; i < rows; ++i) {
        const int y = 10 + 20 * i;
        points.push_back({i % 2 ? 1080 : 20, y});
        points.push_back({i % 2 ? 20 : 1080, y});
    }
    Canvas canvas(1100, 20 * rows + 20);
    LineStyleContext ctx;
    LineStyleContextInit(&ctx, 61, canvas.dc, 0, 8, 0);
    LineStyleDrawPolyline(&ctx, points.data(), int(points.size()), canvas.dc);
    LineStyleContextRelease(&ctx);
    // The base line is 3 pixels wide; a disc, 8 across, shows 3 rows above
    // the centre line. Corners are left out.
    std::vector<std::pair<int, int>> discs;
    for (int i = 0; i < rows; ++i) {
        const int y = 10 + 20 * i;
        bool in = false;
        for (int x = i == 0 ? 15 : 30; x <= 1060; ++x) {
            const bool wide = (canvas.image.pixel(x, y - 3) & 0xFFFFFF) != 0xFFFFFF;
            if (wide && !in)
                discs.push_back({i, x});
            in = wide;
        }
    }
    ASSERT_EQ(discs.size(), 1u) << "second disc on row " << discs.back().first << " at x "
                                << discs.back().second;
    EXPECT_EQ(discs[0].first, 0);
    EXPECT_LE(discs[0].second, 20);
}

TEST(LineStyleRenderer, RectangleIsAClosedOutline)
{
    const std::string viaRect = [] {
        Canvas c(12, 10);
        LineStyleContext ctx;
        LineStyleContextInit(&ctx, 0, c.dc, 0, 1, 0);
        EXPECT_EQ(LineStyleDrawRect(&ctx, c.dc, 2, 2, 9, 7), 1);
        LineStyleContextRelease(&ctx);
        return c.Art();
    }();
    // Each side's walk starts one step before its start point, so at width 1
    // every corner gets one pixel beyond it.
    EXPECT_EQ(viaRect,
              Rows({"............", ".........#..", ".#########..", "..#......#..", "..#......#..",
                    "..#......#..", "..#......#..", "..#########.", "..#.........", "............"}));
}

TEST(LineStyleRenderer, PolygonFillComesBeforeTheOutline)
{
    Canvas c(12, 12);
    LineStyleContext ctx;
    LineStyleContextInit(&ctx, 1, c.dc, RGB(0, 0, 0), 1, 0);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const POINT ring[] = {{2, 2}, {10, 2}, {10, 10}, {2, 10}};
    LineStyleDrawPolygon(&ctx, red, ring, 4, c.dc);
    LineStyleContextRelease(&ctx);
    DeleteObject(red);
    EXPECT_EQ(c.image.pixel(5, 5) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(c.image.pixel(2, 2) & 0xFFFFFF, 0u) << "the outline's dash starts at the first point";
    EXPECT_EQ(GetObjectType(red), 0u) << "the brush was selected back out, so it could be deleted";
}

// What a stroke window's first pixel hands the span routines: the pen where
// each of them finds it.
struct PenSeen {
    std::vector<POINT> base, side;
};
PenSeen gPenSeen;

void recordBase(int x, int y, LineStyleContext *ctx, uint8_t update)
{
    gPenSeen.base.push_back(ctx->penPos);
    if (update)
        ctx->penPos = {x, y};
}

void recordSide(int x, int y, LineStyleContext *ctx)
{
    gPenSeen.side.push_back(ctx->penPos);
    ctx->penPos = {x, y};
}

TEST(LineStyleRenderer, StrokeWindowsKeepTheBaseLineBridged)
{
    // Every side-stroke callback: at the first pixel of a stroke window the
    // base line's cross-section still bridges the diagonal step from the
    // last pixel, and the stroke starts a new piece at the pixel itself. A
    // base line restarted first would leave a notch at each window on a
    // slanted line.
    const struct {
        const char *name;
        void (*proc)(int, int, LPARAM);
    } procs[] = {{"LineProcLVOne", LineProcLVOne}, {"LineProcLVl2", LineProcLVl2},
                 {"LineProcLlVl", LineProcLlVl},   {"LineProcIntervalPerpendTwo", LineProcIntervalPerpendTwo},
                 {"LineProcLV", LineProcLV},       {"LineProcLlVDouble", LineProcLlVDouble}};
    for (const auto &p : procs) {
        SCOPED_TRACE(p.name);
        LineStyleContext ctx;
        const int16_t breaks[9] = {2, 5, 7, 9, 12, 0, 0, 0, 0};
        std::copy(breaks, breaks + 9, ctx.breaks);
        ctx.period = 14;
        ctx.shapeFlags = 0x10;
        ctx.spanProcEx = recordBase;
        ctx.spanProc = recordSide;
        ctx.leftSideProc = ctx.rightSideProc = recordSide;
        gPenSeen = {};
        // A diagonal walk: steps 0 to 3, the window (2, 5) opening at step 3.
        for (int i = 0; i <= 3; ++i)
            p.proc(i, i, reinterpret_cast<LPARAM>(&ctx));
        ASSERT_EQ(gPenSeen.base.size(), 4u);
        ASSERT_EQ(gPenSeen.side.size(), 1u);
        EXPECT_EQ(gPenSeen.base[3].x, 2);
        EXPECT_EQ(gPenSeen.base[3].y, 2);
        EXPECT_EQ(gPenSeen.side[0].x, 3);
        EXPECT_EQ(gPenSeen.side[0].y, 3);
    }
}

} // namespace

// The arms of a mark follow the segment's quadrant angle: a quarter turn of
// the line turns the arms with it (x and y swap), whichever way it runs. An
// arm at 45 degrees from an axis whose length is a whole number keeps the
// same whole number on every axis direction.
TEST(LineStyleRenderer, MarkArmsTurnWithTheSegment)
{
    struct Arms {
        POINT to;
        int signA[2], armA[2], signB[2], armB[2];
    };
    // Style 37 at width 8: both halves 4, arms of 4 x sqrt(2) x cos and sin.
    const Arms cases[] = {
        {{20, 0}, {1, 1}, {4, 3}, {1, -1}, {3, 4}},      {{0, 20}, {-1, 1}, {3, 4}, {1, 1}, {4, 3}},
        {{-20, 0}, {-1, -1}, {4, 3}, {-1, 1}, {3, 4}},   {{0, -20}, {1, -1}, {3, 4}, {-1, -1}, {4, 3}},
        {{20, 20}, {-1, 1}, {0, 5}, {1, 1}, {5, 0}},     {{-20, 20}, {-1, -1}, {5, 0}, {-1, 1}, {0, 5}},
        {{-20, -20}, {1, -1}, {0, 5}, {-1, -1}, {5, 0}}, {{20, -20}, {1, 1}, {5, 0}, {1, -1}, {0, 5}},
        {{30, 10}, {1, 1}, {2, 5}, {1, -1}, {5, 2}},
    };
    Canvas c(1, 1);
    for (const Arms &k : cases) {
        SCOPED_TRACE(testing::Message() << "to " << k.to.x << ", " << k.to.y);
        LineStyleContext ctx;
        LineStyleContextInit(&ctx, 37, c.dc, 0, 8, kLineSquareEnds);
        const POINT from{0, 0};
        LineStyleDrawSegment(&ctx, &from, &k.to, c.dc);
        const LineMarkStroke &a = ctx.markStrokeA, &b = ctx.markStrokeB;
        EXPECT_EQ(int(a.signs.x), k.signA[0]);
        EXPECT_EQ(int(a.signs.y), k.signA[1]);
        EXPECT_EQ(int(a.left.x), k.armA[0]);
        EXPECT_EQ(int(a.left.y), k.armA[1]);
        EXPECT_EQ(int(a.right.x), k.armA[0]);
        EXPECT_EQ(int(a.right.y), k.armA[1]);
        EXPECT_EQ(int(b.signs.x), k.signB[0]);
        EXPECT_EQ(int(b.signs.y), k.signB[1]);
        EXPECT_EQ(int(b.left.x), k.armB[0]);
        EXPECT_EQ(int(b.left.y), k.armB[1]);
        LineStyleContextRelease(&ctx);
    }
}

namespace {

int gNormalCalls = 0, gCornerCalls = 0;

void CountingSolidEllipse(int x, int y, LPARAM data)
{
    const auto *ctx = reinterpret_cast<const LineStyleContext *>(data);
    ++((ctx->shapeFlags & kShapeCornerPass) ? gCornerCalls : gNormalCalls);
    LineProcSolidEllipse(x, y, data);
}

} // namespace

// Style 61 counts its pixels from the figure's start with no period; in a
// polygonal corner pass the count moves on every second pixel, as every
// paired pattern does, and on every pixel of a rounded one (square ends:
// the rounded end cap keeps its own count).
TEST(LineStyleRenderer, SolidEllipseCountsCornerPixelsInPairs)
{
    const POINT turn[3] = {{10, 10}, {40, 10}, {40, 40}};
    for (int flags : {0, int(kLineRoundedCorners)}) {
        SCOPED_TRACE(flags ? "rounded corners" : "polygonal corners");
        Canvas c(60, 60);
        LineStyleContext ctx;
        LineStyleContextInit(&ctx, 61, c.dc, 0, 12, flags | kLineSquareEnds);
        ctx.lineProc = CountingSolidEllipse;
        gNormalCalls = gCornerCalls = 0;
        LineStyleDrawPolyline(&ctx, turn, 3, c.dc);
        ASSERT_GT(gCornerCalls, 3) << "the corner is walked";
        const int corner = flags ? gCornerCalls : gCornerCalls / 2;
        EXPECT_EQ(ctx.step, gNormalCalls + corner);
        EXPECT_EQ(ctx.shapeFlags & kShapePairToggle, 0) << "the pass leaves no half pair";
        LineStyleContextRelease(&ctx);
    }
}

namespace {

std::vector<POINT> gWalked;

void RecordingSolid(int x, int y, LPARAM data)
{
    gWalked.push_back({x, y});
    LineProcSolid(x, y, data);
}

} // namespace

// A segment's walk begins one step before its start and ends on its end
// point: the walk stops before the one-pixel step beyond the end. A segment
// whose ends are the same point walks nothing and keeps the step.
TEST(LineStyleRenderer, WalkRunsFromOneStepBeforeTheStartToTheEnd)
{
    Canvas c(32, 20);
    LineStyleContext ctx;
    LineStyleContextInit(&ctx, 0, c.dc, 0, 1, 0);
    ctx.lineProc = RecordingSolid;
    gWalked.clear();
    const POINT a{10, 10}, b{20, 10};
    LineStyleDrawSegment(&ctx, &a, &b, c.dc);
    EXPECT_EQ(ctx.ddaEnd.x, 21);
    EXPECT_EQ(ctx.ddaEnd.y, 10);
    ASSERT_EQ(gWalked.size(), 12u);
    for (size_t i = 0; i < gWalked.size(); ++i) {
        EXPECT_EQ(gWalked[i].x, 9 + int(i));
        EXPECT_EQ(gWalked[i].y, 10);
    }
    const int16_t step = ctx.step;
    gWalked.clear();
    LineStyleDrawSegment(&ctx, &a, &a, c.dc);
    EXPECT_TRUE(gWalked.empty());
    EXPECT_EQ(ctx.step, step);
    LineStyleContextRelease(&ctx);
}
