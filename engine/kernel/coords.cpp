/*
 * Builds, tests, grows, moves and fits integer rectangles without keeping any state between calls.
 * The work is done on MAP_COORDRECT; the RECT overloads copy into that form, call the same routine
 * and copy back where the rectangle changes. Moves and growth are computed in 64 bits or in double
 * and brought back through saturate or truncToInt32, so they stop at the 32-bit limits, while
 * WorldRectSize wraps. To gather points, start with WorldRectInit or RectInit, then add them with
 * PtToWorldRect or LineToWorldRect.
 */
#include "engine/kernel/coords.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Callers must widen to 64 bits before adding or subtracting; a sum already wrapped in 32 bits
// could not be recognised here.
int32_t saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// RECT and MAP_COORDRECT share one layout; the Rect helpers work on a copy in
// the world form so that one routine serves both.
MAP_COORDRECT asWorld(const RECT &r) { return {r.left, r.top, r.right, r.bottom}; }
RECT asWindow(const MAP_COORDRECT &r) { return {r.x1, r.y1, r.x2, r.y2}; }

void enlarge(MAP_COORDRECT *rect, double f, double lower, double upper)
{
    // The extent is taken in 64 bits because x2 - x1 can exceed 32 bits. Both half-growths are
    // computed before any edge changes: 0..100 with f = 0.5 gives 25 and becomes -25..125.
    const double dx = double(int64_t(rect->x2) - rect->x1) * f * 0.5;
    const double dy = double(int64_t(rect->y2) - rect->y1) * f * 0.5;
    // Every value is held within the bounds: a strong shrink can turn the
    // rectangle inside out and push x1 past the upper one.
    auto bounded = [&](double v) { return truncToInt32(std::clamp(v, lower, upper)); };
    rect->x1 = bounded(rect->x1 - dx);
    rect->y1 = bounded(rect->y1 - dy);
    rect->x2 = bounded(rect->x2 + dx);
    rect->y2 = bounded(rect->y2 + dy);
}

} // namespace

int32_t truncToInt32(double v)
{
    // NaN fails both comparisons below and would reach the cast, so it is sorted out first.
    if (std::isnan(v))
        return 0;
    if (v >= double(INT32_MAX))
        return INT32_MAX;
    if (v <= double(INT32_MIN))
        return INT32_MIN;
    return int32_t(v);
}

void WorldRectInit(MAP_COORDRECT *rect)
{
    if (rect)
        *rect = kEmptyWorldRect;
}
void RectInit(MAP_COORDRECT *rect) { WorldRectInit(rect); }
void RectInit(RECT *rect)
{
    if (rect)
        *rect = asWindow(kEmptyWorldRect);
}

// Matches only the exact starting value of WorldRectInit; any other rectangle turned inside out is
// not empty in this sense.
int WorldRectIsEmpty(const MAP_COORDRECT *rect)
{
    return rect && rect->x1 == kEmptyWorldRect.x1 && rect->y1 == kEmptyWorldRect.y1 &&
           rect->x2 == kEmptyWorldRect.x2 && rect->y2 == kEmptyWorldRect.y2;
}

// A rectangle fresh from WorldRectInit is not valid, as its x1 lies above its x2.
int WorldRectIsValid(const MAP_COORDRECT *rect)
{
    return rect && rect->x1 <= rect->x2 && rect->y1 <= rect->y2;
}
int RectIsValid(const MAP_COORDRECT *rect) { return WorldRectIsValid(rect); }
int RectIsValid(const RECT *rect)
{
    if (!rect)
        return 0;
    const MAP_COORDRECT r = asWorld(*rect);
    return WorldRectIsValid(&r);
}

void WorldRectSet(MAP_COORDRECT *rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (rect)
        *rect = {x1, y1, x2, y2};
}
void map_rect_Set(MAP_COORDRECT *rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    WorldRectSet(rect, x1, y1, x2, y2);
}

// Copies the fields in order without turning the y axis: top lands in y1 and bottom in y2.
void RectToWorldRect(const RECT *in, MAP_COORDRECT *out)
{
    if (in && out)
        *out = asWorld(*in);
}

