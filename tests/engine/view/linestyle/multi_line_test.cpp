#include "draw_helper.h"
#include "engine/view/linestyle/line_style_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);

char PixelAt(const Canvas &c, int x, int y)
{
    const QRgb p = c.image.pixel(x, y) & 0xFFFFFF;
    return p == 0xFFFFFF ? '.' : p == 0 ? '#' : p == 0xFF0000 ? 'r' : '?';
}

// The column x of a picture, top to bottom, from row y0 to row y1.
std::string Column(const Canvas &c, int x, int y0, int y1)
{
    std::string s;
    for (int y = y0; y <= y1; ++y)
        s += PixelAt(c, x, y);
    return s;
}

// One context drawing single cross-sections by hand: a horizontal segment
// from (0, 20) to (60, 20), travelling right, at width 16 in red; the second
// segment of a three-point polyline unless told otherwise.
struct StampBench {
    Canvas c{64, 40};
    LineStyleContext ctx;
    StampBench(int style, int cornerSide, int width = 16)
    {
        LineStyleContextInit(&ctx, style, c.dc, kRed, width, kLineSquareEnds);
        ctx.drawDC = c.dc;
        ctx.surface = gdi::FindDC(c.dc);
        ctx.surface->Begin();
        ctx.pixel = gdi::ToPixel(ctx.color);
        linestyle::LineSegmentGeometry(&ctx, {0, 20}, {60, 20}, ctx.geo, true);
        linestyle::MultiLineInnerOffset(&ctx, ctx.geo, LineStyleFamilyFlags(style));
        ctx.patternWord &= uint16_t(~0x2000);
        ctx.cornerSide = cornerSide;
        ctx.figure = kFigurePolyline;
        ctx.pointCount = 3;
        ctx.pointsLeft = 1;
    }
    ~StampBench() { LineStyleContextRelease(&ctx); }
    StampBench(const StampBench &) = delete;
    StampBench &operator=(const StampBench &) = delete;
};

// ---- straight cross-sections ----

// At width 16 the span covers rows 12 to 27; the bands are two pixels
// thick: black edges and a fill in the pen colour for 64.
// A polyline that turns almost all the way back, its return overlapping the
// way out: the first segment's corner trims it back to its very start, so it
// walks nothing. It is drawn as a segment too short for its corner, whole,
// where it and the return (whose outer edge only the corner walks) vanished.
TEST(MultiLineCorners, ANearReversalDrawsBothSegments)
{
    for (const int style : {62, 64, 66})
        for (const int flags : {0, int(kLineRoundedCorners), int(kLineSquareEnds)}) {
            const std::string art = DrawFigure(style, 4, flags, {{5, 5}, {40, 5}, {5, 8}}, 50, 14);
            SCOPED_TRACE(testing::Message() << "style " << style << " flags " << flags << "\n" << art);
            // Every column the two segments pass holds some of the line.
            for (int x = 6; x <= 38; ++x) {
                bool drawn = false;
                for (int y = 0; y < 14; ++y)
                    drawn = drawn || art[size_t(y * 51 + x)] != '.';
                EXPECT_TRUE(drawn) << "column " << x;
            }
        }
}

// A polygon whose first point is a sharp turn after a closing segment too
// short for that corner: the closing segment's corner is then drawn as an
// outer corner, which walks nothing of the first segment, so the first
// segment starts at the first point, not at the trim the corner would have
// left. Every edge's middle stays covered whichever point the ring starts at.
TEST(MultiLineCorners, APolygonKeepsItsFirstEdgeWhateverItsStartPoint)
{
    const std::vector<POINT> ring{{196, 232}, {100, 150}, {84, 175}, {99, 176}};
    for (const int style : {64, 66, 68})
        for (size_t start = 0; start < ring.size(); ++start) {
            std::vector<POINT> points(ring.begin() + long(start), ring.end());
            points.insert(points.end(), ring.begin(), ring.begin() + long(start));
            Canvas c(260, 260);
            LineStyleContext ctx;
            LineStyleContextInit(&ctx, style, c.dc, kRed, 21, 0);
            LineStyleDrawPolygon(&ctx, 0, points.data(), int(points.size()), c.dc);
            LineStyleContextRelease(&ctx);
            for (size_t i = 0; i < ring.size(); ++i) {
                const POINT a = ring[i], b = ring[(i + 1) % ring.size()];
                for (int k = 3; k <= 7; ++k) {
                    const int x = a.x + (b.x - a.x) * k / 10, y = a.y + (b.y - a.y) * k / 10;
                    EXPECT_NE(PixelAt(c, x, y), '.') << "style " << style << ", ring from point " << start
                                                     << ", edge " << i << " at " << x << "," << y;
                }
            }
        }
}

