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

    bool Contains(const MAP_COORDPT &p)
    {
        const int64_t row = int64_t(p.y) - lowest_;
        if (row < 0 || row >= int64_t(rows_.size()))
            return walk(p);
        Row &r = rows_[size_t(row)];
        if (r.begin == kUnbuilt)
            build(p.y, r);
        // The last span starting at or left of x.
        const auto begin = spans_.begin() + r.begin, end = spans_.begin() + r.end;
        const auto after =
            std::upper_bound(begin, end, int64_t(p.x), [](int64_t x, const Span &s) { return x < s.first; });
        return after != begin && int64_t(p.x) <= std::prev(after)->second;
    }

private:
    using Span = std::pair<int64_t, int64_t>; // whole x from, to (both inside)
    static constexpr size_t kUnbuilt = SIZE_MAX;
    struct Row {
        size_t begin = kUnbuilt, end = 0; // in spans_
    };

    bool walk(const MAP_COORDPT &p) const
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
