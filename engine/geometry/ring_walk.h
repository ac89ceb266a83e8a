// The even-odd walk of a ring that decides whether a point lies inside it,
// inline for the callers that ask it of many points.
#pragma once

#include "engine/kernel/coords.h"

#include <algorithm>
#include <cstdint>

namespace ring_walk {

// One edge's contribution to the leftward ray from p: 1 when it crosses,
// -1 when p lies on it in a way that makes p inside, else 0.
inline int RayCrossing(int64_t px, int64_t py, int64_t sx, int64_t sy, int64_t ex, int64_t ey)
{
    if (sx > px && ex > px)
        return 0;
    if ((sx == px && sy == py) || (ex == px && ey == py))
        return -1;
    if (sy == ey) {
        if (sy == py && std::min(sx, ex) < px && px < std::max(sx, ex))
            return -1;
        return 0;
    }
    if (ey == py)
        return (ex < px && ey > sy) ? 1 : 0;
    if (sy == py)
        return (sx < px && sy > ey) ? 1 : 0;
    if ((sy < py) == (ey < py))
        return 0; // both ends on one side of the ray's line
    if (sx <= px && ex <= px)
        return 1;
    // The crossing x is left of p exactly when sx + dx (py - sy) / dy < px;
    // compared without division, in 128 bits.
    const int64_t dy = ey - sy;
    const __int128 lhs = __int128(ex - sx) * (py - sy);
    const __int128 rhs = __int128(px - sx) * dy;
    return (dy > 0 ? lhs < rhs : lhs > rhs) ? 1 : 0;
}

// Even-odd count of the ring's edges crossing the ray from p to the left;
// 1 as soon as p lies on an edge. pointAt(k) gives vertex k of n.
template <typename PointAt>
inline int RingContains(uint32_t n, const MAP_COORDPT &p, PointAt pointAt)
{
    const int64_t px = p.x, py = p.y;
    uint32_t count = 0;
    MAP_COORDPT s = pointAt(n - 1);
    for (uint32_t k = 0; k < n; ++k) {
        const MAP_COORDPT e = pointAt(k);
        const int c = RayCrossing(px, py, s.x, s.y, e.x, e.y);
        if (c < 0)
            return 1;
        count += uint32_t(c);
        s = e;
    }
    return count & 1;
}

} // namespace ring_walk