int PtToWorldRect(MAP_COORDRECT *rect, const MAP_COORDPT *pt)
{
    if (!rect || !pt)
        return 0;
    // The copy is what the result is compared with at the end. Starting from the empty rectangle,
    // point (5, 7) gives 5, 7, 5, 7 and answers 1; (3, 9) then gives 3, 7, 5, 9; (4, 8) changes
    // nothing and answers 0.
    const MAP_COORDRECT was = *rect;
    // An empty side (either starting value: WorldRectInit's or
    // InitBoundRect's) starts at the point, as its starting maximum may lie
    // above the smallest coordinate. Any other side, one turned inside out
    // included, moves only the edge that the point passes.
    auto emptySide = [](int32_t low, int32_t high) { return low == INT32_MAX && high <= -INT32_MAX; };
    if (emptySide(rect->x1, rect->x2))
        rect->x1 = rect->x2 = pt->x;
    if (emptySide(rect->y1, rect->y2))
        rect->y1 = rect->y2 = pt->y;
    if (pt->x < rect->x1)
        rect->x1 = pt->x;
    if (pt->y < rect->y1)
        rect->y1 = pt->y;
    if (pt->x > rect->x2)
        rect->x2 = pt->x;
    if (pt->y > rect->y2)
        rect->y2 = pt->y;
    return std::memcmp(&was, rect, sizeof was) != 0;
}
int PtToRect(MAP_COORDRECT *rect, const MAP_COORDPT *pt) { return PtToWorldRect(rect, pt); }
int PtToRect(RECT *rect, const POINT *pt)
{
    if (!rect || !pt)
        return 0;
    MAP_COORDRECT r = asWorld(*rect);
    const MAP_COORDPT p{pt->x, pt->y};
    const int moved = PtToWorldRect(&r, &p);
    *rect = asWindow(r);
    return moved;
}
int PtToBoundRect(MAP_COORDRECT *rect, const MAP_COORDPT *pt) { return PtToWorldRect(rect, pt); }

int LineToWorldRect(MAP_COORDRECT *rect, const MAP_COORDPT *points, int32_t n)
{
    if (!rect || !points || n < 1)
        return 0;
    int moved = 0;
    // The |= calls PtToWorldRect for every point, even once moved is 1; a short-circuiting ||
    // would skip the remaining points.
    for (int32_t i = 0; i < n; ++i)
        moved |= PtToWorldRect(rect, &points[i]);
    return moved;
}

MAP_COORDPT WorldRectSize(const MAP_COORDRECT *rect)
{
    if (!rect)
        return {0, 0};
    // Modulo 2^32 on purpose (see the header); unsigned arithmetic keeps it
    // defined.
    return {int32_t(uint32_t(rect->x2) - uint32_t(rect->x1)),
            int32_t(uint32_t(rect->y2) - uint32_t(rect->y1))};
}
MAP_COORDPT RectSize(const MAP_COORDRECT *rect) { return WorldRectSize(rect); }
SIZE RectSize(const RECT *rect)
{
    if (!rect)
        return {0, 0};
    const MAP_COORDRECT r = asWorld(*rect);
    const MAP_COORDPT s = WorldRectSize(&r);
    return {s.x, s.y};
}

// Negative amounts shrink the rectangle and can turn it inside out; the edges are not sorted
// afterwards.
void WorldRectInflate(MAP_COORDRECT *rect, int32_t dx, int32_t dy)
{
    if (!rect)
        return;
    rect->x1 = saturate(int64_t(rect->x1) - dx);
    rect->y1 = saturate(int64_t(rect->y1) - dy);
    rect->x2 = saturate(int64_t(rect->x2) + dx);
    rect->y2 = saturate(int64_t(rect->y2) + dy);
}

void WorldRectMove(MAP_COORDRECT *rect, int32_t dx, int32_t dy)
{
    if (!rect)
        return;
    // Each edge saturates by itself, so a move against the limit loses width:
    // 2147483600..2147483640 moved by 20 becomes 2147483620..2147483647.
    rect->x1 = saturate(int64_t(rect->x1) + dx);
    rect->x2 = saturate(int64_t(rect->x2) + dx);
    rect->y1 = saturate(int64_t(rect->y1) + dy);
    rect->y2 = saturate(int64_t(rect->y2) + dy);
}

void WorldBoundMove(int32_t bound[4], int32_t dx, int32_t dy)
{
    MAP_COORDRECT rect{bound[0], bound[1], bound[2], bound[3]};
    WorldRectMove(&rect, dx, dy);
    bound[0] = rect.x1;
    bound[1] = rect.y1;
    bound[2] = rect.x2;
    bound[3] = rect.y2;
}

