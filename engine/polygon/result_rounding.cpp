#include "engine/polygon/result_rounding.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory_resource>
#include <span>
#include <utility>

#include "engine/polygon/kept_blocks.h"

namespace {

using Wide = __int128;
using Memory = std::pmr::memory_resource;
template <class T>
using Array = std::pmr::vector<T>;
// A ring while the rounding works on it.
using WorkRing = Array<GridPoint>;

// Coordinates far beyond the 32-bit map range are held here, so that the
// exact products below stay within 128 bits.
constexpr double kCoordinateLimit = 8589934592.0; // 2^33

double Held(double v)
{
    if (!(v == v))
        return 0.0;
    return std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
}

// Half away from zero, as the entry rounds every result coordinate.
int64_t RoundHalfAway(double v)
{
    return static_cast<int64_t>(v > 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5));
}

using Segment = ResultSegment;

Wide Cross(const GridPoint &u, const GridPoint &v) { return Wide(u.x) * v.y - Wide(u.y) * v.x; }

GridPoint Minus(const GridPoint &a, const GridPoint &b) { return {a.x - b.x, a.y - b.y}; }

// Angle order of directions, counter-clockwise from the +x axis.
int HalfPlane(const GridPoint &d) { return (d.y < 0 || (d.y == 0 && d.x < 0)) ? 1 : 0; }

bool AngleLess(const GridPoint &a, const GridPoint &b)
{
    const int ha = HalfPlane(a), hb = HalfPlane(b);
    if (ha != hb)
        return ha < hb;
    return Cross(a, b) > 0;
}

bool SameDirection(const GridPoint &a, const GridPoint &b)
{
    return HalfPlane(a) == HalfPlane(b) && Cross(a, b) == 0;
}

// Whether p, q, r follow one another counter-clockwise (strictly).
bool CounterClockwiseOrder(const GridPoint &p, const GridPoint &q, const GridPoint &r)
{
    const bool pq = AngleLess(p, q), qr = AngleLess(q, r), rp = AngleLess(r, p);
    return (pq && qr) || (qr && rp) || (rp && pq);
}

// Twice the signed area (counter-clockwise positive), exact.
Wide Area2(std::span<const GridPoint> ring)
{
    Wide sum = 0;
    for (size_t i = 0; i < ring.size(); i++)
        sum += Cross(ring[i], ring[(i + 1) % ring.size()]);
    return sum;
}

// ------------------------------------------------------------ grid index

// A uniform grid of square cells over a box, about one cell per item.
class GridLayout {
public:
    GridLayout() = default;
    GridLayout(double x0, double y0, double x1, double y1, size_t items)
    {
        _x0 = x0 - 2;
        _y0 = y0 - 2;
        const double w = x1 - x0 + 4, h = y1 - y0 + 4;
        const double n = double(std::max<size_t>(items, 1));
        _size = std::max({2.0, std::sqrt(w * h / n), std::max(w, h) / (2 * n + 8)});
        _columns = int64_t(w / _size) + 1;
        _rows = int64_t(h / _size) + 1;
        _perSize = 1 / _size;
    }

    int64_t CellCount() const { return _columns * _rows; }
    int64_t Column(double x) const
    {
        return std::clamp(int64_t((x - _x0) * _perSize), int64_t(0), _columns - 1);
    }
    int64_t Row(double y) const { return std::clamp(int64_t((y - _y0) * _perSize), int64_t(0), _rows - 1); }
    int64_t Cell(int64_t column, int64_t row) const { return row * _columns + column; }
    int64_t CellOf(double x, double y) const { return Cell(Column(x), Row(y)); }
    int64_t Rows() const { return _rows; }
    double RowTop(int64_t row) const { return _y0 + double(row + 1) * _size; }
    double ColumnLeft(int64_t column) const { return _x0 + double(column) * _size; }
    double ColumnRight(int64_t column) const { return _x0 + double(column + 1) * _size; }

    // Every cell that the segment, widened by a margin of one unit, touches.
    template <class F>
    void ForCells(double ax, double ay, double bx, double by, F f) const
    {
        const double margin = 1.0;
        const double minX = std::min(ax, bx), maxX = std::max(ax, bx);
        const int64_t c0 = Column(minX - margin), c1 = Column(maxX + margin);
        for (int64_t c = c0; c <= c1; c++) {
            const double left = std::max(minX, _x0 + double(c) * _size - margin);
            const double right = std::min(maxX, _x0 + double(c + 1) * _size + margin);
            double ya, yb;
            if (ax == bx || left > right) {
                ya = std::min(ay, by);
                yb = std::max(ay, by);
            } else {
                const double slope = (by - ay) / (bx - ax);
                ya = ay + (left - ax) * slope;
                yb = ay + (right - ax) * slope;
                if (ya > yb)
                    std::swap(ya, yb);
            }
            for (int64_t r = Row(ya - margin), r1 = Row(yb + margin); r <= r1; r++)
                f(Cell(c, r));
        }
    }

private:
    // Cells are found by multiplying by _perSize: a division costs several
    // times as much, and every query and walk finds a few. (A point near a
    // cell's border may so fall in its neighbour: each user finds cells
    // this one way, and walks and queries keep a margin of a unit.)
    double _x0 = 0, _y0 = 0, _size = 1, _perSize = 1;
    int64_t _columns = 1, _rows = 1;
};

// Where the run of each key begins once the items are placed by key (keys
// below count; the last entry is where the runs end).
template <class Items, class KeyOf>
Array<uint32_t> KeyStarts(const Items &items, size_t count, KeyOf keyOf, Memory *memory)
{
    Array<uint32_t> start(count + 1, 0, memory);
    for (const auto &item : items)
        start[keyOf(item) + 1]++;
    for (size_t k = 1; k < start.size(); k++)
        start[k] += start[k - 1];
    return start;
}

// Places item i's value in its key's run (runs from KeyStarts), the items
// of one key in their order.
template <class Out, class KeyAt, class ValueAt>
void PlaceByKey(const Array<uint32_t> &start, size_t count, KeyAt keyAt, ValueAt valueAt, Out *out,
                Memory *memory)
{
    Array<uint32_t> fill(start.begin(), start.end() - 1, memory);
    for (size_t i = 0; i < count; i++)
        (*out)[fill[keyAt(i)]++] = valueAt(i);
}

