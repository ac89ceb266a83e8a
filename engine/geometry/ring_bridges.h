// Polygons with holes are kept as one ring: each hole is joined to the ring
// around it by a bridge, an edge that the ring walks once forward and once
// back. These helpers find the bridges, take a ring apart into the rings it
// joins, and join separate rings (an outer ring and the holes inside it)
// into one ring again.
//
// A ring is given open: its last point is not a repeat of its first, and
// its last edge runs from the last point back to the first.
#pragma once

#include "engine/map_export.h"
#include "engine/kernel/coords.h"

#include <span>
#include <vector>

using MapRing = std::vector<MAP_COORDPT>;

// For each edge i (point i to point i + 1, the last one closing the ring):
// whether it is a bridge, that is some edge of the ring runs between the same
// two distinct points the other way. O(n log n).
std::vector<bool> RingBridgeEdges(std::span<const MAP_COORDPT> ring);

// The rings a ring joins by its bridges, bridges left out, each open and in
// the order the ring first reaches it (the ring of point 0 first). What
// collapses to fewer than 3 points (a spike walked out and back) is
// dropped; a ring without bridges comes back whole.
MAP_EXPORT std::vector<MapRing> SplitRingAtBridges(std::span<const MAP_COORDPT> ring);

// The polygons of a set of rings read as an area by the even-odd rule: each
// ring that lies inside an even number of the others is an outer ring, and
// each ring inside it at the next depth is its hole, joined to it by a
// bridge from the hole's vertex nearest to one of the outer ring's vertices.
// One ring per polygon, outer rings in the order given; rings of fewer than
// 3 points are dropped.
MAP_EXPORT std::vector<MapRing> JoinHolesByBridges(const std::vector<MapRing> &rings);
