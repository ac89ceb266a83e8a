// The geometry of a corner between two wide segments: the turn side, the
// mitre limit that pulls far join points in, and the arc walk of a rounded
// corner.
#include "tests/support/canvas.h"
#include "engine/view/linestyle/line_style_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using linestyle::ArcWalk;
using linestyle::JoinTurnSide;

double Distance(LineStyleDPoint a, LineStyleDPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A nearly reversing turn at B = (100, 0): from A = (0, 0) to B and back
// towards C = (0, 2). The join points lie far out along the turn: the inner
// one 60 pixels back from B, the outer one 100 beyond B.
struct SharpTurn {
    const char *name;
    uint16_t shapeFlags;
    uint16_t patternWord;
    double width;      // leftHalf + rightHalf
    bool clipped;      // whether the join points are pulled in
    double innerReach; // the inner join point's distance from B after the call
    double apart;      // the join points' distance after the call
};

const SharpTurn kSharpTurns[] = {
    // Polygonal corners: a limit of 6 W; the inner point at 3 W from B, the
    // outer one 6 W beyond it.
    {"PolygonalAtWidth9", kShapePolygonCorners, 0, 9, true, 27, 54},
    // The corner pass counts as polygonal too.
    {"CornerPassAtWidth9", kShapeCornerPass, 0, 9, true, 27, 54},
    // Rounded corners: a limit of 2.5 W, the inner point at 1.25 W.
    {"RoundedAtWidth8", kShapeRoundCorners, 0, 8, true, 10, 20},
    // Join points closer than the limit stay where they are.
    {"WithinTheLimit", kShapePolygonCorners, 0, 40, false, 60, 160},
    // The multi-line styles, which turn by their own rules, keep the points.
    {"MultiLineBit0x10", kShapeMultiLine, 0x2010, 9, false, 60, 160},
    {"MultiLineBit0x20", kShapeMultiLine, 0x2020, 9, false, 60, 160},
    // The same bits in a single line's word do not lift the limit: the
    // arrow style 60 (0x18) and a multi-line style too narrow for its
    // parallels, drawn as style 0 (0x10, 0x20), would otherwise send their
    // mitre out of the picture at a near reversal.
    {"ArrowStyleBit0x10", kShapePolygonCorners, 0x18, 9, true, 27, 54},
    {"NarrowMultiLineBit0x10", kShapePolygonCorners, 0x10, 9, true, 27, 54},
    {"NarrowMultiLineBit0x20", kShapeRoundCorners, 0x20, 8, true, 10, 20},
};

class MitreLimit : public ::testing::TestWithParam<SharpTurn> {};

TEST_P(MitreLimit, PullsFarJoinPointsIn)
{
    const SharpTurn &c = GetParam();
    LineStyleContext ctx;
    ctx.shapeFlags = c.shapeFlags;
    ctx.patternWord = c.patternWord;
    ctx.leftHalf = ctx.rightHalf = c.width / 2;
    const LineStyleDPoint b{100, 0};
    // The turn is clockwise on the screen: the plus side is the outer one.
    ctx.minusJoinPoint = {40, 1};
    ctx.plusJoinPoint = {200, -1};
    const LineStyleDPoint outerBefore = ctx.plusJoinPoint, innerBefore = ctx.minusJoinPoint;

    EXPECT_EQ(JoinTurnSide(&ctx, POINT{0, 0}, POINT{100, 0}, POINT{0, 2}), 1);
    EXPECT_EQ(ctx.cornerSide, 1);
    EXPECT_EQ(ctx.mitreClipped, c.clipped);
    // The moved inner point is a whole pixel within one pixel of its place.
    EXPECT_NEAR(Distance(ctx.minusJoinPoint, b), c.innerReach, 1.0);
    EXPECT_NEAR(Distance(ctx.plusJoinPoint, ctx.minusJoinPoint), c.apart, c.clipped ? 1e-9 : 1.0);
    if (c.clipped) {
        EXPECT_EQ(ctx.minusJoinPoint.x, std::floor(ctx.minusJoinPoint.x));
        EXPECT_EQ(ctx.minusJoinPoint.y, std::floor(ctx.minusJoinPoint.y));
        // The outer point goes the way the inner one looked at it before.
        const double dx = outerBefore.x - innerBefore.x, dy = outerBefore.y - innerBefore.y;
        const double ox = ctx.plusJoinPoint.x - ctx.minusJoinPoint.x,
                     oy = ctx.plusJoinPoint.y - ctx.minusJoinPoint.y;
        EXPECT_NEAR(dx * oy - dy * ox, 0.0, 1e-6);
        EXPECT_GT(dx * ox + dy * oy, 0.0);
    } else {
        EXPECT_EQ(ctx.plusJoinPoint.x, outerBefore.x);
        EXPECT_EQ(ctx.minusJoinPoint.x, innerBefore.x);
    }
}

INSTANTIATE_TEST_SUITE_P(SharpTurns, MitreLimit, ::testing::ValuesIn(kSharpTurns),
                         [](const ::testing::TestParamInfo<SharpTurn> &info) { return info.param.name; });

TEST(CornerTurnSide, ClockwiseOnTheScreenIsOne)
{
    LineStyleContext ctx;
    ctx.leftHalf = ctx.rightHalf = 2;
    ctx.plusJoinPoint = {10, 2};
    ctx.minusJoinPoint = {10, -2};
    // y grows downwards: right then down turns clockwise, right then up not.
    EXPECT_EQ(JoinTurnSide(&ctx, POINT{0, 0}, POINT{10, 0}, POINT{10, 10}), 1);
    EXPECT_EQ(JoinTurnSide(&ctx, POINT{0, 0}, POINT{10, 0}, POINT{10, -10}), 0);
    // A straight run turns neither way.
    EXPECT_EQ(JoinTurnSide(&ctx, POINT{0, 0}, POINT{10, 0}, POINT{20, 0}), 0);
    EXPECT_EQ(ctx.cornerPrev.x, 0);
    EXPECT_EQ(ctx.cornerEnd.x, 10);
    EXPECT_EQ(ctx.cornerNext.x, 20);
}

std::vector<POINT> g_walked;

void Collect(int x, int y, LPARAM) { g_walked.push_back({x, y}); }

// A quarter circle of radius 10 about (0, 0), walked clockwise on the screen
// from (10, 0) to (0, 10) and back the other way: every pixel lies on the
// circle, each step goes to a neighbouring pixel, and the walk ends at the
// end point.
TEST(CornerArcWalk, EveryPixelOfTheArcOnce)
{
    struct Walk {
        POINT start, end;
        int direction;
    };
    for (const Walk &w : {Walk{{10, 0}, {0, 10}, 1}, Walk{{0, 10}, {10, 0}, -1}}) {
        LineStyleContext ctx;
        g_walked.clear();
        ArcWalk(&ctx, w.start, POINT{0, 0}, w.end, w.direction, 10, Collect);
        ASSERT_GE(g_walked.size(), 10u);
        EXPECT_EQ(g_walked.front().x, w.start.x);
        EXPECT_EQ(g_walked.front().y, w.start.y);
        EXPECT_EQ(g_walked.back().x, w.end.x);
        EXPECT_EQ(g_walked.back().y, w.end.y);
        for (size_t i = 0; i < g_walked.size(); ++i) {
            const POINT p = g_walked[i];
            EXPECT_NEAR(std::hypot(p.x, p.y), 10.0, 0.75) << i;
            EXPECT_GE(p.x, 0) << i;
            EXPECT_GE(p.y, 0) << i;
            if (i > 0) {
                const POINT q = g_walked[i - 1];
                EXPECT_LE(std::abs(p.x - q.x), 1) << i;
                EXPECT_LE(std::abs(p.y - q.y), 1) << i;
                EXPECT_FALSE(p.x == q.x && p.y == q.y) << i;
            }
        }
    }
}

// The radius derived from the two ends when none is given: the mean of
// their distances, rounded, or cut without the rounding while the shape
// flag 0x0800 is set.
TEST(CornerArcWalk, DerivedRadius)
{
    for (const bool cut : {false, true}) {
        LineStyleContext ctx;
        ctx.shapeFlags = cut ? kShapeArcNoRounding : 0;
        g_walked.clear();
        // Distances 10 and 11: a mean of 10.5, which rounds to 11.
        ArcWalk(&ctx, POINT{10, 0}, POINT{0, 0}, POINT{0, 11}, 1, 0, Collect);
        ASSERT_GT(g_walked.size(), 3u);
        const POINT middle = g_walked[g_walked.size() / 2];
        EXPECT_NEAR(std::hypot(middle.x, middle.y), cut ? 10.0 : 11.0, 0.75) << cut;
    }
}

} // namespace

