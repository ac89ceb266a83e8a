#include "engine/polygon/snap_region.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "engine/polygon/segment_sweep.h"
#include "engine/polygon/snap_rounding.h"

namespace {

// A ring's edges rounded to whole units, with what each group's winding
// count changes by from its left to its right.
struct Edges {
    StepVector<IntSegment> segments;
    StepVector<int32_t> ca, cb;
};

int64_t Rounded(double v) { return int64_t(std::llround(v)); }

Edges EdgesOf(std::span<const SweepRing> rings)
{
    // (Room for every edge at once: growing would write each smaller
    // array on the way, fresh pages the system clears first.)
    size_t total = 0;
    for (const SweepRing &ring : rings)
        total += ring.points.size();
    Edges edges;
    edges.segments.reserve(total);
    edges.ca.reserve(total);
    edges.cb.reserve(total);
    for (const SweepRing &ring : rings) {
        const size_t n = ring.points.size();
        if (n < 3)
            continue;
        // A clockwise ring has its inside on the right of its edges.
        const int32_t turn = RingRunsClockwise(ring.points) ? 1 : -1;
        for (size_t i = 0; i < n; i++) {
            const LPoint &p = ring.points[i], &q = ring.points[(i + 1) % n];
            const IntSegment s{Rounded(p.GetX()), Rounded(p.GetY()), Rounded(q.GetX()), Rounded(q.GetY())};
            if (s.ax == s.bx && s.ay == s.by)
                continue;
            edges.segments.push_back(s);
            edges.ca.push_back(ring.group == 0 ? turn : 0);
            edges.cb.push_back(ring.group == 0 ? 0 : turn);
        }
    }
    return edges;
}

// A piece of the snapped linework from its lesser end to its greater (in
// x, then y), with the change of each group's count from its left (above)
// to its right (below), summed over every edge lying there.
struct Piece {
    GridPoint a, b;
    int32_t ca, cb;
};

StepVector<Piece> PiecesOf(const Edges &edges)
{
    const StepVector<SnappedPiece> snapped = SnapRoundSegments(edges.segments);
    StepVector<Piece> pieces;
    pieces.reserve(snapped.size());
    for (const SnappedPiece &s : snapped) {
        const bool forward = s.a < s.b;
        const int32_t sign = forward ? 1 : -1;
        pieces.push_back({forward ? s.a : s.b, forward ? s.b : s.a, sign * edges.ca[s.segment],
                          sign * edges.cb[s.segment]});
    }
    std::sort(pieces.begin(), pieces.end(),
              [](const Piece &p, const Piece &q) { return p.a != q.a ? p.a < q.a : p.b < q.b; });
    // Pieces on one another become one; where their changes cancel, none.
    size_t kept = 0;
    for (size_t i = 0; i < pieces.size();) {
        Piece sum = pieces[i];
        for (i++; i < pieces.size() && pieces[i].a == sum.a && pieces[i].b == sum.b; i++) {
            sum.ca += pieces[i].ca;
            sum.cb += pieces[i].cb;
        }
        if (sum.ca != 0 || sum.cb != 0)
            pieces[kept++] = sum;
    }
    pieces.resize(kept);
    return pieces;
}

class RegionOf {
public:
    explicit RegionOf(RegionRule rule)
    {
        for (int k = 0; k < 4; k++) {
            const bool a = k & 1, b = k & 2;
            _inside[k] = InRegion(rule, a, b);
        }
    }
    bool Inside(int32_t a, int32_t b) const { return _inside[(a > 0 ? 1 : 0) | (b > 0 ? 2 : 0)]; }

private:
    bool _inside[4] = {};
};

// Pairs of winding counts as tags of 32 bits: small ones by their values,
// the rare others by their place in a list.
class CountTags {
public:
    uint32_t Tag(int32_t a, int32_t b)
    {
        if (a >= -kHalf && a < kHalf && b >= -kHalf && b < kHalf)
            return uint32_t(a + kHalf) << kBits | uint32_t(b + kHalf);
        const auto [at, added] = _places.try_emplace({a, b}, uint32_t(_others.size()));
        if (added)
            _others.push_back({a, b});
        return kSmall + at->second;
    }
    void Counts(uint32_t tag, int32_t *a, int32_t *b) const
    {
        if (tag < kSmall) {
            *a = int32_t(tag >> kBits) - kHalf;
            *b = int32_t(tag & ((uint32_t(1) << kBits) - 1)) - kHalf;
        } else {
            *a = _others[tag - kSmall].first;
            *b = _others[tag - kSmall].second;
        }
    }

private:
    static constexpr int kBits = 12;
    static constexpr int32_t kHalf = int32_t(1) << (kBits - 1);
    static constexpr uint32_t kSmall = uint32_t(1) << (2 * kBits);
    std::vector<std::pair<int32_t, int32_t>> _others;
    std::map<std::pair<int32_t, int32_t>, uint32_t> _places;
};

// The pieces on the region's boundary, each directed with the region on
// its right. The pieces meet only at their ends, so the counts below each
// piece are those above the piece below it, found where it starts.
StepVector<std::pair<GridPoint, GridPoint>> BoundaryOf(const StepVector<Piece> &pieces, RegionRule rule)
{
    StepVector<IntSegment> segments;
    segments.reserve(pieces.size());
    for (const Piece &p : pieces)
        segments.push_back({p.a.x, p.a.y, p.b.x, p.b.y});
    // The counts below each piece, beside its changes. The pieces going on
    // from an event start there, one after another in their order; the
    // counts above each one go with it along the sweep's line as a tag, so
    // that those above the piece below an event are read beside it, not
    // from anywhere in the counts (a cache miss each on large inputs).
    struct Counts {
        int32_t belowA, belowB, ca, cb;
    };
    StepVector<Counts> counts(pieces.size());
    for (size_t k = 0; k < pieces.size(); k++)
        counts[k] = {0, 0, pieces[k].ca, pieces[k].cb};
    CountTags tags;
    SweepSegments(segments, [&](const SegmentEvent &event) {
        int32_t a = 0, b = 0;
        if (event.below >= 0)
            tags.Counts(event.belowTag, &a, &b);
        for (size_t i = 0; i < event.onwards.size(); i++) {
            Counts &c = counts[event.onwards[i]];
            c.belowA = a;
            c.belowB = b;
            a -= c.ca;
            b -= c.cb;
            event.tags[i] = tags.Tag(a, b);
        }
    });
    const RegionOf region(rule);
    StepVector<std::pair<GridPoint, GridPoint>> boundary;
    for (size_t k = 0; k < pieces.size(); k++) {
        const Counts &c = counts[k];
        const bool below = region.Inside(c.belowA, c.belowB),
                   above = region.Inside(c.belowA - c.ca, c.belowB - c.cb);
        if (below != above)
            boundary.push_back(below ? std::pair{pieces[k].a, pieces[k].b}
                                     : std::pair{pieces[k].b, pieces[k].a});
    }
    return boundary;
}

} // namespace

SweepOutcome SnapRoundRegion(std::span<const SweepRing> rings, RegionRule rule,
                             const std::function<void(std::span<const GridPoint>)> &take)
{
    // Far beyond the map's 32-bit range (or not a number) the exact
    // products would outgrow their 128 bits.
    constexpr double kLimit = 8589934592.0; // 2^33
    for (const SweepRing &ring : rings)
        for (const LPoint &p : ring.points)
            if (!(std::fabs(p.GetX()) <= kLimit && std::fabs(p.GetY()) <= kLimit))
                return SweepOutcome::LOST;
    TraceLatticeEdges(BoundaryOf(PiecesOf(EdgesOf(rings)), rule), take);
    return SweepOutcome::DONE;
}
