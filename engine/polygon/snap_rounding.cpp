#include "engine/polygon/snap_rounding.h"

#include <algorithm>
#include <limits>

#include "engine/polygon/segment_sweep.h"

namespace {

IntSegment Ordered(const GridPoint &p, const GridPoint &q)
{
    const bool forward = p.x != q.x ? p.x < q.x : p.y < q.y;
    const GridPoint &a = forward ? p : q, &b = forward ? q : p;
    return {a.x, a.y, b.x, b.y};
}

// The rounded points where segments cross, with every end: the hot pixels'
// centres, each once.
std::vector<GridPoint> HotPixels(std::span<const SnappedPiece> pieces)
{
    std::vector<IntSegment> ordered;
    ordered.reserve(pieces.size());
    std::vector<GridPoint> hot;
    hot.reserve(2 * pieces.size());
    for (const SnappedPiece &piece : pieces) {
        ordered.push_back(Ordered(piece.a, piece.b));
        hot.push_back(piece.a);
        hot.push_back(piece.b);
    }
    SweepSegments(ordered, [&](const SegmentEvent &event) {
        const ExactPoint &p = event.point;
        if (p.d != 1)
            hot.push_back({exact::RoundedQuotient(p.x, p.d), exact::RoundedQuotient(p.y, p.d)});
        else if (event.through.size() > 1)
            hot.push_back({int64_t(p.x), int64_t(p.y)});
    });
    std::sort(hot.begin(), hot.end());
    hot.erase(std::unique(hot.begin(), hot.end()), hot.end());
    return hot;
}

struct PixelHit {
    uint32_t piece;
    GridPoint pixel;
};

// Every hot pixel each piece meets. A pixel is the square of the points
// that round to its centre, [x - 1/2, x + 1/2) by [y - 1/2, y + 1/2): a
// piece with whole ends touches the border of a square it does not enter
// only at a corner, and of those the pixel holds the lower left one (taken
// in at every corner, a touch would bend the piece back and forth between
// the squares around it; taken at none, two pieces crossing at a corner
// would both pass the pixel the crossing rounds to). A segment enters a
// square where it meets one of the square's diagonals other than at their
// ends (an end of a piece, being whole, lies in no square but its own,
// whose diagonals cross there): the diagonals join the pieces, all at twice
// the scale so that their ends are whole, in a sweep that reports every
// point where they meet.
// The hot pixels (sorted) that lie within a unit of a piece's box: after
// the first round only a few pieces are left, and the pixels far from all
// of them need no diagonals. The pixels in each piece's band of columns are
// looked at, up to a few times the pixels' count; beyond that all are
// taken.
std::vector<GridPoint> NearPixels(std::span<const SnappedPiece> pieces, std::span<const GridPoint> hot)
{
    std::vector<char> marked(hot.size(), 0);
    size_t looked = 0;
    for (const SnappedPiece &p : pieces) {
        const int64_t x0 = std::min(p.a.x, p.b.x) - 1, x1 = std::max(p.a.x, p.b.x) + 1;
        const int64_t y0 = std::min(p.a.y, p.b.y) - 1, y1 = std::max(p.a.y, p.b.y) + 1;
        auto at =
            std::lower_bound(hot.begin(), hot.end(), GridPoint{x0, std::numeric_limits<int64_t>::min()});
        for (; at != hot.end() && at->x <= x1; ++at) {
            if (++looked > 4 * hot.size() + 64)
                return {hot.begin(), hot.end()};
            if (at->y >= y0 && at->y <= y1)
                marked[size_t(at - hot.begin())] = 1;
        }
    }
    std::vector<GridPoint> near;
    for (size_t i = 0; i < hot.size(); i++)
        if (marked[i])
            near.push_back(hot[i]);
    return near;
}

std::vector<PixelHit> PixelHits(std::span<const SnappedPiece> pieces, std::span<const GridPoint> hot)
{
    const std::vector<GridPoint> near = NearPixels(pieces, hot);
    std::vector<IntSegment> segments;
    segments.reserve(pieces.size() + 2 * near.size());
    for (const SnappedPiece &p : pieces)
        segments.push_back(Ordered({2 * p.a.x, 2 * p.a.y}, {2 * p.b.x, 2 * p.b.y}));
    const uint32_t pieceCount = uint32_t(pieces.size());
    for (const GridPoint &h : near) {
        const int64_t cx = 2 * h.x, cy = 2 * h.y;
        segments.push_back({cx - 1, cy - 1, cx + 1, cy + 1});
        segments.push_back({cx - 1, cy + 1, cx + 1, cy - 1});
    }
    std::vector<PixelHit> hits;
    std::vector<uint32_t> found;
    SweepSegments(segments, [&](const SegmentEvent &event) {
        if (event.through.size() < 2)
            return;
        found.clear();
        bool anyPiece = false;
        const ExactPoint &p = event.point;
        for (const uint32_t s : event.through) {
            if (s < pieceCount) {
                anyPiece = true;
                continue;
            }
            // A diagonal's end is a corner of its pixel, which a piece
            // through it only touches (or enters across the other
            // diagonal, met elsewhere); of the corners the pixel holds the
            // lower left one only, where the first diagonal starts.
            const IntSegment &diagonal = segments[s];
            const bool lowerLeft = (s - pieceCount) % 2 == 0 && p.x == diagonal.ax && p.y == diagonal.ay;
            const bool corner = p.d == 1 && ((p.x == diagonal.ax && p.y == diagonal.ay) ||
                                             (p.x == diagonal.bx && p.y == diagonal.by));
            if (!corner || lowerLeft)
                found.push_back((s - pieceCount) / 2);
        }
        if (!anyPiece || found.empty())
            return;
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        for (const uint32_t s : event.through)
            if (s < pieceCount)
                for (const uint32_t pixel : found)
                    hits.push_back({s, near[pixel]});
    });
    return hits;
}

constexpr int kRounds = 64;

} // namespace

