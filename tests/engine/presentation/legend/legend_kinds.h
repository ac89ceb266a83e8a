// Presentations of every kind built directly with their type blocks and
// column data, for the legend tests: one table of the kinds a legend can
// explain, each with the options its legend shows.
#pragma once

#include "engine/kernel/graph_object.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_store.h"
#include "engine/presentation/grid_block.h"
#include "engine/presentation/legend/legend.h"
#include "engine/presentation/pres_dots_block.h"
#include "engine/presentation/pres_pie_block.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_symbols_block.h"
#include "engine/presentation/pres_texts_block.h"
#include "engine/presentation/range_sets.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

// Replaces an object's data space with the bytes.
inline bool SetDataSpace(OBJectKernel *kernel, OBJHANDLE object, const void *bytes, size_t size)
{
    // ReSizeOBJect takes the change in bytes, not the new size: going from 100 bytes to 40 passes
    // -60, and an object already of the right size passes 0. Both sizes are cast to signed first,
    // since the unsigned difference would wrap when the space shrinks.
    const uint32_t now = DataSpaceSize(kernel, object);
    if (!ReSizeOBJect(kernel, object, int32_t(size) - int32_t(now)))
        return false;
    // With size 0 the data space is just emptied, and bytes may then be null, which memcpy does
    // not accept even for no bytes.
    if (size)
        std::memcpy(DataSpaceBegin(OBJectLock(kernel, object)), bytes, size);
    return true;
}

// Overwrites part of a data space without ever growing it. When the range does not fit whole,
// nothing is written and the caller is not told, so the space must have its size beforehand.
inline void PutDataAt(OBJectKernel *kernel, OBJHANDLE object, size_t offset, const void *bytes, size_t size)
{
    if (DataSpaceSize(kernel, object) >= offset + size)
        std::memcpy(DataSpaceBegin(OBJectLock(kernel, object)) + offset, bytes, size);
}

inline LOGFONTA LegendTestFont(int points, const char *face = "Liberation Sans")
{
    // Zeroed first, so the copy of at most size - 1 characters below always leaves a terminator; a
    // longer face name is cut.
    LOGFONTA f{};
    f.lfHeight = points;
    f.lfWeight = 400;
    std::strncpy(f.lfFaceName, face, sizeof f.lfFaceName - 1);
    return f;
}

// Changes only the caller's copy of the record: LegendWrite has to store it, and LegendBR then
// sizes the legend for the new fonts. The item font and colour are replaced for every kind, so a
// caller that wants a pie's own label font must put it back.
inline void SetLegendFonts(LegendRecord &r, int titlePoints, int itemPoints)
{
    r.titleFont = LegendTestFont(titlePoints);
    r.titleColour = RGB(0, 0, 0);
    r.itemFont = LegendTestFont(itemPoints);
    r.itemColour = RGB(0, 0, 96);
}

// The legend text is cut to fit its field and stays terminated, because the interval starts
// zeroed.
inline RangeInterval LegendTestInterval(double lower, double upper, COLORREF colour, const char *text = "",
                                        int32_t hatch = kHatchSolid)
{
    RangeInterval i{};
    i.lower = lower;
    i.upper = upper;
    i.colour = colour;
    i.hatch = hatch;
    std::strncpy(i.legend, text, sizeof i.legend - 1);
    return i;
}

inline OBJHANDLE MakeDots(OBJectKernel *kernel, double valuePerDot = 250)
{
    const OBJHANDLE d = CreatePresDescr(kernel, PRES_DOTS, "Population");
    DotDensityBlock b = kDotDensityDefaults;
    b.colour = RGB(200, 0, 0);
    b.valuePerDot = valuePerDot;
    SetDataSpace(kernel, d, &b, sizeof b);
    return d;
}

inline OBJHANDLE MakeRanges(OBJectKernel *kernel, std::vector<RangeInterval> intervals = {},
                            uint16_t decimals = 1)
{
    // An empty list stands for these three classes, so a presentation without intervals cannot be
    // made here. The middle class has no text, which puts a class without one between two that
    // have one when the legend includes texts.
    if (intervals.empty())
        intervals = {LegendTestInterval(0, 10, RGB(220, 0, 0), "low"),
                     LegendTestInterval(10, 20, RGB(0, 160, 0)),
                     LegendTestInterval(20, 30, RGB(0, 0, 200), "high")};
    const OBJHANDLE d = CreatePresDescr(kernel, PRES_RANGES, "Classes");
    RangeHeader h{};
    h.decimals = decimals;
    RangeBlockWrite(kernel, d, h, intervals);
    return d;
}

