/*
 * Makes, updates, draws and configures presentations that show one font character per place, sized
 * by the place's value. MakeSymbols and ActualizeSymbols share one walk, which sums the data rows
 * into the values kept in the presentation objects and then stores the extremes of those values in
 * the descriptor's block. PresSymbolDisplay reads value and block back, turns them into a point
 * size and pixels, draws, and stores the drawn rectangle as the object's bound. Sizes depend on
 * the extremes, so a walk has to come before drawing. SymbolsDefault fills the block from the
 * settings, and SymbolWizard edits it and writes the settings back.
 */
#include "engine/presentation/pres_symbols.h"

#include "engine/kernel/dialogs/settings_not_kept.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/window_record.h"
#include "engine/presentation/geo_text.h"
#include "engine/presentation/kind_pages.h"
#include "engine/presentation/pres_kind_common.h"
#include "engine/presentation/pres_kind_rows.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/view/text/text_object.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "platform/dc.h"
#include "platform/font.h"
#include "platform/hex_digit.h"
#include "platform/map_mode.h"
#include "platform/wait_cursor.h"
#include "platform/window.h"

#include <algorithm>
#include <optional>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr char kEngineSubkey[] = "Presentations";

// False for another class or a data space shorter than the 16 bytes; d is then left unset, so
// callers must test the result before using it.
bool readPresent(OBJectKernel *kernel, OBJHANDLE present, SymbolPresentData *d)
{
    return PresDataRead(kernel, present, CLASS_PRESENT, 0, d, sizeof *d);
}

// The usable rows of the first column, those with a value, as places; false
// when the lists cannot be read.
bool readPlaces(HWND window, OBJHANDLE descr, bool geocoding, bool create, std::vector<PresPlace> *places)
{
    OBJectKernel *kernel = PresKernelOf(window);
    const OBJHANDLE column = C_GetNth(kernel, descr, 0);
    if (!geocoding)
        return PresReadKeyPlaces(window, column, create, PresValueGiven, places);
    // With geocoding the rows carry coordinates instead of keys, and the scheme stored behind the
    // block turns them into map points. Create plays no part on this path.
    std::vector<PresXYRow> rows;
    if (!PresReadXYRows(window, column, &rows))
        return false;
    *places =
        PresXYPlaces(rows, PresGeoPoints(window, rows, SymbolsSchemeName(kernel, descr)), PresValueGiven);
    return true;
}

// The extremes of the objects' values into the block; true when changed.
bool storeExtremes(OBJectKernel *kernel, OBJHANDLE descr)
{
    // An object that cannot be read yields no value, rather than a 0 that would pass for data.
    return PresStoreExtremes<SymbolsBlock>(kernel, descr, PRES_SYMBOLS, [&](OBJHANDLE p) {
        SymbolPresentData d;
        return readPresent(kernel, p, &d) ? std::optional<double>(d.value) : std::nullopt;
    });
}

void walk(HWND window, OBJHANDLE descr, bool create)
{
    const _WNDRES *rec = GetWndRes(window);
    OBJectKernel *kernel = rec ? rec->kernel : nullptr;
    // Only the flags of this copy are used. storeExtremes changes the stored block later, so
    // writing this copy back afterwards would undo its work.
    SymbolsBlock b;
    if (!kernel || C_Count(kernel, descr) == 0 || !PresBlockRead(kernel, descr, PRES_SYMBOLS, &b))
        return;
    const WaitCursor wait;
    // The rows are read before the values go back to 0: data that cannot
    // be read (a sheet closed, nothing on the clipboard) ends the walk with
    // every symbol as it was, not at 0.
    std::vector<PresPlace> places;
    if (!readPlaces(window, descr, (b.flags & SYMBOLS_GEOCODING) != 0, create, &places))
        return;
    // Rows are added to what an object holds, so an update has to start from 0 or the old sums
    // would be counted again. An object that no row names any more stays at 0.
    if (!create)
        for (OBJHANDLE p : PresReferenced(kernel, descr, REF_PRES_RESULT)) {
            SymbolPresentData d;
            if (readPresent(kernel, p, &d)) {
                d.value = 0;
                PresDataWrite(kernel, p, CLASS_PRESENT, 0, &d, sizeof d);
            }
        }
    for (const PresPlace &place : places) {
        double value = 0;
        const bool parsed =
            ParseNumber(place.value.c_str(), rec->decimalChar, &value) && std::isfinite(value);
        if (!parsed) {
            if (create)
                continue; // make skips what does not read as a number
            // In an update such a row counts as 0: it adds nothing to its object's sum.
            value = 0;
        }
        const OBJHANDLE p = PresAnchoredPresent(window, descr, place.object, place.anchor, create);
        SymbolPresentData d;
        if (!p || !readPresent(kernel, p, &d))
            continue;
        const double before = d.value;
        // Rows that lead to the same object accumulate: 3 and then 4 leave 7.
        d.value = PresValueSum(before, value);
        PresDataWrite(kernel, p, CLASS_PRESENT, 0, &d, sizeof d);
        if (!create && value != before)
            PresMarkChanged(kernel, p);
    }
    // Must follow the loop, since only then are the sums final.
    const bool moved = storeExtremes(kernel, descr);
    if (!create) {
        // A new extreme changes the scale of all symbols, even those whose own value stayed the
        // same, so the whole window is redrawn.
        if (moved)
            InvalidateRect(window, nullptr, TRUE);
        PresInvalidateChanged(window, descr);
    }
}

} // namespace

