// Whether a dot density drawing's candidates lie inside its polygon, with
// PointRingContainsPoint's answer for every point, worked out a row at a
// time: the ring's crossings of a row are found once, on the first
// candidate in it, and kept as the row's inside spans, so that each further
// candidate is a look-up among a few spans rather than a walk of the ring.
#pragma once

#include "engine/geometry/ring_walk.h"
#include "engine/kernel/coords.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class DotRingRows {
public:
    // Whether rows are worth keeping for a drawing: a row costs about a walk
    // of the ring, and the rows between two vertices' heights that only
    // vertical edges cross share one. So for rings of several edges and rows
    // that take a few candidates each, and for rings of vertical and
    // horizontal edges alone, whose rows are mostly shared, unless there
    // are many more rows than the candidates' walks would take edges.
    static bool WorthKeeping(const MAP_COORDPT *points, uint32_t n, int64_t rows, int64_t expectedCandidates);
    // The ring (n points, kept by the caller while it is asked) and the rows
    // its candidates fall in, lowest to highest; without keepRows, or for
    // millions of rows, every candidate walks the ring.
    void Reset(const MAP_COORDPT *points, uint32_t n, int32_t lowestRow, int32_t highestRow, bool keepRows);

    // By value: a point in a register.
    bool Contains(MAP_COORDPT p)
    {
        // A built row's few spans are looked through here, the rest out of
        // line.
        const uint64_t row = uint64_t(int64_t(p.y) - lowest_);
        if (row < rows_.size()) {
            const Row &r = rows_[row];
            if (r.end - r.begin <= kScannedSpans) {
                const int64_t x = p.x;
                for (size_t k = r.begin; k < r.end; ++k) {
                    if (x < spans_[k].first)
                        return false;
                    if (x <= spans_[k].second)
                        return true;
                }
                return false;
            }
        }
        return containsFar(p);
    }

private:
    using Span = std::pair<int64_t, int64_t>; // whole x from, to (both inside)
    static constexpr size_t kScannedSpans = 8;
    // In spans_; an unbuilt row ends before it begins, so that its count of
    // spans, end - begin, wraps past any scanned.
    struct Row {
        size_t begin = 1, end = 0;
        bool Built() const { return end >= begin; }
    };

    bool containsFar(MAP_COORDPT p);

    bool walk(MAP_COORDPT p) const
    {
        return points_ && n_ >= 3 &&
               ring_walk::RingContains(n_, p, [this](uint32_t k) { return points_[k]; });
    }
    void build(int32_t y, Row &row);
    void share(int64_t below, int64_t above, const Row &row);

    const MAP_COORDPT *points_ = nullptr;
    uint32_t n_ = 0;
    int64_t lowest_ = 0;
    std::vector<Row> rows_;
    std::vector<Span> spans_;
    std::vector<int64_t> from_; // a row's crossings, as the first x they count for
    std::vector<Span> pieces_;  // a row's spans before they are joined
};
