#include "engine/polygon/result_simplicity.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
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

// A ring point: where it lies, its place among the points, and its ring.
struct Corner {
    GridPoint at;
    uint32_t index, ring;
};

// An edge starting at the point the sweep is at, and how its ring runs it.
struct Start {
    SweepLine::Entry entry;
    uint32_t ring;
    bool reversed; // from its last end to its first
};

Edge EdgeOf(const IntSegment &s) { return {{s.ax, s.ay}, {s.bx, s.by}}; }

// A sweep over the edges in (x, y) order of their ends that keeps the
// edges it cuts in their order along its line and tests every two that
// become neighbours there: the first point where edges meet badly is met
// between neighbours before the sweep passes it. The ring points, sorted
// once, are its stops: at each one the edges ending there leave, then
// those starting there come in together, ordered by direction; an edge
// the point lies inside is bad. An edge given twice is a bridge: one
// ring's, once each way; the line holds it once.
class SimplicitySweep {
public:
    SimplicitySweep(std::span<const GridPoint> points, std::span<const size_t> sizes,
                    std::pmr::memory_resource *memory, std::span<const uint32_t> asked,
                    std::span<PointCeiling> ceilings, bool ringTops)
        : _points(points), _firsts(memory), _corners(memory), _starts(memory), _entries(memory),
          _ends(memory), _askedAt(memory), _ceilings(ceilings), _ringTops(ringTops)
    {
        if (!asked.empty()) {
            _askedAt.assign(points.size(), -1);
            for (size_t k = 0; k < asked.size(); k++)
                _askedAt[asked[k]] = int32_t(k);
        }
        _firsts.reserve(sizes.size() + 1);
        _corners.reserve(points.size());
        size_t first = 0;
        for (size_t r = 0; r < sizes.size(); r++) {
            _firsts.push_back(first);
            for (size_t i = 0; i < sizes[r]; i++)
                _corners.push_back({points[first + i], uint32_t(first + i), uint32_t(r)});
            first += sizes[r];
        }
        _firsts.push_back(first);
        if (_ringTops)
            for (size_t r = 0; r < sizes.size(); r++) {
                const GridPoint origin = sizes[r] ? points[_firsts[r]] : GridPoint{};
                Wide twiceArea = 0;
                for (size_t i = 0; i < sizes[r]; i++) {
                    const GridPoint &a = points[_firsts[r] + i], &b = points[_firsts[r] + (i + 1) % sizes[r]];
                    twiceArea +=
                        Wide(a.x - origin.x) * (b.y - origin.y) - Wide(b.x - origin.x) * (a.y - origin.y);
                }
                _holes.push_back(twiceArea > 0);
            }
        SortCorners(memory);
    }

    bool Run()
    {
        for (size_t c = 0; c < _corners.size();) {
            const GridPoint p = _corners[c].at;
            const size_t group = c;
            _starts.clear();
            _ends.clear();
            for (; c < _corners.size() && _corners[c].at == p; c++) {
                const Corner &corner = _corners[c];
                const size_t first = _firsts[corner.ring], size = _firsts[corner.ring + 1] - first;
                const size_t at = corner.index - first;
                const size_t before = first + (at + size - 1) % size;
                Meet(p, _points[first + (at + 1) % size], corner.ring, false, corner.index);
                Meet(p, _points[before], corner.ring, true, uint32_t(before));
            }
            if (c - group > 1 && !FanAlternates(group, c))
                return false;
            // Where the edges ending at p left, the line holds those that
            // do not pass below p from on: the place of the ones starting.
            SweepLine::Place after;
            const bool left = !_ends.empty();
            if (_ends.size() == 1 && _starts.size() == 1) {
                // One edge on from one ending (most points): it takes the
                // ending one's place, with the same tests.
                if (!PassOn(p, &after))
                    return false;
            } else {
                if (left && !Leave(p, &after))
                    return false;
                if (!_starts.empty() && !Enter(p, left ? &after : nullptr, &after))
                    return false;
            }
            if (!_askedAt.empty())
                NoteCeilings(group, c,
                             left || !_starts.empty() ? after
                                                      : _line.LowerBound(ExactPoint::Whole(p.x, p.y)));
            if (_topMisplaced)
                return false;
        }
        return true;
    }

private:
    // Orders the corners by point, those at one point in their order. By
    // the digits of a key packing the point's offsets from the least x and
    // y (a few passes over the corners, and no comparisons); where the
    // offsets do not fit in 64 bits together, by merging (rings come in
    // long rising and falling runs, which leave a quicksort's pivots poor).
    void SortCorners(std::pmr::memory_resource *memory)
    {
        if (_corners.empty())
            return;
        int64_t minX = _corners[0].at.x, maxX = minX, minY = _corners[0].at.y, maxY = minY;
        for (const Corner &c : _corners) {
            minX = std::min(minX, c.at.x);
            maxX = std::max(maxX, c.at.x);
            minY = std::min(minY, c.at.y);
            maxY = std::max(maxY, c.at.y);
        }
        const int xBits = std::bit_width(uint64_t(maxX - minX)),
                  yBits = std::bit_width(uint64_t(maxY - minY));
        if (xBits + yBits > 63) {
            std::stable_sort(_corners.begin(), _corners.end(),
                             [](const Corner &c, const Corner &d) { return c.at < d.at; });
            return;
        }
        struct Keyed {
            uint64_t key;
            uint32_t corner;
        };
        const size_t n = _corners.size();
        std::pmr::vector<Keyed> keyed(n, memory), other(n, memory);
        for (size_t i = 0; i < n; i++) {
            const GridPoint &p = _corners[i].at;
            keyed[i] = {(uint64_t(p.x - minX) << yBits) | uint64_t(p.y - minY), uint32_t(i)};
        }
        constexpr int kDigitBits = 11;
        constexpr size_t kDigits = size_t(1) << kDigitBits;
        std::pmr::vector<uint32_t> starts(kDigits, memory);
        for (int shift = 0; shift < xBits + yBits; shift += kDigitBits) {
            std::fill(starts.begin(), starts.end(), 0);
            for (const Keyed &k : keyed)
                starts[(k.key >> shift) & (kDigits - 1)]++;
            uint32_t sum = 0;
            for (uint32_t &start : starts)
                sum += std::exchange(start, sum);
            for (const Keyed &k : keyed)
                other[starts[(k.key >> shift) & (kDigits - 1)]++] = k;
            keyed.swap(other);
        }
        std::pmr::vector<Corner> sorted(memory);
        sorted.reserve(n);
        for (const Keyed &k : keyed)
            sorted.push_back(_corners[k.corner]);
        _corners.swap(sorted);
    }

