// Snap rounding of segments with integer ends: every point where two
// segments cross is rounded to the nearest whole unit (halves upwards), and
// the pixels (the unit squares of the points that round to a whole point)
// of the ends and of the rounded crossings are hot; every segment that
// meets a hot pixel is bent through its centre, and the pieces this makes
// are bent again where they meet other hot pixels, until none does. The
// pieces then meet only at their ends (or lie on one another end to end),
// and no piece meets the pixel of an end it does not have.
#pragma once

#include <cstdint>
#include <span>

#include "engine/polygon/exact_points.h"
#include "engine/polygon/kept_blocks.h"
#include "engine/polygon/result_rounding.h"

// A piece of a snapped segment, in the segment's direction.
struct SnappedPiece {
    GridPoint a, b;
    uint32_t segment;
};

// The segments' ends may be given in either order; a segment of one point
// gives no piece. Coordinates lie within 2^33 of zero.
StepVector<SnappedPiece> SnapRoundSegments(std::span<const IntSegment> segments);
