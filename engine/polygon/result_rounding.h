// Rounding of result rings to the integer grid of map coordinates without
// changing their topology: the rings come out closed, clockwise, free of
// spikes, crossings and shared edges, with every hole joined to the ring
// around it by a bridge of two coincident links.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "engine/polygon/lpoint.h"

struct GridPoint {
    int64_t x = 0;
    int64_t y = 0;
    auto operator<=>(const GridPoint &) const = default;
};
using GridRing = std::vector<GridPoint>;

// A directed boundary segment of a region in map units, the region on its
// right.
struct ResultSegment {
    double ax, ay, bx, by;
};

// The rings of one result in map units, in the form the graphs hand them
// back: each one a ring whose region lies on its right once it runs
// clockwise (holes already joined by bridges or not). Every ring is first
// turned clockwise by its signed area; then the edges are snap-rounded
// (every edge that passes through the unit square of a rounded vertex or
// crossing is bent through its centre), coincident edges of opposite
// direction cancel, the rings are traced anew face by face and every hole
// is bridged to the first node or link above it.
std::vector<GridRing> RoundResultRings(const std::vector<std::vector<LPoint>> &rings);
// The same, handing each result ring to take as it is made (its points last
// for the call only): the rings' working arrays, the one a ring is gathered
// in included, are in blocks the thread keeps between operations.
void RoundResultRings(std::span<const std::span<const LPoint>> rings,
                      const std::function<void(std::span<const GridPoint>)> &take);
// What a judgement of traced rings may note on the way for a ring point:
// the first of the rings' edges passing strictly across its column above
// it (its two ends, in (x, y) order, and the place among the points of
// the point it leaves from in its ring's order; -1 for none), and the
// lowest ring point straight above it, if any.
struct PointCeiling {
    int64_t edge = -1;
    GridPoint a, b;
    bool hasPoint = false;
    GridPoint point;
};
// A judgement of traced rings: their points one after another, and the
// number of each; when it accepts them, it has filled the ceiling of
// each point asked about (their places among the points; one ceiling
// each).
using RingsCheck = std::function<bool(std::span<const GridPoint> points, std::span<const size_t> sizes,
                                      std::span<const uint32_t> asked, std::span<PointCeiling> ceilings)>;
// The same from a region's boundary given as directed segments, each with
// the region on its right, that meet only at their ends (a segment may end
// inside another: the rounding splits it there). The traced rings are
// handed to accept before their holes are bridged, with the holes' tops
// asked about (the bridges are exact:
// each runs from a hole's top to a vertex nothing hides from it, so they
// meet the rings only at their ends where the rings do so among
// themselves); false when accept refused them, and then take was never
// called.
bool RoundResultSegments(std::span<const ResultSegment> segments,
                         const std::function<void(std::span<const GridPoint>)> &take,
                         const RingsCheck &accept);
// The same from a region's boundary already on the grid: directed edges
// with the region on their right that meet only at their ends.
void TraceLatticeEdges(std::span<const std::pair<GridPoint, GridPoint>> edges,
                       const std::function<void(std::span<const GridPoint>)> &take);
