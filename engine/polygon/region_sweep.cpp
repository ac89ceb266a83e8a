#include "engine/polygon/region_sweep.h"

#include <algorithm>
#include <optional>
#include <cmath>
#include <limits>

#include "engine/polygon/kept_blocks.h"

namespace {

// An edge of a ring that is not level, from its lower end to its upper.
struct Edge {
    double xb, yb, xt, yt;
    double dxdy;
    // What the winding counts of A and B change by across it, left to right.
    int32_t ca, cb;
};

template <class T>
using Array = std::pmr::vector<T>;
using Memory = std::pmr::memory_resource;

Array<Edge> EdgesOf(std::span<const SweepRing> rings, Memory *memory)
{
    size_t total = 0;
    for (const SweepRing &ring : rings)
        total += ring.points.size();
    Array<Edge> edges(memory);
    edges.reserve(total);
    for (const SweepRing &ring : rings) {
        const size_t n = ring.points.size();
        if (n < 3)
            continue;
        const int turn = RingRunsClockwise(ring.points) ? 1 : -1;
        for (size_t i = 0; i < n; i++) {
            const LPoint &p = ring.points[i], &q = ring.points[(i + 1) % n];
            if (p.GetY() == q.GetY())
                continue;
            const bool up = q.GetY() > p.GetY();
            const LPoint &b = up ? p : q, &t = up ? q : p;
            // A clockwise ring has its inside right of the edges it runs up.
            const int32_t change = up ? turn : -turn;
            Edge e{b.GetX(), b.GetY(), t.GetX(), t.GetY(), 0, 0, 0};
            e.dxdy = (e.xt - e.xb) / (e.yt - e.yb);
            (ring.group == 0 ? e.ca : e.cb) = change;
            edges.push_back(e);
        }
    }
    std::sort(edges.begin(), edges.end(), [](const Edge &a, const Edge &b) {
        if (a.yb != b.yb)
            return a.yb < b.yb;
        if (a.xb != b.xb)
            return a.xb < b.xb;
        return a.dxdy < b.dxdy;
    });
    return edges;
}

// Crossings sorted by insertion rather than by merging up to this many.
constexpr size_t kFewCrossings = 32;

struct Crossing {
    double x, y;
    uint32_t left, right; // edges, in their order below the crossing
};

class Sweep {
public:
    Sweep(Array<Edge> edges, RegionRule rule, std::pmr::vector<ResultSegment> *boundary, Memory *memory)
        : _edges(std::move(edges)), _heights(memory), _out(boundary), _state(_edges.size(), memory),
          _ends(memory), _leaving(_edges.size(), 0, memory), _ids(memory), _nextIds(memory), _xs(memory),
          _nextXs(memory), _dx(memory), _nextDx(memory), _tops(memory), _nextTops(memory), _topXs(memory),
          _nextTopXs(memory), _at(memory), _order(memory), _keys(memory), _crossings(memory)
    {
        for (int k = 0; k < 4; k++) {
            const bool a = k & 1, b = k & 2;
            _inside[k] = InRegion(rule, a, b);
        }
        struct End {
            double y, x;
            uint32_t edge;
        };
        Array<End> ends(_edges.size(), memory);
        for (uint32_t i = 0; i < _edges.size(); i++)
            ends[i] = {_edges[i].yt, _edges[i].xt, i};
        std::sort(ends.begin(), ends.end(),
                  [](const End &a, const End &b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
        _ends.resize(ends.size());
        for (size_t i = 0; i < ends.size(); i++)
            _ends[i] = ends[i].edge;
        // The lower ends come in order with the edges, the upper ones with
        // _ends: the heights are the two merged.
        _heights.reserve(2 * _edges.size());
        for (size_t b = 0, t = 0; b < _edges.size() || t < ends.size();) {
            const bool lower = t == ends.size() || (b < _edges.size() && _edges[b].yb <= ends[t].y);
            const double y = lower ? _edges[b++].yb : ends[t++].y;
            if (_heights.empty() || _heights.back() != y)
                _heights.push_back(y);
        }
    }

    SweepCost Cost() const
    {
        // An edge is cut at the heights from its lower end's up to (not
        // including) its upper end's: the places of its ends among the
        // heights, found by walking them up beside the edges in the order
        // of their lower ends and then of their upper ones.
        SweepCost cost;
        cost.edges = _edges.size();
        uint64_t lower = 0, upper = 0;
        size_t h = 0;
        for (const Edge &e : _edges) {
            while (_heights[h] < e.yb)
                h++;
            lower += h;
        }
        h = 0;
        for (const uint32_t id : _ends) {
            while (_heights[h] < _edges[id].yt)
                h++;
            upper += h;
        }
        cost.cuts = upper - lower;
        return cost;
    }

    bool Run()
    {
        const Array<double> &heights = _heights;
        size_t nextStart = 0, nextEnd = 0;
        for (size_t k = 0; k < heights.size(); k++) {
            const double y = heights[k];
            size_t startsEnd = nextStart, endsEnd = nextEnd;
            while (startsEnd < _edges.size() && _edges[startsEnd].yb == y)
                startsEnd++;
            while (endsEnd < _ends.size() && _edges[_ends[endsEnd]].yt == y)
                endsEnd++;
            if (!Line(y, nextStart, startsEnd, nextEnd, endsEnd))
                return false;
            nextStart = startsEnd;
            nextEnd = endsEnd;
            if (k + 1 < heights.size() && !Beam(y, heights[k + 1]))
                return false;
        }
        return true;
    }

private:
    // What the sweep knows of an edge while the line cuts it.
    struct State {
        // Where its piece on the boundary began (status not 0).
        double fx = 0, fy = 0;
        // The winding counts of the region right of it.
        int32_t ra = 0, rb = 0;
        // 0 off the boundary, 1 with the region on its right, -1 on its left.
        int8_t status = 0;
    };

    bool Inside(int32_t a, int32_t b) const { return _inside[(a > 0 ? 1 : 0) | (b > 0 ? 2 : 0)]; }

    int8_t StatusOf(int32_t la, int32_t lb, int32_t ra, int32_t rb) const
    {
        const bool left = Inside(la, lb), right = Inside(ra, rb);
        return left == right ? 0 : right ? 1 : -1;
    }

    // The edge's piece ends at (x, y) when its status changes there, and a
    // new one begins.
    void SetStatus(State &s, int8_t status, double x, double y)
    {
        if (status == s.status)
            return;
        if (s.status != 0 && (s.fx != x || s.fy != y)) {
            // Upwards with the region on the right.
            const bool upwards = (s.status > 0) == (s.fy <= y);
            _out->push_back(upwards ? ResultSegment{s.fx, s.fy, x, y} : ResultSegment{x, y, s.fx, s.fy});
        }
        s.status = status;
        s.fx = x;
        s.fy = y;
    }

    // A piece of the line from x0 to x1 at the current height on the
    // boundary; joined to the one before where they meet the same way.
    void Level(double x0, double x1, bool regionBelow)
    {
        if (_levelOpen && _levelBelow == regionBelow && _levelX1 == x0) {
            _levelX1 = x1;
            return;
        }
        FlushLevel();
        _levelOpen = true;
        _levelBelow = regionBelow;
        _levelX0 = x0;
        _levelX1 = x1;
    }

    void FlushLevel()
    {
        if (!_levelOpen)
            return;
        _levelOpen = false;
        // Rightwards has the region below on its right.
        _out->push_back(_levelBelow ? ResultSegment{_levelX0, _levelY, _levelX1, _levelY}
                                    : ResultSegment{_levelX1, _levelY, _levelX0, _levelY});
    }

    // The walk along the line at one height: the regions just below and
    // just above it right of the last place passed.
    struct Walk {
        bool below = false, above = false;
        double lastX = -std::numeric_limits<double>::infinity();
        int32_t da = 0, db = 0; // counts above minus counts below
    };

    void Pass(Walk &w, double x)
    {
        if (x < w.lastX)
            x = w.lastX;
        if (w.below != w.above && x > w.lastX)
            Level(w.lastX, x, w.below);
        w.lastX = x;
    }

    // The old line's slots [from, to) into the new one. Where the counts
    // above differ from those below, each edge's counts and status change;
    // elsewhere the slots are copied as they are.
    void Carry(Walk &w, size_t from, size_t to, double y)
    {
        if (from == to)
            return;
        if (w.da == 0 && w.db == 0) {
            _nextIds.insert(_nextIds.end(), _ids.begin() + from, _ids.begin() + to);
            _nextXs.insert(_nextXs.end(), _xs.begin() + from, _xs.begin() + to);
            _nextDx.insert(_nextDx.end(), _dx.begin() + from, _dx.begin() + to);
            _nextTops.insert(_nextTops.end(), _tops.begin() + from, _tops.begin() + to);
            _nextTopXs.insert(_nextTopXs.end(), _topXs.begin() + from, _topXs.begin() + to);
            const State &last = _state[_ids[to - 1]];
            w.below = w.above = Inside(last.ra, last.rb);
            w.lastX = std::max(w.lastX, _xs[to - 1]);
            return;
        }
        for (size_t k = from; k < to; k++) {
            const uint32_t id = _ids[k];
            const double x = _xs[k];
            Pass(w, x);
            State &s = _state[id];
            const Edge &e = _edges[id];
            w.below = Inside(s.ra, s.rb);
            s.ra += w.da;
            s.rb += w.db;
            w.above = Inside(s.ra, s.rb);
            SetStatus(s, StatusOf(s.ra - e.ca, s.rb - e.cb, s.ra, s.rb), x, y);
            _nextIds.push_back(id);
            _nextXs.push_back(x);
            _nextDx.push_back(e.dxdy);
            _nextTops.push_back(e.yt);
            _nextTopXs.push_back(e.xt);
        }
    }

    // At height y: the edges _ends[endsFirst, endsEnd) leave the line and
    // edges [startsFirst, startsEnd) join it in their place. Between the
    // places where edges leave or join, the counts above the line differ
    // from those below by what those edges change; there the edges the
    // line keeps change their counts, and where the region just below and
    // the one just above differ, the line itself is boundary.
    bool Line(double y, size_t startsFirst, size_t startsEnd, size_t endsFirst, size_t endsEnd)
    {
        _nextIds.clear();
        _nextXs.clear();
        _nextDx.clear();
        _nextTops.clear();
        _nextTopXs.clear();
        _levelY = y;
        // The stretch of the line from the first place an edge leaves or
        // joins to the last: the slots outside it keep their place and
        // their counts.
        double firstX = std::numeric_limits<double>::infinity(), lastX = -firstX;
        if (startsFirst < startsEnd) {
            firstX = _edges[startsFirst].xb;
            lastX = _edges[startsEnd - 1].xb;
        }
        if (endsFirst < endsEnd) {
            firstX = std::min(firstX, _edges[_ends[endsFirst]].xt);
            lastX = std::max(lastX, _edges[_ends[endsEnd - 1]].xt);
        }
        const size_t from = size_t(std::lower_bound(_xs.begin(), _xs.end(), firstX) - _xs.begin());
        const size_t n = size_t(std::upper_bound(_xs.begin() + from, _xs.end(), lastX) - _xs.begin());
        Walk w;
        int32_t edgeA = 0, edgeB = 0; // the counts left of the stretch
        if (from > 0) {
            const State &left = _state[_ids[from - 1]];
            edgeA = left.ra;
            edgeB = left.rb;
            w.below = w.above = Inside(edgeA, edgeB);
            w.lastX = _xs[from - 1];
        }
        size_t i = from, s = startsFirst, t = endsFirst;
        while (s < startsEnd || t < endsEnd) {
            const bool leaves = t < endsEnd && (s == startsEnd || _edges[_ends[t]].xt <= _edges[s].xb);
            if (leaves) {
                // Every edge leaving at this x at once: the line may hold
                // them in any order among the edges through that point.
                const double x = _edges[_ends[t]].xt;
                size_t group = 0;
                for (; t < endsEnd && _edges[_ends[t]].xt == x; t++, group++)
                    _leaving[_ends[t]] = 1;
                const size_t lo = size_t(std::lower_bound(_xs.begin() + i, _xs.begin() + n, x) - _xs.begin());
                size_t hi = lo;
                while (hi < n && _xs[hi] == x)
                    hi++;
                Carry(w, i, lo, y);
                for (size_t k = lo; k < hi; k++) {
                    const uint32_t id = _ids[k];
                    if (!_leaving[id]) {
                        Carry(w, k, k + 1, y);
                        continue;
                    }
                    _leaving[id] = 0;
                    group--;
                    const Edge &e = _edges[id];
                    Pass(w, e.xt);
                    State &st = _state[id];
                    w.below = Inside(st.ra, st.rb);
                    SetStatus(st, 0, e.xt, e.yt);
                    w.da -= e.ca;
                    w.db -= e.cb;
                }
                if (group != 0)
                    return false;
                i = hi;
            } else {
                const uint32_t id = uint32_t(s++);
                const Edge &e = _edges[id];
                size_t p = size_t(std::lower_bound(_xs.begin() + i, _xs.begin() + n, e.xb) - _xs.begin());
                while (p < n && _xs[p] == e.xb && _edges[_ids[p]].dxdy <= e.dxdy)
                    p++;
                Carry(w, i, p, y);
                i = p;
                Pass(w, e.xb);
                int32_t la = edgeA, lb = edgeB;
                if (!_nextIds.empty()) {
                    const State &left = _state[_nextIds.back()];
                    la = left.ra;
                    lb = left.rb;
                }
                State &st = _state[id];
                st.ra = la + e.ca;
                st.rb = lb + e.cb;
                st.status = 0;
                SetStatus(st, StatusOf(la, lb, st.ra, st.rb), e.xb, e.yb);
                w.above = Inside(st.ra, st.rb);
                w.da += e.ca;
                w.db += e.cb;
                _nextIds.push_back(id);
                _nextXs.push_back(e.xb);
                _nextDx.push_back(e.dxdy);
                _nextTops.push_back(e.yt);
                _nextTopXs.push_back(e.xt);
            }
        }
        Carry(w, i, n, y);
        FlushLevel();
        // The new stretch in place of the old.
        Splice(_ids, _nextIds, from, n);
        Splice(_xs, _nextXs, from, n);
        Splice(_dx, _nextDx, from, n);
        Splice(_tops, _nextTops, from, n);
        Splice(_topXs, _nextTopXs, from, n);
        return true;
    }

    // The slots [from, to) of the line replaced by the stretch.
    template <class T>
    static void Splice(Array<T> &line, const Array<T> &stretch, size_t from, size_t to)
    {
        const size_t removed = to - from, added = stretch.size();
        if (added > removed)
            line.insert(line.begin() + ptrdiff_t(to), added - removed, T());
        else if (added < removed)
            line.erase(line.begin() + ptrdiff_t(from + added), line.begin() + ptrdiff_t(to));
        std::copy(stretch.begin(), stretch.end(), line.begin() + ptrdiff_t(from));
    }

    // Between heights y and y2: every edge's x at y2, and where that order
    // differs from the line's, the crossings in between, taken upwards.
    bool Beam(double y, double y2)
    {
        const size_t n = _ids.size();
        // A step from the x at y (an edge's top taken exactly, where the
        // line looks for it when it leaves); the loops run without
        // branches, and only a line out of order is looked at again.
        const double step = y2 - y;
        double *xs = _xs.data();
        const double *dx = _dx.data(), *tops = _tops.data(), *topXs = _topXs.data();
        // Both values taken and one kept: the loop runs in vector lanes.
        for (size_t k = 0; k < n; k++) {
            const double moved = xs[k] + step * dx[k], top = topXs[k];
            xs[k] = tops[k] == y2 ? top : moved;
        }
        // The first and last slot whose x falls below the one before.
        size_t first = 1;
        while (first < n && !(xs[first] < xs[first - 1]))
            first++;
        if (first >= n)
            return true;
        size_t last = n - 1;
        while (!(xs[last] < xs[last - 1]))
            last--;
        return Cross(y, y2, first, last);
    }

    static double XAt(const Edge &e, double y) { return y == e.yt ? e.xt : e.xb + (y - e.yb) * e.dxdy; }

    Crossing CrossingOf(uint32_t left, uint32_t right, double y, double y2) const
    {
        const Edge &p = _edges[left], &q = _edges[right];
        using Long = long double;
        const Long pdx = Long(p.xt) - p.xb, pdy = Long(p.yt) - p.yb;
        const Long qdx = Long(q.xt) - q.xb, qdy = Long(q.yt) - q.yb;
        const Long den = pdx * qdy - pdy * qdx;
        double cx, cy;
        if (den != 0) {
            const Long t = ((Long(q.xb) - p.xb) * qdy - (Long(q.yb) - p.yb) * qdx) / den;
            cy = double(p.yb + t * pdy);
            cx = double(p.xb + t * pdx);
            if (!(cy >= y) || !(cy <= y2)) {
                cy = std::clamp(cy, y, y2);
                cx = (XAt(p, cy) + XAt(q, cy)) / 2;
            }
        } else {
            cy = y;
            cx = (XAt(p, y) + XAt(q, y)) / 2;
        }
        return {cx, cy, left, right};
    }

    // Slots first - 1 to last hold every place where the order at the
    // top falls; the edges that change places are those and the ones
    // beyond them on either side that the smallest or largest of them
    // passes.
    bool Cross(double y, double y2, size_t first, size_t last)
    {
        const size_t n = _ids.size();
        size_t lo = first - 1, hi = last + 1;
        const auto [least, most] = std::minmax_element(_xs.begin() + lo, _xs.begin() + hi);
        const double low = *least, high = *most;
        while (lo > 0 && _xs[lo - 1] > low)
            lo--;
        while (hi < n && _xs[hi] < high)
            hi++;
        if (_at.size() < _edges.size())
            _at.resize(_edges.size());
        _order.assign(_ids.begin() + lo, _ids.begin() + hi);
        _keys.assign(_xs.begin() + lo, _xs.begin() + hi);
        for (size_t k = lo; k < hi; k++)
            _at[_ids[k]] = uint32_t(k);
        // Insertion sort by x at the top: every exchange is a crossing.
        _crossings.clear();
        for (size_t k = 1; k < _keys.size(); k++)
            for (size_t m = k; m > 0 && _keys[m - 1] > _keys[m]; m--) {
                _crossings.push_back(CrossingOf(_order[m - 1], _order[m], y, y2));
                std::swap(_keys[m - 1], _keys[m]);
                std::swap(_order[m - 1], _order[m]);
            }
        // Upwards, those at one height in the order found. Most beams hold
        // a few crossings: sorted in place, without the merge sort's
        // buffer from the heap each time.
        const auto lower = [](const Crossing &a, const Crossing &b) { return a.y < b.y; };
        if (_crossings.size() <= kFewCrossings) {
            for (size_t k = 1; k < _crossings.size(); k++)
                for (size_t m = k; m > 0 && lower(_crossings[m], _crossings[m - 1]); m--)
                    std::swap(_crossings[m - 1], _crossings[m]);
        } else {
            std::stable_sort(_crossings.begin(), _crossings.end(), lower);
        }
        auto adjacent = [&](const Crossing &c) { return _at[c.right] == _at[c.left] + 1; };
        for (size_t k = 0; k < _crossings.size(); k++) {
            if (!adjacent(_crossings[k])) {
                size_t m = k + 1;
                while (m < _crossings.size() && !adjacent(_crossings[m]))
                    m++;
                if (m == _crossings.size())
                    return false;
                std::swap(_crossings[k], _crossings[m]);
            }
            Exchange(_crossings[k]);
        }
        // The line now runs in the order of x at the top.
        std::copy(_keys.begin(), _keys.end(), _xs.begin() + lo);
        return true;
    }

    // The two neighbours change places at the crossing: the one coming from
    // the right now has the old counts on its left.
    void Exchange(const Crossing &c)
    {
        const uint32_t at = _at[c.left];
        const Edge &le = _edges[c.left], &re = _edges[c.right];
        State &l = _state[c.left], &r = _state[c.right];
        const int32_t la = l.ra - le.ca, lb = l.rb - le.cb;
        const int32_t ra = r.ra, rb = r.rb;
        const int32_t ma = la + re.ca, mb = lb + re.cb;
        SetStatus(r, StatusOf(la, lb, ma, mb), c.x, c.y);
        r.ra = ma;
        r.rb = mb;
        SetStatus(l, StatusOf(ma, mb, ra, rb), c.x, c.y);
        l.ra = ra;
        l.rb = rb;
        _ids[at] = c.right;
        _ids[at + 1] = c.left;
        std::swap(_dx[at], _dx[at + 1]);
        std::swap(_tops[at], _tops[at + 1]);
        std::swap(_topXs[at], _topXs[at + 1]);
        _at[c.left] = at + 1;
        _at[c.right] = at;
    }

    Array<Edge> _edges;
    // The heights of the vertices, each once.
    Array<double> _heights;
    std::pmr::vector<ResultSegment> *_out;
    Array<State> _state;
    // Edges by the height, then the x, of their upper end.
    Array<uint32_t> _ends;
    // Marks of the edges about to leave the line.
    Array<char> _leaving;
    bool _inside[4] = {};
    // The line: its edges in x order, their x, and (for the step to the
    // next height without a look at the edges) their dx/dy and top.
    Array<uint32_t> _ids, _nextIds;
    Array<double> _xs, _nextXs, _dx, _nextDx, _tops, _nextTops, _topXs, _nextTopXs;
    Array<uint32_t> _at, _order;
    Array<double> _keys;
    Array<Crossing> _crossings;
    bool _levelOpen = false, _levelBelow = false;
    double _levelX0 = 0, _levelX1 = 0, _levelY = 0;
};

} // namespace

bool InRegion(RegionRule rule, bool a, bool b)
{
    switch (rule) {
    case RegionRule::UNION:
        return a || b;
    case RegionRule::INTERSECTION:
        return a && b;
    case RegionRule::EXCLUSIVE_OR:
        return a != b;
    case RegionRule::A_MINUS_B:
        return a && !b;
    case RegionRule::B_MINUS_A:
        return b && !a;
    }
    return false;
}

bool RingRunsClockwise(std::span<const LPoint> ring)
{
    const size_t n = ring.size();
    size_t best = 0;
    for (size_t i = 0; i < n; i++) {
        const LPoint &a = ring[i], &b = ring[(i + 1) % n];
        const LPoint &c = ring[best], &d = ring[(best + 1) % n];
        const double top = std::max(a.GetY(), b.GetY()), bestTop = std::max(c.GetY(), d.GetY());
        const double left = std::min(a.GetX(), b.GetX()), bestLeft = std::min(c.GetX(), d.GetX());
        // From one left end, the edge reaching further right, as the graphs
        // order their links: at a top where the ring touches itself only the
        // vertex furthest right tells which way it runs.
        if (top > bestTop ||
            (top == bestTop && (left > bestLeft || (left == bestLeft && std::max(a.GetX(), b.GetX()) >
                                                                            std::max(c.GetX(), d.GetX())))))
            best = i;
    }
    const size_t t = ring[best].GetY() >= ring[(best + 1) % n].GetY() ? best : (best + 1) % n;
    const LPoint &top = ring[t];
    const size_t before = (t + n - 1) % n, after = (t + 1) % n;
    auto flatness = [&](const LPoint &other) {
        const double dx = other.GetX() - top.GetX(), dy = other.GetY() - top.GetY();
        return dx == 0 ? std::numeric_limits<double>::max() : std::fabs(dy / dx);
    };
    // The vertex's edges in the order the graphs list them: the first
    // vertex's own edge first, any other's arriving edge first.
    const bool leavingFirst = t == 0;
    const double inKey = flatness(ring[before]), outKey = flatness(ring[after]);
    const bool leaving = leavingFirst ? !(inKey < outKey) : outKey < inKey;
    const bool counterClockwise =
        leaving ? top.GetX() > ring[after].GetX() : top.GetX() < ring[before].GetX();
    return !counterClockwise;
}

namespace {

// The line's cuts guessed from a sample before any edge is sorted: a
// stride of the edges against a stride of the vertex heights. Exact work on
// 10^6 long edges takes a second only to learn that it does not pay, while
// a guess several times too high still sees stars of long spikes far
// beyond paying. Nothing when the rings are few enough to cost out exactly.
std::optional<SweepCost> SampledCost(std::span<const SweepRing> rings, size_t points)
{
    constexpr size_t kSample = 4096;
    if (points < 16 * kSample)
        return std::nullopt;
    std::vector<size_t> starts; // each ring's first point in the run of all
    starts.reserve(rings.size());
    size_t total = 0;
    for (const SweepRing &ring : rings) {
        starts.push_back(total);
        total += ring.points.size();
    }
    const auto ringOf = [&](size_t at) {
        return size_t(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1);
    };
    std::vector<double> heights(kSample);
    std::vector<std::pair<double, double>> spans;
    spans.reserve(kSample);
    for (size_t k = 0; k < kSample; k++) {
        const size_t at = k * total / kSample, r = ringOf(at);
        const std::span<const LPoint> ring = rings[r].points;
        const size_t i = at - starts[r];
        heights[k] = ring[i].GetY();
        const double y0 = ring[i].GetY(), y1 = ring[(i + 1) % ring.size()].GetY();
        if (ring.size() >= 3 && y0 != y1)
            spans.emplace_back(std::min(y0, y1), std::max(y0, y1));
    }
    // A height the sample met once stands for the many it missed between
    // its neighbours; one it met again and again (rings on few heights)
    // stands for itself alone.
    std::sort(heights.begin(), heights.end());
    const double missed = double(total) / double(kSample);
    std::vector<double> levels, before{0}; // distinct heights, weights below each
    for (size_t k = 0; k < kSample;) {
        size_t next = k + 1;
        while (next < kSample && heights[next] == heights[k])
            next++;
        levels.push_back(heights[k]);
        before.push_back(before.back() + (next - k == 1 ? missed : 1.0));
        k = next;
    }
    const auto below = [&](double y) {
        return before[size_t(std::lower_bound(levels.begin(), levels.end(), y) - levels.begin())];
    };
    double cut = 0; // heights each sampled edge is cut at
    for (const auto &[low, high] : spans)
        cut += below(high) - below(low);
    const double edges = double(total) * double(spans.size()) / double(kSample);
    const double cuts = cut / double(std::max<size_t>(spans.size(), 1)) * edges;
    return SweepCost{uint64_t(cuts), uint64_t(edges)};
}

} // namespace

SweepOutcome SweepRegionBoundary(std::span<const SweepRing> rings, RegionRule rule,
                                 const std::function<bool(const SweepCost &)> &pays,
                                 std::pmr::vector<ResultSegment> *boundary)
{
    // Far beyond the map's 32-bit range (or not a number) the sweep's
    // products lose their precision and its orders their meaning.
    constexpr double kLimit = 8589934592.0; // 2^33
    for (const SweepRing &ring : rings)
        for (const LPoint &p : ring.points)
            if (!(std::fabs(p.GetX()) <= kLimit && std::fabs(p.GetY()) <= kLimit))
                return SweepOutcome::LOST;
    // Some hundreds of bytes an edge in many arrays: in the blocks the
    // thread keeps (fresh heap pages cost a fault each), or where they
    // would outgrow them, memory that reuses what a step frees.
    size_t points = 0;
    for (const SweepRing &ring : rings)
        points += ring.points.size();
    if (const std::optional<SweepCost> guess = SampledCost(rings, points)) {
        // Declined only where a quarter of the guess is still too much.
        SweepCost quarter = *guess;
        quarter.cuts /= 4;
        if (!pays(quarter))
            return SweepOutcome::NOT_PAYING;
    }
    KeptArena arena(points <= kKeptBlockBytes / 256);
    Memory *memory = arena.Memory();
    Sweep sweep(EdgesOf(rings, memory), rule, boundary, memory);
    if (!pays(sweep.Cost()))
        return SweepOutcome::NOT_PAYING;
    return sweep.Run() ? SweepOutcome::DONE : SweepOutcome::LOST;
}
