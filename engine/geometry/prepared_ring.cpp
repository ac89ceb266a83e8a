#include "engine/geometry/prepared_ring.h"

#include "engine/geometry/ring_walk.h"

#include <algorithm>

PreparedRing::PreparedRing(const MAP_COORDPT *points, uint32_t n, const MAP_COORDRECT *bound)
{
    if (!points || n < 3)
        return;
    MAP_COORDRECT r{points[0].x, points[0].y, points[0].x, points[0].y};
    int64_t heights = 0;
    for (uint32_t k = 0; k < n; ++k) {
        const MAP_COORDPT s = points[k ? k - 1 : n - 1], e = points[k];
        r = {std::min(r.x1, e.x), std::min(r.y1, e.y), std::max(r.x2, e.x), std::max(r.y2, e.y)};
        heights += e.y > s.y ? int64_t(e.y) - s.y : int64_t(s.y) - e.y;
    }
    if (bound)
        r = {std::max(r.x1, bound->x1), std::max(r.y1, bound->y1), std::min(r.x2, bound->x2),
             std::min(r.y2, bound->y2)};
    bound_ = r;
    if (r.x1 > r.x2 || r.y1 > r.y2)
        return; // nothing can be inside
    // Bands as high as the edges are on average: an edge then lies in about
    // two bands, and a band holds about the edges that cross its height.
    bandHeight_ = std::max<int64_t>(1, (heights + n - 1) / n);
    const int64_t low = bound_.y1;
    const auto bandOf = [&](int64_t y) {
        return uint32_t((std::clamp<int64_t>(y, low, bound_.y2) - low) / bandHeight_);
    };
    const uint32_t bands = bandOf(bound_.y2) + 1;
    bandStart_.assign(size_t(bands) + 1, 0);
    // Calls visit(band, s, e) for each band of each edge that can reach a
    // point inside the bound (not those wholly above or below it).
    const auto eachBand = [&](auto &&visit) {
        for (uint32_t k = 0; k < n; ++k) {
            const MAP_COORDPT s = points[k ? k - 1 : n - 1], e = points[k];
            if (std::max(s.y, e.y) < bound_.y1 || std::min(s.y, e.y) > bound_.y2)
                continue;
            for (uint32_t b = bandOf(std::min(s.y, e.y)), last = bandOf(std::max(s.y, e.y)); b <= last; ++b)
                visit(b, s, e);
        }
    };
    eachBand([&](uint32_t b, const MAP_COORDPT &, const MAP_COORDPT &) { ++bandStart_[b + 1]; });
    for (uint32_t b = 0; b < bands; ++b)
        bandStart_[b + 1] += bandStart_[b];
    edges_.resize(bandStart_[bands]);
    std::vector<uint32_t> next(bandStart_.begin(), bandStart_.end() - 1);
    eachBand([&](uint32_t b, const MAP_COORDPT &s, const MAP_COORDPT &e) {
        edges_[next[b]++] = {s.x, s.y, e.x, e.y};
    });
}

int PreparedRing::Contains(const MAP_COORDPT &p) const
{
    if (edges_.empty() || p.x < bound_.x1 || p.x > bound_.x2 || p.y < bound_.y1 || p.y > bound_.y2)
        return 0;
    const size_t band = size_t((int64_t(p.y) - bound_.y1) / bandHeight_);
    const int64_t px = p.x, py = p.y;
    uint32_t count = 0;
    for (uint32_t i = bandStart_[band], end = bandStart_[band + 1]; i < end; ++i) {
        const Edge &g = edges_[i];
        const int c = ring_walk::RayCrossing(px, py, g.sx, g.sy, g.ex, g.ey);
        if (c < 0)
            return 1;
        count += uint32_t(c);
    }
    return count & 1;
}
