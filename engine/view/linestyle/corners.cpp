// Corners between the segments of a wide line: the join geometry with its
// mitre limit, and the corner pass that re-runs the style's callback along
// the outer edge of the turn (an arc for rounded corners, the way to the
// mitre point for polygonal ones), drawing a fan stroke into the corner at
// every point so that dashes and marks run on around it.
#include "engine/view/linestyle/line_style_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace linestyle {
namespace {

using DP = LineStyleDPoint;

DP add(DP a, DP b) { return {a.x + b.x, a.y + b.y}; }
DP sub(DP a, DP b) { return {a.x - b.x, a.y - b.y}; }
DP toD(POINT p) { return {double(p.x), double(p.y)}; }
double dist(DP a, DP b) { return std::hypot(a.x - b.x, a.y - b.y); }
POINT nearest(DP p) { return {int(std::floor(p.x + 0.5)), int(std::floor(p.y + 0.5))}; }
POINT truncated(DP p) { return {Trunc(p.x), Trunc(p.y)}; }
bool inBox(POINT p, POINT a, POINT b)
{
    return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
           p.y <= std::max(a.y, b.y);
}

// ---- fan routines of the corner pass ----

POINT innerJoin(const LineStyleContext *ctx) { return nearest(InnerJoinPoint(ctx)); }

// A fan stroke from a point into the corner: to the centre of a rounded
// corner's arc, to the inner join point of a polygonal corner.
void roundFanAt(LineStyleContext *ctx, int u, int v)
{
    DrawStroke(ctx, u, v, ctx->cornerCentre.x, ctx->cornerCentre.y);
}

void polyFanAt(LineStyleContext *ctx, int u, int v)
{
    const POINT j = innerJoin(ctx);
    DrawStroke(ctx, u, v, j.x, j.y);
    if (!ctx->fanSeen)
        ctx->fanFirst = {u, v};
    ctx->fanLast = {u, v};
    ctx->fanSeen = true;
}

template <void (*FanAt)(LineStyleContext *, int, int)>
void FanFull(int x, int y, LineStyleContext *ctx)
{
    StrokeStep(ctx, x, y, [ctx](int u, int v) { FanAt(ctx, u, v); });
    ctx->penPos = {x, y};
}

// A half fan draws only on the outer side of the turn, so that asymmetric
// side marks stay on their side.
void roundFanHalf(int x, int y, LineStyleContext *ctx, bool plus)
{
    if (plus == (ctx->cornerSide == 1))
        StrokeStep(ctx, x, y, [ctx](int u, int v) { roundFanAt(ctx, u, v); });
    ctx->penPos = {x, y};
}

// The inner width's part of a fan, between the two anchor points, joined to
// the previous one's ends. Fans of neighbouring pixels run in slightly
// different directions and leave holes between them: the strip between the
// two is filled too when the previous fan was drawn from a neighbour of the
// pixel (a gap of the pattern between them stays open).
void innerFanFromAnchor(LineStyleContext *ctx, POINT pixel)
{
    const POINT a{int(std::floor(ctx->tickAnchor.x1 + 0.5)), int(std::floor(ctx->tickAnchor.y1 + 0.5))};
    const POINT b{int(std::floor(ctx->tickAnchor.x2 + 0.5)), int(std::floor(ctx->tickAnchor.y2 + 0.5))};
    if (ctx->fanEndsValid) {
        DrawStroke(ctx, ctx->fanEndA.x, ctx->fanEndA.y, a.x, a.y);
        DrawStroke(ctx, ctx->fanEndB.x, ctx->fanEndB.y, b.x, b.y);
        if (std::abs(ctx->fanPixel.x - pixel.x) <= 1 && std::abs(ctx->fanPixel.y - pixel.y) <= 1) {
            const POINT strip[4] = {ctx->fanEndA, ctx->fanEndB, b, a};
            FillHull(ctx, strip, 4);
        }
    }
    DrawStroke(ctx, a.x, a.y, b.x, b.y);
    ctx->fanEndA = a;
    ctx->fanEndB = b;
    ctx->fanPixel = pixel;
    ctx->fanEndsValid = true;
}

// The inner span of a corner kind: the fan from the tick anchor it sets.
template <void (*Anchor)(LineStyleContext *, int, int)>
void FanInner(int x, int y, LineStyleContext *ctx, uint8_t update)
{
    Anchor(ctx, x, y);
    innerFanFromAnchor(ctx, {x, y});
    if (update)
        ctx->penPos = {x, y};
}

// Each half fan draws one half of the line from the point to the inner join
// point: the outer half on the outer side of the turn, the inner half on the
// other.
void polyFanHalf(int x, int y, LineStyleContext *ctx, bool plus)
{
    StrokeStep(ctx, x, y, [&](int u, int v) {
        const POINT j = innerJoin(ctx);
        const int mx = int(std::floor((double(u) + j.x + 1) / 2)),
                  my = int(std::floor((double(v) + j.y + 1) / 2));
        if (plus == (ctx->cornerSide == 1))
            DrawStroke(ctx, mx, my, u, v);
        else
            DrawStroke(ctx, mx, my, j.x, j.y);
    });
    ctx->penPos = {x, y};
}
// The side routines of the corner pass: the half fans of a rounded or a
// polygonal corner on the plus or the minus side.
template <void (*Half)(int, int, LineStyleContext *, bool), bool Plus>
void FanHalf(int x, int y, LineStyleContext *ctx)
{
    Half(x, y, ctx, Plus);
    ctx->lastSideProc = FanHalf<Half, Plus>;
}

// The span routines of a corner pass: the fans of a rounded corner (towards
// the arc's centre) or of a polygonal one (towards the inner join point).
void SelectRoundJoinSpans(LineStyleContext *ctx)
{
    SetSpanProcs(ctx, FanFull<roundFanAt>, FanInner<TickAnchorFromStart>, FanHalf<roundFanHalf, true>,
                 FanHalf<roundFanHalf, false>, false);
    ctx->fanEndsValid = false;
}

void SelectPolygonJoinSpans(LineStyleContext *ctx)
{
    SetSpanProcs(ctx, FanFull<polyFanAt>, FanInner<TickAnchorClipped>, FanHalf<polyFanHalf, true>,
                 FanHalf<polyFanHalf, false>, false);
    ctx->fanEndsValid = false;
    ctx->fanSeen = false;
}

bool decorated(const LineStyleContext *ctx)
{
    const uint8_t family = LineStyleFamilyFlags(ctx->style);
    return (family == 2 || family == 4) && ctx->style != 45;
}

// The edge lines of the inner width at a corner for the segment of g: from
// the inner span's end at the reference point to where it meets the other
// segment's, one line on each side.
void setCornerTickLimits(LineStyleContext *ctx, const LineSpanGeometry &g, POINT reference)
{
    const DP b = toD(ctx->cornerEnd);
    const DP a = toD(ctx->cornerPrev), c = toD(ctx->cornerNext);
    // At a turn sharp enough for the mitre limit the inner width's edges
    // meet far beyond the corner (at a near reversal, beyond the window):
    // their meeting point is held as far from the vertex as the outer join
    // point the limit left, else the ticks clamped to the edge lines reach
    // out to it and draw a line across the picture.
    const DP outerJoin = ctx->cornerSide == 1 ? ctx->plusJoinPoint : ctx->minusJoinPoint;
    const double reach = ctx->mitreClipped ? dist(outerJoin, b) : 0;
    // Segments in one line (an exact reversal): their edges, offset in
    // doubles, cross nowhere, though rounding would have them cross far off.
    const POINT pa = ctx->cornerPrev, pb = ctx->cornerEnd, pc = ctx->cornerNext;
    const bool inLine =
        (int64_t(pb.x) - pa.x) * (int64_t(pc.y) - pb.y) == (int64_t(pb.y) - pa.y) * (int64_t(pc.x) - pb.x);
    for (int k = 0; k < 2; ++k) {
        const bool plus = (k == 0) == (ctx->cornerSide == 1); // line 0 on the outer side
        const DP v1 = SideVector(ctx->prevSpanGeometry, plus, true);
        const DP v2 = SideVector(ctx->nextGeo, plus, true);
        DP meet;
        if (inLine || !LineIntersection(add(a, v1), add(b, v1), add(b, v2), add(c, v2), &meet))
            meet = add(b, v1);
        if (const double d = dist(meet, b); ctx->mitreClipped && d > reach)
            meet = add(b, {(meet.x - b.x) * reach / d, (meet.y - b.y) * reach / d});
        const DP start = add(toD(reference), SideVector(g, plus, true));
        const POINT p0 = nearest(start), p1 = nearest(meet);
        ctx->cornerEdgeLines[k][0] = p0;
        ctx->cornerEdgeLines[k][1] = p1;
        const bool clampX = std::abs(p1.x - p0.x) >= std::abs(p1.y - p0.y);
        ctx->cornerTickLimitsX[k] = clampX;
        ctx->cornerTickLimits[k][0] = clampX ? std::min(p0.x, p1.x) : std::min(p0.y, p1.y);
        ctx->cornerTickLimits[k][1] = clampX ? std::max(p0.x, p1.x) : std::max(p0.y, p1.y);
    }
}

void RoundCorner(LineStyleContext *ctx, POINT b)
{
    SelectRoundJoinSpans(ctx);
    const bool outerPlus = ctx->cornerSide == 1;
    const POINT last = ctx->ddaStart;
    const POINT off = SideOffset(ctx->geo, outerPlus);
    const POINT start{last.x + off.x, last.y + off.y};
    ctx->cornerCentre = last;
    if (decorated(ctx)) {
        const LineSpanGeometry &g = ctx->geo;
        const bool mirror = ctx->cornerSide == 1;
        ctx->cornerInnerScaleX =
            ((g.normalSigns.x == g.spanSigns.x) != mirror) ? ctx->innerLeftRatio : ctx->innerRightRatio;
        ctx->cornerInnerScaleY =
            ((g.normalSigns.y == g.spanSigns.y) != mirror) ? ctx->innerLeftRatio : ctx->innerRightRatio;
        TickAnchorFromStart(ctx, start.x, start.y);
    }
    ctx->geo = ctx->nextGeo;
    const POINT offNext = SideOffset(ctx->geo, outerPlus);
    const POINT end{b.x + offNext.x, b.y + offNext.y};
    // The arc runs from the walked segment's outer edge to the next one's, so
    // its radius is their distance from the vertex: a radius of half the
    // width rounded up would stand a pixel proud of both edges at odd widths.
    const double reach = (std::hypot(off.x, off.y) + std::hypot(offNext.x, offNext.y)) / 2;
    const int radius = std::max(1, int(std::floor(reach + 0.5)));
    ctx->penPos = start;
    ArcWalk(ctx, start, ctx->cornerCentre, end, ctx->cornerSide == 1 ? 1 : -1, radius, ctx->lineProc);
    ctx->penPos = b;
    RestoreSpans(ctx);
    EndCornerPass(ctx);
}

void PolygonCorner(LineStyleContext *ctx)
{
    SelectPolygonJoinSpans(ctx);
    const bool outerPlus = ctx->cornerSide == 1;
    const POINT outer = nearest(outerPlus ? ctx->plusJoinPoint : ctx->minusJoinPoint);
    const POINT last = ctx->ddaStart;
    const POINT off = SideOffset(ctx->geo, outerPlus);
    const POINT start{last.x + off.x, last.y + off.y};
    const bool deco = decorated(ctx);
    if (deco)
        setCornerTickLimits(ctx, ctx->geo, last);
    const POINT innerOff = SideOffset(ctx->geo, !outerPlus);
    const POINT lastInner{last.x + innerOff.x, last.y + innerOff.y};
    ctx->penPos = start;
    POINT walkEnd = StepTowards(outer, start, true);
    if (outer.x != start.x || outer.y != start.y)
        LineDDA(start.x, start.y, walkEnd.x, walkEnd.y, ctx->lineProc, reinterpret_cast<LPARAM>(ctx));
    ctx->geo = ctx->nextGeo;
    const POINT offNext = SideOffset(ctx->geo, outerPlus);
    const POINT target{ctx->nextStart.x + offNext.x, ctx->nextStart.y + offNext.y};
    if (deco)
        setCornerTickLimits(ctx, ctx->geo, ctx->nextStart);
    // Up to the next segment's outer edge, which its own walk reaches from
    // one step before its start: the walk stops before it.
    LineDDA(outer.x, outer.y, target.x, target.y, ctx->lineProc, reinterpret_cast<LPARAM>(ctx));
    if (LineStyleFamilyFlags(ctx->style) == 1 && ctx->fanSeen) {
        // The segments' spans end on the centre line level with the inner
        // join point, the fans at the point itself: the thin wedges between
        // the last span and the first fan, and between the last fan and the
        // next segment's first span, are filled where the fans were drawn.
        const POINT j = innerJoin(ctx);
        if (ctx->fanFirst.x == start.x && ctx->fanFirst.y == start.y) {
            const POINT wedge[3] = {start, lastInner, j};
            FillHull(ctx, wedge, 3);
        }
        if (std::abs(ctx->fanLast.x - target.x) <= 1 && std::abs(ctx->fanLast.y - target.y) <= 1) {
            const POINT nextInnerOff = SideOffset(ctx->geo, !outerPlus);
            const POINT wedge[4] = {ctx->fanLast,
                                    target,
                                    {ctx->nextStart.x + nextInnerOff.x, ctx->nextStart.y + nextInnerOff.y},
                                    j};
            FillHull(ctx, wedge, 4);
        }
    }
    ctx->penPos = ctx->nextStart;
    RestoreSpans(ctx);
    EndCornerPass(ctx);
}

} // namespace

