// A sweep over segments with integer ends that stops at every point where
// a segment ends or two of them meet: events taken in (x, y) order from a
// priority queue, the segments the sweep line cuts held in their order
// along it, and only neighbours in that order tested for a crossing ahead
// (so the cost follows the ends and the crossings, times the logarithm of
// the segments cut). All decisions are exact.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "engine/polygon/exact_points.h"
#include "engine/polygon/result_rounding.h"

// What the sweep hands over at each event point.
struct SegmentEvent {
    ExactPoint point;
    // Every segment through the point: ending there, passing it or
    // starting there.
    std::span<const uint32_t> through;
    // The segments that go on to the right of the point (starting there or
    // passing it), in their order upwards along the sweep line just after
    // it, and the segment just below them there (-1 when none).
    std::span<const uint32_t> onwards;
    int64_t below;
    // A number visit may give each segment going on (tags, beside
    // onwards), and the one the segment below was last given (0 when none
    // was): a value kept along the line without a look-up by index.
    std::span<uint32_t> tags;
    uint32_t belowTag;
    // Whether some segment through the point starts or ends there (else
    // the point is where segments cross or touch inside them).
    bool atEnd;
};

// Sorts the points in (x, y) order, the sweep's: by their digits where
// their spans in x and y fit in 64 bits together (a pass over them per
// 11 bits, instead of the comparisons' pass per halving).
void SortInSweepOrder(std::span<GridPoint> points);

// The segments' ends are given a before b in (x, y) order, and no segment
// is a single point. visit runs at every event, in (x, y) order.
void SweepSegments(std::span<const IntSegment> segments,
                   const std::function<void(const SegmentEvent &)> &visit);

// The segments near each of the points, found during one such sweep: the
// points (whole, in (x, y) order) are visited as the line reaches them,
// and near(point, segment) runs for every segment the line then holds whose
// height on the point's vertical lies within reach of the point's (reach
// is whole). No segment may be vertical; one that starts or ends on the
// point's vertical may be missed.
void SweepSegmentsNear(std::span<const IntSegment> segments, std::span<const GridPoint> points, int64_t reach,
                       const std::function<void(uint32_t point, uint32_t segment)> &near);

// The same sweep as SweepSegments, and at each event (after visit) the
// segments near its point: near(pixel, segment) runs, with the event's
// point rounded to the nearest whole point (halves upwards), for every
// segment the line then holds whose height on the event's vertical lies
// within reach of the rounded point's height.
void SweepSegmentsNearEvents(std::span<const IntSegment> segments,
                             const std::function<void(const SegmentEvent &)> &visit, int64_t reach,
                             const std::function<void(const GridPoint &pixel, uint32_t segment)> &near);
