#include "engine/polygon/result_simplicity.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

// (Named apart from the other files' helpers, which share a unity build.)
namespace result_simplicity {
namespace {

using Wide = __int128;

// An edge with its ends in (x, y) order.
struct Edge {
    GridPoint a, b;
};

// Above zero where p lies to the left of the line from a to b. The
// products in doubles decide unless they lie within their rounding error
// of each other (both within 2^-52 of themselves, relatively).
int Orientation(const GridPoint &a, const GridPoint &b, const GridPoint &p)
{
    const double left = double(b.x - a.x) * double(p.y - a.y), right = double(b.y - a.y) * double(p.x - a.x);
    const double bound = (std::fabs(left) + std::fabs(right)) * 0x1p-50;
    if (left - right > bound)
        return 1;
    if (right - left > bound)
        return -1;
    const Wide side = Wide(b.x - a.x) * (p.y - a.y) - Wide(b.y - a.y) * (p.x - a.x);
    return side > 0 ? 1 : side < 0 ? -1 : 0;
}

// Whether p, on the line of e, lies within e.
bool Within(const Edge &e, const GridPoint &p) { return !(p < e.a) && !(e.b < p); }

// Whether two edges meet anywhere but at an end of both.
bool MeetBadly(const Edge &s, const Edge &t)
{
    const int o1 = Orientation(s.a, s.b, t.a), o2 = Orientation(s.a, s.b, t.b);
    const int o3 = Orientation(t.a, t.b, s.a), o4 = Orientation(t.a, t.b, s.b);
    if (o1 == 0 && o2 == 0) // on one line: bad where they share more than a point
        return std::max(s.a, t.a) < std::min(s.b, t.b);
    if (o1 * o2 < 0 && o3 * o4 < 0)
        return true;
    auto endInside = [](const Edge &e, const GridPoint &p) { return Within(e, p) && p != e.a && p != e.b; };
    return (o1 == 0 && endInside(s, t.a)) || (o2 == 0 && endInside(s, t.b)) ||
           (o3 == 0 && endInside(t, s.a)) || (o4 == 0 && endInside(t, s.b));
}

// A sweep over the edges in (x, y) order of their ends that keeps the
// edges it cuts in their order along its line and tests every two that
// become neighbours there: the first point where edges meet badly is met
// between neighbours before the sweep passes it. Edges are compared only
// when one starts, at its start; one starting inside another is bad. The
// edges come in the order of their first ends.
class SimplicitySweep {
public:
    SimplicitySweep(std::span<const Edge> edges, std::pmr::memory_resource *memory)
        : _edges(edges), _nodes(), _line(Below{this}, &_nodes), _at(memory)
    {
    }

    bool Run()
    {
        std::pmr::vector<uint32_t> starts(_edges.size(), _at.get_allocator()),
            ends(_edges.size(), _at.get_allocator());
        for (uint32_t i = 0; i < _edges.size(); i++)
            starts[i] = ends[i] = i;
        std::sort(ends.begin(), ends.end(),
                  [&](uint32_t i, uint32_t j) { return _edges[i].b < _edges[j].b; });
        _at.resize(_edges.size());
        size_t start = 0, end = 0;
        while (start < starts.size() && !_bad) {
            // Edges ending at a point leave before those starting there.
            const GridPoint &next = _edges[starts[start]].a;
            while (end < ends.size() && !(next < _edges[ends[end]].b) && !_bad)
                Remove(ends[end++]);
            if (!_bad)
                Insert(starts[start++]);
        }
        return !_bad;
    }

private:
    struct Below {
        SimplicitySweep *sweep;
        bool operator()(uint32_t i, uint32_t j) const { return sweep->IsBelow(i, j); }
    };
    using Line = std::pmr::set<uint32_t, Below>;

    // Whether edge i lies below edge j where the starting one of them
    // (_starting) starts.
    bool IsBelow(uint32_t i, uint32_t j)
    {
        if (i == j)
            return false;
        const bool iStarts = i == _starting;
        const Edge &fresh = _edges[iStarts ? i : j], &held = _edges[iStarts ? j : i];
        int side = Orientation(held.a, held.b, fresh.a);
        if (side == 0) {
            // On the held edge: only a common start is good, where the
            // edges part by their direction.
            side = fresh.a == held.a ? Orientation(held.a, held.b, fresh.b) : 0;
            if (side == 0) {
                _bad = true;
                return i < j;
            }
        }
        // side > 0: the fresh edge runs above the held one.
        return iStarts ? side < 0 : side > 0;
    }

    void Test(Line::iterator low, Line::iterator high)
    {
        if (low != _line.end() && high != _line.end() && MeetBadly(_edges[*low], _edges[*high]))
            _bad = true;
    }

    void Insert(uint32_t i)
    {
        _starting = i;
        const auto [at, inserted] = _line.insert(i);
        if (_bad)
            return;
        _at[i] = at;
        if (at != _line.begin())
            Test(std::prev(at), at);
        Test(at, std::next(at));
    }

    void Remove(uint32_t i)
    {
        const Line::iterator at = _at[i];
        const Line::iterator above = std::next(at);
        const Line::iterator below = at == _line.begin() ? _line.end() : std::prev(at);
        _line.erase(at);
        Test(below, above);
    }

    std::span<const Edge> _edges;
    std::pmr::unsynchronized_pool_resource _nodes; // the line's nodes
    Line _line;
    std::pmr::vector<Line::iterator> _at;
    uint32_t _starting = 0;
    bool _bad = false;
};

} // namespace
} // namespace result_simplicity

bool RoundedRingsAreSimple(std::span<const GridPoint> points, std::span<const size_t> sizes,
                           std::pmr::memory_resource *memory)
{
    using result_simplicity::Edge;
    struct Held {
        Edge edge;
        uint32_t ring;
        bool reversed;
        auto Key() const { return std::tie(edge.a, edge.b); }
    };
    std::pmr::vector<Held> held(memory);
    held.reserve(points.size());
    size_t first = 0;
    for (size_t r = 0; r < sizes.size(); r++) {
        const size_t size = sizes[r];
        for (size_t i = 0; i < size; i++) {
            GridPoint a = points[first + i], b = points[first + (i + 1) % size];
            if (a == b)
                continue;
            const bool reversed = b < a;
            if (reversed)
                std::swap(a, b);
            held.push_back({{a, b}, uint32_t(r), reversed});
        }
        first += size;
    }
    std::sort(held.begin(), held.end(), [](const Held &e, const Held &f) { return e.Key() < f.Key(); });
    // An edge given twice is a bridge: one ring's, once each way; the
    // sweep takes it once.
    std::pmr::vector<Edge> edges(memory);
    edges.reserve(held.size());
    for (size_t i = 0; i < held.size(); i++) {
        edges.push_back(held[i].edge);
        if (i + 1 == held.size() || held[i].Key() != held[i + 1].Key())
            continue;
        const bool bridge = held[i].ring == held[i + 1].ring && held[i].reversed != held[i + 1].reversed &&
                            (i + 2 == held.size() || held[i + 1].Key() != held[i + 2].Key());
        if (!bridge)
            return false;
        i++;
    }
    return result_simplicity::SimplicitySweep(edges, memory).Run();
}