// Items listed by cell in compressed rows: emit(item, f) calls f for each
// cell of the item.
class CellLists {
public:
    explicit CellLists(Memory *memory) : _start(memory), _items(memory) {}
    template <class Emit>
    void Build(int64_t cells, size_t items, Emit emit)
    {
        // The items' cells are found once (a walk per item), kept in the
        // items' order, and then placed cell by cell.
        Array<std::pair<uint32_t, uint32_t>> listed(_start.get_allocator()); // cell, item
        listed.reserve(4 * items);
        for (size_t i = 0; i < items; i++)
            emit(i, [&](int64_t cell) { listed.push_back({uint32_t(cell), uint32_t(i)}); });
        _start = KeyStarts(
            listed, size_t(cells), [](const auto &entry) { return entry.first; },
            _start.get_allocator().resource());
        _items.resize(_start.back());
        PlaceByKey(
            _start, listed.size(), [&](size_t i) { return listed[i].first; },
            [&](size_t i) { return listed[i].second; }, &_items, _start.get_allocator().resource());
    }
    // Orders the items of every cell by less.
    template <class Less>
    void SortEach(Less less)
    {
        for (size_t c = 0; c + 1 < _start.size(); c++)
            if (_start[c + 1] - _start[c] > 1)
                std::sort(_items.begin() + _start[c], _items.begin() + _start[c + 1], less);
    }
    // Where the cell's items start among all (the next cell's start is where
    // they stop).
    uint32_t Start(int64_t cell) const { return _start[size_t(cell)]; }
    const uint32_t *Begin(int64_t cell) const { return _items.data() + _start[size_t(cell)]; }
    const uint32_t *End(int64_t cell) const { return _items.data() + _start[size_t(cell) + 1]; }
    bool Empty(int64_t cell) const { return _start[size_t(cell)] == _start[size_t(cell) + 1]; }

private:
    Array<uint32_t> _start;
    Array<uint32_t> _items;
};

GridLayout LayoutOf(const Array<Segment> &segments)
{
    double x0 = std::numeric_limits<double>::max(), y0 = x0;
    double x1 = std::numeric_limits<double>::lowest(), y1 = x1;
    for (const Segment &s : segments) {
        x0 = std::min({x0, s.ax, s.bx});
        x1 = std::max({x1, s.ax, s.bx});
        y0 = std::min({y0, s.ay, s.by});
        y1 = std::max({y1, s.ay, s.by});
    }
    return GridLayout(x0, y0, x1, y1, segments.size());
}

// Whether the segment meets the closed unit square around the grid point
// (clipping of the segment's parameter range against the square's slabs).
// Half the side of the square around a node's pixel within which a
// crossing left by the graphs' own rounding may lie.
constexpr double kNearPixel = 0.52;

bool PassesPixel(const Segment &s, const GridPoint &h, double *t, double half = 0.5)
{
    const double ax = s.ax - double(h.x), ay = s.ay - double(h.y);
    const double dx = s.bx - s.ax, dy = s.by - s.ay;
    double lo = 0, hi = 1;
    auto clip = [&](double start, double delta) {
        if (delta == 0)
            return start >= -half && start <= half;
        double t0 = (-half - start) / delta, t1 = (half - start) / delta;
        if (t0 > t1)
            std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        return lo <= hi;
    };
    if (!clip(ax, dx) || !clip(ay, dy))
        return false;
    *t = (lo + hi) / 2;
    return true;
}

// The point where two segments cross inside both, if they do.
// Side of c from the line a -> b: 1 left, -1 right, 0 on it or too close
// to tell in doubles. (A difference of two coordinates is exact or within
// 2^-51 of itself, so the bound holds for any coordinates.)
int SideOf(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double t1 = (bx - ax) * (cy - ay), t2 = (by - ay) * (cx - ax);
    const double d = t1 - t2, bound = 1e-14 * (std::fabs(t1) + std::fabs(t2));
    return d > bound ? 1 : d < -bound ? -1 : 0;
}

bool ProperCrossing(const Segment &p, const Segment &q, double *x, double *y)
{
    if (std::max(p.ax, p.bx) < std::min(q.ax, q.bx) || std::max(q.ax, q.bx) < std::min(p.ax, p.bx) ||
        std::max(p.ay, p.by) < std::min(q.ay, q.by) || std::max(q.ay, q.by) < std::min(p.ay, p.by))
        return false;
    // Most pairs lie clearly on one side of each other: decided in doubles.
    const int s1 = SideOf(p.ax, p.ay, p.bx, p.by, q.ax, q.ay),
              s2 = SideOf(p.ax, p.ay, p.bx, p.by, q.bx, q.by);
    if (s1 != 0 && s1 == s2)
        return false;
    const int s3 = SideOf(q.ax, q.ay, q.bx, q.by, p.ax, p.ay),
              s4 = SideOf(q.ax, q.ay, q.bx, q.by, p.bx, p.by);
    if (s3 != 0 && s3 == s4)
        return false;
    using Long = long double;
    const Long rx = Long(p.bx) - p.ax, ry = Long(p.by) - p.ay;
    const Long sx = Long(q.bx) - q.ax, sy = Long(q.by) - q.ay;
    const Long denominator = rx * sy - ry * sx;
    if (denominator == 0)
        return false;
    const Long qpx = Long(q.ax) - p.ax, qpy = Long(q.ay) - p.ay;
    const Long t = (qpx * sy - qpy * sx) / denominator;
    const Long u = (qpx * ry - qpy * rx) / denominator;
    if (!(t > 0 && t < 1 && u > 0 && u < 1))
        return false;
    *x = double(Long(p.ax) + t * rx);
    *y = double(Long(p.ay) + t * ry);
    return true;
}

// ------------------------------------------------------------ snap rounding

// Grid points numbered through an open-addressing table.
class PointNumbers {
public:
    PointNumbers(size_t expected, Memory *memory) : points(memory), _slots(memory)
    {
        size_t size = 16;
        while (size < expected * 2)
            size *= 2;
        _slots.assign(size, -1);
        _mask = size - 1;
        points.reserve(expected);
    }
    uint32_t Number(const GridPoint &p)
    {
        for (size_t slot = Slot(p);; slot = (slot + 1) & _mask) {
            if (_slots[slot] < 0) {
                _slots[slot] = int64_t(points.size());
                points.push_back(p);
                return uint32_t(points.size() - 1);
            }
            if (points[size_t(_slots[slot])] == p)
                return uint32_t(_slots[slot]);
        }
    }
    bool Contains(const GridPoint &p) const
    {
        for (size_t slot = Slot(p);; slot = (slot + 1) & _mask) {
            if (_slots[slot] < 0)
                return false;
            if (points[size_t(_slots[slot])] == p)
                return true;
        }
    }
    Array<GridPoint> points;

private:
    size_t Slot(const GridPoint &p) const
    {
        uint64_t h = uint64_t(p.x) * 0x9E3779B97F4A7C15ull ^ (uint64_t(p.y) + 0x632BE59BD9B4E019ull);
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 32;
        return h & _mask;
    }
    Array<int64_t> _slots;
    size_t _mask = 0;
};