void EndCornerPass(LineStyleContext *ctx)
{
    ctx->shapeFlags &= uint16_t(~(kShapeCornerPass | kShapePairToggle));
}

bool LineIntersection(DP a1, DP a2, DP b1, DP b2, DP *out)
{
    const DP r = sub(a2, a1), s = sub(b2, b1);
    const double den = r.x * s.y - r.y * s.x;
    if (std::fabs(den) < 1e-9)
        return false;
    const DP q = sub(b1, a1);
    const double t = (q.x * s.y - q.y * s.x) / den;
    *out = {a1.x + t * r.x, a1.y + t * r.y};
    return true;
}

DP InnerJoinPoint(const LineStyleContext *ctx)
{
    return ctx->cornerSide == 1 ? ctx->minusJoinPoint : ctx->plusJoinPoint;
}

int JoinTurnSide(LineStyleContext *ctx, POINT a, POINT b, POINT c)
{
    const int64_t cross =
        (int64_t(b.x) - a.x) * (int64_t(c.y) - a.y) - (int64_t(b.y) - a.y) * (int64_t(c.x) - a.x);
    ctx->cornerSide = cross > 0 ? 1 : 0;
    ctx->cornerPrev = a;
    ctx->cornerEnd = b;
    ctx->cornerNext = c;
    const DP B = toD(b);
    ctx->mitreClipped = false;
    const double w = ctx->leftHalf + ctx->rightHalf;
    const double limit = (ctx->shapeFlags & (kShapePolygonCorners | kShapeCornerPass)) ? 6.0 * w : 2.5 * w;
    DP &outer = ctx->cornerSide == 1 ? ctx->plusJoinPoint : ctx->minusJoinPoint;
    DP &inner = ctx->cornerSide == 1 ? ctx->minusJoinPoint : ctx->plusJoinPoint;
    // The multi-line styles, whose pattern words carry 0x10 or 0x20, turn
    // their corners by their own rules. The same bits in a single line's
    // word (the arrow style 60; a multi-line style too narrow for its
    // parallels, drawn as style 0) do not free it of the limit: its mitre
    // at a near reversal would reach out of the picture.
    const bool multiLine = (ctx->patternWord & 0x30) && (ctx->shapeFlags & kShapeMultiLine);
    if (!multiLine && dist(outer, inner) > limit && dist(inner, B) > limit / 2) {
        const DP innerOld = inner;
        const double d = dist(inner, B);
        const POINT moved =
            nearest({B.x + (inner.x - B.x) * (limit / 2) / d, B.y + (inner.y - B.y) * (limit / 2) / d});
        inner = toD(moved);
        const DP dir = sub(outer, innerOld);
        const double len = std::hypot(dir.x, dir.y);
        outer = {inner.x + limit * dir.x / len, inner.y + limit * dir.y / len};
        ctx->mitreClipped = true;
    }
    return ctx->cornerSide;
}

