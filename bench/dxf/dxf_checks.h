// What the DXF benchmark compares: what a reading of the drawing gave.
#pragma once

#include "bench/support/bench_harness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace dxf_bench {

// A drawn item's first and last points (a text's or point's place twice).
using Ends = std::array<double, 4>;

// An item's points, part by part (a block's insert has a part for each
// of the block's items).
using Point = std::array<double, 2>;
using Shape = std::vector<std::vector<Point>>;

// Items read and the sum of x + y of their first and last points; the
// timed runs take these alone. A run outside the clock also keeps every
// item's ends (`items` then equals their number) and every item's points
// (`shapes`, beside `each`: Add, then AddPart for each part).
struct Seen {
    int64_t items = 0;
    double ends = 0;
    std::vector<Ends> each;
    std::vector<Shape> shapes;

    // Starts a part of the last item added (kept) and returns it.
    std::vector<Point> &AddPart()
    {
        shapes.back().emplace_back();
        return shapes.back().back();
    }

    void Add(double x0, double y0, double x1, double y1, bool keep)
    {
        if (keep)
            shapes.emplace_back();
        ++items;
        ends += x0 + y0 + x1 + y1;
        // The ends are kept as a pair without a direction: GDAL turns an
        // arc from its end angle to its start, the reader from its start.
        if (keep)
            each.push_back(std::make_pair(x0, y0) <= std::make_pair(x1, y1) ? Ends{x0, y0, x1, y1}
                                                                            : Ends{x1, y1, x0, y0});
    }
};

// The ends and points are compared to a micrometre.
constexpr double kPlaceTolerance = 1e-6;
// Arcs, circles and bulges are stepped into chords differently by the two
// sides (ours at most 16.2 and 11.5 degrees a chord, GDAL 4), so a point on
// a curve lies on the other side's chord only to within that chord's rise
// from the curve: at most tan(16.2 / 4 degrees) / 2 = 0.0354 of the chord's
// length.
constexpr double kChordRise = 0.036;

namespace detail {

inline double SegmentDistance(const Point &p, const Point &a, const Point &b)
{
    const double dx = b[0] - a[0], dy = b[1] - a[1], length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p[0] - (a[0] + t * dx), p[1] - (a[1] + t * dy));
}

// How far the farthest point of `from` lies off the linework of `to`
// beyond `rise` times the length of the chord it is measured to (infinite
// when `to` has no point).
inline double Farthest(const Shape &from, const Shape &to, double rise)
{
    double farthest = 0;
    for (const std::vector<Point> &part : from)
        for (const Point &p : part) {
            double nearest = INFINITY;
            for (const std::vector<Point> &other : to) {
                if (other.size() == 1)
                    nearest = std::min(nearest, std::hypot(p[0] - other[0][0], p[1] - other[0][1]));
                for (size_t i = 1; i < other.size(); ++i)
                    nearest = std::min(nearest, SegmentDistance(p, other[i - 1], other[i]) -
                                                    rise * std::hypot(other[i][0] - other[i - 1][0],
                                                                      other[i][1] - other[i - 1][1]));
            }
            farthest = std::max(farthest, nearest);
        }
    return farthest;
}

// Whether the shapes have as many parts of as many points each: then both
// stepped nothing differently, and no chord's rise is allowed.
inline bool SameCounts(const Shape &a, const Shape &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].size() != b[i].size())
            return false;
    return true;
}

} // namespace detail

// Every point of every item: each item of ours is paired with an unpaired
// item of the reference's with the same ends (within kPlaceTolerance), and
// every point of each lies on the other's linework within kPlaceTolerance,
// beyond the rise of the chord it is measured to (kChordRise) when the two
// have different counts of points. Names the first item that fails.
inline void CheckShapes(bench::Checker &c, const Seen &ours, const Seen &reference)
{
    if (ours.shapes.size() != ours.each.size() || reference.shapes.size() != reference.each.size()) {
        c.Fail("items' points: not kept for every item");
        return;
    }
    const auto byEnds = [](const Seen &seen) {
        std::vector<size_t> order(seen.each.size());
        std::iota(order.begin(), order.end(), size_t(0));
        std::sort(order.begin(), order.end(),
                  [&seen](size_t a, size_t b) { return seen.each[a] < seen.each[b]; });
        return order;
    };
    const std::vector<size_t> mine = byEnds(ours), theirs = byEnds(reference);
    std::vector<bool> taken(theirs.size(), false);
    for (const size_t item : mine) {
        const Ends &ends = ours.each[item];
        const Shape &shape = ours.shapes[item];
        // Candidates: the reference's items whose first number is near.
        auto at = std::lower_bound(theirs.begin(), theirs.end(), ends[0] - kPlaceTolerance,
                                   [&reference](size_t r, double v) { return reference.each[r][0] < v; });
        bool paired = false, endsMet = false;
        double off = 0;
        for (; at != theirs.end() && reference.each[*at][0] <= ends[0] + kPlaceTolerance && !paired; ++at) {
            const size_t index = size_t(at - theirs.begin());
            const Ends &other = reference.each[*at];
            bool near = !taken[index];
            for (size_t k = 0; k < ends.size() && near; ++k)
                near = std::fabs(ends[k] - other[k]) <= kPlaceTolerance;
            if (!near)
                continue;
            endsMet = true;
            const Shape &theirShape = reference.shapes[*at];
            const double rise = detail::SameCounts(shape, theirShape) ? 0 : kChordRise;
            off = std::max(detail::Farthest(shape, theirShape, rise),
                           detail::Farthest(theirShape, shape, rise));
            if (off <= kPlaceTolerance)
                taken[index] = paired = true;
        }
        if (!paired) {
            char text[300];
            std::snprintf(
                text, sizeof text,
                endsMet ? "items' points: our item from (%.17g, %.17g) to (%.17g, %.17g) has points %.3g "
                          "off the reference's item with its ends (beyond a chord's rise)"
                        : "items' points: our item from (%.17g, %.17g) to (%.17g, %.17g) has no item of "
                          "the reference's with its ends",
                ends[0], ends[1], ends[2], ends[3], off);
            c.Fail(text);
            return;
        }
    }
}

// Same items; the sums agree to 10^-9 of the reference's; when both kept
// their items' ends and points, every item of ours is one of the
// reference's to a micrometre, whatever the order of the items and of each
// one's two ends, and every point of every item lies on its partner
// (CheckShapes).
inline bench::Verdict CheckRead(const Seen &ours, const Seen &reference)
{
    bench::Checker c;
    c.Equal("items", ours.items, reference.items)
        .Near("sum of the items' end points", ours.ends, reference.ends, 0, 1e-9);
    if (!ours.each.empty() || !reference.each.empty()) {
        c.SameRecords("items' end points", ours.each, reference.each, kPlaceTolerance);
        if (c.Passed())
            CheckShapes(c, ours, reference);
    }
    return c.Result();
}

} // namespace dxf_bench
