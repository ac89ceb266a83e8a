// Legends: the map object (class Legend) that explains one thematic
// presentation with a title and, below it, a key laid out by the
// presentation's kind: a dot and the value per dot, one box per value
// class, a sample pie with graduated circles, the largest and smallest
// symbol, or the text columns in their own fonts. Its record is stored
// byte for byte with the map document and the clipboard stream.
#pragma once

#include "engine/map_export.h"
#include "engine/kernel/coords.h"
#include "engine/kernel/kernel_types.h"
#include "platform/font.h"
#include "platform/types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Options word: bits 0 to 2, and the pie legend type from bit 3.
inline constexpr uint16_t LEGEND_INCLUDE = 1;      // values, ranges or colour list, by kind
inline constexpr uint16_t LEGEND_INCLUDE_TEXT = 2; // ranges and grids: the intervals' texts
inline constexpr uint16_t LEGEND_CONTINUOUS = 4;   // ranges and grids
inline constexpr uint16_t LEGEND_OPTION_BITS = 7;
inline constexpr int LEGEND_PIE_TYPE_SHIFT = 3;

// Pie legend types.
inline constexpr int LEGEND_PIE_NAMES = 0;   // sectors with their names on the rim
inline constexpr int LEGEND_PIE_CIRCLES = 1; // sectors and graduated circles
inline constexpr int LEGEND_PIE_SECTORS = 2; // sectors only
inline constexpr int LEGEND_PIE_MINMAX = 3;  // graduated circles only

inline constexpr size_t kLegendTitleSize = 128;

// Settings of the legend fonts: subkey of the engine key, and the value
// names of the title font (the item font's end in "2").
inline constexpr char kLegendSettingsKey[] = "Text";

// Undo operation code of a legend made.
inline constexpr uint16_t kUndoLegendCreate = 6;

struct LegendRecord {
    int32_t bound[4]; // graphic head: rectangle, flags, selected point
    uint16_t flags;
    uint16_t zero;
    int32_t selected[2];
    uint16_t kind; // the type id of its presentation
    uint16_t options;
    char title[kLegendTitleSize];
    LOGFONTA titleFont; // height in points
    COLORREF titleColour;
    LOGFONTA itemFont; // height in points
    COLORREF itemColour;
    LOGFONTA thirdFont; // "Arial" 12; kept, not drawn
    uint32_t zero348;
    uint32_t reserved;
};
static_assert(sizeof(LegendRecord) == 356);
static_assert(offsetof(LegendRecord, kind) == 28 && offsetof(LegendRecord, options) == 30 &&
              offsetof(LegendRecord, title) == 32 && offsetof(LegendRecord, titleFont) == 160 &&
              offsetof(LegendRecord, titleColour) == 220 && offsetof(LegendRecord, itemFont) == 224 &&
              offsetof(LegendRecord, itemColour) == 284 && offsetof(LegendRecord, thirdFont) == 288 &&
              offsetof(LegendRecord, zero348) == 348 && offsetof(LegendRecord, reserved) == 352);

inline int LegendPieType(const LegendRecord &r) { return r.options >> LEGEND_PIE_TYPE_SHIFT; }
// The title as stored: at most the field's 128 bytes, to its terminator.
MAP_EXPORT std::string LegendTitle(const LegendRecord &r);
MAP_EXPORT void LegendTitleSet(LegendRecord &r, const std::string &title);

// Copies of a legend's record; false for a handle of another class.
MAP_EXPORT bool LegendRead(OBJectKernel *kernel, OBJHANDLE legend, LegendRecord *out);
MAP_EXPORT bool LegendWrite(OBJectKernel *kernel, OBJHANDLE legend, const LegendRecord &in);

// The legend's rectangle in window pixels of the window's display view,
// normalised (a negative scale may turn it over). false without a view.
bool LegendWindowRect(HWND window, const LegendRecord &r, RECT *out);

