// The Boolean operations of two groups of rings in one sweep of a
// horizontal line upwards over the rings' vertices. The line holds the
// rings' edges it cuts, in x order, each with the winding counts of both
// groups to its right; between two vertex heights the edges that change
// places are found at the top of the beam and exchanged at their
// crossings. A piece of an edge, or of the line at a vertex height, is on
// the result's boundary where the region on its one side belongs to the
// result and on the other not; those pieces come out directed, the region
// on their right, for the rounding to trace into rings.
//
// Each ring is first turned clockwise (by the turn at its top left vertex),
// and a point lies in a group where that group's winding count is above
// zero: overlapping rings of one group unite, a ring inside a ring of its
// own group turned the other way is a hole.
//
// The sweep costs the number of edges the line cuts at each vertex height:
// on rings with many long edges across one another another way is cheaper,
// and the caller is asked before the sweep begins (SweepCost). On many
// rings it is first asked with a quarter of a guess from a sample, so that
// rings far beyond paying are declined before any edge is sorted.
#pragma once

#include <cstdint>
#include <functional>
#include <memory_resource>
#include <span>
#include <vector>

#include "engine/polygon/lpoint.h"
#include "engine/polygon/result_rounding.h"

struct SweepRing {
    std::span<const LPoint> points; // in map units
    int group;                      // 0 for A, 1 for B
};

// Whether the ring runs clockwise, judged at its top: of the edges that
// reach the greatest height, the one whose left end lies furthest right
// (from one left end, the one reaching further right; the first such), at
// its upper end (its first on a level edge); there
// the flatter of the two edges tells by the way it runs. This is the
// graphs' judgement too, so that a ring crossing itself keeps the same
// lobes either way.
bool RingRunsClockwise(std::span<const LPoint> ring);

enum class RegionRule { UNION, INTERSECTION, EXCLUSIVE_OR, A_MINUS_B, B_MINUS_A };

// Whether the rule's region holds a point inside group A or not (a) and
// inside group B or not (b).
bool InRegion(RegionRule rule, bool a, bool b);

// The number of edges the sweep's line cuts summed over its heights, and
// the number of edges.
struct SweepCost {
    uint64_t cuts = 0;
    uint64_t edges = 0;
};

enum class SweepOutcome {
    DONE,
    NOT_PAYING, // pays declined the cost: nothing was swept
    // The sweep lost the order of its edges (crossings too close together
    // to tell apart in doubles), or a coordinate lies beyond 2^33 or is no
    // number: the caller takes another way.
    LOST,
};

// The boundary of the rule's region, when pays accepts the sweep's cost.
SweepOutcome SweepRegionBoundary(std::span<const SweepRing> rings, RegionRule rule,
                                 const std::function<bool(const SweepCost &)> &pays,
                                 std::pmr::vector<ResultSegment> *boundary);
