#include "engine/polygon/result_simplicity.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/polygon/exact_points.h"
#include "engine/polygon/sweep_line.h"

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

IntSegment Segment(const Edge &e) { return {e.a.x, e.a.y, e.b.x, e.b.y}; }

// A sweep over the edges in (x, y) order of their ends that keeps the
// edges it cuts in their order along its line and tests every two that
// become neighbours there: the first point where edges meet badly is met
// between neighbours before the sweep passes it. At each point the edges
// ending there leave, then those starting there come in together, ordered
// by direction; an edge the point lies inside is bad. The edges come in
// the order of their first ends.
class SimplicitySweep {
public:
    SimplicitySweep(std::span<const Edge> edges, std::pmr::memory_resource *memory)
        : _edges(edges), _ends(edges.size(), memory), _group(memory)
    {
    }

    bool Run()
    {
        for (uint32_t i = 0; i < _edges.size(); i++)
            _ends[i] = i;
        std::sort(_ends.begin(), _ends.end(),
                  [&](uint32_t i, uint32_t j) { return _edges[i].b < _edges[j].b; });
        size_t start = 0, end = 0;
        while (start < _edges.size() || end < _ends.size()) {
            const GridPoint p =
                start == _edges.size() || (end < _ends.size() && _edges[_ends[end]].b < _edges[start].a)
                    ? _edges[_ends[end]].b
                    : _edges[start].a;
            const size_t from = end;
            while (end < _ends.size() && _edges[_ends[end]].b == p)
                end++;
            if (end > from && !Leave(p, end - from))
                return false;
            _group.clear();
            for (; start < _edges.size() && _edges[start].a == p; start++)
                _group.push_back({Segment(_edges[start]), uint32_t(start)});
            if (!_group.empty() && !Enter(p))
                return false;
        }
        return true;
    }

private:
    static int SideOf(const SweepLine::Entry &e, const GridPoint &p)
    {
        return exact::Side(e.segment, p.x, p.y);
    }

    // Whether the entries at low and high, where both are on the line,
    // meet only at their ends.
    bool Apart(SweepLine::Place low, SweepLine::Place high) const
    {
        if (_line.AtEnd(low) || _line.AtEnd(high))
            return true;
        return !MeetBadly(_edges[_line.At(low).id], _edges[_line.At(high).id]);
    }

    // Takes the count edges ending at p off the line: they lie together
    // there, and only they of the edges it holds reach p.
    bool Leave(const GridPoint &p, size_t count)
    {
        const SweepLine::Place at = _line.LowerBound(ExactPoint::Whole(p.x, p.y));
        SweepLine::Place past = at;
        for (size_t k = 0; k < count; k++, past = _line.Next(past))
            if (_line.AtEnd(past) || _edges[_line.At(past).id].b != p)
                return false;
        if (!_line.AtEnd(past) && SideOf(_line.At(past), p) == 0)
            return false;
        const SweepLine::Place after = _line.Erase(at, count);
        return _line.AtBegin(after) || Apart(_line.Prev(after), after);
    }

    // Puts the edges starting at p (in _group) on the line: upwards by
    // direction, none along another nor p inside an edge the line holds.
    bool Enter(const GridPoint &p)
    {
        std::sort(_group.begin(), _group.end(), [](const SweepLine::Entry &e, const SweepLine::Entry &f) {
            return exact::Turn(e.segment, f.segment) > 0;
        });
        for (size_t k = 1; k < _group.size(); k++)
            if (exact::Turn(_group[k - 1].segment, _group[k].segment) == 0)
                return false;
        const SweepLine::Place at = _line.LowerBound(ExactPoint::Whole(p.x, p.y));
        if (!_line.AtEnd(at) && SideOf(_line.At(at), p) == 0)
            return false;
        const SweepLine::Place first = _line.Insert(at, _group);
        SweepLine::Place last = first;
        for (size_t k = 1; k < _group.size(); k++)
            last = _line.Next(last);
        return (_line.AtBegin(first) || Apart(_line.Prev(first), first)) && Apart(last, _line.Next(last));
    }

    std::span<const Edge> _edges;
    std::pmr::vector<uint32_t> _ends;          // the edges in the order of their last ends
    std::pmr::vector<SweepLine::Entry> _group; // the edges starting at one point
    SweepLine _line;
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