// A figure that repeats its first point draws what it draws without the
// repeat: the first segment drawn is still the first, with no join filled
// at its first pixel from section points no segment left.
TEST(MultiLineStraight, ARepeatedFirstPointChangesNothing)
{
    for (const int style : {64, 66, 68})
        for (const int flags : {0, int(kLineSquareEnds)}) {
            const std::vector<POINT> points{{46, 25}, {26, 4}, {7, 27}};
            std::vector<POINT> repeated = points;
            repeated.insert(repeated.begin(), points.front());
            EXPECT_EQ(DrawFigure(style, 5, flags, repeated, 56, 34),
                      DrawFigure(style, 5, flags, points, 56, 34))
                << "style " << style << " flags " << flags;
        }
}

// A segment too short for its corner after an outer corner (the short
// bottom edge from (146, 91) to (135, 93), 11 pixels at width 16) keeps the
// outer side of its parallel lines between the two outer corners: the
// picture of a polygon does not depend on the point its ring starts at, nor
// on the way its points run, and the outline is closed below that edge.
TEST(MultiLineCorners, AShortSegmentAfterAnOuterCornerKeepsItsOuterSide)
{
    const std::vector<POINT> ring{{24, 103}, {127, 61}, {146, 91}, {135, 93}};
    for (const int style : {62, 63, 64, 65, 66})
        for (const bool reversed : {false, true}) {
            std::vector<POINT> points = ring;
            if (reversed)
                std::reverse(points.begin(), points.end());
            const std::string first = DrawFigure(style, 16, 0, points, 170, 120, true);
            for (size_t r = 1; r < points.size(); ++r) {
                std::vector<POINT> turned(points.begin() + long(r), points.end());
                turned.insert(turned.end(), points.begin(), points.begin() + long(r));
                EXPECT_EQ(DrawFigure(style, 16, 0, turned, 170, 120, true), first)
                    << "style " << style << (reversed ? " reversed" : "") << ", starting at point " << r;
            }
            if (style == 62) {
                // The outer line below the short edge.
                int set = 0;
                for (int y = 97; y <= 100; ++y)
                    for (int x = 138; x <= 146; ++x)
                        set += first[size_t(y) * 171 + size_t(x)] == '#';
                EXPECT_GE(set, 12) << (reversed ? "reversed" : "");
            }
        }
}

// The same in the middle of a figure: a sharp turn at (196, 187) trims the
// segment before it back behind its own start. Every segment shows along
// its middle third.
TEST(MultiLineCorners, ASegmentTrimmedBehindItsStartIsDrawn)
{
    const std::vector<POINT> points{{196, 182}, {97, 196}, {163, 93}, {196, 187}, {147, 86}, {143, 189}};
    for (const int style : {62, 66, 71}) {
        Canvas canvas(300, 300);
        LineStyleContext ctx;
        LineStyleContextInit(&ctx, style, canvas.dc, 0, 12, kLineRoundedCorners | kLineSquareEnds);
        LineStyleDrawPolyline(&ctx, points.data(), int(points.size()), canvas.dc);
        LineStyleContextRelease(&ctx);
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            const POINT p = points[i], q = points[i + 1];
            int near = 0;
            for (int k = 33; k <= 67; ++k) {
                const int x = p.x + (q.x - p.x) * k / 100, y = p.y + (q.y - p.y) * k / 100;
                for (int dy = -3; dy <= 3; ++dy)
                    for (int dx = -3; dx <= 3; ++dx)
                        near += (canvas.image.pixel(x + dx, y + dy) & 0xFFFFFF) != 0xFFFFFF;
            }
            EXPECT_GT(near, 0) << "style " << style << " segment " << i;
        }
    }
}

