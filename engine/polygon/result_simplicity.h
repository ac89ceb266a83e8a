// A check of rounded result rings: whether they form a valid set, judged
// exactly by a sweep over their edges that stops at the first fault.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <span>

#include "engine/polygon/result_rounding.h"

// Whether the rounded rings (their points one after another, and the
// number of each) form a valid set: their edges meet only at their ends,
// and an edge lies on another only as the two links of a bridge, within
// one ring and in opposite directions (two rings sharing an edge, or a
// ring running twice along one, leave a region of no width between them).
// When they do, the ceiling of each point asked about (its place among
// the points) is filled from the sweep's line as it passes the point.
// With ringTops the points asked about are tops of rings (a highest
// point, the leftmost of equal height), and the set is valid only where
// it lies just below the top of each hole (a ring running
// counter-clockwise) and not just below the top of a shell: rounding can
// turn a small face inside out, a hole beside any shell or a shell inside
// another. Where rings pass a top more than once this is not judged.
bool RoundedRingsAreSimple(std::span<const GridPoint> points, std::span<const size_t> sizes,
                           std::pmr::memory_resource *memory, std::span<const uint32_t> asked = {},
                           std::span<PointCeiling> ceilings = {}, bool ringTops = false);
