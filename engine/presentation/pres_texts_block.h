// The type block of a text presentation (the data space of its descriptor;
// a projection scheme name follows the flag word once one was chosen), the
// font data of each of its columns and the layout of its presentation
// objects' data space: stored byte for byte in the map document
// (little-endian). Read and written through copies.
#pragma once

#include "engine/kernel/coords.h"
#include "platform/font.h"
#include "platform/types.h"

#include <cstddef>
#include <cstdint>

// Flag bits: bit 0 geocoding; (flags >> 1) & 0xFF the alignment of the
// lines.
inline constexpr uint16_t TEXTS_GEOCODING = 0x0001;
inline constexpr int TEXTS_LEFT = 0;
inline constexpr int TEXTS_CENTRE = 1;
inline constexpr int TEXTS_RIGHT = 2;
constexpr int TextsAlignment(uint16_t flags) { return (flags >> 1) & 0xFF; }

// Only the first columns take part in a text presentation.
inline constexpr int kTextsMaxColumns = 10;
// A text of a presentation object is read back at most this long.
inline constexpr size_t kTextsMaxText = 256;

struct TextsBlock {
    uint16_t flags;
};
static_assert(sizeof(TextsBlock) == 2);

// The block once a projection scheme was chosen for geocoding.
struct TextsBlockWithScheme {
    uint16_t flags;
    char schemeName[256]; // NUL-terminated
};
static_assert(sizeof(TextsBlockWithScheme) == 258 && offsetof(TextsBlockWithScheme, schemeName) == 2);

// The first bytes of the data space of each column of a text presentation.
struct TextsColumnFont {
    uint32_t reserved;
    LOGFONTA font; // lfHeight holds the size in points; weight 700 bold, italic 255
    COLORREF colour;
};
static_assert(sizeof(TextsColumnFont) == 68);
static_assert(offsetof(TextsColumnFont, font) == 4 && offsetof(TextsColumnFont, colour) == 64 &&
              offsetof(TextsColumnFont, font) + offsetof(LOGFONTA, lfFaceName) == 32);

// The data space of a text presentation object starts with its anchor (map
// coordinates); the texts of column 0, 1, ... follow, each NUL-terminated.
struct TextsPresentHead {
    MAP_COORDPT anchor;
};
static_assert(sizeof(TextsPresentHead) == 8);
inline constexpr size_t kTextsPresentListOffset = sizeof(TextsPresentHead);