// A grid: its 224-byte block, the intervals, then grid values that must not
// be read as intervals.
inline OBJHANDLE MakeGrid(OBJectKernel *kernel, std::vector<RangeInterval> intervals = {},
                          uint16_t decimals = 2)
{
    if (intervals.empty())
        intervals = {LegendTestInterval(0, 5, RGB(250, 200, 0)), LegendTestInterval(5, 10, RGB(0, 120, 120))};
    const OBJHANDLE d = CreatePresDescr(kernel, PRES_GRID, "Grid");
    GridTypeBlock b{};
    // The count tells where the intervals end and the grid values begin, as both lie in one run of
    // bytes.
    b.ranges.count = uint16_t(intervals.size());
    b.ranges.decimals = decimals;
    b.columns = 2;
    b.rows = 1;
    // The last term is columns * rows = 2 * 1 values; a change of either needs the values array
    // and this size changed too.
    std::vector<char> bytes(sizeof b + intervals.size() * sizeof(RangeInterval) + 2 * sizeof(double));
    std::memcpy(bytes.data(), &b, sizeof b);
    std::memcpy(bytes.data() + sizeof b, intervals.data(), intervals.size() * sizeof(RangeInterval));
    // Far outside both default classes, so a reader that runs past the count gives plainly wrong
    // bounds.
    const double values[2] = {1e300, -1e300};
    std::memcpy(bytes.data() + sizeof b + intervals.size() * sizeof(RangeInterval), values, sizeof values);
    SetDataSpace(kernel, d, bytes.data(), bytes.size());
    return d;
}

// With the defaults both scalings give the same small circle: rLo is 0.25, and by area 0.5 *
// sqrt(100 / 400) is 0.25 as well.
struct PieSpec {
    int columns = 3;
    double rHi = 0.5, rLo = 0.25; // centimetres on the page
    double valueHigh = 400, valueLow = 100;
    bool areaTrue = false;
};

inline OBJHANDLE MakePie(OBJectKernel *kernel, const PieSpec &spec = {})
{
    const OBJHANDLE d = CreatePresDescr(kernel, PRES_PIE, "Crops");
    PieBlock b{};
    b.flags = uint16_t(PIE_GRADUATED | (spec.areaTrue ? PIE_AREA_TRUE : 0));
    b.rHi = spec.rHi;
    b.rLo = spec.rLo;
    b.labelFont = LegendTestFont(8);
    b.labelColour = RGB(0, 0, 96);
    b.valueHigh = spec.valueHigh;
    b.valueLow = spec.valueLow;
    SetDataSpace(kernel, d, &b, sizeof b);
    const COLORREF colours[4] = {RGB(230, 120, 0), RGB(0, 150, 60), RGB(90, 0, 160), RGB(0, 110, 220)};
    const char *names[4] = {"Wheat", "Maize", "Rye", "Oats"};
    // Colours and names repeat after four columns, so a fifth is "Wheat" again; 0 columns leaves a
    // pie with its block only.
    for (int k = 0; k < spec.columns; ++k) {
        const OBJHANDLE c = CreatePresCol(kernel, d);
        C_SetName(kernel, c, names[k % 4]);
        PieColumnStyle style{};
        style.colour = colours[k % 4];
        // The style goes over the start of the data space that CreatePresCol gave the column; the
        // rest of it is kept.
        PutDataAt(kernel, c, 0, &style, sizeof style);
    }
    return d;
}

// Tests fill this by position, as in {24, 12, true, 800, 50}, so the order of the fields matters.
// By area the small symbol is labelled a quarter of valueHigh, 800 / 4 = 200, and valueLow is not
// shown.
struct SymbolSpec {
    int sizeMax = 24, sizeMin = 12; // points
    bool areaTrue = false;
    double valueHigh = 800, valueLow = 50;
};