int64_t SymbolPointSize(const SymbolsBlock &b, double value)
{
    double size;
    if (b.flags & SYMBOLS_AREA_TRUE) {
        // Written as negated comparisons so that a NaN fails them too.
        if (!(b.valueHigh > 0) || !(value >= 0))
            return -1;
        // Area grows with the square of the size, hence the root: with a high of 100 and a largest
        // size of 32, the value 25 gives 16. The low value and the smallest size have no influence
        // here.
        size = std::sqrt(value / b.valueHigh) * b.sizeMax;
    } else {
        const double span = b.valueHigh - b.valueLow;
        double step;
        // A value that is not finite takes this branch whatever the span, so that its step stays
        // non-finite and the check at the end rejects it.
        if (std::isfinite(span) || !std::isfinite(value)) {
            // Equal extremes would divide by zero; slope 0 gives the smallest size instead.
            const double slope = b.valueHigh == b.valueLow ? 0.0 : (double(b.sizeMax) - b.sizeMin) / span;
            step = (value - b.valueLow) * slope;
        } else {
            // Values on both sides of zero near the largest double overflow
            // the span (an infinite span makes the slope 0 and the largest
            // value's step NaN): the same proportion over halves stays finite.
            step = (value / 2 - b.valueLow / 2) / (b.valueHigh / 2 - b.valueLow / 2) *
                   (double(b.sizeMax) - b.sizeMin);
        }
        // Only the step is cut to whole points: with values 0 to 100 and sizes 16 to 32, the value
        // 55 gives step 8.8, cut to 8, and size 24.
        size = std::trunc(step) + b.sizeMin;
    }
    // Has to come before the cast, which is undefined for a double that does not fit the integer.
    // Size 0 passes.
    if (!std::isfinite(size) || size < 0 || size > 100000)
        return -1;
    return int64_t(size);
}

bool RtfSymbolCode(std::string_view rtf, uint8_t *code)
{
    const size_t last = rtf.rfind('}');
    if (last == std::string_view::npos || last == 0)
        return false;
    // The last group: after the last "}" before the closing one (all of the
    // text inside the outer braces when it has no inner group).
    const std::string_view before = rtf.substr(0, last);
    // The end of the last inner group; the text after it is searched. In {\rtf1{\fonttbl}\f0 A}
    // that text is "\f0 A", which gives 'A'.
    const size_t open = before.rfind('}');
    if (open == std::string_view::npos && before.find('{') == std::string_view::npos)
        return false;
    const std::string_view group =
        before.substr(open == std::string_view::npos ? before.find('{') + 1 : open + 1);
    const size_t blank = group.find(' ');
    // A blank decides the matter: when nothing follows it the result is false, and the hexadecimal
    // form is not tried.
    if (blank != std::string_view::npos) {
        if (blank + 1 >= group.size())
            return false;
        *code = uint8_t(group[blank + 1]);
        return true;
    }
    const size_t quote = group.find('\'');
    if (quote == std::string_view::npos || quote + 2 >= group.size())
        return false;
    // For "\f0\'41" the digits are 4 and 1, so the code is 4 * 16 + 1 = 65, 'A'. Both are checked
    // before the code is written.
    const int hi = HexDigit(group[quote + 1]), lo = HexDigit(group[quote + 2]);
    if (hi < 0 || lo < 0)
        return false;
    *code = uint8_t(hi * 16 + lo);
    return true;
}

std::string SymbolsSchemeName(OBJectKernel *kernel, OBJHANDLE descr)
{
    // The block's size is passed because the name lies directly behind it in the data space, at
    // offset 72.
    return PresSchemeName(kernel, descr, PRES_SYMBOLS, sizeof(SymbolsBlock));
}

