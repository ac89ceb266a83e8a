// The legend record, its defaults, its move and the number texts of keys.
#include "engine/presentation/legend/legend.h"

#include "engine/kernel/coords.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/number_format.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/window_record.h"
#include "engine/presentation/legend/legend_source.h"
#include "engine/presentation/pres_records.h"

#include <algorithm>
#include <cstring>

namespace {

// The value as fixed text with digits after the point, independent of the
// process locale, its point replaced by the decimal character.
std::string fixed(double value, int digits, char decimal)
{
    std::string t = CNumberFixed(value, digits);
    if (decimal && decimal != '.')
        std::replace(t.begin(), t.end(), '.', decimal);
    return t;
}

// The title font and colour, or the item's (suffix "2") with the title's as
// defaults.
struct StoredFont {
    std::string face;
    int colour, size, bold, italic;
};

StoredFont readFont(const char *suffix, const StoredFont &defaults)
{
    StoredFont f = defaults;
    const auto name = [suffix](const char *base) { return std::string("Legend - ") + base + suffix; };
    char face[LF_FACESIZE] = {};
    if (RegStringGet(kLegendSettingsKey, name("FaceName").c_str(), face, sizeof face) && face[0])
        f.face = face;
    // Each value read leaves the default where there is none.
    m_RegValueGet(kLegendSettingsKey, name("Color").c_str(), &f.colour);
    m_RegValueGet(kLegendSettingsKey, name("Size").c_str(), &f.size);
    m_RegValueGet(kLegendSettingsKey, name("Bold").c_str(), &f.bold);
    m_RegValueGet(kLegendSettingsKey, name("Italic").c_str(), &f.italic);
    return f;
}

LOGFONTA fontOf(const StoredFont &f)
{
    LOGFONTA l{};
    std::strncpy(l.lfFaceName, f.face.c_str(), LF_FACESIZE - 1);
    l.lfHeight = f.size;
    l.lfWeight = f.bold;
    l.lfItalic = f.italic ? 255 : 0;
    return l;
}

} // namespace

std::string LegendTitle(const LegendRecord &r)
{
    return std::string(r.title, strnlen(r.title, sizeof r.title));
}

void LegendTitleSet(LegendRecord &r, const std::string &title)
{
    std::memset(r.title, 0, sizeof r.title);
    std::memcpy(r.title, title.data(), std::min(title.size(), sizeof r.title - 1));
}

bool LegendRead(OBJectKernel *kernel, OBJHANDLE legend, LegendRecord *out)
{
    if (!kernel || !out || !legend || GetOBJectClassID(kernel, legend) != CLASS_LEGEND)
        return false;
    std::memcpy(out, OBJectLock(kernel, legend), sizeof *out);
    return true;
}

bool LegendWrite(OBJectKernel *kernel, OBJHANDLE legend, const LegendRecord &in)
{
    // A legend deleted by the user (kept hidden for its undo), or a copy kept
    // for undo, takes no write: undone, it comes back as it was.
    if (!kernel || !legend || GetOBJectClassID(kernel, legend) != CLASS_LEGEND ||
        !IsOBJectInDocument(kernel, legend))
        return false;
    std::memcpy(OBJectLock(kernel, legend), &in, sizeof in);
    return true;
}

std::string LegendNumberText(HWND window, double value)
{
    int digits = FormatValueGet(INTL_DIGITS);
    if (digits < 0 || digits > 9)
        digits = 2;
    const _WNDRES *rec = GetWndRes(window);
    return fixed(value, digits, rec ? rec->decimalChar : '.');
}

std::string LegendRangeRowText(double lower, double upper, int decimals, LegendRowBounds bounds,
                               const std::string &text, char decimal)
{
    decimals = std::clamp(decimals, 0, kRangeDecimalsMax);
    std::string t;
    if (bounds == ROW_BOTH)
        t = fixed(lower, decimals, decimal) + " - " + fixed(upper, decimals, decimal);
    else if (bounds == ROW_LOWER)
        t = fixed(lower, decimals, decimal);
    else if (bounds == ROW_UPPER)
        t = fixed(upper, decimals, decimal);
    if (!text.empty())
        t += t.empty() ? text : " : " + text;
    return t;
}

