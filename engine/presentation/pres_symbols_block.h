// The type block of a scaled symbol presentation (the data space of its
// descriptor; a projection scheme name follows it once one was chosen) and
// the data space of its presentation objects: stored byte for byte in the
// map document (little-endian). Read and written through copies.
#pragma once

#include "engine/kernel/coords.h"
#include "platform/types.h"

#include <cstddef>
#include <cstdint>

// Flag bits.
inline constexpr uint16_t SYMBOLS_GEOCODING = 0x0001;
inline constexpr uint16_t SYMBOLS_AREA_TRUE = 0x0008;

inline constexpr size_t kSymbolFaceSize = 32;
inline constexpr size_t kSchemeNameSize = 256;

struct SymbolsBlock {
    uint16_t flags;
    char faceName[kSymbolFaceSize]; // NUL-terminated
    uint8_t reserved0[2];
    int32_t sizeMax; // points
    int32_t sizeMin; // points
    COLORREF colour;
    double valueHigh;
    double valueLow;
    uint8_t symbol; // the character code drawn
    uint8_t reserved1[7];
};
static_assert(sizeof(SymbolsBlock) == 72);
static_assert(offsetof(SymbolsBlock, faceName) == 2 && offsetof(SymbolsBlock, sizeMax) == 36 &&
              offsetof(SymbolsBlock, sizeMin) == 40 && offsetof(SymbolsBlock, colour) == 44 &&
              offsetof(SymbolsBlock, valueHigh) == 48 && offsetof(SymbolsBlock, valueLow) == 56 &&
              offsetof(SymbolsBlock, symbol) == 64);

// The block once a projection scheme was chosen for geocoding.
struct SymbolsBlockWithScheme {
    SymbolsBlock block;
    char schemeName[kSchemeNameSize]; // NUL-terminated
};
static_assert(sizeof(SymbolsBlockWithScheme) == 328 && offsetof(SymbolsBlockWithScheme, schemeName) == 72);

// The data space of a symbol presentation object.
struct SymbolPresentData {
    MAP_COORDPT anchor;
    double value;
};
static_assert(sizeof(SymbolPresentData) == 16 && offsetof(SymbolPresentData, value) == 8);
