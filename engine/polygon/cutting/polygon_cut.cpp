#include "engine/polygon/cutting/polygon_cut.h"

#include "engine/geometry/line_segment.h"
#include "engine/geometry/point_set.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/window_record.h"
#include "engine/polygon/cutting/polyline_cut.h"
#include "engine/polygon/doctor/polygon_doctor.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

namespace {

using Wide = __int128;
using Key = std::pair<int32_t, int32_t>;

Key KeyOf(MAP_COORDPT p) { return {p.x, p.y}; }
bool Same(MAP_COORDPT a, MAP_COORDPT b) { return a.x == b.x && a.y == b.y; }

// Consecutive equal points collapsed; for a ring also across the wrap.
PointRing WithoutRepeats(const PointRing &in, bool ring)
{
    PointRing out;
    for (const MAP_COORDPT &p : in)
        if (out.empty() || !Same(out.back(), p))
            out.push_back(p);
    while (ring && out.size() > 1 && Same(out.back(), out.front()))
        out.pop_back();
    return out;
}

// Twice the signed area (counter-clockwise positive), exact.
Wide Area2(const PointRing &ring)
{
    Wide sum = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const MAP_COORDPT &a = ring[i], &b = ring[(i + 1) % ring.size()];
        sum += Wide(a.x) * b.y - Wide(b.x) * a.y;
    }
    return sum;
}

// Where points lie against the ring, the points given in doubled
// coordinates (so that the midpoint of two map points is exact): 1 inside,
// 0 outside, -1 on the outline. Even-odd rule. Each edge is tried only
// against the points within its height, found among the points sorted by y.
std::vector<int> ClassifyAll2(const PointRing &ring, const std::vector<std::pair<Wide, Wide>> &points)
{
    std::vector<size_t> byY(points.size());
    for (size_t i = 0; i < byY.size(); ++i)
        byY[i] = i;
    std::sort(byY.begin(), byY.end(),
              [&](size_t p, size_t q) { return points[p].second < points[q].second; });
    std::vector<char> inside(points.size(), 0), onOutline(points.size(), 0);
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Wide ax = Wide(ring[j].x) * 2, ay = Wide(ring[j].y) * 2;
        const Wide bx = Wide(ring[i].x) * 2, by = Wide(ring[i].y) * 2;
        const auto low = std::lower_bound(byY.begin(), byY.end(), std::min(ay, by),
                                          [&](size_t k, Wide y) { return points[k].second < y; });
        for (auto it = low; it != byY.end() && points[*it].second <= std::max(ay, by); ++it) {
            const auto [px, py] = points[*it];
            const Wide cross = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
            if (cross == 0 && std::min(ax, bx) <= px && px <= std::max(ax, bx))
                onOutline[*it] = 1;
            if ((ay > py) != (by > py) && (by > ay ? cross > 0 : cross < 0))
                inside[*it] ^= 1;
        }
    }
    std::vector<int> out(points.size());
    for (size_t k = 0; k < points.size(); ++k)
        out[k] = onOutline[k] ? -1 : inside[k] ? 1 : 0;
    return out;
}

// Whether a face (counter-clockwise) lies outside a simple outline: it runs
// one of the outline's edges against the outline's direction, so the
// polygon is on that edge's other side. Snapping can close off such a face
// where a notch of the outline is narrower than a map unit; an edge the
// outline runs both ways (a spike drawn together) says nothing.
bool FaceOutsideOutline(const PointRing &face, const std::set<std::pair<Key, Key>> &outlineRuns)
{
    for (size_t i = 0; i < face.size(); ++i) {
        const Key u = KeyOf(face[i]), v = KeyOf(face[(i + 1) % face.size()]);
        if (outlineRuns.count({v, u}) && !outlineRuns.count({u, v}))
            return true;
    }
    return false;
}

struct Segment {
    MAP_COORDPT a, b;
    bool cutter;
};

