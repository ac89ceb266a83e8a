#include "engine/polygon/segment_sweep.h"

#include <algorithm>
#include <array>
#include <bit>
#include <queue>
#include <vector>

#include "engine/polygon/kept_blocks.h"
#include "engine/polygon/sweep_line.h"

namespace {

using exact::Compare;
using exact::Side;

struct PointLater {
    bool operator()(const ExactPoint &p, const ExactPoint &q) const { return Compare(p, q) > 0; }
};

class Sweep {
public:
    Sweep(std::span<const IntSegment> segments, const std::function<void(const SegmentEvent &)> &visit)
        : _visit(visit)
    {
        // The segments in the order of their starts, each with its ends
        // beside it, and the ends alone in their order: the sweep reads
        // both front to back and never looks a segment up by its index
        // (a cache miss each on large inputs). Ties go by index, so that
        // the order does not hang on the sort.
        _starts.resize(segments.size());
        _ends.resize(segments.size());
        for (uint32_t i = 0; i < segments.size(); i++) {
            _starts[i] = {segments[i], i};
            _ends[i] = {segments[i].bx, segments[i].by};
        }
        const auto byStart = [](const Entry &p, const Entry &q) {
            return p.segment.ax != q.segment.ax   ? p.segment.ax < q.segment.ax
                   : p.segment.ay != q.segment.ay ? p.segment.ay < q.segment.ay
                                                  : p.id < q.id;
        };
        // (The pieces of a region come sorted already.)
        if (!std::is_sorted(_starts.begin(), _starts.end(), byStart))
            std::sort(_starts.begin(), _starts.end(), byStart);
        SortInSweepOrder(_ends);
    }

    // Points to visit on the way, each with the segments near it.
    void Probe(std::span<const GridPoint> points, int64_t reach,
               const std::function<void(uint32_t, uint32_t)> *near)
    {
        _probes = points;
        _reach = reach;
        _near = near;
    }

    // The segments near each event's point, rounded.
    void ProbeEvents(int64_t reach, const std::function<void(const GridPoint &, uint32_t)> *near)
    {
        _reach = reach;
        _nearEvent = near;
    }

    void Run()
    {
        size_t start = 0, end = 0, probe = 0;
        for (;;) {
            // The next event: the least of the next start, the next end and
            // the nearest crossing ahead.
            bool any = false;
            ExactPoint p;
            auto consider = [&](const ExactPoint &q) {
                if (!any || Compare(q, p) < 0)
                    p = q;
                any = true;
            };
            if (start < _starts.size())
                consider(StartOf(_starts[start]));
            if (end < _ends.size())
                consider(Whole(_ends[end]));
            if (!_crossings.empty())
                consider(_crossings.top());
            // A point asked about goes before any event beyond it (after
            // those at it): the line then holds its order at the point.
            if (probe < _probes.size()) {
                const ExactPoint q = ExactPoint::Whole(_probes[probe].x, _probes[probe].y);
                if (!any || Compare(q, p) < 0) {
                    const uint32_t index = uint32_t(probe++);
                    Within(q, _line.LowerBound(q), int64_t(q.y), [&](uint32_t s) { (*_near)(index, s); });
                    continue;
                }
            }
            if (!any)
                return;
            while (!_crossings.empty() && Compare(_crossings.top(), p) == 0)
                _crossings.pop();
            while (end < _ends.size() && Compare(Whole(_ends[end]), p) == 0)
                end++;
            size_t startsEnd = start;
            while (startsEnd < _starts.size() && Compare(StartOf(_starts[startsEnd]), p) == 0)
                startsEnd++;
            Event(p, start, startsEnd);
            start = startsEnd;
            if (_nearEvent) {
                const GridPoint h =
                    p.d == 1 ? GridPoint{int64_t(p.x), int64_t(p.y)}
                             : GridPoint{exact::RoundedQuotient(p.x, p.d), exact::RoundedQuotient(p.y, p.d)};
                Within(p, _placeOfPoint, h.y, [&](uint32_t s) { (*_nearEvent)(h, s); });
            }
        }
    }

private:
    using Entry = SweepLine::Entry;
    using Place = SweepLine::Place;