std::vector<SnappedPiece> SnapRoundSegments(std::span<const IntSegment> segments)
{
    std::vector<SnappedPiece> current;
    current.reserve(segments.size());
    for (uint32_t i = 0; i < segments.size(); i++) {
        const IntSegment &s = segments[i];
        if (s.ax != s.bx || s.ay != s.by)
            current.push_back({{s.ax, s.ay}, {s.bx, s.by}, i});
    }
    const std::vector<GridPoint> hot = HotPixels(current);
    std::vector<SnappedPiece> done, next;
    done.reserve(current.size());
    std::vector<GridPoint> chain;
    // A few rounds settle every piece; the bound only guards the loop.
    for (int round = 0; !current.empty(); round++) {
        if (round == kRounds) {
            done.insert(done.end(), current.begin(), current.end());
            break;
        }
        std::vector<PixelHit> hits = PixelHits(current, hot);
        std::sort(hits.begin(), hits.end(), [](const PixelHit &p, const PixelHit &q) {
            return p.piece != q.piece ? p.piece < q.piece : p.pixel < q.pixel;
        });
        hits.erase(std::unique(hits.begin(), hits.end(),
                               [](const PixelHit &p, const PixelHit &q) {
                                   return p.piece == q.piece && p.pixel == q.pixel;
                               }),
                   hits.end());
        next.clear();
        size_t k = 0;
        for (uint32_t i = 0; i < current.size(); i++) {
            const SnappedPiece &piece = current[i];
            chain.clear();
            for (; k < hits.size() && hits[k].piece == i; k++)
                if (hits[k].pixel != piece.a && hits[k].pixel != piece.b)
                    chain.push_back(hits[k].pixel);
            if (chain.empty()) {
                done.push_back(piece);
                continue;
            }
            // The pixels in the order the piece passes them: by their
            // centres' projections on it (a piece runs monotonously in x
            // and y, so two pixels it meets lie apart along it).
            const Int128 dx = piece.b.x - piece.a.x, dy = piece.b.y - piece.a.y;
            auto along = [&](const GridPoint &h) { return (h.x - piece.a.x) * dx + (h.y - piece.a.y) * dy; };
            std::sort(chain.begin(), chain.end(), [&](const GridPoint &p, const GridPoint &q) {
                const Int128 u = along(p), v = along(q);
                if (u != v)
                    return u < v;
                if (p.x != q.x)
                    return dx >= 0 ? p.x < q.x : p.x > q.x;
                return dy >= 0 ? p.y < q.y : p.y > q.y;
            });
            // A piece between two points on the segment lies on it and
            // meets no pixel the segment did not: it is done.
            const IntSegment &line = segments[piece.segment];
            auto onLine = [&](const GridPoint &h) { return exact::Side(line, h.x, h.y) == 0; };
            GridPoint at = piece.a;
            bool atOnLine = onLine(at);
            auto add = [&](const GridPoint &to) {
                const bool toOnLine = onLine(to);
                (atOnLine && toOnLine ? done : next).push_back({at, to, piece.segment});
                at = to;
                atOnLine = toOnLine;
            };
            for (const GridPoint &h : chain)
                add(h);
            add(piece.b);
        }
        current.swap(next);
    }
    return done;
}
