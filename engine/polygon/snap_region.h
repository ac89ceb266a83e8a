// The Boolean operations of two groups of rings, valid by construction.
// Every ring's edges are rounded to whole units and snap-rounded together
// (the crossings rounded to whole units, every edge bent through the
// centre of each unit square holding an end or a rounded crossing that it
// passes): the pieces then meet only at their ends. A sweep over the
// pieces finds the winding counts of both groups on either side of each,
// and the pieces with the rule's region on one side only are traced into
// rings. Both sweeps take their events from a priority queue and test only
// neighbours for crossings, so the cost follows the vertices and crossings,
// not the edges the line cuts.
//
// Slower than the region sweep on common rings; it takes over where the
// region sweep's rounded result is not simple, or its line would cut too
// many edges.
#pragma once

#include <functional>
#include <span>

#include "engine/polygon/region_sweep.h"

// The rule's region, rounded to whole units: each ring, closed, clockwise,
// every hole bridged to the ring around it, handed to take. LOST when a
// coordinate lies beyond 2^33 or is no number (take was never called).
SweepOutcome SnapRoundRegion(std::span<const SweepRing> rings, RegionRule rule,
                             const std::function<void(std::span<const GridPoint>)> &take);
