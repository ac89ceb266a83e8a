/*
 * Turns the stored data of a map presentation into a LegendSource, the plain values from which a
 * legend can be drawn. LegendSourceRead checks the object, copies its data space and hands the
 * bytes to the reader for the presentation's type. The readers for pies and texts also visit the
 * columns under the presentation for names and styles. Blocks are copied out through fieldAt,
 * which refuses data that is too short. A failed read gives a default LegendSource, and the type
 * is filled in only after success.
 */
#include "engine/presentation/legend/legend_source.h"

#include "engine/kernel/graph_object.h"
#include "engine/kernel/object_store.h"
#include "engine/presentation/pres_dots_block.h"
#include "engine/presentation/pres_pie_block.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_symbols_block.h"
#include "engine/presentation/pres_texts_block.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The first bytes of an object's data space, at most limit of them: a
// grid's values behind its intervals are not copied at every paint.
std::vector<char> dataSpace(OBJectKernel *kernel, OBJHANDLE object, size_t limit = SIZE_MAX)
{
    const size_t size = std::min<size_t>(DataSpaceSize(kernel, object), limit);
    std::vector<char> bytes(size);
    // An empty data space is neither locked nor copied; the empty vector then makes fieldAt fail.
    if (size)
        std::memcpy(bytes.data(), DataSpaceBegin(OBJectLock(kernel, object)), size);
    return bytes;
}

// Copies with memcpy because a position in a byte buffer need not be aligned for T. A field of 4
// bytes at offset 6 needs at least 10 bytes; with fewer, out is left untouched.
template <class T>
bool fieldAt(const std::vector<char> &bytes, size_t offset, T *out)
{
    if (bytes.size() < offset + sizeof(T))
        return false;
    std::memcpy(out, bytes.data() + offset, sizeof(T));
    return true;
}

// A field filled to its last byte has no terminator, so the length is bounded by the field's size.
std::string textOf(const char *field, size_t size) { return std::string(field, strnlen(field, size)); }

std::string columnName(OBJectKernel *kernel, OBJHANDLE column)
{
    PresColumnRecord c;
    return PresColumnRead(kernel, column, &c) ? textOf(c.name, sizeof c.name) : std::string();
}

bool readDots(const std::vector<char> &b, LegendSource &s)
{
    DotDensityBlock d;
    if (!fieldAt(b, 0, &d))
        return false;
    s.dotColour = d.colour;
    s.valuePerDot = d.valuePerDot;
    return true;
}

bool readRanges(const std::vector<char> &b, uint32_t offset, LegendSource &s)
{
    if (!fieldAt(b, 0, &s.ranges) || b.size() < offset)
        return false;
    // The size was compared with offset above, since this unsigned subtraction would wrap
    // otherwise. Only whole intervals that are really there are taken: a count of 5 with room for
    // 3 gives 3. The header keeps its stored count, so loops should go by intervals.size().
    const size_t fit = (b.size() - offset) / sizeof(RangeInterval);
    const size_t n = std::min<size_t>(s.ranges.count, fit);
    s.intervals.resize(n);
    if (n)
        std::memcpy(s.intervals.data(), b.data() + offset, n * sizeof(RangeInterval));
    // The last byte is forced to zero so that a completely filled legend text still ends inside
    // its field.
    for (RangeInterval &i : s.intervals)
        i.legend[kLegendTextSize - 1] = 0;
    return true;
}

bool readPie(OBJectKernel *kernel, OBJHANDLE d, const std::vector<char> &b, LegendSource &s)
{
    PieBlock p;
    if (!fieldAt(b, 0, &p))
        return false;
    s.radiusHigh = p.rHi;
    s.radiusLow = p.rLo;
    s.pieFont = p.labelFont;
    s.pieTextColour = p.labelColour;
    s.valueHigh = p.valueHigh;
    s.valueLow = p.valueLow;
    s.areaTrue = (p.flags & PIE_AREA_TRUE) != 0;
    // At most kLegendPieColumnsMax columns are read; a count of zero or less skips the loop.
    const int32_t n = std::min<int32_t>(C_Count(kernel, d), int32_t(kLegendPieColumnsMax));
    for (int32_t k = 0; k < n; ++k) {
        const OBJHANDLE c = C_GetNth(kernel, d, k);
        LegendColumn col;
        col.name = columnName(kernel, c);
        PieColumnStyle style{};
        // A column whose data is too short keeps the default colour but is still added, so the
        // columns stay in their stored order without gaps.
        if (fieldAt(dataSpace(kernel, c, sizeof style), 0, &style))
            col.colour = style.colour;
        s.columns.push_back(col);
    }
    return true;
}