namespace {

// The one-pixel step that sets the ends of every walk: the neighbour closest
// in direction, the slope bounds 1:2 and 2:1 deciding between an axis step
// and a diagonal one.
struct Step {
    POINT from, target;
    bool away;
    POINT expected;
};

TEST(CornerStepTowards, NeighbourClosestInDirection)
{
    const Step steps[] = {
        {{0, 0}, {10, 3}, false, {1, 0}},                                    // flatter than 1:2
        {{0, 0}, {10, 5}, false, {1, 0}},                                    // exactly 1:2 stays on the axis
        {{0, 0}, {10, 6}, false, {1, 1}},                                    // between the bounds
        {{0, 0}, {6, 10}, false, {1, 1}},                                    // below 2:1 still diagonal
        {{0, 0}, {5, 10}, false, {0, 1}},                                    // exactly 2:1 goes on the axis
        {{0, 0}, {3, 10}, false, {0, 1}},                                    // steeper than 2:1
        {{0, 0}, {10, 6}, true, {-1, -1}},                                   // the away form
        {{0, 0}, {-10, 0}, false, {-1, 0}},                                  // along an axis
        {{0, 0}, {0, -7}, true, {0, 1}},    {{4, 4}, {4, 4}, false, {4, 4}}, // no direction: the point itself
    };
    for (const Step &s : steps) {
        const POINT p = linestyle::StepTowards(s.from, s.target, s.away);
        EXPECT_EQ(p.x, s.expected.x) << s.target.x << ", " << s.target.y << (s.away ? " away" : "");
        EXPECT_EQ(p.y, s.expected.y) << s.target.x << ", " << s.target.y << (s.away ? " away" : "");
    }
}

} // namespace