    // Whether, round a point that rings pass more than once (the corners
    // from first to stop), the edges leaving it and those arriving take
    // turns: then the sides inside the set and outside it take turns too.
    // Rounding can turn a small loop of a ring through such a point inside
    // out (two edges leaving one after another, two arriving); the loop is
    // then a hole outside its shell, though no edges cross. A bridge's two
    // links, one each way along one direction, leave the order as it was.
    bool FanAlternates(size_t first, size_t stop)
    {
        const GridPoint p = _corners[first].at;
        _fan.clear();
        for (size_t c = first; c < stop; c++) {
            const Corner &corner = _corners[c];
            const size_t ringFirst = _firsts[corner.ring], size = _firsts[corner.ring + 1] - ringFirst;
            const size_t at = corner.index - ringFirst;
            const GridPoint &next = _points[ringFirst + (at + 1) % size];
            const GridPoint &before = _points[ringFirst + (at + size - 1) % size];
            _fan.push_back({next.x - p.x, next.y - p.y, true});
            _fan.push_back({before.x - p.x, before.y - p.y, false});
        }
        // Counter-clockwise from the direction of positive x.
        auto half = [](const FanEdge &e) { return e.dy < 0 || (e.dy == 0 && e.dx < 0); };
        auto cross = [](const FanEdge &e, const FanEdge &f) { return Wide(e.dx) * f.dy - Wide(e.dy) * f.dx; };
        std::sort(_fan.begin(), _fan.end(), [&](const FanEdge &e, const FanEdge &f) {
            if (half(e) != half(f))
                return !half(e);
            const Wide turn = cross(e, f);
            return turn > 0 || (turn == 0 && e.leaving && !f.leaving);
        });
        // A leaving and an arriving edge along one direction (a bridge)
        // cancel; any other two along one direction are no simple set.
        size_t kept = 0;
        for (size_t k = 0; k < _fan.size(); k++) {
            if (k + 1 < _fan.size() && half(_fan[k]) == half(_fan[k + 1]) &&
                cross(_fan[k], _fan[k + 1]) == 0) {
                if (_fan[k].leaving == _fan[k + 1].leaving)
                    return false;
                k++;
                continue;
            }
            _fan[kept++] = _fan[k];
        }
        for (size_t k = 0; k < kept; k++)
            if (_fan[k].leaving == _fan[(k + 1) % kept].leaving)
                return false;
        return true;
    }

    // Notes the edge from p to other: one ending or starting at p
    // (backwards: the ring runs from other to p), which leaves the point
    // at place from in its ring's order.
    void Meet(const GridPoint &p, const GridPoint &other, uint32_t ring, bool backwards, uint32_t from)
    {
        if (other < p)
            _ends.push_back(other);
        else if (p < other)
            _starts.push_back({{{p.x, p.y, other.x, other.y}, from}, ring, backwards});
    }

