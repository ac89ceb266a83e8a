#include "engine/presentation/legend/legend_source.h"

#include "engine/kernel/graph_object.h"
#include "engine/kernel/object_store.h"
#include "engine/presentation/pres_records.h"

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
    if (size)
        std::memcpy(bytes.data(), DataSpaceBegin(OBJectLock(kernel, object)), size);
    return bytes;
}

template <class T>
bool fieldAt(const std::vector<char> &bytes, size_t offset, T *out)
{
    if (bytes.size() < offset + sizeof(T))
        return false;
    std::memcpy(out, bytes.data() + offset, sizeof(T));
    return true;
}

std::string textOf(const char *field, size_t size) { return std::string(field, strnlen(field, size)); }

std::string columnName(OBJectKernel *kernel, OBJHANDLE column)
{
    PresColumnRecord c;
    return PresColumnRead(kernel, column, &c) ? textOf(c.name, sizeof c.name) : std::string();
}

bool readDots(const std::vector<char> &b, LegendSource &s)
{
    return fieldAt(b, 8, &s.dotColour) && fieldAt(b, 16, &s.valuePerDot);
}

bool readRanges(const std::vector<char> &b, uint32_t offset, LegendSource &s)
{
    if (!fieldAt(b, 0, &s.ranges) || b.size() < offset)
        return false;
    const size_t fit = (b.size() - offset) / sizeof(RangeInterval);
    const size_t n = std::min<size_t>(s.ranges.count, fit);
    s.intervals.resize(n);
    if (n)
        std::memcpy(s.intervals.data(), b.data() + offset, n * sizeof(RangeInterval));
    for (RangeInterval &i : s.intervals)
        i.legend[kLegendTextSize - 1] = 0;
    return true;
}

bool readPie(OBJectKernel *kernel, OBJHANDLE d, const std::vector<char> &b, LegendSource &s)
{
    uint16_t flags = 0;
    if (!fieldAt(b, 0, &flags) || !fieldAt(b, 8, &s.radiusHigh) || !fieldAt(b, 16, &s.radiusLow) ||
        !fieldAt(b, 24, &s.pieFont) || !fieldAt(b, 84, &s.pieTextColour) || !fieldAt(b, 88, &s.valueHigh) ||
        !fieldAt(b, 96, &s.valueLow))
        return false;
    s.areaTrue = (flags & 8) != 0;
    const int32_t n = std::min<int32_t>(C_Count(kernel, d), int32_t(kLegendPieColumnsMax));
    for (int32_t k = 0; k < n; ++k) {
        const OBJHANDLE c = C_GetNth(kernel, d, k);
        LegendColumn col;
        col.name = columnName(kernel, c);
        fieldAt(dataSpace(kernel, c), 4, &col.colour);
        s.columns.push_back(col);
    }
    return true;
}

bool readSymbols(const std::vector<char> &b, LegendSource &s)
{
    uint16_t flags = 0;
    char face[32];
    uint8_t symbol = 0;
    if (!fieldAt(b, 0, &flags) || !fieldAt(b, 2, &face) || !fieldAt(b, 36, &s.sizeMax) ||
        !fieldAt(b, 40, &s.sizeMin) || !fieldAt(b, 44, &s.symbolColour) || !fieldAt(b, 48, &s.valueHigh) ||
        !fieldAt(b, 56, &s.valueLow) || !fieldAt(b, 64, &symbol))
        return false;
    s.areaTrue = (flags & 8) != 0;
    s.symbolFace = textOf(face, sizeof face);
    s.symbol = char(symbol);
    return true;
}

bool readTexts(OBJectKernel *kernel, OBJHANDLE d, const std::vector<char> &b, LegendSource &s)
{
    uint16_t flags = 0;
    if (!fieldAt(b, 0, &flags))
        return false;
    s.alignment = (flags >> 1) & 0xFF;
    const int32_t n = std::min<int32_t>(C_Count(kernel, d), int32_t(kLegendTextColumnsMax));
    for (int32_t k = 0; k < n; ++k) {
        const OBJHANDLE c = C_GetNth(kernel, d, k);
        LegendColumn col;
        col.name = columnName(kernel, c);
        const std::vector<char> data = dataSpace(kernel, c);
        col.hasFont = fieldAt(data, 4, &col.font) && fieldAt(data, 64, &col.colour);
        col.font.lfFaceName[LF_FACESIZE - 1] = 0;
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
        ok = readRanges(b, kRangesIntervalOffset, s);
        break;
    case PRES_GRID:
        ok = readRanges(b, kGridIntervalOffset, s);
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
    if (!ok)
        return LegendSource{};
    s.type = type;
    return s;
}
