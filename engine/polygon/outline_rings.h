// The outlines of a region that comes as rounded result rings: clockwise
// rings with every hole joined to the ring around it by a bridge (two
// coincident edges of opposite direction).
#pragma once

#include <vector>

#include "engine/polygon/result_rounding.h"

// The region's boundary without its bridges, one ring for each closed
// path of it: outer rings run clockwise, holes counter-clockwise (y up).
// Where the boundary passes a point more than once, each path turns there
// into the sector of the region it runs along (the first edge counter-
// clockwise from the way it came), so that two parts of the region touching
// at a point give a ring each. Edges of no length are left out.
std::vector<GridRing> OutlineRings(const std::vector<GridRing> &rings);