void ComputeCorner(LineStyleContext *ctx, POINT a, POINT b, POINT c, const LineSpanGeometry &ab,
                   const LineSpanGeometry &bc, bool joinNeeded, CornerGeometry *out)
{
    const DP A = toD(a), B = toD(b), C = toD(c);
    // The edges as the spans draw them (truncated offsets), so that a mitre
    // meets the drawn outline exactly.
    auto edge = [](const LineSpanGeometry &g, bool plus) { return toD(SideOffset(g, plus)); };
    bool parallel = false;
    for (bool plus : {true, false}) {
        const DP o1 = edge(ab, plus), o2 = edge(bc, plus);
        DP join;
        // Parallel edges (a straight run or a full reversal) meet at the
        // vertex's own span end.
        if (!LineIntersection(add(A, o1), add(B, o1), add(B, o2), add(C, o2), &join)) {
            join = add(B, o1);
            parallel = true;
        }
        (plus ? ctx->plusJoinPoint : ctx->minusJoinPoint) = join;
    }
    JoinTurnSide(ctx, a, b, c);
    if (!joinNeeded || !out)
        return;
    if (parallel) {
        // Nothing to trim: both segments run up to the vertex. (At a full
        // reversal the join point lies on the next segment's other edge, and
        // moving it back across that segment's half width would start the
        // segment a whole width off its line.)
        out->segEnd = out->nextStart = b;
        out->tooShort = false;
        return;
    }
    const DP &inner = ctx->cornerSide == 1 ? ctx->minusJoinPoint : ctx->plusJoinPoint;
    const bool innerPlus = ctx->cornerSide == 0;
    const DP vab = edge(ab, innerPlus), vbc = edge(bc, innerPlus);
    DP e1 = sub(inner, vab), e2 = sub(inner, vbc);
    if (ctx->mitreClipped) {
        if (!LineIntersection(A, B, inner, add(inner, vab), &e1))
            e1 = B;
        if (!LineIntersection(B, C, inner, add(inner, vbc), &e2))
            e2 = B;
    }
    out->segEnd = truncated(e1);
    out->nextStart = truncated(e2);
    out->tooShort = !inBox(out->segEnd, a, b) || !inBox(out->nextStart, b, c);
    if (out->tooShort)
        out->segEnd = out->nextStart = b;
}