// Whether the segment passes through the unit square centred on p, its
// border included. Exact: the square's corners are taken in doubled
// coordinates and the segment passes when they are not all strictly on one
// side of its line.
bool SegmentCrossesPixel(const Segment &s, MAP_COORDPT p)
{
    const Wide ax = Wide(s.a.x) * 2, ay = Wide(s.a.y) * 2, bx = Wide(s.b.x) * 2, by = Wide(s.b.y) * 2;
    const Wide left = Wide(p.x) * 2 - 1, right = left + 2, bottom = Wide(p.y) * 2 - 1, top = bottom + 2;
    if (std::max(ax, bx) < left || std::min(ax, bx) > right || std::max(ay, by) < bottom ||
        std::min(ay, by) > top)
        return false;
    const Wide dx = bx - ax, dy = by - ay;
    Wide low = 0, high = 0;
    bool first = true;
    for (const Wide cx : {left, right})
        for (const Wide cy : {bottom, top}) {
            const Wide side = dx * (cy - ay) - dy * (cx - ax);
            low = first ? side : std::min(low, side);
            high = first ? side : std::max(high, side);
            first = false;
        }
    return low <= 0 && 0 <= high;
}

// Points filed by square cells of the plane, for finding those whose unit
// squares a segment may pass through: the cells along the segment are
// visited column by column.
class CutSnapGrid {
public:
    explicit CutSnapGrid(const std::vector<MAP_COORDPT> &points)
    {
        if (points.empty())
            return;
        int64_t x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
        for (const MAP_COORDPT &p : points) {
            x0 = std::min<int64_t>(x0, p.x);
            x1 = std::max<int64_t>(x1, p.x);
            y0 = std::min<int64_t>(y0, p.y);
            y1 = std::max<int64_t>(y1, p.y);
        }
        const double spread = double(x1 - x0 + 1) * double(y1 - y0 + 1) / double(points.size());
        size_ = std::max<int64_t>(16, int64_t(std::ceil(std::sqrt(spread))));
        for (const MAP_COORDPT &p : points)
            cells_.push_back({Cell(p.x), Cell(p.y), p});
        std::sort(cells_.begin(), cells_.end(), [](const Filed &f, const Filed &g) {
            return std::pair{f.cx, f.cy} < std::pair{g.cx, g.cy};
        });
    }

    // Calls visit for every point whose square the segment may touch (and
    // for some more); each point once.
    template <typename Visit>
    void ForEachNear(const Segment &s, Visit &&visit) const
    {
        if (cells_.empty())
            return;
        const int64_t xLow = std::min(s.a.x, s.b.x) - int64_t(1), xHigh = std::max(s.a.x, s.b.x) + int64_t(1);
        const int64_t yLow = std::min(s.a.y, s.b.y) - int64_t(1), yHigh = std::max(s.a.y, s.b.y) + int64_t(1);
        const double dx = double(s.b.x) - s.a.x, dy = double(s.b.y) - s.a.y;
        for (int64_t cx = Cell(xLow); cx <= Cell(xHigh); ++cx) {
            // The segment's heights over the column, widened by the half
            // square on each side and a unit for the rounding of doubles.
            int64_t from = yLow, to = yHigh;
            if (dx != 0) {
                const double left = double(std::max(xLow, cx * size_) - 1),
                             right = double(std::min(xHigh, cx * size_ + size_ - 1) + 1);
                const double ya = s.a.y + dy * (left - s.a.x) / dx, yb = s.a.y + dy * (right - s.a.x) / dx;
                from = std::max(yLow, int64_t(std::floor(std::min(ya, yb))) - 2);
                to = std::min(yHigh, int64_t(std::ceil(std::max(ya, yb))) + 2);
            }
            if (from > to)
                continue;
            const auto first = std::lower_bound(cells_.begin(), cells_.end(), std::pair{cx, Cell(from)},
                                                [](const Filed &f, const std::pair<int64_t, int64_t> &c) {
                                                    return std::pair{f.cx, f.cy} < c;
                                                });
            for (auto it = first; it != cells_.end() && it->cx == cx && it->cy <= Cell(to); ++it)
                visit(it->p);
        }
    }

private:
    struct Filed {
        int64_t cx, cy;
        MAP_COORDPT p;
    };