    static ExactPoint StartOf(const Entry &e) { return ExactPoint::Whole(e.segment.ax, e.segment.ay); }
    static ExactPoint Whole(const GridPoint &p) { return ExactPoint::Whole(p.x, p.y); }

    // Whether s runs below t just after the current point, where at least
    // one of them passes it.
    bool Below(const Entry &s, const Entry &t) const
    {
        if (s.id == t.id)
            return false;
        const IntSegment &a = s.segment, &b = t.segment;
        const int sideA = Side(a, _point), sideB = Side(b, _point);
        if (sideA == 0 && sideB == 0) {
            const int turn = exact::Turn(a, b);
            return turn != 0 ? turn > 0 : s.id < t.id;
        }
        if (sideA == 0)
            return sideB < 0;
        if (sideB == 0)
            return sideA > 0;
        // Neither passes the point: never asked (only the segments going on
        // from the point are put in order).
        return s.id < t.id;
    }

    void Event(const ExactPoint &p, size_t startsFirst, size_t startsEnd)
    {
        _point = p;
        // The segments through p: ending there or passing it.
        const Place first = _line.LowerBound(p);
        _through.clear();
        _onwards.clear();
        _entries.clear();
        size_t count = 0;
        for (Place at = first; !_line.AtEnd(at) && Side(_line.At(at).segment, p) == 0; at = _line.Next(at)) {
            const Entry &e = _line.At(at);
            _through.push_back(e.id);
            count++;
            if (Compare(ExactPoint::Whole(e.segment.bx, e.segment.by), p) != 0)
                _entries.push_back(e);
        }
        const bool atEnd = _entries.size() < count || startsFirst < startsEnd;
        for (size_t k = startsFirst; k < startsEnd; k++) {
            _through.push_back(_starts[k].id);
            _entries.push_back(_starts[k]);
        }
        // Those going on, in their order just after p, take the place of
        // those through it: where as many go on as come in, in the same
        // places.
        std::sort(_entries.begin(), _entries.end(),
                  [this](const Entry &s, const Entry &t) { return Below(s, t); });
        for (const Entry &e : _entries)
            _onwards.push_back(e.id);
        int64_t below = -1;
        uint32_t belowTag = 0;
        Place low = first;
        if (count == _entries.size() && count > 0)
            _line.Overwrite(first, _entries);
        else {
            const Place after = _line.Erase(first, count);
            low = after;
            if (!_entries.empty())
                low = _line.Insert(after, _entries);
        }
        _placeOfPoint = low;
        if (_entries.empty()) {
            if (!_line.AtBegin(low) && !_line.AtEnd(low))
                Check(_line.At(_line.Prev(low)).segment, _line.At(low).segment, p);
            if (!_line.AtBegin(low)) {
                const Entry &e = _line.At(_line.Prev(low));
                below = e.id;
                belowTag = e.tag;
            }
        } else {
            Place high = low;
            for (size_t k = 0; k < _entries.size(); k++)
                high = _line.Next(high);
            if (!_line.AtBegin(low)) {
                const Entry &e = _line.At(_line.Prev(low));
                below = e.id;
                belowTag = e.tag;
                Check(e.segment, _entries.front().segment, p);
            }
            if (!_line.AtEnd(high))
                Check(_entries.back().segment, _line.At(high).segment, p);
        }
        if (_visit) {
            _tags.clear();
            for (const Entry &e : _entries)
                _tags.push_back(e.tag);
            _visit(SegmentEvent{p, _through, _onwards, below, _tags, belowTag, atEnd});
            Place at = low;
            for (const uint32_t tag : _tags) {
                _line.SetTag(at, tag);
                at = _line.Next(at);
            }
        }
    }

    // The segments the line holds whose heights on q's vertical lie within
    // reach of y (a whole height within half a unit of q's): those heights
    // rise along the line's order, from q's place at (the first not below q) on.
    template <class Report>
    void Within(const ExactPoint &q, Place at, int64_t y, const Report &report)
    {
        const ExactPoint top{q.x, Int128(y + _reach) * q.d, q.d, q.fx, double(y + _reach)},
            bottom{q.x, Int128(y - _reach) * q.d, q.d, q.fx, double(y - _reach)};
        for (Place it = at; !_line.AtEnd(it) && Side(_line.At(it).segment, top) >= 0; it = _line.Next(it))
            report(_line.At(it).id);
        for (Place it = at; !_line.AtBegin(it);) {
            it = _line.Prev(it);
            if (Side(_line.At(it).segment, bottom) > 0)
                break;
            report(_line.At(it).id);
        }
    }

