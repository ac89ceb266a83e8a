/*
 * Pure arithmetic for a grid's cell edges, colour classes, counts and stored size, with no shared
 * state; the size calculation relies on the count check to bound its product.
 */
#include "engine/presentation/grid/grid_cells.h"

#include "engine/presentation/grid_block.h"

#include <cmath>
#include <cstdint>

GridSpan GridCellSpan(int32_t low, int32_t high, int32_t count, int32_t index)
{
    const double size = (double(high) - double(low)) / double(count);
    // Neighbours share an edge because both compute it from the same index: 0 to 10 in 3 cells
    // gives 0-3, 3-6 and 6-10, the last edge taken from high so that rounding cannot leave a gap.
    const auto edge = [&](int32_t k) {
        return k >= count ? high : int32_t(std::trunc(double(low) + double(k) * size));
    };
    return GridSpan{edge(index), edge(index + 1)};
}

std::optional<size_t> GridCellClass(const RangeHeader &header, const std::vector<RangeInterval> &intervals,
                                    double value)
{
    if (intervals.empty() || std::isnan(value))
        return std::nullopt;
    if (header.flags != 0) {
        if (header.highest == header.lowest)
            return size_t(0);
        // Grid values may lie near the largest double, where the difference
        // or its product with the count leaves the range: the quotient is
        // then taken over values scaled by a power of two, which changes no
        // digit of it.
        const double n = double(intervals.size());
        // Over 0 to 10 with 5 classes, 7 gives trunc(3.5), class 3; 10 itself gives 5, which the
        // last line of this branch brings back to 4.
        double c = std::trunc((value - header.lowest) * n / (header.highest - header.lowest));
        if (!std::isfinite((value - header.lowest) * n) || !std::isfinite(header.highest - header.lowest)) {
            const double scale = 0x1p-64;
            c = std::trunc((value * scale - header.lowest * scale) * n /
                           (header.highest * scale - header.lowest * scale));
        }
        // Written as a negation so that a NaN quotient lands in class 0 along with values below
        // lowest.
        if (!(c >= 0.0))
            return size_t(0);
        return c >= double(intervals.size()) ? intervals.size() - 1 : size_t(c);
    }
    // Where two intervals meet, the shared bound belongs to the earlier one.
    for (size_t k = 0; k < intervals.size(); ++k)
        if (intervals[k].lower <= value && value <= intervals[k].upper)
            return k;
    return std::nullopt;
}

bool GridSpacingValid(double spacing) { return std::isfinite(spacing) && spacing > 0.0; }

std::string GridSpacingMessage(bool horizontal)
{
    return std::string("Please correct the value in ") + (horizontal ? "Dx" : "Dy") +
           ". This value should be greater than zero and large enough to generate a reasonable grid";
}

bool GridCountsValid(int64_t columns, int64_t rows)
{
    // The sides are bounded first, so the product is at most 2.56e14 and cannot overflow 64 bits.
    return columns >= 1 && rows >= 1 && columns <= kGridMaxCells && rows <= kGridMaxCells &&
           columns * rows <= kGridMaxCells;
}

std::optional<uint64_t> GridStoreBytes(uint32_t intervals, int64_t columns, int64_t rows, uint64_t polygons)
{
    if (!GridCountsValid(columns, rows) || polygons > (uint64_t(1) << 28))
        return std::nullopt;
    const uint64_t bytes = uint64_t(sizeof(GridTypeBlock)) + 64ull * intervals +
                           8ull * uint64_t(columns) * uint64_t(rows) + 4ull + 4ull * polygons;
    if (bytes > uint64_t(INT32_MAX))
        return std::nullopt;
    return bytes;
}