// The pixel of a point (p, the point rounded) if the point lies strictly
// inside it, else a point that is no pixel.
GridPoint InnerPixel(double x, double y, const GridPoint &p)
{
    if (std::fabs(x - double(p.x)) < 0.5 && std::fabs(y - double(p.y)) < 0.5)
        return p;
    return {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min()};
}

struct Hit {
    uint32_t segment;
    double t;
    GridPoint pixel;
};

// A segment found near a pixel: through an end strictly inside the pixel,
// or passing the pixel's square widened to kNearPixel.
struct NearPixel {
    uint32_t position; // the pixel's place in the order the pixels are visited
    uint32_t segment;
    bool passes; // no end inside: the segment passes the pixel
};

// Lattice edges of the snapped segments, in the direction of the segments.
Array<std::pair<GridPoint, GridPoint>> SnapRound(const Array<Segment> &segments, Memory *memory)
{
    Array<std::pair<GridPoint, GridPoint>> edges(memory);
    if (segments.empty())
        return edges;
    const GridLayout grid = LayoutOf(segments);

    // The segments' ends rounded, each once.
    Array<std::pair<GridPoint, GridPoint>> ends(memory);
    ends.reserve(segments.size());
    for (const Segment &s : segments)
        ends.push_back(
            {{RoundHalfAway(s.ax), RoundHalfAway(s.ay)}, {RoundHalfAway(s.bx), RoundHalfAway(s.by)}});
    PointNumbers hotNumbers(segments.size(), memory);
    for (const auto &[a, b] : ends)
        hotNumbers.Number(a);
    const Array<GridPoint> &hot = hotNumbers.points;
    // Each cell's pixels in their order as points, the order the hits are
    // found in.
    CellLists byPixel(memory);
    byPixel.Build(grid.CellCount(), hot.size(),
                  [&](size_t i, auto f) { f(grid.CellOf(double(hot[i].x), double(hot[i].y))); });
    byPixel.SortEach([&](uint32_t a, uint32_t b) { return hot[a] < hot[b]; });
    // The pixels in that order (a pixel's position stands for it below),
    // each with its square widened by a unit beyond kNearPixel: a segment
    // whose box misses it cannot pass the pixel, rounding errors of the
    // exact test included.
    struct Reach {
        double left, right, bottom, top;
    };
    Array<GridPoint> visit(memory);
    Array<Reach> reach(memory);
    visit.reserve(hot.size());
    reach.reserve(hot.size());
    for (const uint32_t *k = byPixel.Begin(0); k != byPixel.End(grid.CellCount() - 1); k++) {
        const GridPoint &h = hot[*k];
        visit.push_back(h);
        reach.push_back({double(h.x) - kNearPixel - 1, double(h.x) + kNearPixel + 1,
                         double(h.y) - kNearPixel - 1, double(h.y) + kNearPixel + 1});
    }

    // Segments near each pixel. Each segment looks at the pixels of the cells
    // it crosses (its own box, widened, against theirs first: most of them lie
    // far off), and the finds are then ordered by pixel, each pixel's by
    // segment, the order of a pass over the pixels.
    Array<NearPixel> found(memory);
    found.reserve(2 * segments.size() + 16);
    for (uint32_t i = 0; i < segments.size(); i++) {
        const Segment &s = segments[i];
        const double minX = std::min(s.ax, s.bx), maxX = std::max(s.ax, s.bx);
        const double minY = std::min(s.ay, s.by), maxY = std::max(s.ay, s.by);
        // An end strictly inside a pixel: the segment passes it, and the pixel
        // is that end's own.
        const GridPoint innerA = InnerPixel(s.ax, s.ay, ends[i].first),
                        innerB = InnerPixel(s.bx, s.by, ends[i].second);
        grid.ForCells(s.ax, s.ay, s.bx, s.by, [&](int64_t cell) {
            const uint32_t first = byPixel.Start(cell), stop = byPixel.Start(cell + 1);
            for (uint32_t position = first; position < stop; position++) {
                const Reach &r = reach[position];
                // A cell's pixels run left to right: none after one beyond
                // the segment's right reaches it.
                if (maxX < r.left)
                    break;
                if (minX > r.right || maxY < r.bottom || minY > r.top)
                    continue;
                const GridPoint &h = visit[position];
                if (h == innerA || h == innerB) {
                    found.push_back({position, i, false});
                    continue;
                }
                double t;
                if (PassesPixel(s, h, &t, kNearPixel))
                    found.push_back({position, i, true});
            }
        });
    }
    const Array<uint32_t> nearStart = KeyStarts(
        found, visit.size(), [](const NearPixel &f) { return f.position; }, memory);
    Array<NearPixel> byPosition(found.size(), memory);
    PlaceByKey(
        nearStart, found.size(), [&](size_t i) { return found[i].position; },
        [&](size_t i) { return found[i]; }, &byPosition, memory);

    // Pixels a segment passes besides those of its own ends. An end strictly
    // inside its own pixel is where the chain starts or stops anyway; an end
    // on a pixel's border may touch others first, so its pixel is ordered
    // with the rest.
    Array<Hit> hits(memory);
    auto hit = [&](uint32_t segment, const GridPoint &h) {
        const Segment &s = segments[segment];
        double t;
        if (h != InnerPixel(s.ax, s.ay, ends[segment].first) &&
            h != InnerPixel(s.bx, s.by, ends[segment].second) && PassesPixel(s, h, &t))
            hits.push_back({segment, t, h});
    };
    // Crossings. The graphs hand back noded rings whose nodes were then
    // rounded to the internal grid (a hundredth of a unit) or merged when
    // closer than a ten-thousandth: a crossing this left lies that close to
    // a node, so both of its segments pass the node's pixel widened a
    // little. Only segments near one pixel are paired.
    Array<GridPoint> crossings(memory);
    for (uint32_t position = 0; position < visit.size(); position++) {
        const GridPoint &h = visit[position];
        const NearPixel *near = byPosition.data() + nearStart[position];
        const uint32_t count = nearStart[position + 1] - nearStart[position];
        for (uint32_t k = 0; k < count; k++)
            if (near[k].passes)
                hit(near[k].segment, h);
        for (uint32_t i = 0; i < count; i++)
            for (uint32_t j = i + 1; j < count; j++) {
                const Segment &p = segments[near[i].segment], &q = segments[near[j].segment];
                // Neighbours along a ring meet at their shared end only.
                if ((p.bx == q.ax && p.by == q.ay) || (q.bx == p.ax && q.by == p.ay))
                    continue;
                double x, y;
                if (ProperCrossing(p, q, &x, &y))
                    crossings.push_back({RoundHalfAway(x), RoundHalfAway(y)});
            }
    }
    std::sort(crossings.begin(), crossings.end());
    crossings.erase(std::unique(crossings.begin(), crossings.end()), crossings.end());
    // Segments by cell, for the pixels of crossings that are no vertex's
    // (rare: only then are they listed).
    CellLists bySegment(memory);
    bool listed = false;
    for (const GridPoint &h : crossings) {
        if (hotNumbers.Contains(h))
            continue;
        if (!listed) {
            bySegment.Build(grid.CellCount(), segments.size(), [&](size_t i, auto f) {
                const Segment &s = segments[i];
                grid.ForCells(s.ax, s.ay, s.bx, s.by, f);
            });
            listed = true;
        }
        const int64_t cell = grid.CellOf(double(h.x), double(h.y));
        for (const uint32_t *i = bySegment.Begin(cell); i != bySegment.End(cell); i++)
            hit(*i, h);
    }
    std::sort(hits.begin(), hits.end(), [](const Hit &p, const Hit &q) {
        return p.segment != q.segment ? p.segment < q.segment : p.t < q.t;
    });

    edges.reserve(segments.size() + hits.size());
    size_t next = 0;
    for (uint32_t i = 0; i < segments.size(); i++) {
        GridPoint at = ends[i].first;
        auto to = [&](const GridPoint &p) {
            if (p != at)
                edges.push_back({at, p});
            at = p;
        };
        for (; next < hits.size() && hits[next].segment == i; next++)
            to(hits[next].pixel);
        to(ends[i].second);
    }
    return edges;
}