// The number text of legends: fixed with the [intl] "iDigits" digits (2
// when outside 0 to 9), printed without the process locale, the map
// window's decimal separator in place of the point.
std::string LegendNumberText(HWND window, double value);
// The row text of a ranges or grid legend: the interval's bounds with the
// header's decimals (one digit, at most 9, as the attribute sets show
// them), the interval's text after " : " when a
// number is there; only the numbers take the map's decimal separator.
// Which parts a row shows is decided by the caller: bounds 0 none, 1 the
// upper only, 2 the lower only, 3 both.
enum LegendRowBounds { ROW_NO_BOUNDS = 0, ROW_UPPER = 1, ROW_LOWER = 2, ROW_BOTH = 3 };
std::string LegendRangeRowText(double lower, double upper, int decimals, LegendRowBounds bounds,
                               const std::string &text, char decimal);
// The row texts of every interval of a ranges or grid key by the legend's
// options (continuous: bounds on the first and last row only).
std::string LegendRangeRow(int row, int rows, uint16_t options, double lower, double upper, int decimals,
                           const std::string &text, char decimal);

// Measures the legend on the context as it would be drawn: the title's
// width and line height and the key's size, in pixels, and its texts with
// where they go.
struct LegendText {
    RECT rect;
    std::string text;
};
struct LegendExtent {
    int titleWidth = 0;
    int titleLine = 0;
    int keyWidth = 0;
    int keyHeight = 0;
    std::vector<LegendText> texts;
    int Width() const { return titleWidth > keyWidth ? titleWidth : keyWidth; }
    int Height() const { return titleLine + keyHeight; }
};
LegendExtent LegendMeasure(HWND window, HDC dc, OBJHANDLE legend);
// Draws the legend as LegendDisplay does and tells what it drew.
LegendExtent LegendDrawn(HWND window, HDC dc, OBJHANDLE legend);
// A box of a legend's key: filled in the colour, hatched by a hatch style
// or else solid, outlined in black when asked.
void LegendKeyBox(HDC dc, int l, int t, int r, int b, COLORREF colour, int hatch, bool outline);
// The graduated circles of a pie key around (cx, cy): the small one standing
// on the big one's bottom, both with a black pen of two pixels, and from the
// top of each a line to the right with its value (high, low) above its end.
// `extent` measures a text and `out` writes it, in the caller's font.
void LegendPieCircles(HWND window, HDC dc, int cx, int cy, int big, int small, double high, double low,
                      const std::function<SIZE(const std::string &)> &extent,
                      const std::function<void(int, int, const std::string &)> &out);

extern "C" {

// Fills a new legend for the presentation at the position: kind and title
// from the presentation, fonts from the settings (a pie's item font from
// its block), options include; on "Pres_Layer" when it exists; sized.
MAP_EXPORT void DefaultLegend(HWND window, OBJHANDLE legend, OBJHANDLE presentation, MAP_COORDPT position);
// Recomputes the legend's rectangle from its content: left and top kept;
// the rectangle stays when nothing of it measures (its fonts come to no
// pixels at the view).
MAP_EXPORT void LegendBR(HWND window, OBJHANDLE legend);
// Draws the legend; the selection marks when the flags hold 0x208. 1; 0
// for a null legend or context. A legend whose rectangle is a point takes
// the rectangle of what it drew (on the window's thread), as symbol and
// text legends always do.
int LegendDisplay(HWND window, HDC dc, OBJHANDLE legend, uint16_t flags, uint16_t word);
// Shifts the legend and announces the change. 1; 0 for no legend.
int LegendMove(OBJectKernel *kernel, OBJHANDLE legend, int32_t dx, int32_t dy);
// The number text into a buffer of size bytes; the length, 0 (and an empty
// text) when it does not fit.
int LegendNumberFormat(HWND window, char *text, size_t size, double value);
// The presentation the legend describes; 0 for none.
MAP_EXPORT OBJHANDLE GetPresFromLegend(OBJectKernel *kernel, OBJHANDLE legend);
// The legend wizard on the first selected legend: 1 when done or when the
// map has no presentation at all; 0 when no legend is selected.
MAP_EXPORT int ReDefLegend(HWND window);

} // extern "C"
