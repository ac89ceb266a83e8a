// The type block of a pie chart presentation (the data space of its
// descriptor), the style data of each of its columns and the data space of
// its presentation objects: stored byte for byte in the map document
// (little-endian). Read and written through copies.
#pragma once

#include "engine/kernel/coords.h"
#include "platform/font.h"
#include "platform/types.h"

#include <cstddef>
#include <cstdint>

// Flag bits.
inline constexpr uint16_t PIE_GRADUATED = 0x0001;
inline constexpr uint16_t PIE_EXPLODED = 0x0002;
inline constexpr uint16_t PIE_VALUES = 0x0004;
inline constexpr uint16_t PIE_AREA_TRUE = 0x0008;

// A pie has at most this many slices (columns).
inline constexpr int kPieMaxColumns = 32;

struct PieBlock {
    uint16_t flags;
    uint8_t reserved[6];
    double rHi;         // high radius, centimetres on the printed page
    double rLo;         // low radius, centimetres on the printed page
    LOGFONTA labelFont; // lfHeight holds the label size in points
    COLORREF labelColour;
    double valueHigh; // total that gets the high radius
    double valueLow;  // total that gets the low radius
};
static_assert(sizeof(PieBlock) == 104);
static_assert(offsetof(PieBlock, rHi) == 8 && offsetof(PieBlock, rLo) == 16 &&
              offsetof(PieBlock, labelFont) == 24 && offsetof(PieBlock, labelColour) == 84 &&
              offsetof(PieBlock, valueHigh) == 88 && offsetof(PieBlock, valueLow) == 96);
static_assert(offsetof(PieBlock, labelFont) + offsetof(LOGFONTA, lfFaceName) == 52 &&
              offsetof(PieBlock, labelFont) + offsetof(LOGFONTA, lfCharSet) == 47);

// The first bytes of the data space of each column of a pie presentation.
struct PieColumnStyle {
    uint32_t reserved;
    COLORREF colour; // the slice's colour; may be a PALETTEINDEX (palette.h)
    double explode;  // 0.0-1.0: share of the radius the slice is moved outward
};
static_assert(sizeof(PieColumnStyle) == 16);
static_assert(offsetof(PieColumnStyle, colour) == 4 && offsetof(PieColumnStyle, explode) == 8);

// The data space of a pie presentation object starts with its anchor (map
// coordinates); one double per column follows, the object's value of that
// column.
struct PiePresentHead {
    MAP_COORDPT anchor;
};
static_assert(sizeof(PiePresentHead) == 8);
inline constexpr size_t kPiePresentValuesOffset = sizeof(PiePresentHead);