// ------------------------------------------------------------ tracing

// Rings of the lattice edges: opposite coincident edges cancel (spikes,
// zero-width gaps and slivers go, rings that touch along an edge join), and
// each face's boundary is followed by turning, at every node, to the first
// outgoing edge counter-clockwise from the way back, so that rings meet
// only at points and never cross.
struct TracedRings {
    explicit TracedRings(Memory *memory) : points(memory), sizes(memory) {}
    // The rings' points one ring after another, and each ring's count.
    WorkRing points;
    Array<uint32_t> sizes;
};

TracedRings TraceRings(const Array<std::pair<GridPoint, GridPoint>> &lattice, Memory *memory)
{
    PointNumbers numbers(lattice.size(), memory);
    Array<std::pair<uint32_t, uint32_t>> edges(memory);
    edges.reserve(lattice.size());
    for (const auto &[a, b] : lattice)
        edges.push_back({numbers.Number(a), numbers.Number(b)});
    const Array<GridPoint> &points = numbers.points;

    const Array<uint32_t> start = KeyStarts(
        edges, points.size(), [](const std::pair<uint32_t, uint32_t> &e) { return e.first; }, memory);
    Array<uint32_t> out(edges.size(), memory);
    PlaceByKey(
        start, edges.size(), [&](size_t e) { return edges[e].first; }, [](size_t e) { return uint32_t(e); },
        &out, memory);
    Array<char> alive(edges.size(), 1, memory);
    for (uint32_t e = 0; e < edges.size(); e++) {
        if (!alive[e])
            continue;
        const auto [u, v] = edges[e];
        for (uint32_t k = start[v]; k < start[v + 1]; k++) {
            const uint32_t f = out[k];
            if (alive[f] && edges[f].second == u) {
                alive[e] = alive[f] = 0;
                break;
            }
        }
    }
    // Outgoing edges of each node by angle.
    for (uint32_t node = 0; node < points.size(); node++) {
        auto direction = [&](uint32_t e) { return Minus(points[edges[e].second], points[node]); };
        std::sort(out.begin() + start[node], out.begin() + start[node + 1],
                  [&](uint32_t p, uint32_t q) { return AngleLess(direction(p), direction(q)); });
    }

    Array<char> used(edges.size(), 0, memory);
    // The ring ends where the turn leads back to its first edge: another
    // face's edges at that node (rings touching there) stay for their own
    // rings, or the ring would swallow them and touch itself.
    auto nextEdge = [&](uint32_t arriving, uint32_t ringStart) -> int64_t {
        const uint32_t node = edges[arriving].second;
        const GridPoint back = Minus(points[edges[arriving].first], points[node]);
        const uint32_t first = start[node], count = start[node + 1] - first;
        // The first outgoing edge after the way back, counter-clockwise.
        uint32_t from = 0;
        while (from < count && !AngleLess(back, Minus(points[edges[out[first + from]].second], points[node])))
            from++;
        for (uint32_t step = 0; step < count; step++) {
            const uint32_t e = out[first + (from + step) % count];
            if (e == ringStart)
                return -1;
            if (alive[e] && !used[e])
                return e;
        }
        return -1;
    };

    TracedRings rings(memory);
    rings.points.reserve(edges.size());
    for (uint32_t e = 0; e < edges.size(); e++) {
        if (!alive[e] || used[e])
            continue;
        const size_t first = rings.points.size();
        int64_t current = e;
        while (current >= 0 && !used[size_t(current)]) {
            used[size_t(current)] = 1;
            rings.points.push_back(points[edges[size_t(current)].first]);
            current = nextEdge(uint32_t(current), e);
        }
        rings.sizes.push_back(uint32_t(rings.points.size() - first));
    }
    return rings;
}

// ------------------------------------------------------------ hole bridges

// Nodes listed by the cells of a grid: those listed when it was built, by
// cell, then those added since, each cell's in the order they came.
class NodeCells {
public:
    explicit NodeCells(Memory *memory)
        : _cells(memory), _addedFirst(memory), _addedLast(memory), _addedNode(memory), _addedNext(memory)
    {
    }
    const GridLayout &Grid() const { return _grid; }
    // emit(node, f) calls f for each cell of the node.
    template <class Emit>
    void Build(const GridLayout &grid, size_t nodes, Emit emit)
    {
        _grid = grid;
        _cells.Build(_grid.CellCount(), nodes, emit);
    }
    void Add(int64_t cell, int node)
    {
        if (_addedFirst.empty()) {
            _addedFirst.assign(size_t(_grid.CellCount()), -1);
            _addedLast.assign(size_t(_grid.CellCount()), -1);
        }
        const auto entry = int32_t(_addedNode.size());
        _addedNode.push_back(node);
        _addedNext.push_back(-1);
        int32_t &last = _addedLast[size_t(cell)];
        if (last < 0)
            _addedFirst[size_t(cell)] = entry;
        else
            _addedNext[size_t(last)] = entry;
        last = entry;
    }
    template <class F>
    void ForNodesIn(int64_t cell, F f) const
    {
        for (const uint32_t *i = _cells.Begin(cell); i != _cells.End(cell); i++)
            f(int(*i));
        if (!_addedFirst.empty())
            for (int32_t entry = _addedFirst[size_t(cell)]; entry >= 0; entry = _addedNext[size_t(entry)])
                f(_addedNode[size_t(entry)]);
    }

private:
    GridLayout _grid;
    CellLists _cells;
    // A chain through _addedNext from each cell's first entry to its last
    // (-1 where a cell has none; sized at the first addition).
    Array<int32_t> _addedFirst, _addedLast;
    Array<int> _addedNode;
    Array<int32_t> _addedNext;
};

