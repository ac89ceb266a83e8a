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

// The hot pixels near each segment are gathered once: every one whose
// centre lies within kNear units of the segment in x and in y. A piece the
// segment's rounds make keeps its ends within kNear - 1/2 of the segment
// in the first rounds, and every pixel it meets is then among these, so
// that the rounds test only these instead of sweeping the pieces again.
constexpr int64_t kNear = 2;

// A segment and a hot pixel near it.
struct NearPair {
    uint32_t segment;
    GridPoint pixel;
};

// The rounded points where segments cross, with every end: the hot pixels'
// centres, each once. On the way, the segments near each: a segment no
// steeper than diagonal within kNear of a pixel reaches the vertical of
// the point the pixel was made of within 2 kNear + 1/2 of the pixel's
// centre, unless it ends within 2 kNear of it.
StepVector<GridPoint> HotPixels(std::span<const SnappedPiece> pieces, StepVector<NearPair> *near)
{
    StepVector<IntSegment> ordered;
    ordered.reserve(pieces.size());
    StepVector<GridPoint> hot;
    hot.reserve(2 * pieces.size());
    for (size_t i = 0; i < pieces.size(); i++) {
        const SnappedPiece &piece = pieces[i];
        ordered.push_back(Ordered(piece.a, piece.b));
        hot.push_back(piece.a);
        // (A ring's next piece starts where this one ends.)
        if (i + 1 == pieces.size() || pieces[i + 1].a != piece.b)
            hot.push_back(piece.b);
    }
    // (Room for a pixel or two near each piece, without copying.)
    near->reserve(3 * pieces.size());
    // Each piece is its whole segment unless some segment was a single
    // point: then no piece need be looked up for its segment.
    bool identity = true;
    for (size_t i = 0; i < pieces.size() && identity; i++)
        identity = pieces[i].segment == i;
    SweepSegmentsNearEvents(
        ordered,
        [&](const SegmentEvent &event) {
            // (The ends are listed already: a ring's every vertex is an
            // event of two segments, and listing it again would add half
            // as many pixels again to sort.)
            const ExactPoint &p = event.point;
            if (p.d != 1)
                hot.push_back({exact::RoundedQuotient(p.x, p.d), exact::RoundedQuotient(p.y, p.d)});
            else if (!event.atEnd)
                hot.push_back({int64_t(p.x), int64_t(p.y)});
        },
        2 * kNear + 1,
        [&](const GridPoint &pixel, uint32_t segment) {
            near->push_back({identity ? segment : pieces[segment].segment, pixel});
        });
    SortInSweepOrder(hot);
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
StepVector<GridPoint> NearPixels(std::span<const SnappedPiece> pieces, std::span<const GridPoint> hot)
{
    StepVector<char> marked(hot.size(), 0);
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
    StepVector<GridPoint> near;
    for (size_t i = 0; i < hot.size(); i++)
        if (marked[i])
            near.push_back(hot[i]);
    return near;
}

StepVector<PixelHit> PixelHits(std::span<const SnappedPiece> pieces, std::span<const GridPoint> hot)
{
    const StepVector<GridPoint> near = NearPixels(pieces, hot);
    StepVector<IntSegment> segments;
    segments.reserve(pieces.size() + 2 * near.size());
    for (const SnappedPiece &p : pieces)
        segments.push_back(Ordered({2 * p.a.x, 2 * p.a.y}, {2 * p.b.x, 2 * p.b.y}));
    const uint32_t pieceCount = uint32_t(pieces.size());
    for (const GridPoint &h : near) {
        const int64_t cx = 2 * h.x, cy = 2 * h.y;
        segments.push_back({cx - 1, cy - 1, cx + 1, cy + 1});
        segments.push_back({cx - 1, cy + 1, cx + 1, cy - 1});
    }
    StepVector<PixelHit> hits;
    StepVector<uint32_t> found;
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

// At twice the scale a pixel's corners are whole.
IntSegment Doubled(const GridPoint &a, const GridPoint &b) { return {2 * a.x, 2 * a.y, 2 * b.x, 2 * b.y}; }

// Whether the piece meets the pixel of h: it enters the open square (their
// boxes overlap with some width and the square's corners lie on both sides
// of the piece's line) or passes its lower left corner, as in PixelHits.
bool MeetsPixel(const GridPoint &a, const GridPoint &b, const GridPoint &h)
{
    const IntSegment s = Doubled(a, b);
    const int64_t x0 = 2 * h.x - 1, x1 = 2 * h.x + 1, y0 = 2 * h.y - 1, y1 = 2 * h.y + 1;
    const int64_t minX = std::min(s.ax, s.bx), maxX = std::max(s.ax, s.bx), minY = std::min(s.ay, s.by),
                  maxY = std::max(s.ay, s.by);
    if (maxX < x0 || minX > x1 || maxY < y0 || minY > y1)
        return false;
    if (minX <= x0 && x0 <= maxX && minY <= y0 && y0 <= maxY && exact::Side(s, x0, y0) == 0)
        return true;
    if (maxX <= x0 || minX >= x1 || maxY <= y0 || minY >= y1)
        return false;
    const int c1 = exact::Side(s, x0, y0), c2 = exact::Side(s, x1, y0), c3 = exact::Side(s, x0, y1),
              c4 = exact::Side(s, x1, y1);
    return (c1 > 0 || c2 > 0 || c3 > 0 || c4 > 0) && (c1 < 0 || c2 < 0 || c3 < 0 || c4 < 0);
}

// Whether the closed square of half side half / 2 around c meets the
// segment.
bool SquareMeets(const IntSegment &segment, const GridPoint &c, int64_t half)
{
    const IntSegment s = Doubled({segment.ax, segment.ay}, {segment.bx, segment.by});
    const int64_t x0 = 2 * c.x - half, x1 = 2 * c.x + half, y0 = 2 * c.y - half, y1 = 2 * c.y + half;
    if (std::max(s.ax, s.bx) < x0 || std::min(s.ax, s.bx) > x1 || std::max(s.ay, s.by) < y0 ||
        std::min(s.ay, s.by) > y1)
        return false;
    const int c1 = exact::Side(s, x0, y0), c2 = exact::Side(s, x1, y0), c3 = exact::Side(s, x0, y1),
              c4 = exact::Side(s, x1, y1);
    return !(c1 > 0 && c2 > 0 && c3 > 0 && c4 > 0) && !(c1 < 0 && c2 < 0 && c3 < 0 && c4 < 0);
}

// Each segment's pixels by their centres, not by their places among the
// hot pixels: the rounds read them segment by segment, and a long
// segment's pixels lie far apart in the sweep's order (a cache miss each,
// every round).
struct NearbyPixels {
    StepVector<uint32_t> first; // per segment, into pixels (one more)
    StepVector<GridPoint> pixels;
    std::span<const GridPoint> Of(uint32_t segment) const
    {
        return {pixels.data() + first[segment], pixels.data() + first[segment + 1]};
    }
};

// The sorted hot pixels by columns: where a column starts, straight from
// a table where the columns are not too many for one.
class PixelColumns {
public:
    explicit PixelColumns(std::span<const GridPoint> hot) : _hot(hot)
    {
        if (hot.empty())
            return;
        _minX = hot.front().x;
        _width = hot.back().x - _minX + 1;
        if (_width <= int64_t(8 * hot.size() + 1024)) {
            _start.assign(size_t(_width) + 1, 0);
            for (const GridPoint &h : hot)
                _start[size_t(h.x - _minX) + 1]++;
            for (size_t i = 1; i < _start.size(); i++)
                _start[i] += _start[i - 1];
        }
    }
    size_t Start(int64_t x) const
    {
        if (x < _minX)
            return 0;
        if (x - _minX >= _width)
            return _hot.size();
        if (!_start.empty())
            return _start[size_t(x - _minX)];
        return size_t(
            std::lower_bound(_hot.begin(), _hot.end(), GridPoint{x, std::numeric_limits<int64_t>::min()}) -
            _hot.begin());
    }
    // The index of a hot pixel.
    uint32_t Find(const GridPoint &h) const
    {
        size_t k = Start(h.x);
        while (_hot[k] != h)
            k++;
        return uint32_t(k);
    }

private:
    std::span<const GridPoint> _hot;
    int64_t _minX = 0, _width = 0;
    StepVector<uint32_t> _start;
};

// The pixels near each segment: those the sweep for the hot pixels found
// near the flat segments, those a sweep with x and y exchanged finds near
// the steep ones (at the pixels' centres, within 2 kNear), and those around
// each end.
NearbyPixels NearbyPixelsOf(std::span<const SnappedPiece> pieces, size_t segmentCount,
                            std::span<const GridPoint> hot, StepVector<NearPair> flatNear)
{
    const PixelColumns columns(hot);
    // Pairs of a segment and a pixel, gathered, then placed by segment.
    StepVector<std::pair<uint32_t, uint32_t>> pairs;
    // (Room for the steep segments' pixels and those around the ends as
    // well: about three a piece on stars of 10^5 spikes and more.)
    pairs.reserve(flatNear.size() + 4 * pieces.size());
    const auto pair = [&pairs](uint32_t segment, uint32_t pixel) { pairs.push_back({segment, pixel}); };
    for (const NearPair &near : flatNear)
        pair(near.segment, columns.Find(near.pixel));
    // (Its memory, written already, serves the arrays below.)
    flatNear = StepVector<NearPair>();
    const auto turned = [](const GridPoint &p) { return GridPoint{p.y, p.x}; };
    StepVector<IntSegment> steep;
    StepVector<uint32_t> ids;
    for (const SnappedPiece &piece : pieces)
        if (std::abs(piece.b.y - piece.a.y) > std::abs(piece.b.x - piece.a.x)) {
            steep.push_back(Ordered(turned(piece.a), turned(piece.b)));
            ids.push_back(piece.segment);
        }
    if (!steep.empty()) {
        // The pixels turned, each with its index (found again by a look-up
        // in a large array otherwise, a cache miss each).
        struct Turned {
            GridPoint point;
            uint32_t index;
        };
        StepVector<Turned> byRows(hot.size());
        for (size_t i = 0; i < hot.size(); i++)
            byRows[i] = {turned(hot[i]), uint32_t(i)};
        std::sort(byRows.begin(), byRows.end(),
                  [](const Turned &p, const Turned &q) { return p.point < q.point; });
        StepVector<GridPoint> points(hot.size());
        StepVector<uint32_t> index(hot.size());
        for (size_t i = 0; i < hot.size(); i++) {
            points[i] = byRows[i].point;
            index[i] = byRows[i].index;
        }
        byRows = StepVector<Turned>();
        SweepSegmentsNear(steep, points, 2 * kNear,
                          [&](uint32_t point, uint32_t segment) { pair(ids[segment], index[point]); });
    }
    const int64_t around = 2 * kNear;
    const auto aroundEnd = [&](const GridPoint &end, const auto &take) {
        for (size_t k = columns.Start(end.x - around); k < hot.size() && hot[k].x <= end.x + around; k++)
            if (hot[k].y >= end.y - around && hot[k].y <= end.y + around)
                take(uint32_t(k));
    };
    // A ring's pieces meet end to start: the pixels around the point are
    // looked up once (a cache miss or two each) for both.
    for (size_t i = 0; i < pieces.size(); i++) {
        const SnappedPiece &piece = pieces[i];
        if (i > 0 && pieces[i - 1].b == piece.a)
            aroundEnd(piece.a, [&](uint32_t k) {
                pair(piece.segment, k);
                pair(pieces[i - 1].segment, k);
            });
        else
            aroundEnd(piece.a, [&](uint32_t k) { pair(piece.segment, k); });
        if (i + 1 == pieces.size() || pieces[i + 1].a != piece.b)
            aroundEnd(piece.b, [&](uint32_t k) { pair(piece.segment, k); });
    }
    NearbyPixels near;
    near.first.assign(segmentCount + 2, 0);
    for (const auto &[segment, pixel] : pairs)
        near.first[size_t(segment) + 2]++;
    for (size_t i = 2; i < near.first.size(); i++)
        near.first[i] += near.first[i - 1];
    near.pixels.resize(pairs.size());
    for (const auto &[segment, pixel] : pairs)
        near.pixels[near.first[size_t(segment) + 1]++] = hot[pixel];
    near.first.pop_back();
    // Each segment's pixels once.
    uint32_t kept = 0;
    for (size_t segment = 0; segment < segmentCount; segment++) {
        const auto begin = near.pixels.begin() + near.first[segment],
                   end = near.pixels.begin() + near.first[segment + 1];
        std::sort(begin, end);
        near.first[segment] = kept;
        for (auto it = begin; it != end; ++it)
            if (it == begin || *it != *(it - 1))
                near.pixels[kept++] = *it;
    }
    near.first[segmentCount] = kept;
    near.pixels.resize(kept);
    return near;
}

// Every hot pixel each piece meets (but its own ends), from the pixels
// near its segment where the piece has kept close to it; the pieces that
// strayed further are swept with the pixels as before.
StepVector<PixelHit> NearPixelHits(std::span<const SnappedPiece> pieces, std::span<const IntSegment> segments,
                                   const NearbyPixels &near, std::span<const GridPoint> hot)
{
    constexpr int64_t kKept = 2 * kNear - 1; // twice kNear - 1/2
    // Room for every pixel near the pieces' segments: pages are written
    // only as the hits fill them, where growing the array would write each
    // smaller one on the way (fresh pages the system clears first).
    size_t bound = 0;
    for (const SnappedPiece &piece : pieces)
        bound += near.first[piece.segment + 1] - near.first[piece.segment];
    StepVector<PixelHit> hits;
    hits.reserve(bound);
    StepVector<SnappedPiece> strayed;
    StepVector<uint32_t> strayedIndex;
    for (uint32_t i = 0; i < pieces.size(); i++) {
        const SnappedPiece &piece = pieces[i];
        const IntSegment &line = segments[piece.segment];
        const auto kept = [&](const GridPoint &p) {
            return (p.x == line.ax && p.y == line.ay) || (p.x == line.bx && p.y == line.by) ||
                   SquareMeets(line, p, kKept);
        };
        if (!kept(piece.a) || !kept(piece.b)) {
            strayed.push_back(piece);
            strayedIndex.push_back(i);
            continue;
        }
        for (const GridPoint &h : near.Of(piece.segment))
            if (h != piece.a && h != piece.b && MeetsPixel(piece.a, piece.b, h))
                hits.push_back({i, h});
    }
    if (!strayed.empty())
        for (const PixelHit &hit : PixelHits(strayed, hot))
            hits.push_back({strayedIndex[hit.piece], hit.pixel});
    return hits;
}

constexpr int kRounds = 64;

} // namespace

StepVector<SnappedPiece> SnapRoundSegments(std::span<const IntSegment> segments)
{
    StepVector<SnappedPiece> current;
    current.reserve(segments.size());
    for (uint32_t i = 0; i < segments.size(); i++) {
        const IntSegment &s = segments[i];
        if (s.ax != s.bx || s.ay != s.by)
            current.push_back({{s.ax, s.ay}, {s.bx, s.by}, i});
    }
    StepVector<NearPair> flatNear;
    const StepVector<GridPoint> hot = HotPixels(current, &flatNear);
    const NearbyPixels near = NearbyPixelsOf(current, segments.size(), hot, std::move(flatNear));
    StepVector<SnappedPiece> done, next;
    StepVector<GridPoint> chain;
    // A few rounds settle every piece; the bound only guards the loop.
    for (int round = 0; !current.empty(); round++) {
        if (round == kRounds) {
            done.insert(done.end(), current.begin(), current.end());
            break;
        }
        StepVector<PixelHit> hits = NearPixelHits(current, segments, near, hot);
        // In order already unless pieces strayed to the sweep.
        const auto byPiece = [](const PixelHit &p, const PixelHit &q) {
            return p.piece != q.piece ? p.piece < q.piece : p.pixel < q.pixel;
        };
        if (!std::is_sorted(hits.begin(), hits.end(), byPiece))
            std::sort(hits.begin(), hits.end(), byPiece);
        hits.erase(std::unique(hits.begin(), hits.end(),
                               [](const PixelHit &p, const PixelHit &q) {
                                   return p.piece == q.piece && p.pixel == q.pixel;
                               }),
                   hits.end());
        // A piece with hits becomes one piece more than it has hits: room
        // for all of them at once, and in the first round for every piece
        // done (pages are written only as the pieces fill them, where
        // growing would copy into one fresh block after another).
        size_t pieces = hits.size();
        for (size_t k = 0; k < hits.size(); k++)
            pieces += k == 0 || hits[k].piece != hits[k - 1].piece;
        if (round == 0)
            done.reserve(current.size() + pieces);
        next.clear();
        next.reserve(pieces);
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