bool SymbolsSchemeNameSet(OBJectKernel *kernel, OBJHANDLE descr, const std::string &name)
{
    return PresSchemeNameSet(kernel, descr, PRES_SYMBOLS, sizeof(SymbolsBlock), name);
}

RECT SymbolDrawCentred(HDC dc, const char *face, uint8_t symbol, COLORREF colour, int32_t pixels,
                       POINT centre)
{
    LOGFONTA lf{};
    // A positive height asks for the cell height; a negative one would mean the character height
    // without internal leading.
    lf.lfHeight = pixels;
    lf.lfCharSet = DEFAULT_CHARSET;
    // At most 31 characters are copied, so the last byte of the zeroed field still ends the name.
    std::memcpy(lf.lfFaceName, face, strnlen(face, LF_FACESIZE - 1));
    const HFONT font = PresKeptFont(lf);
    const HGDIOBJ oldFont = SelectObject(dc, font);
    const COLORREF oldColour = SetTextColor(dc, colour);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const char text[2] = {char(symbol), 0};
    RECT r{0, 0, 0, 0};
    // The symbol's measure in a context of pixels, kept for its context and
    // font (handles are not used again once deleted).
    struct Measured {
        HDC dc;
        HFONT font;
        uint8_t symbol;
        RECT rect;
    };
    thread_local std::vector<Measured> measured;
    // In MM_TEXT a logical unit is one pixel. In other modes the scale can change under the same
    // context and font, so a kept measure could be wrong and is taken anew.
    const bool pixelsContext = GetMapMode(dc) == MM_TEXT;
    const auto kept = std::find_if(measured.begin(), measured.end(), [&](const Measured &m) {
        return m.dc == dc && m.font == font && m.symbol == symbol;
    });
    if (pixelsContext && kept != measured.end()) {
        r = kept->rect;
    } else {
        DrawTextA(dc, text, 1, &r, DT_CALCRECT);
        if (pixelsContext) {
            // Bounds the list to 64 entries. Clearing and adding invalidate the iterator found
            // above, which is not used from here on.
            if (measured.size() >= 64)
                measured.clear();
            measured.push_back(Measured{dc, font, symbol, r});
        }
    }
    const int64_t w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
    // Computed in 64 bits so that a centre near the integer limits cannot overflow before
    // clamping. For centre 100 and width 15 the left edge is 100 - 7 = 93 and the right 108.
    const int64_t left = int64_t(centre.x) - w / 2, top = int64_t(centre.y) - h / 2;
    r = RECT{PresClampCoord(left), PresClampCoord(top), PresClampCoord(left + w), PresClampCoord(top + h)};
    DrawTextA(dc, text, 1, &r, 0);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
    SelectObject(dc, oldFont);
    return r;
}