// The first vertex or edge straight above a point: its height num / den
// (den 0 while none is known), and the node whose edge it is, or -1 for
// the vertex at point.
struct Above {
    Wide num = 0, den = 0;
    int edge = -1;
    GridPoint point;

    bool Found() const { return den != 0; }
    bool Lower(Wide n, Wide d) const { return den == 0 || n * den < num * d; }
    // A vertex met at the height of an edge wins (the edge ends there).
    void Vertex(const GridPoint &p)
    {
        if (Lower(p.y, 1) || (edge >= 0 && p.y * den == num)) {
            *this = {p.y, 1, -1, p};
        }
    }
    void Edge(int node, Wide n, Wide d)
    {
        if (Lower(n, d))
            *this = {n, d, node, {}};
    }
};

// The height over c.x of the edge from p to q if it passes strictly
// across c's column above c: num / den with den > 0.
bool EdgeAbove(const GridPoint &c, const GridPoint &p, const GridPoint &q, Wide *num, Wide *den)
{
    if (!((p.x < c.x && c.x < q.x) || (q.x < c.x && c.x < p.x)))
        return false;
    *den = q.x - p.x;
    *num = Wide(p.y) * *den + Wide(c.x - p.x) * (q.y - p.y);
    if (*den < 0) {
        *den = -*den;
        *num = -*num;
    }
    return *num > Wide(c.y) * *den;
}

// The rings as cycles of vertices that holes are spliced into.
class RingCycles {
public:
    explicit RingCycles(Memory *memory)
        : _points(memory), _next(memory), _prev(memory), _ring(memory), _heads(memory), _active(memory),
          _edgeCells(memory), _pointCells(memory)
    {
    }
    // A ring placed from the start (a shell) takes part in the bridges at
    // once; a hole does when it is bridged.
    int AddRing(std::span<const GridPoint> ring, bool placed)
    {
        const int id = int(_heads.size());
        const int first = int(_points.size());
        for (size_t i = 0; i < ring.size(); i++) {
            _points.push_back(ring[i]);
            _next.push_back(first + int((i + 1) % ring.size()));
            _prev.push_back(first + int((i + ring.size() - 1) % ring.size()));
            _ring.push_back(id);
            _active.push_back(placed);
        }
        _heads.push_back(first);
        return id;
    }
    // Indexes the edges by cell; needed before the first bridge. Where the
    // holes' ceilings are known, only the edges made from then on are.
    void BuildIndex(bool ceilingsKnown);

    // Joins the hole whose top vertex is node top to the placed ring above;
    // false when there is none. ceiling, if known, tells what of the rings
    // as they were traced lies first above top (node numbers being the
    // rings' places among the traced points).
    bool Bridge(int top, const PointCeiling *ceiling);

    // Room for the points of the rings added, and of the bridges' copies.
    void Reserve(size_t points, size_t holes)
    {
        const size_t nodes = points + 4 * holes;
        _points.reserve(nodes);
        _next.reserve(nodes);
        _prev.reserve(nodes);
        _ring.reserve(nodes);
        _active.reserve(nodes);
    }

    // The ring's points from its head, into cycle.
    void Cycle(int ring, WorkRing *cycle) const
    {
        cycle->clear();
        const int head = _heads[size_t(ring)];
        int node = head;
        do {
            cycle->push_back(_points[size_t(node)]);
            node = _next[size_t(node)];
        } while (node != head && cycle->size() <= _points.size());
    }
    const GridPoint &Point(int node) const { return _points[size_t(node)]; }
    int Head(int ring) const { return _heads[size_t(ring)]; }
    int Next(int node) const { return _next[size_t(node)]; }

private:
    // A node made on a placed ring (after the index was built).
    int NewNode(const GridPoint &p, int ring)
    {
        _points.push_back(p);
        _next.push_back(-1);
        _prev.push_back(-1);
        _ring.push_back(ring);
        _active.push_back(1);
        const int node = int(_points.size() - 1);
        _pointCells.Add(_pointCells.Grid().CellOf(double(p.x), double(p.y)), node);
        return node;
    }
    // Splits the edge from node a at p (and its twin, a bridge running the
    // other way, if there is one); answers the new node after a.
    int SplitEdge(int a, const GridPoint &p);
    // Of the nodes at point p, the one whose region takes in direction d.
    int Occurrence(const GridPoint &p, const GridPoint &d) const;
    // Up c's column through the edges listed in cells, cell by cell, into
    // best (which may hold a find already).
    void ScanUp(const GridPoint &c, const NodeCells &cells, Above *best) const;
    // What the traced rings put first above c, as it stands now: an edge
    // split since is found among the edges made since.
    void FromCeiling(const GridPoint &c, const PointCeiling &ceiling, Above *best) const;
    bool Active(int node) const { return _active[size_t(node)] != 0; }
    // Lists the edge from node in the edges' index (edges that shrink keep
    // their old cells: every query checks the edges as they stand).
    void Register(int node);
    // The active nodes at p, those listed when the index was built in
    // their order, then the ones made since in the order they were made.
    template <class F>
    void ForNodesAt(const GridPoint &p, F f) const
    {
        _pointCells.ForNodesIn(_pointCells.Grid().CellOf(double(p.x), double(p.y)), [&](int node) {
            if (Active(node) && _points[size_t(node)] == p)
                f(node);
        });
    }

    Array<GridPoint> _points;
    Array<int> _next, _prev, _ring, _heads;
    // Per node: whether its ring is placed.
    Array<char> _active;
    // Each node by the cells its edge passes (for the rays up from the
    // holes), and by the cell of its point (for the vertices in a region
    // and at a point: an edge passes many cells, a point lies in one).
    NodeCells _edgeCells, _pointCells;
#ifndef NDEBUG
    // Every edge, for checking the finds from ceilings against a scan.
    NodeCells _allEdgeCells{_points.get_allocator().resource()};
    bool _checked = false;
#endif
};

