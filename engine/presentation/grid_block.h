// The type block of a grid presentation: the first 224 bytes of its
// descriptor's data space, stored byte for byte with the map document.
// Behind it follow the intervals of its value classes (64 bytes each, as a
// ranges presentation's), the grid values (columns x rows f64, row by row
// from the lowest y) and the area polygon list (a u32 count and as many
// u32 polygon handles).
#pragma once

#include "engine/kernel/coords.h"
#include "engine/presentation/range_sets.h"

#include <cstddef>
#include <cstdint>

inline constexpr int32_t GRID_METHOD_INVERSE_DISTANCE = 0;
inline constexpr int32_t GRID_METHOD_KRIGING = 1;

inline constexpr int32_t GRID_APPLY_ENTIRE_MAP = 0;
inline constexpr int32_t GRID_APPLY_SAMPLED = 1;
inline constexpr int32_t GRID_APPLY_SELECTED = 2;

struct GridTypeBlock {
    RangeHeader ranges; // highest and lowest grid value at 32 and 40
    int32_t columns;
    int32_t rows;
    int32_t method;
    int32_t applyTo;
    uint32_t valuesPresent; // 1 once grid values are stored
    uint8_t showAll;        // 1 paints cells outside the area polygons too
    uint8_t reserved0;
    char scheme[128]; // projection scheme of the sample positions; empty: map coordinates
    uint8_t padding[2];
    MAP_COORDRECT extent;
    uint32_t engine; // the running program's computation record; meaningless when read from a file
    uint32_t reserved1;
};
static_assert(sizeof(GridTypeBlock) == kGridIntervalOffset);
static_assert(offsetof(GridTypeBlock, columns) == 48 && offsetof(GridTypeBlock, rows) == 52 &&
              offsetof(GridTypeBlock, method) == 56 && offsetof(GridTypeBlock, applyTo) == 60 &&
              offsetof(GridTypeBlock, valuesPresent) == 64 && offsetof(GridTypeBlock, showAll) == 68 &&
              offsetof(GridTypeBlock, scheme) == 70 && offsetof(GridTypeBlock, extent) == 200 &&
              offsetof(GridTypeBlock, engine) == 216 && offsetof(GridTypeBlock, reserved1) == 220);