void WorldRectMul(MAP_COORDRECT *rect, double factor)
{
    if (!rect)
        return;
    // A negative factor reverses the order of the edges, 1..3 times -1 giving -1..-3;
    // WorldRectMakeNegative sorts them again.
    rect->x1 = truncToInt32(rect->x1 * factor);
    rect->y1 = truncToInt32(rect->y1 * factor);
    rect->x2 = truncToInt32(rect->x2 * factor);
    rect->y2 = truncToInt32(rect->y2 * factor);
}

void WorldRectEnlarge(MAP_COORDRECT *rect, double f)
{
    // These bounds keep INT32_MAX and INT32_MIN out of the result, so it can never equal the empty
    // rectangle. RectEnlarge gives no such assurance.
    if (rect)
        enlarge(rect, f, -2147483647.0, 2147483646.0);
}

void RectEnlarge(MAP_COORDRECT *rect, double f)
{
    if (rect)
        enlarge(rect, f, double(INT32_MIN), double(INT32_MAX));
}
void RectEnlarge(RECT *rect, double f)
{
    if (!rect)
        return;
    MAP_COORDRECT r = asWorld(*rect);
    RectEnlarge(&r, f);
    *rect = asWindow(r);
}

int WorldRectBestFit(const MAP_COORDRECT *aspect, const MAP_COORDRECT *target, MAP_COORDRECT *out)
{
    if (!aspect || !target || !out)
        return 0;
    const int64_t wA = int64_t(aspect->x2) - aspect->x1;
    const int64_t hA = int64_t(aspect->y2) - aspect->y1;
    const int64_t wT = int64_t(target->x2) - target->x1;
    const int64_t hT = int64_t(target->y2) - target->y1;
    if (wA < 1 || hA < 1 || wT < 1 || hT < 1)
        return 0;
    // The larger ratio makes the scaled aspect cover the target on both axes: one side matches and
    // the other has the excess. An aspect of 400 x 100 and a target of 0..100 on both axes give k
    // = 1, dx = 150 and dy = 0, so out spans -150..250 by 0..100.
    const double k = std::max(double(wT) / double(wA), double(hT) / double(hA));
    const double dxd = (double(wA) * k + 0.5 - double(wT)) * 0.5;
    const double dyd = (double(hA) * k + 0.5 - double(hT)) * 0.5;
    const int64_t dx = int64_t(dxd); // both lie within the 64-bit range
    const int64_t dy = int64_t(dyd);
    *out = {saturate(target->x1 - dx), saturate(target->y1 - dy), saturate(target->x2 + dx),
            saturate(target->y2 + dy)};
    return 1;
}

// Only the y axis is touched, and equal values count as nothing to swap.
int WorldRectMakePositive(MAP_COORDRECT *rect)
{
    if (!rect || !(rect->y1 < rect->y2))
        return 0;
    std::swap(rect->y1, rect->y2);
    return 1;
}

int WorldRectMakeNegative(MAP_COORDRECT *rect)
{
    if (!rect)
        return 0;
    // One flag serves both axes, so the answer does not tell which of them was swapped.
    int swapped = 0;
    if (rect->y2 < rect->y1) {
        std::swap(rect->y1, rect->y2);
        swapped = 1;
    }
    if (rect->x2 < rect->x1) {
        std::swap(rect->x1, rect->x2);
        swapped = 1;
    }
    return swapped;
}
int RectMakeNegative(MAP_COORDRECT *rect) { return WorldRectMakeNegative(rect); }
int RectMakeNegative(RECT *rect)
{
    if (!rect)
        return 0;
    MAP_COORDRECT r = asWorld(*rect);
    const int swapped = WorldRectMakeNegative(&r);
    *rect = asWindow(r);
    return swapped;
}

int RectIntersect(MAP_COORDRECT *out, const MAP_COORDRECT *a, const MAP_COORDRECT *b)
{
    if (!out)
        return 0;
    // The result is built in a local, so out may be the same rectangle as a or b. If a or b is
    // null, the zeros stay, the test below fails, and out is cleared.
    MAP_COORDRECT r{0, 0, 0, 0};
    if (a && b)
        r = {std::max(a->x1, b->x1), std::max(a->y1, b->y1), std::min(a->x2, b->x2), std::min(a->y2, b->y2)};
    // An empty intersection is the zero rectangle.
    const bool meet = r.x1 < r.x2 && r.y1 < r.y2;
    *out = meet ? r : MAP_COORDRECT{0, 0, 0, 0};
    // Rectangles that only share an edge do not meet: 0..10 and 10..20 leave 10..10, which fails
    // the strict comparison.
    return meet ? 1 : 0;
}