void RingCycles::BuildIndex(bool ceilingsKnown)
{
    int64_t x0 = std::numeric_limits<int64_t>::max(), y0 = x0;
    int64_t x1 = std::numeric_limits<int64_t>::min(), y1 = x1;
    for (const GridPoint &p : _points) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    // Cells no smaller than the edges' mean extent: long edges (spikes
    // across the whole region) would otherwise each cross a number of cells
    // growing with the root of the points'.
    double extent = 0;
    for (size_t node = 0; node < _points.size(); node++) {
        const GridPoint &p = _points[node], &q = _points[size_t(_next[node])];
        extent += double(std::max(std::abs(q.x - p.x), std::abs(q.y - p.y)));
    }
    const double mean = extent / double(std::max<size_t>(_points.size(), 1));
    const double area = (double(x1 - x0) + 4) * (double(y1 - y0) + 4);
    const double cells = mean > 1 ? area / (mean * mean) : double(_points.size());
    const size_t items = size_t(std::clamp(cells, 1.0, double(std::max<size_t>(_points.size(), 1))));
    const GridLayout edgeGrid(double(x0), double(y0), double(x1), double(y1), items);
    const auto edgeCells = [&](size_t node, auto f) {
        const GridPoint &p = _points[node], &q = _points[size_t(_next[node])];
        edgeGrid.ForCells(double(p.x), double(p.y), double(q.x), double(q.y), f);
    };
    _edgeCells.Build(edgeGrid, ceilingsKnown ? 0 : _points.size(), edgeCells);
#ifndef NDEBUG
    _checked = ceilingsKnown;
    if (_checked)
        _allEdgeCells.Build(edgeGrid, _points.size(), edgeCells);
#endif
    const GridLayout pointGrid(double(x0), double(y0), double(x1), double(y1), _points.size());
    _pointCells.Build(pointGrid, _points.size(), [&](size_t node, auto f) {
        f(pointGrid.CellOf(double(_points[node].x), double(_points[node].y)));
    });
}

void RingCycles::Register(int node)
{
    const GridPoint &p = _points[size_t(node)], &q = _points[size_t(_next[size_t(node)])];
    _edgeCells.Grid().ForCells(double(p.x), double(p.y), double(q.x), double(q.y),
                               [&](int64_t cell) { _edgeCells.Add(cell, node); });
#ifndef NDEBUG
    if (_checked)
        _allEdgeCells.Grid().ForCells(double(p.x), double(p.y), double(q.x), double(q.y),
                                      [&](int64_t cell) { _allEdgeCells.Add(cell, node); });
#endif
}

int RingCycles::SplitEdge(int a, const GridPoint &p)
{
    const int b = _next[size_t(a)];
    const GridPoint pa = _points[size_t(a)], pb = _points[size_t(b)];
    auto insertAfter = [&](int node) {
        const int after = _next[size_t(node)];
        const int n = NewNode(p, _ring[size_t(node)]);
        _next[size_t(node)] = n;
        _prev[size_t(n)] = node;
        _next[size_t(n)] = after;
        _prev[size_t(after)] = n;
        Register(n);
        return n;
    };
    const int made = insertAfter(a);
    int twin = -1;
    ForNodesAt(pb, [&](int node) {
        if (twin < 0 && _points[size_t(_next[size_t(node)])] == pa)
            twin = node;
    });
    if (twin >= 0)
        insertAfter(twin);
    return made;
}

int RingCycles::Occurrence(const GridPoint &p, const GridPoint &d) const
{
    int found = -1, fitting = -1;
    ForNodesAt(p, [&](int node) {
        if (found < 0)
            found = node;
        // The region lies on the right of the ring: counter-clockwise from
        // the way back to the way on.
        const GridPoint in = Minus(_points[size_t(_prev[size_t(node)])], p);
        const GridPoint out = Minus(_points[size_t(_next[size_t(node)])], p);
        if (fitting < 0 &&
            (CounterClockwiseOrder(in, d, out) || (SameDirection(in, out) && !SameDirection(d, in))))
            fitting = node;
    });
    return fitting >= 0 ? fitting : found;
}

void RingCycles::ScanUp(const GridPoint &c, const NodeCells &cells, Above *best) const
{
    auto test = [&](int node) {
        if (!Active(node))
            return;
        const GridPoint &p = _points[size_t(node)];
        if (p.x == c.x && p.y > c.y)
            best->Vertex(p);
        Wide num, den;
        if (EdgeAbove(c, p, _points[size_t(_next[size_t(node)])], &num, &den))
            best->Edge(node, num, den);
    };
    // Cell by cell up the column; an edge met in a higher row lies higher.
    const GridLayout &edgeGrid = cells.Grid();
    const int64_t column = edgeGrid.Column(double(c.x));
    for (int64_t row = edgeGrid.Row(double(c.y)); row < edgeGrid.Rows(); row++) {
        if (best->Found() && double(best->num) / double(best->den) < edgeGrid.RowTop(row - 1) - 0.5)
            break;
        cells.ForNodesIn(edgeGrid.Cell(column, row), test);
    }
}

void RingCycles::FromCeiling(const GridPoint &c, const PointCeiling &ceiling, Above *best) const
{
    // Nothing made since a point was traced lies below what was traced
    // above it but bridges (and pieces of split edges): those the scan of
    // the edges made since finds.
    Wide num, den;
    if (ceiling.edge >= 0 && EdgeAbove(c, ceiling.a, ceiling.b, &num, &den)) {
        // The traced edge's node, if it still runs across the column there
        // (a split or a bridge from its first point hands the rest on).
        const int node = int(ceiling.edge);
        Wide nodeNum, nodeDen;
        if (EdgeAbove(c, _points[size_t(node)], _points[size_t(_next[size_t(node)])], &nodeNum, &nodeDen) &&
            nodeNum * den == num * nodeDen)
            best->Edge(node, num, den);
    }
    if (ceiling.hasPoint)
        best->Vertex(ceiling.point);
}