    // Fills the ceilings of the points asked about among the corners from
    // first to stop (all at one point, which the sweep has just passed):
    // above is the place of the first edge on the line above the point,
    // and the next corner, if it lies on the point's column, the lowest
    // ring point straight above it.
    void NoteCeilings(size_t first, size_t stop, SweepLine::Place above)
    {
        PointCeiling ceiling;
        const GridPoint &p = _corners[first].at;
        if (!_line.AtEnd(above)) {
            const SweepLine::Entry &e = _line.At(above);
            if (e.segment.ax < p.x && p.x < e.segment.bx) {
                ceiling.edge = e.id;
                ceiling.a = {e.segment.ax, e.segment.ay};
                ceiling.b = {e.segment.bx, e.segment.by};
            }
        }
        if (stop < _corners.size() && _corners[stop].at.x == p.x) {
            ceiling.hasPoint = true;
            ceiling.point = _corners[stop].at;
        }
        for (size_t c = first; c < stop; c++)
            if (const int32_t k = _askedAt[_corners[c].index]; k >= 0) {
                _ceilings[size_t(k)] = ceiling;
                // Just below a hole's top lies the set, just below a
                // shell's top not, or rounding turned a face of the set
                // inside out. (Where rings pass the top more than once the
                // ray does not tell.)
                if (_ringTops && stop - first == 1 && InsideBelow(ceiling, stop) != _holes[_corners[c].ring])
                    _topMisplaced = true;
            }
    }

    // Whether the set lies just below what lies first above a point whose
    // ceiling that is (the corners from stop lie at its point, if any).
    bool InsideBelow(const PointCeiling &ceiling, size_t stop) const
    {
        auto belowEdge = [&](const GridPoint &v) {
            return Wide(v.y - ceiling.a.y) * (ceiling.b.x - ceiling.a.x) <
                   Wide(ceiling.b.y - ceiling.a.y) * (v.x - ceiling.a.x);
        };
        if (ceiling.hasPoint && (ceiling.edge < 0 || belowEdge(ceiling.point)))
            return InsideBelowCorner(stop);
        if (ceiling.edge < 0)
            return false;
        // The set lies on the right of its rings' edges: below an edge
        // its ring runs from left to right.
        return _points[size_t(ceiling.edge)] == ceiling.a;
    }