void LineStyleFinishSegment(LineStyleContext *ctx, POINT, POINT b)
{
    bool restorePolygonal = false;
    if (ctx->cornerPending && !(ctx->figure & kFigureLone) && !ctx->lastSegment) {
        if ((ctx->shapeFlags & kShapeTooShort) && (ctx->shapeFlags & kShapePolygonCorners)) {
            // A polygonal corner of a too-short segment is drawn rounded.
            ctx->shapeFlags = uint16_t((ctx->shapeFlags & ~kShapePolygonCorners) | kShapeRoundCorners);
            restorePolygonal = true;
        }
        ctx->shapeFlags |= kShapeCornerPass;
        switch (ctx->shapeFlags & 0x010E) {
        case 0x0006:
            RoundCorner(ctx, b);
            break;
        case 0x000A:
            PolygonCorner(ctx);
            break;
        case 0x0102:
            MultiLineCornerPass(ctx, b);
            break;
        default:
            ctx->geo = ctx->nextGeo;
            EndCornerPass(ctx);
            break;
        }
    }
    LineEndCap(ctx, b);
    if (ctx->shapeFlags & kShapeTooShort) {
        if (restorePolygonal)
            ctx->shapeFlags = uint16_t((ctx->shapeFlags & ~kShapeRoundCorners) | kShapePolygonCorners);
        ctx->shapeFlags &= uint16_t(~kShapeTooShort);
    }
}

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The sweep from angle `from` to `angle` in the walk's direction, within a
// turn. Angles are on the screen (y down): clockwise is increasing angle.
double sweepTo(const ArcWalkState &w, double angle, double from)
{
    double s = (angle - from) * w.direction;
    while (s < 0)
        s += kTwoPi;
    while (s >= kTwoPi)
        s -= kTwoPi;
    return s;
}