    // Queues the crossing of two neighbours when it lies ahead.
    void Check(const IntSegment &s, const IntSegment &t, const ExactPoint &p)
    {
        ExactPoint at;
        if (exact::ProperCrossing(s, t, &at) && Compare(at, p) > 0)
            _crossings.push(at);
    }

    const std::function<void(const SegmentEvent &)> &_visit;
    StepVector<Entry> _starts;
    StepVector<GridPoint> _ends;
    std::priority_queue<ExactPoint, StepVector<ExactPoint>, PointLater> _crossings;
    ExactPoint _point;
    SweepLine _line;
    Place _placeOfPoint; // of the first segment not below the last event's point
    std::vector<Entry> _entries;
    std::vector<uint32_t> _through, _onwards, _tags;
    std::span<const GridPoint> _probes;
    int64_t _reach = 0;
    const std::function<void(uint32_t, uint32_t)> *_near = nullptr;
    const std::function<void(const GridPoint &, uint32_t)> *_nearEvent = nullptr;
};

} // namespace

void SortInSweepOrder(std::span<GridPoint> p)
{
    // Below this many, the comparisons are as fast.
    constexpr size_t kFewest = 4096;
    if (p.size() < kFewest) {
        std::sort(p.begin(), p.end());
        return;
    }
    int64_t minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const GridPoint &q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    const int bitsX = std::bit_width(uint64_t(maxX) - uint64_t(minX)),
              bitsY = std::bit_width(uint64_t(maxY) - uint64_t(minY));
    if (bitsX + bitsY > 64) {
        std::sort(p.begin(), p.end());
        return;
    }
    // Each point as one number, x's offset above y's, sorted a digit at a
    // time from the lowest (each pass keeps the order of equal digits).
    StepVector<uint64_t> keys(p.size()), sorted(p.size());
    for (size_t i = 0; i < p.size(); i++)
        keys[i] = bitsY == 64
                      ? uint64_t(p[i].y) - uint64_t(minY)
                      : (uint64_t(p[i].x) - uint64_t(minX)) << bitsY | (uint64_t(p[i].y) - uint64_t(minY));
    constexpr int kDigit = 11;
    for (int shift = 0; shift < bitsX + bitsY; shift += kDigit) {
        std::array<size_t, (1 << kDigit) + 1> start{};
        for (const uint64_t k : keys)
            start[((k >> shift) & ((1 << kDigit) - 1)) + 1]++;
        for (size_t d = 1; d < start.size(); d++)
            start[d] += start[d - 1];
        for (const uint64_t k : keys)
            sorted[start[(k >> shift) & ((1 << kDigit) - 1)]++] = k;
        keys.swap(sorted);
    }
    const uint64_t maskY = bitsY == 64 ? ~uint64_t(0) : (uint64_t(1) << bitsY) - 1;
    for (size_t i = 0; i < p.size(); i++)
        p[i] = {int64_t(uint64_t(minX) + (bitsY == 64 ? 0 : keys[i] >> bitsY)),
                int64_t(uint64_t(minY) + (keys[i] & maskY))};
}

void SweepSegments(std::span<const IntSegment> segments,
                   const std::function<void(const SegmentEvent &)> &visit)
{
    Sweep sweep(segments, visit);
    sweep.Run();
}

void SweepSegmentsNear(std::span<const IntSegment> segments, std::span<const GridPoint> points, int64_t reach,
                       const std::function<void(uint32_t point, uint32_t segment)> &near)
{
    const std::function<void(const SegmentEvent &)> none;
    Sweep sweep(segments, none);
    sweep.Probe(points, reach, &near);
    sweep.Run();
}

void SweepSegmentsNearEvents(std::span<const IntSegment> segments,
                             const std::function<void(const SegmentEvent &)> &visit, int64_t reach,
                             const std::function<void(const GridPoint &pixel, uint32_t segment)> &near)
{
    Sweep sweep(segments, visit);
    sweep.ProbeEvents(reach, &near);
    sweep.Run();
}