    // Whether the set lies straight below the point of the corners from
    // stop: the first edge there counter-clockwise from straight down
    // leaves the point (the set on its right), or arrives. A bridge's two
    // links along one direction cancel; an edge straight down does not
    // tell (then yes).
    bool InsideBelowCorner(size_t stop) const
    {
        const GridPoint v = _corners[stop].at;
        struct Arm {
            int64_t x, y; // turned a quarter, so that straight down runs along positive x
            bool leaving;
        };
        std::vector<Arm> arms;
        for (size_t c = stop; c < _corners.size() && _corners[c].at == v; c++) {
            const Corner &corner = _corners[c];
            const size_t first = _firsts[corner.ring], size = _firsts[corner.ring + 1] - first;
            const size_t at = corner.index - first;
            const GridPoint &next = _points[first + (at + 1) % size];
            const GridPoint &before = _points[first + (at + size - 1) % size];
            arms.push_back({-(next.y - v.y), next.x - v.x, true});
            arms.push_back({-(before.y - v.y), before.x - v.x, false});
        }
        auto half = [](const Arm &a) { return a.y < 0 || (a.y == 0 && a.x < 0); };
        auto cross = [](const Arm &a, const Arm &b) { return Wide(a.x) * b.y - Wide(a.y) * b.x; };
        for (const Arm &a : arms)
            if (a.y == 0 && a.x > 0)
                return true;
        std::sort(arms.begin(), arms.end(), [&](const Arm &a, const Arm &b) {
            return half(a) != half(b) ? !half(a) : cross(a, b) > 0;
        });
        for (size_t k = 0; k < arms.size(); k++) {
            if (k + 1 < arms.size() && half(arms[k]) == half(arms[k + 1]) &&
                cross(arms[k], arms[k + 1]) == 0 && arms[k].leaving != arms[k + 1].leaving) {
                k++;
                continue;
            }
            return arms[k].leaving;
        }
        return true;
    }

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
        return !MeetBadly(EdgeOf(_line.At(low).segment), EdgeOf(_line.At(high).segment));
    }

    // Takes the edges ending at p (their first ends in _ends, a bridge's
    // twice) off the line: they lie together there, and only they of the
    // edges it holds reach p. *after is the place of the entry that
    // followed them.
    bool Leave(const GridPoint &p, SweepLine::Place *after)
    {
        std::sort(_ends.begin(), _ends.end());
        const size_t count = size_t(std::unique(_ends.begin(), _ends.end()) - _ends.begin());
        const SweepLine::Place at = _line.LowerBound(ExactPoint::Whole(p.x, p.y));
        SweepLine::Place past = at;
        for (size_t k = 0; k < count; k++, past = _line.Next(past)) {
            if (_line.AtEnd(past))
                return false;
            const IntSegment &s = _line.At(past).segment;
            if (s.bx != p.x || s.by != p.y)
                return false;
        }
        if (!_line.AtEnd(past) && SideOf(_line.At(past), p) == 0)
            return false;
        *after = _line.Erase(at, count);
        return _line.AtBegin(*after) || Apart(_line.Prev(*after), *after);
    }

    // At a point where one edge ends and one starts: the line as Leave and
    // Enter leave it, and the same tests, with the starting edge put in
    // the ending one's place. *above is the place of the entry after it.
    bool PassOn(const GridPoint &p, SweepLine::Place *above)
    {
        const SweepLine::Place at = _line.LowerBound(ExactPoint::Whole(p.x, p.y));
        if (_line.AtEnd(at))
            return false;
        const IntSegment &s = _line.At(at).segment;
        if (s.bx != p.x || s.by != p.y)
            return false;
        const SweepLine::Place past = _line.Next(at);
        if (!_line.AtEnd(past) && SideOf(_line.At(past), p) == 0)
            return false;
        if (!_line.AtBegin(at) && !Apart(_line.Prev(at), past))
            return false;
        _line.Overwrite(at, {&_starts[0].entry, 1});
        *above = past;
        return (_line.AtBegin(at) || Apart(_line.Prev(at), at)) && Apart(at, past);
    }

    // Puts the edges starting at p (in _starts) on the line: upwards by
    // direction, none along another but a bridge's two links, nor p inside
    // an edge the line holds. place, when given, is theirs (where edges
    // ending at p left).
    bool Enter(const GridPoint &p, const SweepLine::Place *place, SweepLine::Place *above)
    {
        std::sort(_starts.begin(), _starts.end(), [](const Start &e, const Start &f) {
            return exact::Turn(e.entry.segment, f.entry.segment) > 0;
        });
        _entries.clear();
        for (size_t k = 0; k < _starts.size(); k++) {
            if (k > 0 && exact::Turn(_starts[k - 1].entry.segment, _starts[k].entry.segment) == 0) {
                const Start &e = _starts[k - 1], &f = _starts[k];
                const bool same =
                    e.entry.segment.bx == f.entry.segment.bx && e.entry.segment.by == f.entry.segment.by;
                const bool third =
                    k + 1 < _starts.size() && exact::Turn(f.entry.segment, _starts[k + 1].entry.segment) == 0;
                if (!same || third || e.ring != f.ring || e.reversed == f.reversed)
                    return false;
                continue;
            }
            _entries.push_back(_starts[k].entry);
        }
        const SweepLine::Place at = place ? *place : _line.LowerBound(ExactPoint::Whole(p.x, p.y));
        if (!_line.AtEnd(at) && SideOf(_line.At(at), p) == 0)
            return false;
        const SweepLine::Place first = _line.Insert(at, _entries);
        SweepLine::Place last = first;
        for (size_t k = 1; k < _entries.size(); k++)
            last = _line.Next(last);
        *above = _line.Next(last);
        return (_line.AtBegin(first) || Apart(_line.Prev(first), first)) && Apart(last, _line.Next(last));
    }

    std::span<const GridPoint> _points;
    std::pmr::vector<size_t> _firsts;            // each ring's first point, and the end
    std::pmr::vector<Corner> _corners;           // the points in (x, y) order
    std::pmr::vector<Start> _starts;             // the edges starting at one point
    std::pmr::vector<SweepLine::Entry> _entries; // the same, each once
    std::pmr::vector<GridPoint> _ends;           // the first ends of those ending there
    struct FanEdge {
        int64_t dx, dy;
        bool leaving;
    };
    std::vector<FanEdge> _fan;          // the edges round a point rings pass more than once
    std::pmr::vector<int32_t> _askedAt; // per point, its ceiling's place, or -1
    std::span<PointCeiling> _ceilings;
    bool _ringTops;             // the points asked about are the rings' tops
    std::vector<bool> _holes;   // with them: per ring, whether it is a hole
    bool _topMisplaced = false; // a hole's top outside the set, a shell's inside
    SweepLine _line;
};

} // namespace
} // namespace result_simplicity

bool RoundedRingsAreSimple(std::span<const GridPoint> points, std::span<const size_t> sizes,
                           std::pmr::memory_resource *memory, std::span<const uint32_t> asked,
                           std::span<PointCeiling> ceilings, bool ringTops)
{
    return result_simplicity::SimplicitySweep(points, sizes, memory, asked, ceilings, ringTops).Run();
}
