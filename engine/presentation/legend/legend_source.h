// What a legend's key shows of its presentation, read from the kind's type
// block and columns: only within the data spaces that hold them, so a short
// or damaged block gives a key without the parts it lacks.
#pragma once

#include "engine/kernel/kernel_types.h"
#include "engine/presentation/range_sets.h"
#include "platform/font.h"
#include "platform/types.h"

#include <string>
#include <vector>

struct LegendColumn {
    std::string name;
    COLORREF colour = 0; // a pie column's sector
    LOGFONTA font{};     // a text column's font, height in points
    bool hasFont = false;
};

struct LegendSource {
    uint16_t type = 0; // 0: no presentation, or a block that cannot be read
    // Dot density.
    COLORREF dotColour = 0;
    double valuePerDot = 0;
    // Ranges and grids.
    RangeHeader ranges{};
    std::vector<RangeInterval> intervals;
    // Pie charts.
    double radiusHigh = 0, radiusLow = 0; // centimetres on the page
    double valueHigh = 0, valueLow = 0;   // also the symbols'
    bool areaTrue = false;                // also the symbols'
    // Scaled symbols.
    std::string symbolFace;
    int32_t sizeMax = 0, sizeMin = 0; // points
    COLORREF symbolColour = 0;
    char symbol = 0;
    // Texts: alignment 0 left, 1 centre, 2 right.
    int alignment = 0;
    std::vector<LegendColumn> columns; // pies and texts
    // A pie's text font and colour (the item font of a new pie legend).
    LOGFONTA pieFont{};
    COLORREF pieTextColour = 0;
};

// At most this many pie columns, and text columns.
inline constexpr size_t kLegendPieColumnsMax = 32;
inline constexpr size_t kLegendTextColumnsMax = 10;

// The presentation's key data; type 0 when the descriptor is missing or
// its block is too short for its kind.
LegendSource LegendSourceRead(OBJectKernel *kernel, OBJHANDLE presentation);
