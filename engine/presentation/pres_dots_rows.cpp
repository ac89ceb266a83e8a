#include "engine/presentation/pres_dots_rows.h"

namespace {

// The most rows kept for a drawing.
constexpr int64_t kMostRows = int64_t(1) << 18;

// floor(a / b) for b > 0.
int64_t floorDivide(__int128 a, int64_t b)
{
    __int128 q = a / b;
    if (a % b != 0 && a < 0)
        --q;
    return int64_t(q);
}

// Sorts v; a row's few crossings and pieces by insertion, without the
// general sort's set-up.
template <typename T>
void sortFew(std::vector<T> &v)
{
    if (v.size() > 16) {
        std::sort(v.begin(), v.end());
        return;
    }
    for (size_t k = 1; k < v.size(); ++k) {
        const T item = v[k];
        size_t at = k;
        for (; at > 0 && item < v[at - 1]; --at)
            v[at] = v[at - 1];
        v[at] = item;
    }
}

} // namespace

void DotRingRows::Reset(const MAP_COORDPT *points, uint32_t n, int32_t lowestRow, int32_t highestRow,
                        bool keepRows)
{
    points_ = points;
    n_ = n;
    lowest_ = lowestRow;
    rows_.clear();
    spans_.clear();
    const int64_t rows = int64_t(highestRow) - lowestRow + 1;
    if (keepRows && points && n >= 3 && rows > 0 && rows <= kMostRows)
        rows_.assign(size_t(rows), Row{});
}

bool DotRingRows::WorthKeeping(const MAP_COORDPT *points, uint32_t n, int64_t rows,
                               int64_t expectedCandidates)
{
    if (!points || n < 3 || rows <= 0)
        return false;
    if (n >= 8 && rows * 2 <= expectedCandidates)
        return true;
    if (rows > expectedCandidates * int64_t(n))
        return false;
    MAP_COORDPT s = points[n - 1];
    for (uint32_t k = 0; k < n; ++k) {
        if (s.x != points[k].x && s.y != points[k].y)
            return false;
        s = points[k];
    }
    return true;
}

// A candidate outside the rows, in a row not yet built or in one of many
// spans.
bool DotRingRows::containsFar(MAP_COORDPT p)
{
    const int64_t row = int64_t(p.y) - lowest_;
    if (row < 0 || row >= int64_t(rows_.size()))
        return walk(p);
    Row &r = rows_[size_t(row)];
    if (!r.Built())
        build(p.y, r);
    // The last span starting at or left of x.
    const auto begin = spans_.begin() + ptrdiff_t(r.begin), end = spans_.begin() + ptrdiff_t(r.end);
    const auto after =
        std::upper_bound(begin, end, int64_t(p.x), [](int64_t x, const Span &s) { return x < s.first; });
    return after != begin && int64_t(p.x) <= std::prev(after)->second;
}

// The rules of the walk, for the points of row y: a vertex and a point
// inside a horizontal edge are inside; an edge that is not horizontal
// counts for a point when the edge's crossing of the row lies left of it
// (a vertical edge: at or left of it), an end on the row counting only as
// the edge's upper end; odd counts are inside. Each crossing becomes the
// first whole x it counts for, so that the row's inside spans run between
// pairs of them in order. A row that no vertex lies on and only vertical
// edges cross has the spans of every row between the nearest vertices'
// heights below and above it.
void DotRingRows::build(int32_t y, Row &row)
{
    const int64_t py = y;
    from_.clear();
    pieces_.clear();
    bool shared = true;
    int64_t below = INT64_MIN, above = INT64_MAX;
    MAP_COORDPT s = points_[n_ - 1];
    for (uint32_t k = 0; k < n_; ++k) {
        const MAP_COORDPT e = points_[k];
        const int64_t sx = s.x, sy = s.y, ex = e.x, ey = e.y;
        s = e;
        // Each vertex starts one edge.
        if (sy == py) {
            pieces_.emplace_back(sx, sx);
            shared = false;
        } else if (sy < py) {
            below = std::max(below, sy);
        } else {
            above = std::min(above, sy);
        }
        if (sy == ey) {
            if (sy == py)
                pieces_.emplace_back(std::min(sx, ex), std::max(sx, ex));
        } else if (ey == py) {
            if (ey > sy)
                from_.push_back(ex + 1);
        } else if (sy == py) {
            if (sy > ey)
                from_.push_back(sx + 1);
        } else if ((sy < py) != (ey < py)) {
            if (sx == ex) {
                from_.push_back(sx);
            } else {
                shared = false;
                // The crossing, sx + (ex - sx)(py - sy) / (ey - sy), counts
                // from the whole number after its floor.
                __int128 across = __int128(ex - sx) * (py - sy);
                int64_t dy = ey - sy;
                if (dy < 0) {
                    across = -across;
                    dy = -dy;
                }
                from_.push_back(sx + floorDivide(across, dy) + 1);
            }
        }
    }
    sortFew(from_);
    for (size_t k = 0; k < from_.size(); k += 2) {
        const int64_t to = k + 1 < from_.size() ? from_[k + 1] - 1 : INT64_MAX;
        if (from_[k] <= to)
            pieces_.emplace_back(from_[k], to);
    }
    sortFew(pieces_);
    row.begin = spans_.size();
    for (const Span &piece : pieces_) {
        if (spans_.size() > row.begin && piece.first <= spans_.back().second)
            spans_.back().second = std::max(spans_.back().second, piece.second);
        else
            spans_.push_back(piece);
    }
    row.end = spans_.size();
    if (shared)
        share(below, above, row);
}

void DotRingRows::share(int64_t below, int64_t above, const Row &row)
{
    const int64_t first = std::max(below + 1, lowest_) - lowest_;
    const int64_t last = std::min(above - 1, lowest_ + int64_t(rows_.size()) - 1) - lowest_;
    const Row kept = row;
    for (int64_t r = first; r <= last; ++r)
        rows_[size_t(r)] = kept;
}
