// The per-segment geometry of a wide line: the sign patterns of the span,
// the travel and the normal, the span offsets fitted to the line's width,
// the shift of half a width along the segment that the ends use, and the
// reach of the end-arrow zone.
#include "tests/support/canvas.h"
#include "engine/view/linestyle/line_style_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using linestyle::LineSegmentGeometry;

// A prepared context; the device context only has to exist.
struct Prepared {
    Canvas canvas{1, 1};
    LineStyleContext ctx;
    Prepared(int style, int width)
    {
        LineStyleContextInit(&ctx, style, canvas.dc, 0, width, kLineSquareEnds);
    }
    ~Prepared() { LineStyleContextRelease(&ctx); }
    Prepared(const Prepared &) = delete;
    Prepared &operator=(const Prepared &) = delete;
    LineSpanGeometry Of(POINT a, POINT b)
    {
        LineSpanGeometry g;
        LineSegmentGeometry(&ctx, a, b, g, true);
        return g;
    }
};

// The pixel length the span routines give a pair of halves: each half's
// components truncated.
int SpanPixels(LineStyleDPoint l, LineStyleDPoint r)
{
    const double lx = std::trunc(l.x), ly = std::trunc(l.y), rx = std::trunc(r.x), ry = std::trunc(r.y);
    return int(std::floor(std::hypot(lx, ly) + std::hypot(rx, ry) + 0.5));
}

std::vector<POINT> Directions()
{
    std::vector<POINT> ends;
    for (int dx = -12; dx <= 12; ++dx)
        for (int dy = -12; dy <= 12; ++dy)
            if (dx || dy)
                ends.push_back({dx * 7, dy * 5});
    return ends;
}

// The span's signs depend on the slope alone, so a segment and its reverse
// share them; the travel's and the normal's follow the direction (y grows
// downwards).
TEST(SegmentGeometry, SignPatternsOfEverySlope)
{
    struct Slope {
        POINT to;
        double span[2], direction[2], normal[2];
    };
    const Slope slopes[] = {
        {{0, 10}, {1, 0}, {0, 1}, {1, 0}},       {{0, -10}, {1, 0}, {0, -1}, {-1, 0}},
        {{10, 0}, {0, -1}, {1, 0}, {0, -1}},     {{-10, 0}, {0, -1}, {-1, 0}, {0, 1}},
        {{10, 4}, {1, -1}, {1, 1}, {1, -1}},     {{10, -4}, {-1, -1}, {1, -1}, {-1, -1}},
        {{-10, -4}, {1, -1}, {-1, -1}, {-1, 1}}, {{-10, 4}, {-1, -1}, {-1, 1}, {1, 1}},
    };
    Prepared p(0, 5);
    const POINT origin{20, 20};
    for (const Slope &s : slopes) {
        SCOPED_TRACE(testing::Message() << "to " << s.to.x << ", " << s.to.y);
        const POINT to{origin.x + s.to.x, origin.y + s.to.y};
        const LineSpanGeometry g = p.Of(origin, to), back = p.Of(to, origin);
        EXPECT_EQ(g.spanSigns.x, s.span[0]);
        EXPECT_EQ(g.spanSigns.y, s.span[1]);
        EXPECT_EQ(g.directionSigns.x, s.direction[0]);
        EXPECT_EQ(g.directionSigns.y, s.direction[1]);
        EXPECT_EQ(g.normalSigns.x, s.normal[0]);
        EXPECT_EQ(g.normalSigns.y, s.normal[1]);
        EXPECT_EQ(back.spanSigns.x, g.spanSigns.x) << "the reverse keeps the span's signs";
        EXPECT_EQ(back.spanSigns.y, g.spanSigns.y) << "the reverse keeps the span's signs";
        EXPECT_EQ(back.directionSigns.x, -g.directionSigns.x);
        EXPECT_EQ(back.directionSigns.y, -g.directionSigns.y);
    }
}

// The halves of a span are the line's halves across the segment; fitting
// makes the span cover exactly the width in pixels: the full span of the
// plain styles, the inner span of the decorated ones.
TEST(SegmentGeometry, SpansAreFittedToTheWidth)
{
    {
        Prepared p(0, 5);
        const LineSpanGeometry g = p.Of({0, 0}, {10, 0});
        EXPECT_EQ(g.leftOffset.x, 0);
        EXPECT_EQ(g.leftOffset.y, 2.5);
        EXPECT_EQ(g.rightOffset.x, 0);
        EXPECT_EQ(g.rightOffset.y, 2.5);
        EXPECT_EQ(SpanPixels(g.leftOffset, g.rightOffset) + 1, 5);
    }
    {
        // At 45 degrees the halves of width 3 are 1.06 on each axis, whose
        // whole parts would cover 4 pixels: one half gives up a pixel.
        Prepared p(0, 3);
        const LineSpanGeometry g = p.Of({0, 0}, {10, 10});
        EXPECT_NEAR(g.leftOffset.x, 1.06, 0.01);
        EXPECT_NEAR(g.leftOffset.y, 1.06, 0.01);
        EXPECT_NEAR(g.rightOffset.y, 1.06, 0.01);
        EXPECT_NEAR(g.rightOffset.x, 0.06, 0.01);
        EXPECT_EQ(SpanPixels(g.leftOffset, g.rightOffset) + 1, 3);
    }
    for (const int style : {0, 1, 12, 25, 37}) {
        for (int width = 2; width <= 40; ++width) {
            Prepared p(style, width);
            const bool plain = LineStyleFamilyFlags(style) == 1;
            const double sum =
                plain ? p.ctx.leftHalf + p.ctx.rightHalf : p.ctx.innerLeftHalf + p.ctx.innerRightHalf;
            for (const POINT to : Directions()) {
                const LineSpanGeometry g = p.Of({0, 0}, to);
                const int pixels = plain ? SpanPixels(g.leftOffset, g.rightOffset)
                                         : SpanPixels(g.innerLeftOffset, g.innerRightOffset);
                ASSERT_EQ(pixels + 1, int(std::trunc(sum)))
                    << "style " << style << " width " << width << " to " << to.x << ", " << to.y;
            }
        }
    }
}