TEST(MultiLineStraight, CrossSectionOfStyle64)
{
    for (int side : {0, 1}) {
        StampBench b(64, side);
        linestyle::MultiLineStamp(&b.ctx, 30, 20);
        EXPECT_EQ(Column(b.c, 30, 11, 28), ".##rrrrrrrrrrrr##.") << "corner side " << side;
        EXPECT_EQ(GetROP2(b.c.dc), R2_COPYPEN);
    }
}

// Every style's straight cross-section in both phases of the pattern, on a
// grey background so that white bands and bands left alone both show: the
// edge bands' raster operations (their inner pixels), the end pixels' colour
// (their outer pixels, set whatever the operation), the fill's operation, and
// the join colour. 'g' grey, 'w' white, '#' black, 'r' the pen colour.
// Side 2 lies above: the fill's line starts on side 2's inner pixel, so
// where that band draws nothing (72 and 73 in phase 0) the fill shows there
// and the background on side 1.
TEST(MultiLineStraight, CrossSectionOfEveryStyleInBothPhases)
{
    struct Case {
        int style;
        const char *column[2]; // rows 11 to 28 at phase 0 and 1
        char join[2];
    };
    // clang-format off
    const Case cases[] = {
        {62, {"grrggggggggggggrrg", "grrggggggggggggrrg"}, {'r', 'r'}},
        {63, {"ggrggggggrggggggrg", "ggrggggggrggggggrg"}, {'r', 'r'}},
        {64, {"g##rrrrrrrrrrrr##g", "g##rrrrrrrrrrrr##g"}, {'r', 'r'}},
        {65, {"gg#rrrrrr#rrrrrr#g", "gg#rrrrrr#rrrrrr#g"}, {'r', 'r'}},
        {66, {"g#r############r#g", "g#r############r#g"}, {'#', '#'}},
        {67, {"grrrrrrrrrrrrrrrrg", "grrwwwwwwwwwwwwrrg"}, {'r', 'w'}},
        {68, {"g##rrrrrrrrrrrr##g", "g################g"}, {'r', '#'}},
        {69, {"g##rrrrrrrrrrrr##g", "g##wwwwwwwwwwww##g"}, {'r', 'w'}},
        {70, {"g##rrrrrrrrrrrr##g", "g##wwwwwwwwwwww##g"}, {'r', 'w'}},
        {71, {"grrwwwwwwwwwwwwrrg", "grr############rrg"}, {'w', '#'}},
        {72, {"g#rrrrrrrrrrrrrg#g", "g##rrrrrrrrrrrr##g"}, {'r', 'r'}},
        {73, {"grwwwwwwwwwwwwwgrg", "grrwwwwwwwwwwwwrrg"}, {'w', 'w'}},
    };
    // clang-format on
    constexpr QRgb kGrey = 0x808080;
    auto pixel = [](const Canvas &c, int x, int y) {
        const QRgb p = c.image.pixel(x, y) & 0xFFFFFF;
        return p == kGrey ? 'g' : p == 0xFFFFFF ? 'w' : p == 0 ? '#' : p == 0xFF0000 ? 'r' : '?';
    };
    for (const Case &k : cases)
        for (const uint8_t phase : {0, 1}) {
            StampBench b(k.style, 0);
            b.c.image.fill(0xFF000000u | kGrey);
            b.ctx.sideToggle = phase;
            linestyle::MultiLineStamp(&b.ctx, 30, 20);
            std::string column;
            for (int y = 11; y <= 28; ++y)
                column += pixel(b.c, 30, y);
            EXPECT_EQ(column, k.column[phase]) << "style " << k.style << ", phase " << int(phase);
            // The context's operation is left at copy.
            EXPECT_EQ(GetROP2(b.c.dc), R2_COPYPEN) << "style " << k.style << ", phase " << int(phase);
            const COLORREF join = linestyle::MultiLineJoinColor(&b.ctx);
            const char joinChar = join == kRed                 ? 'r'
                                  : join == RGB(255, 255, 255) ? 'w'
                                  : join == 0                  ? '#'
                                                               : '?';
            EXPECT_EQ(joinChar, k.join[phase]) << "style " << k.style << ", phase " << int(phase);
        }
}