namespace {

// The anchor of a rounded corner's tick: from the arc's centre, scaled by
// the inner ratios, the signs doubled; a point level with the centre on an
// axis takes the negative sign and stays on the centre there.
TEST(CornerTickAnchor, FromTheCentreOfARoundedCorner)
{
    LineStyleContext ctx;
    ctx.cornerCentre = {10, 20};
    ctx.cornerInnerScaleX = 0.25;
    ctx.cornerInnerScaleY = 0.5;
    linestyle::TickAnchorFromStart(&ctx, 14, 20);
    EXPECT_EQ(ctx.tickAnchor.signX, 2.0);
    EXPECT_EQ(ctx.tickAnchor.signY, -2.0) << "dy = 0";
    EXPECT_EQ(ctx.tickAnchor.x1, 10);
    EXPECT_EQ(ctx.tickAnchor.y1, 20);
    EXPECT_EQ(ctx.tickAnchor.x2, 12) << "2 x 0.25 x 4 from the centre";
    EXPECT_EQ(ctx.tickAnchor.y2, 20) << "on the centre in y";
    linestyle::TickAnchorFromStart(&ctx, 7, 23);
    EXPECT_EQ(ctx.tickAnchor.signX, -2.0);
    EXPECT_EQ(ctx.tickAnchor.signY, 2.0);
    EXPECT_EQ(ctx.tickAnchor.x2, 9.0) << "floor(-2 x 0.25 x 3 + 0.5) = -1";
    EXPECT_EQ(ctx.tickAnchor.y2, 23.0);
}

// The anchor of a polygonal corner's tick: where the line from the inner
// join point through the pixel meets each edge line, held inside the line's
// limits; a line of one point is its own hit; the second line's hit comes
// first.
TEST(CornerTickAnchor, ClippedToTheEdgeLines)
{
    LineStyleContext ctx;
    ctx.cornerSide = 0;
    ctx.plusJoinPoint = {0, 0}; // the inner join point with cornerSide 0
    ctx.tickAnchor.signX = 7;
    // Line 0 runs along y = 10 from x = 0 to 20, clamped in x; line 1 is one
    // point.
    ctx.cornerEdgeLines[0][0] = {0, 10};
    ctx.cornerEdgeLines[0][1] = {20, 10};
    ctx.cornerTickLimitsX[0] = true;
    ctx.cornerTickLimits[0][0] = 0;
    ctx.cornerTickLimits[0][1] = 20;
    ctx.cornerEdgeLines[1][0] = ctx.cornerEdgeLines[1][1] = {5, 5};
    ctx.cornerTickLimits[1][0] = ctx.cornerTickLimits[1][1] = 5;
    linestyle::TickAnchorClipped(&ctx, 4, 5);
    EXPECT_EQ(ctx.cornerEdgeHits[0].x, 8);
    EXPECT_EQ(ctx.cornerEdgeHits[0].y, 10);
    EXPECT_EQ(ctx.tickAnchor.x1, 5) << "the one-point line";
    EXPECT_EQ(ctx.tickAnchor.y1, 5);
    EXPECT_EQ(ctx.tickAnchor.x2, 8);
    EXPECT_EQ(ctx.tickAnchor.y2, 10);
    EXPECT_EQ(ctx.tickAnchor.signX, 7) << "the signs stay";
    // A steep ray meets the line beyond its end: held at the end point.
    linestyle::TickAnchorClipped(&ctx, 30, 5);
    EXPECT_EQ(ctx.cornerEdgeHits[0].x, 20);
    EXPECT_EQ(ctx.cornerEdgeHits[0].y, 10);
}

// A disc centre in a corner moves halfway to the inner join point, rounded.
TEST(CornerTickAnchor, MidpointWithTheInnerJoinPoint)
{
    LineStyleContext ctx;
    ctx.cornerSide = 1;
    ctx.minusJoinPoint = {3.0, -4.0}; // the inner join point with cornerSide 1
    ctx.plusJoinPoint = {100, 100};
    int x = 10, y = 10;
    linestyle::MidpointWithEdge(&ctx, &x, &y);
    EXPECT_EQ(x, 7) << "6.5 rounds up";
    EXPECT_EQ(y, 3);
}

} // namespace