bool RingCycles::Bridge(int top, const PointCeiling *ceiling)
{
    const GridPoint c = _points[size_t(top)];
    // The first vertex or edge straight above c.
    Above best;
    if (ceiling)
        FromCeiling(c, *ceiling, &best);
    ScanUp(c, _edgeCells, &best);
#ifndef NDEBUG
    if (_checked) {
        Above scanned;
        ScanUp(c, _allEdgeCells, &scanned);
        if (scanned.Found() != best.Found() ||
            (best.Found() && (scanned.num * best.den != best.num * scanned.den || scanned.edge != best.edge ||
                              (best.edge < 0 && scanned.point != best.point)))) {
            std::fprintf(stderr, "hole bridging: the ceiling of (%lld, %lld) differs from the scan's\n",
                         (long long)c.x, (long long)c.y);
            std::abort();
        }
    }
#endif
    if (!best.Found())
        return false;
    const Wide bestNum = best.num, bestDen = best.den;
    const int bestEdge = best.edge;

    int target;
    if (bestEdge < 0) {
        target = Occurrence(best.point, Minus(c, best.point));
    } else if (bestNum % bestDen == 0) {
        target = SplitEdge(bestEdge, {c.x, int64_t(bestNum / bestDen)});
    } else {
        // The edge is met between lattice points: bridge to its upper end,
        // or to the vertex inside the triangle (c, hit, that end) nearest in
        // angle to the way up, which nothing can hide from c. The triangle
        // lies above c, where neither the hole nor any hole still to be
        // bridged reaches (their vertices are not in place to be seen); a
        // triangle down to the lower end could cut through them.
        const GridPoint &p = _points[size_t(bestEdge)];
        const GridPoint &q = _points[size_t(_next[size_t(bestEdge)])];
        const GridPoint m = p.y >= q.y ? p : q;
        const int64_t side = m.x > c.x ? 1 : -1;
        const Wide edgeSideOfC = Cross(Minus(q, p), Minus(c, p));
        GridPoint best = m;
        const double hitY = double(bestNum) / double(bestDen);
        const double minX = double(std::min(c.x, m.x)), maxX = double(std::max(c.x, m.x));
        const double minY = std::min(double(std::min(c.y, m.y)), hitY);
        const double maxY = std::max(double(std::max(c.y, m.y)), hitY);
        auto consider = [&](int node) {
            if (!Active(node))
                return;
            const GridPoint &r = _points[size_t(node)];
            if (r == c || r == m || (r.x - c.x) * side <= 0)
                return;
            // Outside the triangle's box (c lowest, m highest and furthest
            // out): cheaper told than by the sides below.
            if (r.y < c.y || r.y > m.y || (r.x - m.x) * side > 0)
                return;
            const Wide edgeSide = Cross(Minus(q, p), Minus(r, p));
            if ((edgeSide > 0 && edgeSideOfC < 0) || (edgeSide < 0 && edgeSideOfC > 0))
                return; // beyond the edge
            const Wide mSide = Cross(Minus(m, c), Minus(r, c));
            if (mSide != 0 && (mSide > 0) != (side > 0))
                return; // beyond the line from c to the edge's end
            const Wide turn = Cross(Minus(r, c), Minus(best, c));
            const bool closer = side > 0 ? turn < 0 : turn > 0;
            const auto distance = [&](const GridPoint &g) {
                return Wide(g.x - c.x) * (g.x - c.x) + Wide(g.y - c.y) * (g.y - c.y);
            };
            if (closer || (turn == 0 && distance(r) < distance(best)))
                best = r;
        };
        // Column by column, only the rows the triangle reaches there: it
        // narrows from the side c-hit to the point m, and its box can be
        // many times its size when the edge runs steeply. Its lower side in
        // a column is the line from c to m, its upper the edge from hit to
        // m; both are straight, so their ends over the column bound them
        // (the margin of a unit covers the doubles' rounding).
        const GridLayout &pointGrid = _pointCells.Grid();
        const double dx = double(m.x - c.x);
        const double lowSlope = double(m.y - c.y) / dx, highSlope = (double(m.y) - hitY) / dx;
        for (int64_t col = pointGrid.Column(minX - 1), c1 = pointGrid.Column(maxX + 1); col <= c1; col++) {
            const double left = std::clamp(pointGrid.ColumnLeft(col) - 1, minX, maxX) - double(c.x);
            const double right = std::clamp(pointGrid.ColumnRight(col) + 1, minX, maxX) - double(c.x);
            const double low = double(c.y) + std::min(left * lowSlope, right * lowSlope);
            const double high = hitY + std::max(left * highSlope, right * highSlope);
            for (int64_t row = pointGrid.Row(std::max(low, minY) - 1),
                         r1 = pointGrid.Row(std::min(high, maxY) + 1);
                 row <= r1; row++)
                _pointCells.ForNodesIn(pointGrid.Cell(col, row), consider);
        }
        target = Occurrence(best, Minus(c, best));
    }
    if (target < 0)
        return false;

    // target -> top -> around the hole -> copy of top -> copy of target.
    const int targetNext = _next[size_t(target)];
    const int topPrev = _prev[size_t(top)];
    const int ring = _ring[size_t(target)];
    const int topCopy = NewNode(c, ring);
    const int targetCopy = NewNode(_points[size_t(target)], ring);
    for (int node = top;;) {
        _ring[size_t(node)] = ring;
        _active[size_t(node)] = 1;
        node = _next[size_t(node)];
        if (node == top)
            break;
    }
    _next[size_t(target)] = top;
    _prev[size_t(top)] = target;
    _next[size_t(topPrev)] = topCopy;
    _prev[size_t(topCopy)] = topPrev;
    _next[size_t(topCopy)] = targetCopy;
    _prev[size_t(targetCopy)] = topCopy;
    _next[size_t(targetCopy)] = targetNext;
    _prev[size_t(targetNext)] = targetCopy;
    for (int node : {target, topCopy, targetCopy})
        Register(node);
    return true;
}