// Style 62 draws both edges at every width where it is a multi-line style,
// and never touches the raster operation of the device context.
TEST(MultiLineStraight, Style62DrawsBothEdgesWithoutARasterOperation)
{
    struct Case {
        int width;
        const char *column;
    };
    const Case cases[] = {
        {3, "..r.r.."},
        {8, "...r......r..."},
        {16, ".rr............rr."},
    };
    for (const Case &k : cases) {
        Canvas c(80, 40);
        SetROP2(c.dc, R2_MASKPEN); // on white, the same pixels as the pen colour
        LineStyleContext ctx;
        LineStyleContextInit(&ctx, 62, c.dc, kRed, k.width, kLineSquareEnds);
        const POINT pts[] = {{10, 20}, {70, 20}};
        LineStyleDrawPolyline(&ctx, pts, 2, c.dc);
        LineStyleContextRelease(&ctx);
        const int half = int(std::strlen(k.column)) / 2;
        EXPECT_EQ(Column(c, 40, 20 - half, 20 - half + int(std::strlen(k.column)) - 1), k.column)
            << "width " << k.width;
        EXPECT_EQ(GetROP2(c.dc), R2_MASKPEN) << "width " << k.width;
    }
}

// Style 72: the outermost rows are black all along (the end pixels are set
// whatever the raster operation); the inner rows of the edge bands are
// black only in every second block of the pattern.
TEST(MultiLineStraight, Style72EdgeBandsInEverySecondBlock)
{
    Canvas c(200, 40);
    LineStyleContext ctx;
    LineStyleContextInit(&ctx, 72, c.dc, kRed, 16, kLineSquareEnds);
    const int block = ctx.period; // the phase flips once per period
    ASSERT_EQ(block, 18);
    const POINT pts[] = {{10, 20}, {190, 20}};
    LineStyleDrawPolyline(&ctx, pts, 2, c.dc);
    LineStyleContextRelease(&ctx);
    // Travelling right, side 1 lies below: rows 26 (inner) and 27 (outer);
    // side 2 above: rows 13 (inner) and 12 (outer).
    for (int x = 4; x <= 196; ++x) {
        EXPECT_EQ(PixelAt(c, x, 12), '#') << x;
        EXPECT_EQ(PixelAt(c, x, 27), '#') << x;
    }
    const std::vector<int> inner = RowRuns(c.Art(), 26);
    ASSERT_GE(inner.size(), 8u);
    // The whole blocks, between the first one and the line's end.
    for (size_t i = 1; i + 2 < inner.size(); ++i)
        EXPECT_EQ(inner[i], block) << "run " << i;
    // Where the edge band is left out, the fill shows on side 2 and the
    // background on side 1.
    for (int x = 30; x < 170; ++x) {
        const char below = PixelAt(c, x, 26), above = PixelAt(c, x, 13);
        EXPECT_TRUE((below == '#' && above == '#') || (below == '.' && above == 'r')) << x;
    }
}

// The first pixel of a later segment: the join is filled, the side-2 edge
// is left out, and both happen once.
TEST(MultiLineStraight, FirstPixelOfALaterSegment)
{
    StampBench b(64, 0);
    b.ctx.patternWord |= 0x2000;
    linestyle::MultiLineStamp(&b.ctx, 30, 20);
    EXPECT_EQ(Column(b.c, 30, 11, 28), "..rrrrrrrrrrrrr##.");
    EXPECT_FALSE(b.ctx.patternWord & 0x2000);
    linestyle::MultiLineStamp(&b.ctx, 31, 20);
    EXPECT_EQ(Column(b.c, 31, 11, 28), ".##rrrrrrrrrrrr##.");
}

// The first pixel of the first segment of an open figure: no fill, no
// side-2 edge.
TEST(MultiLineStraight, FirstPixelOfAnOpenFigureHasNoFill)
{
    StampBench b(64, 0);
    b.ctx.patternWord |= 0x2000;
    b.ctx.pointsLeft = 2;
    b.ctx.firstSegment = true;
    linestyle::MultiLineStamp(&b.ctx, 30, 20);
    EXPECT_EQ(Column(b.c, 30, 11, 28), "...............##.");
    EXPECT_FALSE(b.ctx.patternWord & 0x2000);
}