namespace {

std::vector<POINT> gCornerPixels;

void RecordingCornerSolid(int x, int y, LPARAM data)
{
    const auto *ctx = reinterpret_cast<const LineStyleContext *>(data);
    if (ctx->shapeFlags & kShapeCornerPass)
        gCornerPixels.push_back({x, y});
    LineProcSolid(x, y, data);
}

} // namespace

// A polygonal corner is walked along the outer edges from the walked
// segment to the outer join point and on to the next segment's outer edge
// level with its start, where the walk stops: the next segment's own walk
// begins there.
TEST(CornerPolygonalWalk, StopsBeforeTheNextSegmentsEdge)
{
    for (int width : {5, 9, 12}) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        Canvas c(80, 80);
        LineStyleContext ctx;
        LineStyleContextInit(&ctx, 0, c.dc, 0, width, kLineSquareEnds);
        ctx.lineProc = RecordingCornerSolid;
        gCornerPixels.clear();
        // East, then south: the outer side is the north-east.
        const POINT turn[3] = {{10, 30}, {50, 30}, {50, 75}};
        LineStyleDrawPolyline(&ctx, turn, 3, c.dc);
        ASSERT_FALSE(gCornerPixels.empty());
        int lowest = INT32_MIN;
        for (const POINT &p : gCornerPixels)
            lowest = std::max(lowest, int(p.y));
        EXPECT_EQ(lowest, ctx.nextStart.y - 1) << "the walk stops before the next segment's start row";
        EXPECT_GT(gCornerPixels.back().x, 50) << "on the outer edge";
        LineStyleContextRelease(&ctx);
    }
}