// Half a width along the segment (the square ends' lengthening and the
// rounded ends' walk), and the end-arrow zone, at least a pixel on each axis.
TEST(SegmentGeometry, EndShiftAndArrowReach)
{
    {
        Prepared p(0, 6);
        const LineSpanGeometry h = p.Of({10, 10}, {30, 10}), v = p.Of({10, 10}, {10, 2});
        const LineSpanGeometry d = p.Of({0, 0}, {30, 40});
        EXPECT_EQ(h.endShiftX, 3);
        EXPECT_EQ(h.endShiftY, 0);
        EXPECT_EQ(v.endShiftX, 0);
        EXPECT_EQ(v.endShiftY, 3);
        EXPECT_NEAR(d.endShiftX, 1.8, 1e-9);
        EXPECT_NEAR(d.endShiftY, 2.4, 1e-9);
    }
    // The multi-line styles shift by their band's thickness: a quarter of the
    // inner half width, a sixth for the narrow-banded family.
    bool seen16 = false, seen32 = false;
    for (int style = 62; style <= 73; ++style) {
        const uint8_t family = LineStyleFamilyFlags(style);
        Prepared p(style, 24);
        const LineSpanGeometry g = p.Of({0, 0}, {40, 0});
        EXPECT_NEAR(g.endShiftX, p.ctx.innerHalfWidth / (family == 32 ? 6 : 4), 1e-9) << style;
        EXPECT_EQ(g.endShiftY, 0) << style;
        seen16 |= family == 16;
        seen32 |= family == 32;
    }
    EXPECT_TRUE(seen16 && seen32) << "both multi-line families";

    Prepared arrow(58, 8);
    const double b0 = arrow.ctx.breaks[0];
    ASSERT_GT(b0, 1);
    struct Reach {
        POINT to;
        double x, y;
    };
    const Reach reaches[] = {
        {{40, 0}, b0, 1},
        {{0, -40}, 1, b0},
        {{-30, 40}, std::max(1.0, b0 * 0.6), std::max(1.0, b0 * 0.8)},
        {{400, 1}, b0 * 400 / std::hypot(400, 1), 1},
    };
    for (const Reach &r : reaches) {
        arrow.Of({0, 0}, r.to);
        EXPECT_NEAR(arrow.ctx.arrowReachX, r.x, 1e-9) << r.to.x << ", " << r.to.y;
        EXPECT_NEAR(arrow.ctx.arrowReachY, r.y, 1e-9) << r.to.x << ", " << r.to.y;
    }
}

// Side-mark styles at widths 3 and 4: a half's component that lies less than
// 0.21 below the next whole number is raised to it, the x one first, at most
// one per half; at other widths and for other styles the halves stay as the
// slope gives them.
TEST(SegmentGeometry, SideMarkHalvesRaisedAtNarrowWidths)
{
    int raised = 0;
    for (const int style : {25, 28, 48, 37, 0})
        for (const int width : {3, 4, 5}) {
            Prepared p(style, width);
            const bool applies = LineStyleHasSideMarks(style) && width <= 4;
            for (const POINT to : Directions()) {
                const LineSpanGeometry g = p.Of({0, 0}, to);
                if (to.x == 0 || to.y == 0 || LineStyleFamilyFlags(style) == 1)
                    continue; // axis-parallel halves are whole or halves; plain spans are fitted
                const double len = std::hypot(double(to.x), double(to.y));
                const double ux = std::fabs(to.x) / len, uy = std::fabs(to.y) / len;
                const struct {
                    LineStyleDPoint got;
                    double half;
                } halves[] = {{g.leftOffset, p.ctx.leftHalf}, {g.rightOffset, p.ctx.rightHalf}};
                for (const auto &h : halves) {
                    double x = uy * h.half, y = ux * h.half;
                    if (applies) {
                        const double nx = std::floor(x) + 1, ny = std::floor(y) + 1;
                        if (nx - x < 0.21) {
                            x = nx;
                            ++raised;
                        } else if (ny - y < 0.21) {
                            y = ny;
                            ++raised;
                        }
                    }
                    ASSERT_NEAR(h.got.x, x, 1e-9)
                        << "style " << style << " width " << width << " to " << to.x << ", " << to.y;
                    ASSERT_NEAR(h.got.y, y, 1e-9)
                        << "style " << style << " width " << width << " to " << to.x << ", " << to.y;
                }
            }
        }
    EXPECT_GT(raised, 0) << "the directions include halves that are raised";
}

} // namespace