extern "C" {

void SymbolsDefault(OBJectKernel *kernel, OBJHANDLE descr)
{
    SymbolsBlock b{};
    // The read only proves that the descriptor is of this kind with a full block; its content is
    // then discarded, flags and extremes included.
    if (!PresBlockRead(kernel, descr, PRES_SYMBOLS, &b))
        return;
    b = SymbolsBlock{};
    char face[kSymbolFaceSize + 1] = {};
    if (!m_RegValueGet(kEngineSubkey, "Symbols - FaceName", face, sizeof face) || !face[0])
        std::strcpy(face, "Wingdings");
    std::memcpy(b.faceName, face, std::min(std::strlen(face), kSymbolFaceSize - 1));
    int v = 0;
    b.sizeMax = m_RegValueGet(kEngineSubkey, "Symbols - Size Max", &v) ? v : 32;
    b.sizeMin = m_RegValueGet(kEngineSubkey, "Symbols - Size Min", &v) ? v : 16;
    b.colour = m_RegValueGet(kEngineSubkey, "Symbols - Color", &v) ? COLORREF(v) : 0;
    // Only the low byte counts: a stored 321 becomes 65.
    b.symbol = m_RegValueGet(kEngineSubkey, "Symbols - Symbol", &v) ? uint8_t(v & 0xFF) : uint8_t('A');
    PresBlockWrite(kernel, descr, PRES_SYMBOLS, b);
}

int SymbolWizard(HWND window, OBJHANDLE descr)
{
    OBJectKernel *kernel = PresKernelOf(window);
    SymbolsBlock b;
    if (!PresBlockRead(kernel, descr, PRES_SYMBOLS, &b))
        return WIZ_CANCEL;
    // The page works on copies, so leaving the wizard without finishing changes nothing in the
    // descriptor.
    SymbolPage page;
    page.geocoding = b.flags & SYMBOLS_GEOCODING;
    page.areaTrue = b.flags & SYMBOLS_AREA_TRUE;
    page.sizeMax = b.sizeMax;
    page.sizeMin = b.sizeMin;
    page.symbol = b.symbol;
    page.colour = b.colour;
    page.face.assign(b.faceName, strnlen(b.faceName, sizeof b.faceName));
    char name[128] = {};
    P_GetName(kernel, descr, name, sizeof name);
    page.name = name;
    page.scheme = SymbolsSchemeName(kernel, descr);
    int result;
    do
        result = SymbolPageRun(window, page);
    while (result == 0);
    if (result != 1)
        return result;
    // The flags are rebuilt from the two choices, so other bits are dropped; the extremes in b are
    // written back as read.
    b.flags = uint16_t((page.geocoding ? SYMBOLS_GEOCODING : 0) | (page.areaTrue ? SYMBOLS_AREA_TRUE : 0));
    b.symbol = page.symbol;
    b.sizeMax = page.sizeMax;
    b.sizeMin = page.sizeMin;
    b.colour = page.colour;
    std::memset(b.faceName, 0, sizeof b.faceName);
    std::memcpy(b.faceName, page.face.data(), std::min(page.face.size(), sizeof b.faceName - 1));
    // Covers only the first 72 bytes, so a scheme name stored behind them survives.
    PresBlockWrite(kernel, descr, PRES_SYMBOLS, b);
    P_SetName(kernel, descr, page.name.c_str());
    bool kept = true;
    // An empty scheme leaves the stored name and the setting alone.
    if (!page.scheme.empty()) {
        SymbolsSchemeNameSet(kernel, descr, page.scheme);
        kept = PresSettingTextSet(window, "LastProjectionScheme", page.scheme);
    }
    // The call stands before "&& kept" so that each setting is still tried after an earlier one
    // failed.
    kept = m_RegValueSet(kEngineSubkey, "Symbols - FaceName", std::string(b.faceName).c_str()) && kept;
    kept = m_RegValueSet(kEngineSubkey, "Symbols - Symbol", int(b.symbol)) && kept;
    kept = m_RegValueSet(kEngineSubkey, "Symbols - Color", int(b.colour)) && kept;
    kept = m_RegValueSet(kEngineSubkey, "Symbols - Size Max", int(b.sizeMax)) && kept;
    kept = m_RegValueSet(kEngineSubkey, "Symbols - Size Min", int(b.sizeMin)) && kept;
    TellIfSettingsNotKept(kept, window, "Presentation Wizard - Scaled Symbols");
    return result;
}

void MakeSymbols(HWND window, OBJHANDLE descr) { walk(window, descr, true); }

void ActualizeSymbols(HWND window, OBJHANDLE descr) { walk(window, descr, false); }

void PresSymbolDisplay(HWND window, HDC dc, OBJHANDLE present, uint16_t mode)
{
    const _WNDRES *rec = GetWndRes(window);
    OBJectKernel *kernel = rec ? rec->kernel : nullptr;
    const PresentationManager *view = rec ? rec->displayView : nullptr;
    SymbolPresentData d;
    SymbolsBlock b;
    if (!kernel || !view || !dc || !readPresent(kernel, present, &d) ||
        !PresBlockRead(kernel, GetPresFromPresent(kernel, present), PRES_SYMBOLS, &b))
        return;
    const int64_t points = SymbolPointSize(b, d.value);
    // Without a size nothing is drawn and the stored bound stays as it was.
    if (points < 0)
        return;
    const int32_t pixels = PresPointsToPixels(window, int32_t(points));
    if (pixels <= 0)
        return;
    // One byte longer than the field, so a name that fills all 32 bytes still ends in a NUL.
    char face[kSymbolFaceSize + 1] = {};
    std::memcpy(face, b.faceName, sizeof b.faceName);
    POINT at{};
    PM_MapToWindow(view, &d.anchor, &at, 1);
    RECT r = SymbolDrawCentred(dc, face, b.symbol, b.colour, pixels, at);
    MAP_COORDRECT bound{};
    // The symbol's extent is known only after measuring it in this view, so the bound is derived
    // from the drawn rectangle at each display.
    PM_WindowToMapRect(view, &r, &bound);
    PresStoreBound(window, present, bound);
    if (mode & TEXT_DISPLAY_MARKS)
        PresSelectionMarks(window, dc, present);
}

} // extern "C"