    int64_t Cell(int64_t v) const { return v >= 0 ? v / size_ : -((-v + size_ - 1) / size_); }

    int64_t size_ = 1;
    std::vector<Filed> cells_;
};

// Splits every segment at the points where others cross or touch it. Only
// segments whose x ranges overlap (widened by the slack of the crossing
// test) are tried: a sweep over the segments in order of their left end.
//
// The crossings are rounded to map units, and a rounded crossing can land
// on the far side of a segment that passes close by: where the line crosses
// a thin wedge of the outline, its two crossings rounded apart can swap
// sides and the piece's outline then crosses itself. So the noding snaps
// as well: every segment that passes through the unit square around a
// rounded crossing or around another segment's end is routed through that
// point. Segments so drawn together share their edges (the graph holds
// each edge once) instead of crossing.
//
// *outlineCrosses tells whether two edges of the polygon met elsewhere than
// at their shared ends.
std::vector<Segment> Noded(const std::vector<Segment> &segments, bool *outlineCrosses)
{
    *outlineCrosses = false;
    const auto left = [](const Segment &s) { return int64_t(std::min(s.a.x, s.b.x)) - 2; };
    const auto right = [](const Segment &s) { return int64_t(std::max(s.a.x, s.b.x)) + 2; };
    std::vector<size_t> order(segments.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t p, size_t q) { return left(segments[p]) < left(segments[q]); });
    std::vector<std::vector<MAP_COORDPT>> cutsOf(segments.size());
    for (size_t oi = 0; oi < order.size(); ++oi) {
        const Segment &s = segments[order[oi]];
        const Linesegment ls{s.a.x, s.a.y, s.b.x, s.b.y};
        const int64_t sRight = right(s);
        const int64_t sTop = std::max(s.a.y, s.b.y) + int64_t(2),
                      sBottom = std::min(s.a.y, s.b.y) - int64_t(2);
        for (size_t oj = oi + 1; oj < order.size() && left(segments[order[oj]]) <= sRight; ++oj) {
            const Segment &t = segments[order[oj]];
            if (std::min(t.a.y, t.b.y) > sTop || std::max(t.a.y, t.b.y) < sBottom)
                continue;
            const Linesegment lt{t.a.x, t.a.y, t.b.x, t.b.y};
            MAP_COORDPT p{};
            if (LinesegmentIntersection(&ls, &lt, &p)) {
                if (!Same(p, s.a) && !Same(p, s.b)) {
                    cutsOf[order[oi]].push_back(p);
                    *outlineCrosses |= !s.cutter && !t.cutter;
                }
            }
            if (LinesegmentIntersection(&lt, &ls, &p)) {
                if (!Same(p, t.a) && !Same(p, t.b)) {
                    cutsOf[order[oj]].push_back(p);
                    *outlineCrosses |= !s.cutter && !t.cutter;
                }
            }
        }
    }
    // The points every segment is routed through when it passes their
    // squares: the rounded crossings and the segments' ends, found through
    // a grid of square cells about as many as the points.
    std::vector<MAP_COORDPT> pixels;
    for (size_t i = 0; i < segments.size(); ++i) {
        pixels.push_back(segments[i].a);
        pixels.push_back(segments[i].b);
        pixels.insert(pixels.end(), cutsOf[i].begin(), cutsOf[i].end());
    }
    std::sort(pixels.begin(), pixels.end(), [](MAP_COORDPT p, MAP_COORDPT q) { return KeyOf(p) < KeyOf(q); });
    pixels.erase(std::unique(pixels.begin(), pixels.end(), Same), pixels.end());
    const CutSnapGrid grid(pixels);
    std::vector<std::vector<MAP_COORDPT>> snapsOf(segments.size());
    for (size_t i = 0; i < segments.size(); ++i)
        grid.ForEachNear(segments[i], [&](MAP_COORDPT p) {
            if (!Same(p, segments[i].a) && !Same(p, segments[i].b) && SegmentCrossesPixel(segments[i], p))
                snapsOf[i].push_back(p);
        });
    std::vector<Segment> out;
    for (size_t i = 0; i < segments.size(); ++i) {
        const Segment &s = segments[i];
        std::vector<MAP_COORDPT> &cuts = cutsOf[i];
        cuts.insert(cuts.end(), snapsOf[i].begin(), snapsOf[i].end());
        const Wide dx = Wide(s.b.x) - s.a.x, dy = Wide(s.b.y) - s.a.y;
        const auto along = [&](MAP_COORDPT p) { return (Wide(p.x) - s.a.x) * dx + (Wide(p.y) - s.a.y) * dy; };
        // A crossing rounded to just beyond an end is that end's business.
        const Wide length2 = dx * dx + dy * dy;
        std::erase_if(cuts, [&](MAP_COORDPT p) { return along(p) <= 0 || along(p) >= length2; });
        // Equal points next to each other even where two differ only across
        // the segment.
        std::sort(cuts.begin(), cuts.end(), [&](MAP_COORDPT p, MAP_COORDPT q) {
            const Wide ap = along(p), aq = along(q);
            return ap != aq ? ap < aq : KeyOf(p) < KeyOf(q);
        });
        MAP_COORDPT from = s.a;
        for (const MAP_COORDPT &p : cuts)
            if (!Same(p, from)) {
                out.push_back({from, p, s.cutter});
                from = p;
            }
        if (!Same(from, s.b))
            out.push_back({from, s.b, s.cutter});
    }
    return out;
}

} // namespace