bool readSymbols(const std::vector<char> &b, LegendSource &s)
{
    SymbolsBlock y;
    if (!fieldAt(b, 0, &y))
        return false;
    s.areaTrue = (y.flags & SYMBOLS_AREA_TRUE) != 0;
    s.symbolFace = textOf(y.faceName, sizeof y.faceName);
    s.sizeMax = y.sizeMax;
    s.sizeMin = y.sizeMin;
    s.symbolColour = y.colour;
    s.valueHigh = y.valueHigh;
    s.valueLow = y.valueLow;
    s.symbol = char(y.symbol);
    return true;
}

bool readTexts(OBJectKernel *kernel, OBJHANDLE d, const std::vector<char> &b, LegendSource &s)
{
    TextsBlock t;
    if (!fieldAt(b, 0, &t))
        return false;
    s.alignment = TextsAlignment(t.flags);
    const int32_t n = std::min<int32_t>(C_Count(kernel, d), int32_t(kLegendTextColumnsMax));
    for (int32_t k = 0; k < n; ++k) {
        const OBJHANDLE c = C_GetNth(kernel, d, k);
        LegendColumn col;
        col.name = columnName(kernel, c);
        TextsColumnFont f{};
        // hasFont tells a stored font from a missing one. When the data is too short, f keeps its
        // initial values and they are copied below all the same.
        col.hasFont = fieldAt(dataSpace(kernel, c, sizeof f), 0, &f);
        col.font = f.font;
        // Ends a face name that fills its whole field.
        col.font.lfFaceName[LF_FACESIZE - 1] = 0;
        col.colour = f.colour;
        s.columns.push_back(col);
    }
    return true;
}

} // namespace

LegendSource LegendSourceRead(OBJectKernel *kernel, OBJHANDLE presentation)
{
    LegendSource s;
    if (!kernel || GetOBJectClassID(kernel, presentation) != CLASS_PRESDESCR)
        return s;
    const uint16_t type = P_GetId(kernel, presentation);
    size_t limit = SIZE_MAX;
    // The header is read first, on its own, to learn how many intervals follow. With a count of 5
    // the limit is the interval offset plus five intervals, so a grid's values beyond them are not
    // copied. dataSpace lowers the limit further if the object is smaller.
    if (type == PRES_RANGES || type == PRES_GRID) {
        const std::vector<char> head = dataSpace(kernel, presentation, sizeof(RangeHeader));
        RangeHeader h{};
        if (!fieldAt(head, 0, &h))
            return s;
        limit = RangeIntervalOffset(type) + size_t(h.count) * sizeof(RangeInterval);
    }
    const std::vector<char> b = dataSpace(kernel, presentation, limit);
    bool ok = false;
    switch (type) {
    case PRES_DOTS:
        ok = readDots(b, s);
        break;
    case PRES_RANGES:
    case PRES_GRID:
        ok = readRanges(b, RangeIntervalOffset(type), s);
        break;
    case PRES_PIE:
        ok = readPie(kernel, presentation, b, s);
        break;
    case PRES_SYMBOLS:
        ok = readSymbols(b, s);
        break;
    case PRES_TEXT:
        ok = readTexts(kernel, presentation, b, s);
        break;
    default:
        break;
    }
    // A reader can fail after it has filled some fields, as readRanges does when the header fits
    // but the offset does not, so a fresh object is returned instead of s.
    if (!ok)
        return LegendSource{};
    s.type = type;
    return s;
}