// The join fill walks the stored point toward the last inner point and
// draws a line to the side-2 inner point D at every step; a stored point
// next to the inner point draws nothing. One-side mode (corner side 1)
// keeps step 3 from replacing the stored points.
TEST(MultiLineStraight, JoinFillSkipsAdjacentPoints)
{
    struct Case {
        POINT stored, inner;
        bool fans;
    };
    const Case cases[] = {
        {{44, 4}, {45, 4}, false}, // one pixel off in x
        {{45, 5}, {45, 4}, false}, // one pixel off in y
        {{40, 4}, {45, 4}, true},
        {{44, 5}, {45, 4}, true}, // diagonal neighbours are not adjacent
    };
    for (const Case &k : cases) {
        StampBench b(64, 1);
        b.ctx.patternWord |= 0x2000;
        b.ctx.multiLineFlags = 0x01;
        b.ctx.cornerJoinSide = 1;
        b.ctx.lastEdge = k.stored;
        b.ctx.lastInner = k.inner;
        linestyle::MultiLineStamp(&b.ctx, 30, 20);
        // D lies at (30, 26); the fill runs from it to the inner point.
        // A fan leaves pixels on the lines from the stored point's steps.
        {
            StampBench ref(64, 1);
            ref.ctx.patternWord |= 0x2000;
            ref.ctx.multiLineFlags = 0x01;
            ref.ctx.cornerJoinSide = 1;
            ref.ctx.lastEdge = k.inner;
            ref.ctx.lastInner = k.inner;
            linestyle::MultiLineStamp(&ref.ctx, 30, 20);
            EXPECT_EQ(b.c.Art() == ref.c.Art(), !k.fans)
                << "stored (" << k.stored.x << ", " << k.stored.y << ")";
        }
        EXPECT_EQ(b.ctx.lastEdge.x, k.fans ? k.inner.x : k.stored.x);
        EXPECT_EQ(b.ctx.lastEdge.y, k.fans ? k.inner.y : k.stored.y);
    }
}

// One-side mode: with corner side 1 side 1 is left out, and for 63 and 65
// everything after the centre line too; with corner side 0 the side-2 edge
// of the wide-spaced styles is left out, the narrow-spaced ones are whole.
TEST(MultiLineStraight, OneSideMode)
{
    struct Case {
        int style, side;
        const char *column;
    };
    // Rows 11 to 28 at x = 30; side 1 lies above for corner side 1 and below
    // for corner side 0. The narrow-spaced styles draw their centre line at
    // row 20.
    const Case cases[] = {
        {64, 1, "...rrrrrrrrrrrr##."}, {64, 0, "..rrrrrrrrrrrrr##."}, {65, 1, ".........#........"},
        {65, 0, "..#rrrrrr#rrrrrr#."}, {63, 1, ".........r........"}, {63, 0, "..r......r......r."},
    };
    for (const Case &k : cases) {
        StampBench b(k.style, k.side);
        // A section seeded at the same pixel leaves its inner point for
        // the fill.
        linestyle::MultiLineSeedSection(&b.ctx, 30, 20);
        b.ctx.multiLineFlags = 0x01;
        linestyle::MultiLineStamp(&b.ctx, 30, 20);
        EXPECT_EQ(Column(b.c, 30, 11, 28), k.column) << "style " << k.style << ", side " << k.side;
    }
}

// ---- corners and rounded ends ----

TEST(MultiLineCorner, PixelOnThePivotDrawsNothing)
{
    StampBench b(64, 1);
    b.ctx.minusJoinPoint = {20.4, 20.7};
    b.ctx.cornerState = 1;
    b.ctx.lastInner = b.ctx.lastEdge = b.ctx.lastInnerCopy = {20, 20};
    linestyle::MultiLineCornerStamp(&b.ctx, 20, 20);
    EXPECT_EQ(b.c.Count(), 0);
    linestyle::MultiLineCornerStamp(&b.ctx, 30, 20);
    EXPECT_GT(b.c.Count(), 0);
}