std::vector<PointRing> SplitRingByPolyline(const PointRing &polygonIn, const PointRing &cutterIn)
{
    const PointRing polygon = WithoutRepeats(polygonIn, true), cutter = WithoutRepeats(cutterIn, false);
    if (polygon.size() < 3 || cutter.size() < 2 || Area2(polygon) == 0)
        return {};

    std::vector<Segment> segments;
    for (size_t i = 0; i < polygon.size(); ++i)
        segments.push_back({polygon[i], polygon[(i + 1) % polygon.size()], false});
    for (size_t i = 0; i + 1 < cutter.size(); ++i)
        segments.push_back({cutter[i], cutter[i + 1], true});

    // The graph: the polygon's edges and the parts of the line strictly
    // inside, each undirected edge once.
    std::set<std::pair<Key, Key>> edges;
    std::set<Key> outline;
    bool cutterInside = false;
    bool outlineCrosses = false;
    const std::vector<Segment> noded = Noded(segments, &outlineCrosses);
    // Where the middle of every piece of the line lies.
    std::vector<std::pair<Wide, Wide>> middles;
    for (const Segment &s : noded)
        if (s.cutter)
            middles.push_back({Wide(s.a.x) + s.b.x, Wide(s.a.y) + s.b.y});
    const std::vector<int> where = ClassifyAll2(polygon, middles);
    // The polygon's edges as its outline runs them, turned so that the
    // polygon lies on their left.
    const bool counterClockwise = Area2(polygon) > 0;
    std::set<std::pair<Key, Key>> outlineRuns;
    for (const Segment &s : noded)
        if (!s.cutter)
            outlineRuns.insert(counterClockwise ? std::pair{KeyOf(s.a), KeyOf(s.b)}
                                                : std::pair{KeyOf(s.b), KeyOf(s.a)});
    // An outline that crosses or touches itself (passes a point twice) can
    // enclose faces that lie outside the polygon as the map fills it
    // (even-odd): where two of its loops overlap, or a loop runs round
    // outside another. Those faces are told by their parity: how often the
    // outline runs each edge (either way), for crossing an edge it runs an
    // odd number of times goes in or out of the polygon.
    bool outlineMeetsItself = outlineCrosses;
    if (!outlineMeetsItself) {
        PointRing sorted = polygon;
        std::sort(sorted.begin(), sorted.end(),
                  [](MAP_COORDPT p, MAP_COORDPT q) { return KeyOf(p) < KeyOf(q); });
        outlineMeetsItself = std::adjacent_find(sorted.begin(), sorted.end(), Same) != sorted.end();
    }
    std::map<std::pair<Key, Key>, int> outlineTimes;
    // Every edge the line runs (inside the polygon or along its outline).
    std::set<std::pair<Key, Key>> cutterEdges;
    size_t piece = 0;
    for (const Segment &s : noded) {
        const Key a = KeyOf(s.a), b = KeyOf(s.b);
        const std::pair<Key, Key> edge = a < b ? std::pair{a, b} : std::pair{b, a};
        if (s.cutter) {
            cutterEdges.insert(edge);
            if (where[piece++] != 1)
                continue;
        }
        cutterInside |= s.cutter;
        if (!s.cutter) {
            outline.insert(a);
            outline.insert(b);
            if (outlineMeetsItself)
                ++outlineTimes[edge];
        }
        edges.insert(edge);
    }
    if (!cutterInside)
        return {};

    std::map<Key, std::vector<Key>> around;
    for (const auto &[a, b] : edges) {
        around[a].push_back(b);
        around[b].push_back(a);
    }
    // Loose ends bound no region: trim them until none is left.
    const auto trimLooseEnds = [&around] {
        std::vector<Key> loose;
        for (const auto &[k, n] : around)
            if (n.size() == 1)
                loose.push_back(k);
        while (!loose.empty()) {
            const Key k = loose.back();
            loose.pop_back();
            auto it = around.find(k);
            if (it == around.end() || it->second.size() != 1)
                continue;
            const Key other = it->second.front();
            around.erase(it);
            std::vector<Key> &n = around[other];
            n.erase(std::find(n.begin(), n.end(), k));
            if (n.empty())
                around.erase(other);
            else if (n.size() == 1)
                loose.push_back(other);
        }
    };
    trimLooseEnds();

    // A loop of the line that touches the outline nowhere would leave a hole
    // in the piece around it, which one ring cannot hold: only what hangs
    // together with the outline takes part.
    std::set<Key> reached;
    std::vector<Key> queue;
    for (const Key &k : outline)
        if (around.count(k) && reached.insert(k).second)
            queue.push_back(k);
    while (!queue.empty()) {
        const Key k = queue.back();
        queue.pop_back();
        for (const Key &n : around.at(k))
            if (reached.insert(n).second)
                queue.push_back(n);
    }
    std::erase_if(around, [&](const auto &entry) { return !reached.count(entry.first); });

    // Neighbours counter-clockwise by angle, so that the face on the left of
    // u -> v goes on along the neighbour of v just clockwise of u.
    for (auto &[k, n] : around) {
        const Key c = k;
        const auto angle = [c](const Key &p) {
            return std::atan2(double(p.second) - c.second, double(p.first) - c.first);
        };
        std::sort(n.begin(), n.end(), [&](const Key &p, const Key &q) { return angle(p) < angle(q); });
    }

    // Every face of the graph (the face on the left of each half-edge), and
    // whether it lies inside the polygon.
    struct Faces {
        std::map<std::pair<Key, Key>, size_t> faceOf;
        std::vector<PointRing> walks;
        std::vector<Wide> areas;
        std::vector<int> inside;
        // A bounded face the map fills: one piece.
        bool IsPiece(size_t f) const { return walks[f].size() >= 3 && areas[f] > 0 && inside[f] == 1; }
    };
    const auto walkFaces = [&] {
        Faces faces;
        size_t halfEdges = 0;
        for (const auto &[k, n] : around)
            halfEdges += n.size();
        for (const auto &[start, neighbours] : around)
            for (const Key &first : neighbours) {
                if (faces.faceOf.count({start, first}))
                    continue;
                PointRing face;
                Key u = start, v = first;
                // Every half-edge is walked once: the walk ends after at most all.
                for (size_t step = 0;
                     step <= halfEdges && faces.faceOf.emplace(std::pair{u, v}, faces.walks.size()).second;
                     ++step) {
                    face.push_back({u.first, u.second});
                    const std::vector<Key> &at = around.at(v);
                    const size_t back = size_t(std::find(at.begin(), at.end(), u) - at.begin());
                    const Key next = at[(back + at.size() - 1) % at.size()];
                    u = v;
                    v = next;
                }
                faces.walks.push_back(std::move(face));
            }
        // The face around everything lies outside; from it, each step across
        // an edge goes in or out as often as the outline runs that edge.
        // Within a simple outline every bounded face lies inside but those
        // that snapping closes off outside it (FaceOutsideOutline, which an
        // outline meeting itself would mislead: a face beside a loop runs the
        // loop's edges against the outline's way and still lies inside).
        faces.areas.resize(faces.walks.size());
        size_t outer = 0;
        for (size_t f = 0; f < faces.walks.size(); ++f) {
            faces.areas[f] = Area2(faces.walks[f]);
            if (faces.areas[f] < faces.areas[outer])
                outer = f;
        }
        faces.inside.assign(faces.walks.size(), outlineMeetsItself ? -1 : 1);
        if (outlineMeetsItself && !faces.walks.empty()) {
            std::vector<std::vector<std::pair<Key, Key>>> sides(faces.walks.size());
            for (const auto &[halfEdge, f] : faces.faceOf)
                sides[f].push_back(halfEdge);
            std::vector<size_t> pending = {outer};
            faces.inside[outer] = 0;
            while (!pending.empty()) {
                const size_t f = pending.back();
                pending.pop_back();
                for (const auto &[u, v] : sides[f]) {
                    const auto across = faces.faceOf.find({v, u});
                    if (across == faces.faceOf.end() || faces.inside[across->second] >= 0)
                        continue;
                    const auto times = outlineTimes.find(u < v ? std::pair{u, v} : std::pair{v, u});
                    const int flips = times == outlineTimes.end() ? 0 : times->second % 2;
                    faces.inside[across->second] = faces.inside[f] ^ flips;
                    pending.push_back(across->second);
                }
            }
        }
        return faces;
    };
    Faces faces = walkFaces();

    // An edge the outline runs there and back (a hole's bridge, two loops
    // of the outline sharing an edge) has the polygon on both sides: where
    // it alone parts two pieces and the line does not run along it, it is
    // no cut, and the two are one piece. The edges taken out join each
    // piece once (a forest of the faces), so the graph keeps hanging
    // together; an edge between parts already joined stays, walked there
    // and back inside the one piece as a bridge.
    if (outlineMeetsItself) {
        std::vector<size_t> joined(faces.walks.size());
        for (size_t f = 0; f < joined.size(); ++f)
            joined[f] = f;
        const auto root = [&joined](size_t f) {
            while (joined[f] != f)
                f = joined[f] = joined[joined[f]];
            return f;
        };
        std::vector<std::pair<Key, Key>> noCut;
        for (const auto &[edge, times] : outlineTimes) {
            if (times % 2 || cutterEdges.count(edge))
                continue;
            const auto left = faces.faceOf.find(edge), right = faces.faceOf.find({edge.second, edge.first});
            if (left == faces.faceOf.end() || right == faces.faceOf.end() || !faces.IsPiece(left->second) ||
                !faces.IsPiece(right->second))
                continue;
            const size_t a = root(left->second), b = root(right->second);
            if (a == b)
                continue;
            joined[a] = b;
            noCut.push_back(edge);
        }
        if (!noCut.empty()) {
            for (const auto &[a, b] : noCut) {
                std::vector<Key> &fromA = around.at(a), &fromB = around.at(b);
                fromA.erase(std::find(fromA.begin(), fromA.end(), b));
                fromB.erase(std::find(fromB.begin(), fromB.end(), a));
            }
            trimLooseEnds();
            faces = walkFaces();
        }
    }

    std::vector<PointRing> pieces;
    for (size_t f = 0; f < faces.walks.size(); ++f)
        if (faces.IsPiece(f) && (outlineMeetsItself || !FaceOutsideOutline(faces.walks[f], outlineRuns)))
            pieces.push_back(std::move(faces.walks[f]));
    if (pieces.size() < 2)
        return {};
    return pieces;
}

