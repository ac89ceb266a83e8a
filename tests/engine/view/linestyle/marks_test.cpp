// The mark stamped at a pattern element (crosses and the two chevrons) and
// the start of a side stroke at a rounded line end.
#include "tests/support/canvas.h"
#include "engine/view/linestyle/line_style_internal.h"

#include <gtest/gtest.h>

namespace {

// A context drawing in black on the canvas, its two mark strokes at 45
// degrees: A runs down-right, B up-right (window y grows down). The arm
// lengths are not whole, so an arm rounded instead of truncated toward zero
// (B's negative y arm in particular) lands on other pixels.
struct MarkCanvas {
    Canvas canvas{9, 9};
    LineStyleContext ctx;
    MarkCanvas(uint16_t patternWord, POINT pen)
    {
        LineStyleContextInit(&ctx, 0, canvas.dc, 0, 1, 0);
        // Bound to the canvas as a drawing call binds the context first.
        ctx.drawDC = canvas.dc;
        ctx.surface = gdi::FindDC(canvas.dc);
        if (ctx.surface && !ctx.surface->Begin())
            ctx.surface = nullptr;
        ctx.pixel = gdi::ToPixel(ctx.color);
        ctx.patternWord = patternWord;
        ctx.penPos = pen;
        ctx.markStrokeA = {{1, 1}, {2.9, 2.9}, {2.5, 2.5}};
        ctx.markStrokeB = {{1, -1}, {2.9, 2.9}, {2.5, 2.5}};
    }
    ~MarkCanvas() { LineStyleContextRelease(&ctx); }
    MarkCanvas(const MarkCanvas &) = delete;
    MarkCanvas &operator=(const MarkCanvas &) = delete;
};

struct MarkCase {
    const char *name;
    uint16_t patternWord;
    POINT pen;
    std::string art;
};

TEST(MarkProc, ArmsFollowThePatternBitsAndADiagonalStepStampsTwice)
{
    const MarkCase cases[] = {
        {"full cross",
         0x0C,
         {4, 4},
         Rows({".........", ".........", "..#...#..", "...#.#...", "....#....", "...#.#...", "..#...#..",
               ".........", "........."})},
        // Both strokes end at the point, coming from the minus side.
        {"minus chevron",
         0x04,
         {4, 4},
         Rows({".........", ".........", "..#......", "...#.....", "....#....", "...#.....", "..#......",
               ".........", "........."})},
        // Both strokes start at the point, going to the plus side.
        {"plus chevron",
         0x08,
         {4, 4},
         Rows({".........", ".........", "......#..", ".....#...", "....#....", ".....#...", "......#..",
               ".........", "........."})},
        // No arm: the point alone; other bits of the word add nothing.
        {"no arms",
         0x2013,
         {4, 4},
         Rows({".........", ".........", ".........", ".........", "....#....", ".........", ".........",
               ".........", "........."})},
        // A straight step from the pen stamps once.
        {"straight step",
         0,
         {3, 4},
         Rows({".........", ".........", ".........", ".........", "....#....", ".........", ".........",
               ".........", "........."})},
        // A diagonal step from (3, 3) stamps first at the corner (3, 4),
        // so that stamps along a slanting walk leave no gap.
        {"diagonal step",
         0,
         {3, 3},
         Rows({".........", ".........", ".........", ".........", "...##....", ".........", ".........",
               ".........", "........."})},
        {"diagonal step with plus chevron",
         0x08,
         {3, 3},
         Rows({".........", ".........", ".....##..", "....##...", "...##....", "....##...", ".....##..",
               ".........", "........."})},
    };
    for (const MarkCase &c : cases) {
        MarkCanvas m(c.patternWord, c.pen);
        linestyle::MarkProc(&m.ctx, 4, 4);
        ASSERT_NE(m.ctx.surface, nullptr);
        EXPECT_EQ(m.canvas.Art(), c.art) << c.name;
        EXPECT_EQ(m.ctx.penPos.x, 4) << c.name;
        EXPECT_EQ(m.ctx.penPos.y, 4) << c.name;
    }
}

// A context at a rounded end whose cap centre is (10, 10), half widths 5
// (side 0) and 10 (side 1): at (13, 10) the factors are 0.8 and
// sqrt(0.91). The normal's x sign matches the span's, its y sign does not,
// so x takes side 0's factor and left offset, y side 1's and the right one.
LineStyleContext RoundEndContext(uint16_t shapeFlags)
{
    LineStyleContext ctx;
    ctx.shapeFlags = shapeFlags;
    ctx.capCentre = {10, 10};
    ctx.leftHalfSquared = 25;
    ctx.rightHalfSquared = 100;
    ctx.geo.spanSigns = {1, 1};
    ctx.geo.normalSigns = {1, -1};
    ctx.geo.leftOffset = {6, 6};
    ctx.geo.rightOffset = {10, 10};
    ctx.capSpan = {{1, 2}, {3, 4}};
    ctx.prevCapSpan = {{5, 6}, {7, 8}};
    return ctx;
}

TEST(SideMarkBegin, StartsTheCapSpanOfARoundedEndOnItsSide)
{
    struct Case {
        const char *name;
        LineSpanProc side;
        POINT tip;
    } cases[] = {
        // tx = trunc(0.8 * 6 * 1) = 4; ty = trunc(0.954 * 10 * -1) = -9.
        {"plus", linestyle::LineCapSpanHalfPlus, {17, 1}},
        {"minus", linestyle::LineCapSpanHalfMinus, {9, 19}},
    };
    for (const Case &c : cases) {
        LineStyleContext ctx = RoundEndContext(kShapeRoundEnds | kShapeSquareEnds);
        linestyle::SideMarkBegin(&ctx, 13, 10, c.side);
        EXPECT_EQ(ctx.capSpan.base.x, 13) << c.name;
        EXPECT_EQ(ctx.capSpan.base.y, 10) << c.name;
        EXPECT_EQ(ctx.capSpan.tip.x, c.tip.x) << c.name;
        EXPECT_EQ(ctx.capSpan.tip.y, c.tip.y) << c.name;
        EXPECT_EQ(ctx.prevCapSpan.base.x, 13) << c.name;
        EXPECT_EQ(ctx.prevCapSpan.tip.x, c.tip.x) << c.name;
        EXPECT_EQ(ctx.prevCapSpan.tip.y, c.tip.y) << c.name;
    }
}

// Without rounded ends, or with a side routine that is no cap half, the
// cap span records stay as they were.
TEST(SideMarkBegin, LeavesTheCapSpanAloneElsewhere)
{
    struct Case {
        const char *name;
        uint16_t shapeFlags;
        LineSpanProc side;
    } cases[] = {
        {"square ends", kShapeSquareEnds, linestyle::LineCapSpanHalfPlus},
        {"no ends", 0, linestyle::LineCapSpanHalfMinus},
        {"full span routine", kShapeRoundEnds, linestyle::LineCapSpanFull},
    };
    for (const Case &c : cases) {
        LineStyleContext ctx = RoundEndContext(c.shapeFlags);
        linestyle::SideMarkBegin(&ctx, 13, 10, c.side);
        EXPECT_EQ(ctx.capSpan.base.x, 1) << c.name;
        EXPECT_EQ(ctx.capSpan.tip.y, 4) << c.name;
        EXPECT_EQ(ctx.prevCapSpan.base.x, 5) << c.name;
        EXPECT_EQ(ctx.prevCapSpan.tip.y, 8) << c.name;
    }
}

} // namespace
