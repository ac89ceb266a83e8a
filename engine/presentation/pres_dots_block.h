// The type block of a dot density presentation: the data space of its
// descriptor, stored byte for byte in the map document (little-endian), and
// the data space of each of its presentation objects. Read and written
// through copies (PresTypeBlockRead / PresTypeBlockWrite).
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <cstdint>

// Flag bits.
inline constexpr uint16_t DOTS_RANDOM = 0x0001;    // else regular intervals
inline constexpr uint16_t DOTS_MAP_UNITS = 0x0002; // dot size in map units, else pixels

struct DotDensityBlock {
    uint16_t flags;
    uint8_t reserved0[2];
    uint32_t reserved1;
    COLORREF colour; // dots' brush and pen
    uint16_t dotSize;
    uint8_t reserved2[2];
    double valuePerDot;
};
static_assert(sizeof(DotDensityBlock) == 24);
static_assert(offsetof(DotDensityBlock, flags) == 0 && offsetof(DotDensityBlock, reserved1) == 4 &&
              offsetof(DotDensityBlock, colour) == 8 && offsetof(DotDensityBlock, dotSize) == 12 &&
              offsetof(DotDensityBlock, valuePerDot) == 16);

// The fixed defaults: random placement, single black pixels, one per dot.
inline constexpr DotDensityBlock kDotDensityDefaults{DOTS_RANDOM, {0, 0}, 0, 0, 1, {0, 0}, 1.0};

// The data space of a dot density presentation object: the polygon's
// accumulated value.
struct DotDensityPresentData {
    double value;
};
static_assert(sizeof(DotDensityPresentData) == 8);