OBJHANDLE CutPieceCreate(HWND window, const PointRing &points)
{
    _WNDRES *rec = GetWndRes(window);
    OBJHANDLE piece = ObjectCreateInActiveLayer(window, CLASS_POLYGON);
    if (!piece)
        return 0;
    if (!PointSetReplacePoints(rec->kernel, &piece, points.data(), uint32_t(points.size()))) {
        OBJectDelete(rec->kernel, piece);
        return 0;
    }
    return piece;
}

int CutPolygonByPolyline(HWND window, OBJHANDLE *polygon, int, OBJHANDLE *cutter, int, HGLOBAL *list1,
                         uint32_t *count1, HGLOBAL *list2, uint32_t *count2)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel || !polygon || !cutter)
        return 0;
    OBJectKernel *kernel = rec->kernel;
    PointRing ring, line;
    if (!ReadPointSet(kernel, *polygon, CLASS_POLYGON, ring) ||
        !ReadPointSet(kernel, *cutter, CLASS_POLYLINE, line))
        return 0;
    if (list2 && count2) {
        *list2 = 0;
        *count2 = 0;
    }
    // The doctor cleans a working copy of the polygon before it is cut: a
    // repeated point or a spike goes without a word; a polygon that keeps
    // fewer than three points is offered for deletion, and when the user
    // lets the copy go there is nothing to cut. The polygon itself stays as
    // it is.
    OBJHANDLE work = 0;
    if (!PolygonDuplicate(kernel, *polygon, &work) || !work)
        return 0;
    // The doctor marks the map when it deletes what it is given; here that
    // is only the working copy, and the map has not changed.
    const bool modified = rec->flags & WNDRES_MODIFIED;
    const int doctored = PolygonDoctorOnCopy(&work, window, *polygon);
    if (!modified)
        rec->flags &= uint16_t(~WNDRES_MODIFIED);
    if (!doctored) {
        OBJectDelete(kernel, work);
        return 0;
    }
    if (!work)
        return 1;
    const bool read = ReadPointSet(kernel, work, CLASS_POLYGON, ring);
    OBJectDelete(kernel, work);
    if (!read)
        return 0;
    const std::vector<PointRing> pieces = SplitRingByPolyline(ring, line);
    if (pieces.empty())
        return 1;

    std::vector<OBJHANDLE> made;
    const auto undo = [&] {
        for (OBJHANDLE h : made)
            OBJectDelete(kernel, h);
    };
    for (const PointRing &piece : pieces) {
        // The faces run counter-clockwise; the pieces are stored clockwise
        // (negative area, y up), whichever way the polygon ran, as the
        // polygon-by-polygon cut and the Boolean operations store theirs.
        const PointRing clockwise(piece.rbegin(), piece.rend());
        const OBJHANDLE h = CutPieceCreate(window, clockwise);
        if (!h) {
            undo();
            return 0;
        }
        made.push_back(h);
    }
    if (list1 && count1 && !HandleListToBlock(list1, count1, made.data(), uint32_t(made.size()))) {
        undo();
        return 0;
    }
    SetSelection(window, made.data(), uint32_t(made.size()), 0, 0);
    return 1;
}