inline OBJHANDLE MakeSymbols(OBJectKernel *kernel, const SymbolSpec &spec = {})
{
    const OBJHANDLE d = CreatePresDescr(kernel, PRES_SYMBOLS, "Wells");
    SymbolsBlock b{};
    b.flags = spec.areaTrue ? SYMBOLS_AREA_TRUE : 0;
    std::strcpy(b.faceName, "Liberation Sans");
    b.sizeMax = spec.sizeMax;
    b.sizeMin = spec.sizeMin;
    b.colour = RGB(160, 0, 80);
    b.valueHigh = spec.valueHigh;
    b.valueLow = spec.valueLow;
    b.symbol = 'O';
    SetDataSpace(kernel, d, &b, sizeof b);
    return d;
}

// The alignment is stored from bit 1 up, with bit 0 left clear: an alignment of 2 gives flags of
// 4.
inline OBJHANDLE MakeTexts(OBJectKernel *kernel, int alignment = TEXTS_LEFT)
{
    const OBJHANDLE d = CreatePresDescr(kernel, PRES_TEXT, "Labels");
    const TextsBlock b{uint16_t(alignment << 1)};
    SetDataSpace(kernel, d, &b, sizeof b);
    // The second name is by far the longest and gives the widest row despite the smallest font;
    // the alignment tests measure the other rows against it. Three different sizes make each row's
    // height count separately in the key's height.
    const struct {
        const char *name;
        int points;
        COLORREF colour;
    } columns[] = {{"Name", 10, RGB(0, 0, 0)},
                   {"Population of the parish", 8, RGB(0, 100, 0)},
                   {"Area", 12, RGB(150, 0, 0)}};
    for (const auto &c : columns) {
        const OBJHANDLE col = CreatePresCol(kernel, d);
        C_SetName(kernel, col, c.name);
        TextsColumnFont f{};
        f.font = LegendTestFont(c.points);
        f.colour = c.colour;
        PutDataAt(kernel, col, 0, &f, sizeof f);
    }
    return d;
}

// Calling make creates a new presentation in the given kernel each time, so legends placed from
// the same entry do not share one.
struct LegendKind {
    const char *name;
    std::function<OBJHANDLE(OBJectKernel *)> make;
    uint16_t options;
};

// A legend of the kind at the map point, with fonts of 10 and 8 points,
// on the layer, sized.
inline OBJHANDLE PlaceLegend(HWND window, OBJectKernel *kernel, const LegendKind &kind, MAP_COORDPT at,
                             OBJHANDLE layer)
{
    // The order matters: DefaultLegend fills the record from the presentation, the fonts and
    // options are then changed in a copy and written back, and LegendBR comes last because the
    // size depends on them.
    const OBJHANDLE l = CreateOBJect(kernel, CLASS_LEGEND);
    DefaultLegend(window, l, kind.make(kernel), at);
    LegendRecord r{};
    LegendRead(kernel, l, &r);
    SetLegendFonts(r, 10, 8);
    r.options = kind.options;
    LegendWrite(kernel, l, r);
    InsertLayerRef(kernel, l, layer);
    LegendBR(window, l);
    return l;
}

// One legend of every kind.
inline const std::vector<LegendKind> &LegendKinds()
{
    // Built once, at the first call, and shared by later callers. The lambdas capture nothing and
    // take the kernel as an argument, so the table outlives any one test's kernel. The pie's type
    // is multiplied by 8 to lie above the three lowest option bits.
    static const std::vector<LegendKind> kinds = {
        {"dots", [](OBJectKernel *k) { return MakeDots(k); }, LEGEND_INCLUDE},
        {"ranges", [](OBJectKernel *k) { return MakeRanges(k); }, LEGEND_INCLUDE | LEGEND_INCLUDE_TEXT},
        {"grid", [](OBJectKernel *k) { return MakeGrid(k); }, LEGEND_INCLUDE | LEGEND_CONTINUOUS},
        {"pie", [](OBJectKernel *k) { return MakePie(k); }, LEGEND_INCLUDE + 8 * LEGEND_PIE_CIRCLES},
        {"symbols", [](OBJectKernel *k) { return MakeSymbols(k); }, LEGEND_INCLUDE},
        {"texts", [](OBJectKernel *k) { return MakeTexts(k, TEXTS_CENTRE); }, 0},
    };
    return kinds;
}