// A horizontal or vertical radius: the band is exactly one corner band
// thick along that axis.
TEST(MultiLineCorner, AxisRadiusGivesTheBandThickness)
{
    for (int state : {1, 4}) {
        StampBench b(64, 0);
        b.ctx.plusJoinPoint = {20, 20};
        b.ctx.cornerState = state;
        const double e = b.ctx.cornerInnerOffset;
        ASSERT_EQ(e, 1.125);
        linestyle::CornerPivot pv;
        linestyle::MultiLineCornerOffsets(&b.ctx, 31, 20, &pv);
        EXPECT_EQ(pv.o.x, e);
        EXPECT_EQ(pv.o.y, 0);
        EXPECT_EQ(pv.sy, 0);
        EXPECT_EQ(b.ctx.cornerInner.x, 30);
        linestyle::MultiLineCornerOffsets(&b.ctx, 20, 12, &pv);
        EXPECT_EQ(pv.o.x, 0);
        EXPECT_EQ(pv.o.y, -e);
        EXPECT_EQ(b.ctx.cornerInner.y, 13);
    }
}

// Consecutive radial sections: adjacent ones are not joined by a fan (the
// picture is the two sections alone); a larger gap is filled. The pivot lies
// on the pixels' row, so every section is a run of that row.
TEST(MultiLineCorner, FansOnlyAcrossGaps)
{
    auto draw = [](std::initializer_list<int> xs) {
        StampBench b(62, 1);
        b.ctx.minusJoinPoint = {8, 20};
        b.ctx.cornerState = 1;
        b.ctx.lastInner = b.ctx.lastEdge = b.ctx.lastInnerCopy = {*xs.begin(), 20};
        for (int x : xs)
            linestyle::MultiLineCornerStamp(&b.ctx, x, 20);
        std::string row;
        for (int x = 30; x < 50; ++x)
            row += PixelAt(b.c, x, 20);
        return row;
    };
    // Each section: the band (the pixel and one inside it) here, the side-2
    // band at the pivot out of sight.
    EXPECT_EQ(draw({40}), ".........rr.........");
    EXPECT_EQ(draw({40, 41}), ".........rrr........");
    EXPECT_EQ(draw({44}), ".............rr.....");
    EXPECT_EQ(draw({40, 44}), ".........rrrrrr.....");
}

// The first radial section of a narrow-spaced corner draws no fan (and ends
// the start state); a wide-spaced corner fans from the last straight
// section.
TEST(MultiLineCorner, FirstSectionFans)
{
    for (int style : {65, 64}) {
        StampBench b(style, 1);
        b.ctx.minusJoinPoint = {8, 20};
        b.ctx.cornerState = 1;
        b.ctx.patternWord |= 0x2000;
        const POINT far{40, 30};
        b.ctx.lastInner = b.ctx.lastEdge = b.ctx.lastInnerCopy = b.ctx.lastOuter = b.ctx.lastCornerInner =
            far;
        linestyle::MultiLineCornerStamp(&b.ctx, 40, 20);
        int between = 0;
        for (int y = 22; y < 30; ++y)
            between += PixelAt(b.c, 40, y) != '.';
        if (style == 65) {
            EXPECT_EQ(between, 0);
            EXPECT_FALSE(b.ctx.patternWord & 0x2000);
        } else {
            EXPECT_GT(between, 4);
        }
    }
}

// Rounded ends: the fill of 64 reaches the end point; 62 and 63 draw only
// their outer band there.
TEST(MultiLineCorner, RoundedEnds)
{
    struct Case {
        int style;
        const char *row; // row 20 from x = 48 to 61; the line ends at 50, its cap at 57
    };
    const Case cases[] = {
        {64, "rrrrrrrr##...."},
        {62, "........rr...."},
        {63, "rrr......r...."},
    };
    for (const Case &k : cases) {
        Canvas c(70, 40);
        LineStyleContext ctx;
        LineStyleContextInit(&ctx, k.style, c.dc, kRed, 16, 0);
        const POINT pts[] = {{20, 20}, {50, 20}};
        LineStyleDrawPolyline(&ctx, pts, 2, c.dc);
        LineStyleContextRelease(&ctx);
        std::string row;
        for (int x = 48; x <= 61; ++x)
            row += PixelAt(c, x, 20);
        EXPECT_EQ(row, k.row) << "style " << k.style;
    }
}

