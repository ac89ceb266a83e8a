// A ring made ready for many point-in-ring questions: its edges are sorted
// into horizontal bands of the ring's height, so that a question walks only
// the edges of its point's band instead of the whole ring. Only an edge that
// reaches the point's height can cross its ray or hold the point, and every
// such edge lies in the band, so the answers are those of
// ring_walk::RingContains to the bit. It keeps its own copy of the edges:
// make it again when the ring changes.
#pragma once

#include "engine/kernel/coords.h"

#include <cstdint>
#include <vector>

class PreparedRing {
public:
    PreparedRing() = default;
    // The ring of n points (closed from the last to the first). With bound,
    // points outside that rectangle are outside, as for a polygon object
    // whose stored rectangle is asked first.
    PreparedRing(const MAP_COORDPT *points, uint32_t n, const MAP_COORDRECT *bound = nullptr);

    // 1 inside or on the ring, 0 outside (and for fewer than 3 points).
    int Contains(const MAP_COORDPT &p) const;
    bool Empty() const { return edges_.empty(); }

private:
    struct Edge {
        int32_t sx, sy, ex, ey;
    };
    MAP_COORDRECT bound_{};
    int64_t bandHeight_ = 1;
    std::vector<uint32_t> bandStart_; // band b's edges: [bandStart_[b], bandStart_[b + 1])
    std::vector<Edge> edges_;
};