// Traces the faces of the lattice edges and bridges the holes, handing
// each ring to take; false when accept (if given) refused the rings before
// their holes were bridged (then take was never called).
bool TraceAndBridge(const Array<std::pair<GridPoint, GridPoint>> &lattice,
                    const std::function<void(std::span<const GridPoint>)> &take, const RingsCheck *accept,
                    Memory *memory)
{
    const TracedRings traced = TraceRings(lattice, memory);

    RingCycles cycles(memory);
    cycles.Reserve(traced.points.size(), traced.sizes.size());
    Array<int> shells(memory);
    struct HoleTop {
        int ring, top;
        uint32_t ceiling; // its place among the ceilings asked for
    };
    Array<HoleTop> holes(memory);
    Array<uint32_t> shellTops(memory); // places among the kept points
    // The rings kept, for accept: one after another, and each one's count.
    Array<GridPoint> kept(memory);
    Array<size_t> keptSizes(memory);
    if (accept)
        kept.reserve(traced.points.size());
    size_t first = 0;
    for (const uint32_t size : traced.sizes) {
        const std::span<const GridPoint> ring(traced.points.data() + first, size);
        first += size;
        const Wide area = Area2(ring);
        if (area == 0 || ring.size() < 3)
            continue;
        if (accept) {
            kept.insert(kept.end(), ring.begin(), ring.end());
            keptSizes.push_back(ring.size());
        }
        const int id = cycles.AddRing(ring, area < 0);
        if (area < 0) {
            shells.push_back(id);
            if (accept) {
                // Its top, for the check: the set must not lie just below it.
                size_t top = 0;
                for (size_t i = 1; i < ring.size(); i++)
                    if (ring[i].y > ring[top].y || (ring[i].y == ring[top].y && ring[i].x < ring[top].x))
                        top = i;
                shellTops.push_back(uint32_t(kept.size() - ring.size() + top));
            }
            continue;
        }
        // Top vertex: highest, the leftmost of equal height.
        int top = cycles.Head(id);
        for (int node = cycles.Next(top); node != cycles.Head(id); node = cycles.Next(node)) {
            const GridPoint &p = cycles.Point(node), &t = cycles.Point(top);
            if (p.y > t.y || (p.y == t.y && p.x < t.x))
                top = node;
        }
        holes.push_back({id, top, uint32_t(holes.size())});
    }
    // The check's sweep notes what lies first above each hole's top on its
    // way (node numbers are places among the kept points); it is asked
    // about the shells' tops too, to judge them.
    Array<uint32_t> asked(memory);
    Array<PointCeiling> ceilings(memory);
    if (accept) {
        asked.reserve(holes.size() + shellTops.size());
        for (const HoleTop &hole : holes)
            asked.push_back(uint32_t(hole.top));
        asked.insert(asked.end(), shellTops.begin(), shellTops.end());
        ceilings.resize(asked.size());
        if (!(*accept)(kept, keptSizes, asked, ceilings))
            return false;
    }
    // Highest holes first: a ray from a hole's top meets only rings already
    // in place (its shell, islands, holes bridged before it).
    std::sort(holes.begin(), holes.end(), [&](const HoleTop &a, const HoleTop &b) {
        const GridPoint &p = cycles.Point(a.top), &q = cycles.Point(b.top);
        return p.y != q.y ? p.y > q.y : p.x < q.x;
    });
    if (!holes.empty())
        cycles.BuildIndex(accept != nullptr);
    WorkRing cycle(memory);
    for (const auto &[ring, top, ceiling] : holes) {
        if (cycles.Bridge(top, accept ? &ceilings[ceiling] : nullptr))
            continue;
        // Nothing around it: a ring that came the wrong way round. Turned,
        // it stands on its own.
        cycles.Cycle(ring, &cycle);
        std::reverse(cycle.begin(), cycle.end());
        take(cycle);
    }
    for (int shell : shells) {
        cycles.Cycle(shell, &cycle);
        take(cycle);
    }
    return true;
}

// Snaps the segments, traces their faces and bridges the holes, handing
// each ring to take.
bool RoundSegments(const Array<Segment> &segments,
                   const std::function<void(std::span<const GridPoint>)> &take, const RingsCheck *accept,
                   Memory *memory)
{
    return TraceAndBridge(SnapRound(segments, memory), take, accept, memory);
}

} // namespace

void RoundResultRings(std::span<const std::span<const LPoint>> rings,
                      const std::function<void(std::span<const GridPoint>)> &take)
{
    // Every array is sized before it is filled: grown step by step, it would
    // be copied and touch fresh memory (a page fault per page) several times.
    // The working arrays live in blocks the thread keeps between operations.
    size_t total = 0, longest = 0;
    for (std::span<const LPoint> ring : rings) {
        total += ring.size();
        longest = std::max(longest, ring.size());
    }
    // Some hundreds of bytes a point, in many arrays.
    constexpr size_t kKeptPoints = kKeptBlockBytes / 512;
    KeptArena arena(total <= kKeptPoints);
    Memory *memory = arena.Memory();
    Array<Segment> segments(memory);
    segments.reserve(total);
    // A ring's points, held, each taken once.
    struct HeldPoint {
        double x, y;
    };
    Array<HeldPoint> held(memory);
    held.reserve(longest);
    for (std::span<const LPoint> ring : rings) {
        const size_t n = ring.size();
        if (n < 2)
            continue;
        held.clear();
        for (const LPoint &p : ring)
            held.push_back({Held(p.GetX()), Held(p.GetY())});
        // Turned clockwise by its area (relative to its first point, so that
        // rings far from the origin keep their precision).
        long double area = 0;
        const double ox = held[0].x, oy = held[0].y;
        for (size_t i = 0; i < n; i++) {
            const HeldPoint &a = held[i], &b = held[i + 1 < n ? i + 1 : 0];
            area += (static_cast<long double>(a.x) - ox) * (b.y - oy) -
                    (static_cast<long double>(b.x) - ox) * (a.y - oy);
        }
        const bool reverse = area > 0;
        for (size_t k = 0; k < n; k++) {
            const size_t i = reverse ? n - 1 - k : k;
            const size_t j = reverse ? (i > 0 ? i - 1 : n - 1) : (i + 1 < n ? i + 1 : 0);
            const Segment s{held[i].x, held[i].y, held[j].x, held[j].y};
            if (s.ax != s.bx || s.ay != s.by)
                segments.push_back(s);
        }
    }

    RoundSegments(segments, take, nullptr, memory);
}

std::vector<GridRing> RoundResultRings(const std::vector<std::vector<LPoint>> &rings)
{
    std::vector<std::span<const LPoint>> spans(rings.begin(), rings.end());
    std::vector<GridRing> result;
    RoundResultRings(spans,
                     [&](std::span<const GridPoint> ring) { result.emplace_back(ring.begin(), ring.end()); });
    return result;
}

bool RoundResultSegments(std::span<const ResultSegment> segments,
                         const std::function<void(std::span<const GridPoint>)> &take,
                         const RingsCheck &accept)
{
    constexpr size_t kKeptSegments = kKeptBlockBytes / 512;
    KeptArena arena(segments.size() <= kKeptSegments);
    Memory *memory = arena.Memory();
    Array<Segment> held(memory);
    held.reserve(segments.size());
    for (const ResultSegment &s : segments)
        if (s.ax != s.bx || s.ay != s.by)
            held.push_back({Held(s.ax), Held(s.ay), Held(s.bx), Held(s.by)});
    return RoundSegments(held, take, &accept, memory);
}

void TraceLatticeEdges(std::span<const std::pair<GridPoint, GridPoint>> edges,
                       const std::function<void(std::span<const GridPoint>)> &take)
{
    constexpr size_t kKeptEdges = kKeptBlockBytes / 512;
    KeptArena arena(edges.size() <= kKeptEdges);
    Memory *memory = arena.Memory();
    const Array<std::pair<GridPoint, GridPoint>> lattice(edges.begin(), edges.end(), memory);
    TraceAndBridge(lattice, take, nullptr, memory);
}