// A lone segment gets both rounded ends, as a polyline of two points does.
TEST(MultiLineCorner, LoneSegmentHasBothEnds)
{
    for (int style : {62, 65, 69}) {
        const POINT a{20, 20}, b{52, 30};
        Canvas lone(80, 50), poly(80, 50);
        LineStyleContext ctx;
        LineStyleContextInit(&ctx, style, lone.dc, kRed, 16, 0);
        LineStyleDrawSegment(&ctx, &a, &b, lone.dc);
        LineStyleContextRelease(&ctx);
        LineStyleContextInit(&ctx, style, poly.dc, kRed, 16, 0);
        const POINT pts[] = {a, b};
        LineStyleDrawPolyline(&ctx, pts, 2, poly.dc);
        LineStyleContextRelease(&ctx);
        EXPECT_EQ(lone.Art(), poly.Art()) << "style " << style;
        // Both caps: pixels half a width beyond each end along the line.
        EXPECT_NE(PixelAt(lone, 13, 18), '.') << style;
        EXPECT_NE(PixelAt(lone, 59, 32), '.') << style;
    }
}

// A right angle, turning either way: from the vertex out through the outer
// side of the turn every ray meets the fill, then the black edge, then
// nothing, so the corner's radial sections close the outer side with no gap
// between the two legs and no hole between the fill and the edge.
TEST(MultiLineCorner, ARightAngleIsClosedOnItsOuterSide)
{
    struct Case {
        POINT points[3];
        int turn; // +1: the outer side lies up and to the right, -1: down and to the right
    };
    const Case cases[] = {
        {{{10, 40}, {80, 40}, {80, 110}}, +1}, // east, then south: a right turn on the screen
        {{{10, 80}, {80, 80}, {80, 10}}, -1},  // east, then north: a left turn
    };
    for (const Case &k : cases)
        for (const int flags : {0, int(kLineSquareEnds)}) {
            Canvas c(120, 120);
            LineStyleContext ctx;
            LineStyleContextInit(&ctx, 64, c.dc, kRed, 16, flags);
            LineStyleDrawPolyline(&ctx, k.points, 3, c.dc);
            LineStyleContextRelease(&ctx);
            const POINT v = k.points[1];
            for (int degrees = 0; degrees <= 90; degrees += 5) {
                const double a = degrees * std::numbers::pi / 180;
                std::string runs;
                for (double r = 0; r <= 14; r += 0.5) {
                    const int x = v.x + int(std::lround(r * std::cos(a)));
                    const int y = v.y - k.turn * int(std::lround(r * std::sin(a)));
                    const char p = PixelAt(c, x, y);
                    if (runs.empty() || runs.back() != p)
                        runs += p;
                }
                EXPECT_EQ(runs, "r#.")
                    << "turn " << k.turn << ", flags " << flags << ", " << degrees << " degrees\n"
                    << c.Art();
            }
        }
}

// A segment too short for its corner: the corner is an outer corner around
// the segment's last pixel, and the next segment notes it.
TEST(MultiLineCorner, TooShortSegmentDrawsAnOuterCorner)
{
    Canvas c(120, 80);
    LineStyleContext ctx;
    LineStyleContextInit(&ctx, 64, c.dc, kRed, 16, 0);
    const POINT shortMiddle[] = {{10, 40}, {60, 40}, {60, 34}, {110, 34}};
    LineStyleDrawPolyline(&ctx, shortMiddle, 4, c.dc);
    EXPECT_TRUE(ctx.multiLineFlags & 0x80);
    LineStyleContextRelease(&ctx);

    LineStyleContext plain;
    LineStyleContextInit(&plain, 64, c.dc, kRed, 16, 0);
    const POINT turn[] = {{10, 40}, {60, 40}, {60, 75}};
    LineStyleDrawPolyline(&plain, turn, 3, c.dc);
    EXPECT_FALSE(plain.multiLineFlags & 0x80);
    LineStyleContextRelease(&plain);
}

// Distance from (x, y) to the nearest segment of a figure.
double DistanceToFigure(const POINT *p, int n, bool closed, double x, double y)
{
    double best = 1e9;
    for (int i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
        const POINT a = p[i], b = p[(i + 1) % n];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        best = std::min(best, std::hypot(a.x + t * dx - x, a.y + t * dy - y));
    }
    return best;
}

