// The geometry and colours of a grid's cells, the checks of its spacing and
// counts, and the size of its stored block.
#pragma once

#include "engine/map_export.h"
#include "engine/presentation/range_sets.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The store keeps a data space in 32-bit sizes; a grid holds at most this
// many cells (128 MB of values) so that its block stays well within that.
inline constexpr int64_t kGridMaxCells = 16'000'000;

// The edges of cell `index` of `count` cells over [low, high]: truncated
// toward zero, the last cell ending exactly at high.
struct GridSpan {
    int32_t from, to;
};
GridSpan GridCellSpan(int32_t low, int32_t high, int32_t count, int32_t index);

// The class of a value: self-adjusting divides lowest..highest into equal
// classes; otherwise the first interval holding the value, both ends
// inclusive. Empty when no interval holds it (the cell stays unpainted).
std::optional<size_t> GridCellClass(const RangeHeader &header, const std::vector<RangeInterval> &intervals,
                                    double value);

// A cell width or height: refused when not finite or not above 0. The
// message is the page's (string 11 for dx, 12 for dy).
bool GridSpacingValid(double spacing);
std::string GridSpacingMessage(bool horizontal);

// Columns and rows: at least 1 each and at most kGridMaxCells cells.
MAP_EXPORT bool GridCountsValid(int64_t columns, int64_t rows);

// The bytes a stored grid needs: 224 + 64 x intervals + 8 x cells + 4 + 4 x
// polygons, in 64 bits; empty when the counts are not valid or the total
// does not fit a data space.
std::optional<uint64_t> GridStoreBytes(uint32_t intervals, int64_t columns, int64_t rows, uint64_t polygons);