std::string LegendRangeRow(int row, int rows, uint16_t options, double lower, double upper, int decimals,
                           const std::string &text, char decimal)
{
    const bool continuous = options & LEGEND_CONTINUOUS;
    const bool first = row == 0, last = row == rows - 1;
    LegendRowBounds bounds = ROW_NO_BOUNDS;
    if (options & LEGEND_INCLUDE) {
        if (!continuous)
            bounds = ROW_BOTH;
        else if (last) // a single row shows its upper bound
            bounds = ROW_UPPER;
        else if (first)
            bounds = ROW_LOWER;
    }
    const bool withText = (options & LEGEND_INCLUDE_TEXT) && (!continuous || first || last);
    return LegendRangeRowText(lower, upper, decimals, bounds, withText ? text : std::string(), decimal);
}

extern "C" {

int LegendNumberFormat(HWND window, char *text, size_t size, double value)
{
    if (!text || !size)
        return 0;
    const std::string t = LegendNumberText(window, value);
    if (t.size() >= size) {
        text[0] = 0;
        return 0;
    }
    std::memcpy(text, t.c_str(), t.size() + 1);
    return int(t.size());
}

OBJHANDLE GetPresFromLegend(OBJectKernel *kernel, OBJHANDLE legend)
{
    if (!kernel || !legend || GetOBJectClassID(kernel, legend) != CLASS_LEGEND)
        return 0;
    int32_t pos = -1;
    return FirstReference(kernel, legend, REF_PRES_LEGEND_BACK, &pos);
}

void DefaultLegend(HWND window, OBJHANDLE legend, OBJHANDLE presentation, MAP_COORDPT position)
{
    OBJectKernel *kernel = PresKernelOf(window);
    LegendRecord r;
    // A legend deleted by the user (kept hidden for its undo) is not filled:
    // undone, it comes back as it was deleted. A deleted presentation is
    // none: it takes no link to the legend.
    if (!LegendRead(kernel, legend, &r) || !IsOBJectInDocument(kernel, legend))
        return;
    PresDescrRecord d{};
    const bool described =
        IsOBJectInDocument(kernel, presentation) && PresDescrRead(kernel, presentation, &d);
    r.kind = described ? d.type : 0;
    LegendTitleSet(r, described ? std::string(d.name, strnlen(d.name, sizeof d.name)) : std::string());

    const StoredFont title = readFont("", StoredFont{"Arial", 0, 12, 0, 0});
    const StoredFont item = readFont("2", title);
    r.titleFont = fontOf(title);
    r.titleColour = COLORREF(title.colour);
    r.itemFont = fontOf(item);
    r.itemColour = COLORREF(item.colour);
    if (r.kind == PRES_PIE) {
        const LegendSource s = LegendSourceRead(kernel, presentation);
        if (s.type == PRES_PIE) {
            r.itemFont = s.pieFont;
            r.itemFont.lfFaceName[LF_FACESIZE - 1] = 0;
            r.itemColour = s.pieTextColour;
        }
    }
    r.thirdFont = LOGFONTA{};
    r.thirdFont.lfHeight = 12;
    std::strcpy(r.thirdFont.lfFaceName, "Arial");
    r.zero348 = 0;
    r.options = LEGEND_INCLUDE;
    r.bound[0] = r.bound[2] = position.x;
    r.bound[1] = r.bound[3] = position.y;
    LegendWrite(kernel, legend, r);

    const OBJHANDLE layer = PresLayerOf(window);
    if (layer && !GetOBJectLayer(kernel, legend))
        InsertLayerRef(kernel, legend, layer);
    if (described && FindReference(kernel, presentation, REF_PRES_LEGEND, legend) < 0)
        InsertRefInPos(kernel, presentation, REF_PRES_LEGEND, legend, -1, -1);
    LegendBR(window, legend);
}

int LegendMove(OBJectKernel *kernel, OBJHANDLE legend, int32_t dx, int32_t dy)
{
    LegendRecord r;
    if (!LegendRead(kernel, legend, &r))
        return 0;
    _COORDRECT old{r.bound[0], r.bound[1], r.bound[2], r.bound[3]};
    // At the ends of the coordinates the legend stops, as the other objects
    // moved with it do, rather than wrapping round to the far side.
    WorldBoundMove(r.bound, dx, dy);
    LegendWrite(kernel, legend, r);
    SendOBJectMessage(kernel, legend, legend, 0, GRM_INVALIDATE, 0, LPARAM(&old));
    return 1;
}

} // extern "C"