// Pixels drawn farther than `reach` from every figure given.
int Strays(const Canvas &c, double reach, std::initializer_list<std::pair<std::vector<POINT>, bool>> figures)
{
    int strays = 0;
    for (int y = 0; y < c.image.height(); ++y)
        for (int x = 0; x < c.image.width(); ++x) {
            if ((c.image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF)
                continue;
            bool near = false;
            for (const auto &f : figures)
                near = near || DistanceToFigure(f.first.data(), int(f.first.size()), f.second, x, y) <= reach;
            strays += !near;
        }
    return strays;
}

// Every style and width on a zigzag with sharp turns and on a polygon: no
// pixel strays from the line, and the raster operation is left at copy.
TEST(MultiLineFigures, StayWithinTheLine)
{
    const std::vector<POINT> zigzag = {{20, 100}, {60, 20}, {90, 104}, {130, 30}, {210, 70}, {280, 50}};
    const std::vector<POINT> polygon = {{300, 24}, {400, 34}, {370, 104}, {320, 70}};
    for (int style = 62; style <= 73; ++style) {
        for (int width : {3, 5, 8, 16, 31}) {
            for (int flags : {0, int(kLineRoundedCorners), int(kLineSquareEnds)}) {
                Canvas c(420, 130);
                LineStyleContext ctx;
                LineStyleContextInit(&ctx, style, c.dc, kRed, width, flags);
                LineStyleDrawPolyline(&ctx, zigzag.data(), int(zigzag.size()), c.dc);
                LineStyleDrawPolygon(&ctx, 0, polygon.data(), int(polygon.size()), c.dc);
                LineStyleContextRelease(&ctx);
                EXPECT_EQ(GetROP2(c.dc), R2_COPYPEN);
                // Square ends reach out to the span's corners.
                EXPECT_EQ(Strays(c, width * 0.75 + 2, {{zigzag, false}, {polygon, true}}), 0)
                    << "style " << style << ", width " << width << ", flags " << flags;
            }
        }
    }
}

// Very wide lines take the band at corners up to the segment's inner edge
// line instead of scaling it: 64 and 72 at width 80 (bands of 5.1 pixels);
// 65 (bands of 3.4) scales it.
TEST(MultiLineFigures, VeryWideCorners)
{
    const std::vector<POINT> turn = {{60, 60}, {200, 60}, {260, 180}, {120, 200}};
    for (int style : {64, 65, 72}) {
        Canvas c(340, 280);
        LineStyleContext ctx;
        LineStyleContextInit(&ctx, style, c.dc, kRed, 80, 0);
        LineStyleDrawPolyline(&ctx, turn.data(), int(turn.size()), c.dc);
        LineStyleContextRelease(&ctx);
        EXPECT_EQ(Strays(c, 42, {{turn, false}}), 0) << "style " << style;
        // The line's middle is covered: a pixel on the centre line of each
        // segment.
        EXPECT_NE(PixelAt(c, 130, 60), '.') << style;
        EXPECT_NE(PixelAt(c, 230, 120), '.') << style;
    }
}

// The corner phase of the periodic styles: the break grows with the
// distance from the phase point in widths, once that is a width or more.
TEST(MultiLineFigures, CornerPhase)
{
    struct Case {
        int style, state, x;
        int breakAfter, periodAfter, valid;
    };
    // Width 16: inner width 9, so m = 1.125 and the nominal break is 9.
    const Case cases[] = {
        {67, 1, 32, 18, 19, 1},                       // two widths away
        {70, 2, 32, 18, 36, 1}, {72, 1, 8, 9, 18, 0}, // under one width: the nominal numbers
        {67, 4, 32, 0, 0, 0},                         // not on a straight corner walk
        {64, 1, 32, 0, 0, 0},                         // not a periodic style
    };
    for (const Case &k : cases) {
        StampBench b(k.style, 0);
        b.ctx.cornerState = k.state;
        b.ctx.cornerPhasePoint = {0, 0};
        EXPECT_EQ(linestyle::MultiLineCornerPhase(&b.ctx, k.x, 0), 1);
        EXPECT_EQ(b.ctx.cornerBreak, k.breakAfter) << k.style << " " << k.state;
        EXPECT_EQ(b.ctx.cornerPeriod, k.periodAfter) << k.style << " " << k.state;
        EXPECT_EQ(b.ctx.cornerPhaseValid, k.valid) << k.style << " " << k.state;
    }
}

} // namespace
