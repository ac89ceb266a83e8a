// The page set-up block of a map window: one movable global memory block
// per window record (_WNDRES::pageSetup), stored byte for byte in the map
// document file, and read by the page, printing and the page copy alike.
#pragma once

#include "engine/kernel/map_file.h"
#include "platform/types.h"

#include <cstddef>
#include <cstdint>

struct VPSetup {
    char paperName[64]; // NUL-terminated
    int32_t paperWidth; // tenths of a millimetre; 0: never set
    int32_t paperHeight;
    int32_t leftMargin; // tenths of a millimetre, on the oriented page
    int32_t topMargin;
    int32_t rightMargin;
    int32_t bottomMargin;
    int32_t paperNumber; // paper code; 256 custom, 9999 the printer's physical page
    int32_t orientation; // 1 portrait, 2 landscape
};
static_assert(sizeof(VPSetup) == MAPDOC_PAGESETUP_SIZE);
static_assert(offsetof(VPSetup, paperName) + PAGESETUP_NAME_SIZE == offsetof(VPSetup, paperWidth));
static_assert(offsetof(VPSetup, paperWidth) == PAGESETUP_PAPER && offsetof(VPSetup, paperHeight) == 68 &&
              offsetof(VPSetup, leftMargin) == PAGESETUP_MARGINS && offsetof(VPSetup, topMargin) == 76 &&
              offsetof(VPSetup, rightMargin) == 80 && offsetof(VPSetup, bottomMargin) == 84 &&
              offsetof(VPSetup, paperNumber) == 88 && offsetof(VPSetup, orientation) == 92);

inline constexpr int32_t VP_ORIENT_PORTRAIT = 1;
inline constexpr int32_t VP_ORIENT_LANDSCAPE = 2;
// What a block that was never set stands for: A4 with 12.7 mm margins.
inline constexpr int32_t VP_DEFAULT_WIDTH = 2101;
inline constexpr int32_t VP_DEFAULT_HEIGHT = 2969;
inline constexpr int32_t VP_DEFAULT_MARGIN = PAGESETUP_DEFAULT_MARGIN;

// The paper size (as oriented) and margins a set-up block stands for; a
// block never set (or one that lost a paper side) gives A4 portrait sizes
// with 127 margins.
void VPSetupPaperAndMargins(const VPSetup &setup, POINT *paper, RECT *margins);