double angleOf(const ArcWalkState &w, double x, double y) { return std::atan2(y - w.cy, x - w.cx); }

} // namespace

int ArcStep(ArcWalkState &w)
{
    if (w.steps++ >= w.maxSteps || w.radius <= 0)
        return 0;
    const POINT cur = w.current;
    const double r = w.radius;
    const double rx = cur.x - w.cx, ry = cur.y - w.cy;
    const double tx = -ry * w.direction, ty = rx * w.direction; // tangent
    // The coordinate that moves faster along the tangent steps by a pixel;
    // the other follows the circle.
    POINT byX = cur, byY = cur;
    {
        byX.x = cur.x + (tx > 0 ? 1 : -1);
        const double d = byX.x - w.cx;
        const double h = std::floor(std::sqrt(std::max(0.0, r * r - d * d)) + 0.5);
        const double side = ry != 0 ? (ry > 0 ? 1 : -1) : (ty > 0 ? 1 : -1);
        byX.y = int(w.cy + side * h);
    }
    {
        byY.y = cur.y + (ty > 0 ? 1 : -1);
        const double d = byY.y - w.cy;
        const double h = std::floor(std::sqrt(std::max(0.0, r * r - d * d)) + 0.5);
        const double side = rx != 0 ? (rx > 0 ? 1 : -1) : (tx > 0 ? 1 : -1);
        byY.x = int(w.cx + side * h);
    }
    // Near 45 degrees both coordinates move about as fast: the step whose
    // other coordinate follows by less is the one that skips no pixel of the
    // rim (stepping x at (3, -3) on a radius of 4 would jump to (4, 0)).
    bool stepX = std::fabs(tx) >= std::fabs(ty);
    if (w.evenRim) {
        // Only a step that goes on along the arc, by less than a radian, is
        // a candidate.
        const auto onward = [&w](POINT p) {
            const double s = sweepTo(w, angleOf(w, p.x, p.y), w.startAngle);
            return s > w.sweptSoFar && s < w.sweptSoFar + 1.0;
        };
        const int jumpX = std::abs(byX.y - cur.y), jumpY = std::abs(byY.x - cur.x);
        if (jumpX != jumpY && onward(byX) && onward(byY))
            stepX = jumpX < jumpY;
    }
    const POINT next = stepX ? byX : byY;
    if (next.x == cur.x && next.y == cur.y)
        return 0;
    double s = sweepTo(w, angleOf(w, next.x, next.y), w.startAngle);
    if (w.sweptSoFar < 1.0 && s > kTwoPi - 1.0)
        s = 0; // a point a hair behind the start, not the far side
    if (s >= w.totalSweep || s + 1e-12 < w.sweptSoFar - 3.0)
        return 0;
    w.sweptSoFar = s;
    w.current = next;
    return 1;
}

