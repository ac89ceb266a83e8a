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
// With holeTops the points asked about are the tops of the holes (the
// rings running counter-clockwise), and the set is valid only where each
// lies inside it (rounding can turn a small face inside out: a hole
// beside any shell); where rings pass a top more than once this is not
// judged.
bool RoundedRingsAreSimple(std::span<const GridPoint> points, std::span<const size_t> sizes,
                           std::pmr::memory_resource *memory, std::span<const uint32_t> asked = {},
                           std::span<PointCeiling> ceilings = {}, bool holeTops = false);
