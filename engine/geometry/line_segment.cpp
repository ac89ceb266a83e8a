#include "engine/geometry/line_segment.h"

#include "engine/geometry/integer_math.h"

#include <algorithm>
#include <array>
#include <cmath>

int LinesegmentPointsGet(const Linesegment *segment, MAP_COORDPT *first, MAP_COORDPT *second)
{
    if (!segment)
        return 0;
    if (first)
        *first = {segment->x1, segment->y1};
    if (second)
        *second = {segment->x2, segment->y2};
    return 1;
}

int LinesegmentPointsSet(Linesegment *segment, const MAP_COORDPT *first, const MAP_COORDPT *second)
{
    if (!segment || !first || !second)
        return 0;
    *segment = {first->x, first->y, second->x, second->y};
    return 1;
}

int LinesegmentEndPointSet(Linesegment *segment, const MAP_COORDPT *point)
{
    if (!segment || !point)
        return 0;
    segment->x2 = point->x;
    segment->y2 = point->y;
    return 1;
}

int LinesegmentMedian(const Linesegment *segment, MAP_COORDPT *point)
{
    if (!segment || !point)
        return 0;
    // The halves of 64-bit sums always fit 32 bits again.
    point->x = int32_t((int64_t(segment->x1) + segment->x2) / 2);
    point->y = int32_t((int64_t(segment->y1) + segment->y2) / 2);
    return 1;
}

int LinesegmentCopy(const Linesegment *source, Linesegment *destination)
{
    if (!source || !destination)
        return 0;
    *destination = *source;
    return 1;
}

namespace {

using Wide = __int128;

Wide magnitude(Wide v) { return v < 0 ? -v : v; }

// The quotient n / d (d > 0) rounded half away from zero, kept on the
// 32-bit plane.
int32_t roundQuotient(Wide n, Wide d)
{
    const Wide q = n >= 0 ? (2 * n + d) / (2 * d) : -((-2 * n + d) / (2 * d));
    return int32_t(std::clamp<Wide>(q, INT32_MIN, INT32_MAX));
}

} // namespace

int LinesegmentIntersection(const Linesegment *a, const Linesegment *b, MAP_COORDPT *point)
{
    if (!a || !b)
        return 0;
    const int64_t ax0 = std::min(a->x1, a->x2), ax1 = std::max(a->x1, a->x2);
    const int64_t ay0 = std::min(a->y1, a->y2), ay1 = std::max(a->y1, a->y2);
    const int64_t bx0 = std::min(b->x1, b->x2), bx1 = std::max(b->x1, b->x2);
    const int64_t by0 = std::min(b->y1, b->y2), by1 = std::max(b->y1, b->y2);
    if (ax0 - 2 > bx1 || ay0 - 2 > by1 || ax1 + 2 < bx0 || ay1 + 2 < by0)
        return 0;
    // Exactly, in 128 bits: products of the 33-bit differences of nearly
    // parallel segments across the plane lose in doubles the digits the
    // meeting point depends on (it came out beyond both segments).
    const int64_t dx1 = int64_t(a->x2) - a->x1, dy1 = int64_t(a->y2) - a->y1;
    const int64_t dx2 = int64_t(b->x2) - b->x1, dy2 = int64_t(b->y2) - b->y1;
    Wide d = Wide(dy2) * dx1 - Wide(dx2) * dy1;
    if (d == 0)
        return 0;
    const int64_t ex = int64_t(b->x1) - a->x1, ey = int64_t(a->y1) - b->y1;
    Wide t = Wide(ex) * dy2 + Wide(ey) * dx2; // t = t / d
    Wide u = Wide(ex) * dy1 + Wide(ey) * dx1; // u = u / d
    if (d < 0) {
        d = -d;
        t = -t;
        u = -u;
    }
    // The point less the first point, times d.
    const Wide px = Wide(dx1) * t, py = Wide(dy1) * t;
    // Within half a unit of the point (qx, qy) given less the first point.
    const auto within = [&](int64_t qx, int64_t qy) {
        return 2 * magnitude(px - Wide(qx) * d) <= d && 2 * magnitude(py - Wide(qy) * d) <= d;
    };
    if (t < 0 && !within(0, 0))
        return 0;
    if (t > d && !within(dx1, dy1))
        return 0;
    if (u < 0 && !within(ex, -ey))
        return 0;
    if (u > d && !within(int64_t(b->x2) - a->x1, int64_t(b->y2) - a->y1))
        return 0;
    if (point)
        *point = {roundQuotient(Wide(a->x1) * d + px, d), roundQuotient(Wide(a->y1) * d + py, d)};
    return 1;
}

int LineSegmentsIntersect(const MAP_COORDPT *p1, const MAP_COORDPT *p2, const MAP_COORDPT *p3,
                          const MAP_COORDPT *p4)
{
    if (!p1 || !p2 || !p3 || !p4)
        return 0;
    if (p1->x == p2->x && p1->y == p2->y && p3->x == p4->x && p3->y == p4->y)
        return 0;
    // Each segment that is no point against the other's ends: the signs of
    // the cross products of differences of 32-bit coordinates (33 bits),
    // exact in 128 bits.
    bool collinear = true;
    for (const auto &[a, b, c, d] : {std::array{p1, p2, p3, p4}, std::array{p3, p4, p1, p2}}) {
        if (a->x == b->x && a->y == b->y)
            continue;
        const int64_t dx = int64_t(b->x) - a->x, dy = int64_t(b->y) - a->y;
        const int sc = DetSgn64(dx, dy, int64_t(c->x) - a->x, int64_t(c->y) - a->y);
        const int sd = DetSgn64(dx, dy, int64_t(d->x) - a->x, int64_t(d->y) - a->y);
        if (sc != 0 && sc == sd)
            return 0;
        collinear = collinear && sc == 0 && sd == 0;
    }
    if (!collinear)
        return 1;
    // On one line the segments meet only where their extents overlap; pieces
    // that lie apart on the line do not cross.
    return std::max(std::min(p1->x, p2->x), std::min(p3->x, p4->x)) <=
               std::min(std::max(p1->x, p2->x), std::max(p3->x, p4->x)) &&
           std::max(std::min(p1->y, p2->y), std::min(p3->y, p4->y)) <=
               std::min(std::max(p1->y, p2->y), std::max(p3->y, p4->y));
}