void ArcWalk(LineStyleContext *ctx, POINT start, POINT centre, POINT end, int direction, int radius,
             LINEDDAPROC proc)
{
    const LPARAM data = reinterpret_cast<LPARAM>(ctx);
    ArcWalkState w;
    w.cx = centre.x;
    w.cy = centre.y;
    w.direction = direction;
    if (radius <= 0) {
        const double r0 = std::hypot(start.x - w.cx, start.y - w.cy),
                     r1 = std::hypot(end.x - w.cx, end.y - w.cy);
        radius = int(std::floor((r0 + r1) / 2 + ((ctx->shapeFlags & kShapeArcNoRounding) ? 0 : 0.5)));
    }
    w.radius = radius;
    w.evenRim = !(ctx->shapeFlags & kShapeMultiLine) && radius >= 3;
    w.startAngle = angleOf(w, start.x, start.y);
    w.totalSweep = sweepTo(w, angleOf(w, end.x, end.y), w.startAngle);
    w.current = start;
    // A quarter circle has about 1.5 r steps; the bound only stops a walk
    // that a degenerate arc could make endless.
    w.maxSteps = int(8 * w.radius) + 16;
    proc(start.x, start.y, data);
    POINT lastCalled = start;
    while (ArcStep(w)) {
        proc(w.current.x, w.current.y, data);
        lastCalled = w.current;
    }
    if (lastCalled.x != end.x || lastCalled.y != end.y)
        proc(end.x, end.y, data);
}

} // namespace linestyle
