// What the clipping benchmark compares.
// - Runs of a clipped polyline against a reference's runs in the same
//   order: as many runs, as many points in each, every point within a
//   tolerance (our crossings are truncated to whole units); against GEOS a
//   point repeated counts once.
// - The plain loop's points (the source points inside the rectangle, in
//   order) all appear, in that order, among our runs' points.
// - A clipped polygon: closed, every point in the rectangle, one code per
//   point, its source vertices the source points inside the rectangle in
//   order, and its area (signed, the winding number over the rectangle)
//   that of the reference's clip in floating point within `areaTolerance`.
#pragma once

#include "bench/support/bench_harness.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace clipping_bench {

using Point = std::pair<double, double>;
using Run = std::vector<Point>;
using Runs = std::vector<Run>;

struct Rect {
    double x1, y1, x2, y2;
    bool Holds(const Point &p) const
    {
        return p.first >= x1 && p.first <= x2 && p.second >= y1 && p.second <= y2;
    }
};

inline std::string PointText(const Point &p)
{
    char text[80];
    std::snprintf(text, sizeof text, "(%.17g, %.17g)", p.first, p.second);
    return text;
}

// A run without the points that repeat the point before them.
inline Run WithoutRepeats(const Run &run)
{
    Run out;
    for (const Point &p : run)
        if (out.empty() || p != out.back())
            out.push_back(p);
    return out;
}

// `repeatsCount`: false when a point repeated in a run counts as often as
// it is given; true when it counts once (GEOS drops the zero-length segment
// ours ends a run with where the line leaves from a vertex on an edge).
inline bench::Verdict CheckRuns(const Runs &oursGiven, const Runs &referenceGiven, double tolerance,
                                bool repeatsOnce = false)
{
    bench::Checker c;
    Runs ours = oursGiven, reference = referenceGiven;
    if (repeatsOnce)
        for (Runs *runs : {&ours, &reference})
            for (Run &run : *runs)
                run = WithoutRepeats(run);
    c.Equal("runs", int64_t(ours.size()), int64_t(reference.size()));
    for (size_t r = 0; r < ours.size() && r < reference.size() && c.Passed(); ++r) {
        const std::string what = "run " + std::to_string(r);
        c.Equal(what + ": points", int64_t(ours[r].size()), int64_t(reference[r].size()));
        for (size_t k = 0; k < ours[r].size() && k < reference[r].size(); ++k) {
            const Point &a = ours[r][k], &b = reference[r][k];
            if (!(std::fabs(a.first - b.first) <= tolerance && std::fabs(a.second - b.second) <= tolerance)) {
                c.Fail(what + ", point " + std::to_string(k) + ": ours " + PointText(a) +
                       ", the reference's " + PointText(b));
                break;
            }
        }
    }
    return c.Result();
}

// The inside points appear in their order among the points of the runs.
inline bench::Verdict CheckInsideKept(const Runs &ours, const std::vector<Point> &inside)
{
    bench::Checker c;
    size_t next = 0;
    for (const Run &run : ours)
        for (const Point &p : run)
            if (next < inside.size() && p == inside[next])
                ++next;
    if (next < inside.size())
        c.Fail("inside point " + std::to_string(next) + " of " + std::to_string(inside.size()) + " " +
               PointText(inside[next]) + " is not among our runs' points in its place");
    return c.Result();
}

// Twice the signed area of a closed ring (its last point repeats its first).
inline double TwiceArea(const std::vector<Point> &ring)
{
    double twice = 0;
    for (size_t i = 1; i + 1 < ring.size(); ++i)
        twice += (ring[i].first - ring[0].first) * (ring[i + 1].second - ring[0].second) -
                 (ring[i + 1].first - ring[0].first) * (ring[i].second - ring[0].second);
    return twice;
}

// How far the truncation of our crossings to whole units may move the
// area: a crossing lies on a side of the rectangle, exact across it and
// moved by less than a unit along it, which moves the area by less than
// half the distance across the side between its neighbours; two moved
// points in a row add less than half a square unit. Points that are not
// source vertices and not on a side: reported in `offSide`.
inline double TruncationAreaBound(const std::vector<Point> &ring, const std::vector<uint8_t> &codes,
                                  uint8_t sourceCode, const Rect &r, size_t &offSide)
{
    double bound = 1; // the floating point of the reference's sum
    offSide = 0;
    const size_t n = ring.size() - 1; // the last point repeats the first
    for (size_t i = 0; i < n; ++i) {
        if (codes[i] == sourceCode)
            continue;
        const Point &p = ring[i], &before = ring[(i + n - 1) % n], &after = ring[(i + 1) % n];
        const bool onX = p.first == r.x1 || p.first == r.x2, onY = p.second == r.y1 || p.second == r.y2;
        if (onX && onY)
            continue; // a corner: exact
        if (onX)
            bound += std::fabs(after.first - before.first) / 2;
        else if (onY)
            bound += std::fabs(after.second - before.second) / 2;
        else
            ++offSide;
        if (codes[(i + 1) % n] != sourceCode)
            bound += 0.5;
    }
    return bound;
}

// codes: one per point; `sourceCode` marks a source vertex. The source
// vertices kept must be the source points inside, in their order round the
// ring (from any of them).
inline bench::Verdict CheckClippedPolygon(const std::vector<Point> &ours, const std::vector<uint8_t> &codes,
                                          uint8_t sourceCode, const Rect &rect,
                                          const std::vector<Point> &insideSource, double referenceArea)
{
    bench::Checker c;
    c.True("no clipped polygon", ours.size() >= 2);
    c.Equal("codes", int64_t(codes.size()), int64_t(ours.size()));
    if (!c.Passed())
        return c.Result();
    c.True("the clipped polygon is not closed", ours.front() == ours.back());
    for (size_t i = 0; i < ours.size(); ++i)
        if (!rect.Holds(ours[i])) {
            c.Fail("point " + std::to_string(i) + " " + PointText(ours[i]) + " is outside the rectangle");
            break;
        }
    // The closing point repeats the first: its code is not counted again.
    std::vector<Point> sources;
    for (size_t i = 0; i + 1 < ours.size(); ++i)
        if (codes[i] == sourceCode)
            sources.push_back(ours[i]);
    c.Equal("source vertices kept", int64_t(sources.size()), int64_t(insideSource.size()));
    if (sources.size() == insideSource.size() && !sources.empty()) {
        bool same = false;
        const size_t n = sources.size();
        for (size_t start = 0; start < n && !same; ++start) {
            if (sources[start] != insideSource[0])
                continue;
            same = true;
            for (size_t k = 0; k < n && same; ++k)
                same = sources[(start + k) % n] == insideSource[k];
        }
        c.True("the source vertices kept are not the source points inside, in their order", same);
    }
    size_t offSide = 0;
    const double bound = TruncationAreaBound(ours, codes, sourceCode, rect, offSide);
    c.Equal("added points not on a side of the rectangle", int64_t(offSide), 0);
    c.Near("signed area", TwiceArea(ours) / 2, referenceArea, bound);
    return c.Result();
}

} // namespace clipping_bench
