// The legend wizard's walk, its page models and ReDefLegend.
#include "engine/kernel/dialogs/settings_not_kept.h"
#include "engine/presentation/legend/legend_wizard.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/number_format.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "engine/presentation/legend/legend_source.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "platform/dc.h"
#include "platform/focus_rect.h"
#include "platform/font.h"
#include "platform/gdi_objects.h"
#include "platform/system_colors.h"
#include "platform/window.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>

namespace {

OBJHANDLE firstLegendOf(OBJectKernel *kernel, OBJHANDLE presentation)
{
    for (OBJHANDLE l : PresReferenced(kernel, presentation, REF_PRES_LEGEND))
        if (GetOBJectClassID(kernel, l) == CLASS_LEGEND && IsOBJectInDocument(kernel, l))
            return l;
    return 0;
}

OBJHANDLE newLegend(HWND window, OBJectKernel *kernel, OBJHANDLE presentation, MAP_COORDPT position)
{
    const OBJHANDLE l = CreateOBJect(kernel, CLASS_LEGEND);
    if (!l)
        return 0;
    DefaultLegend(window, l, presentation, position);
    Undo_AddNew(kernel, l);
    Undo_SetNewStep(window, kernel, kUndoLegendCreate);
    if (_WNDRES *rec = GetWndRes(window))
        rec->flags |= WNDRES_MODIFIED;
    return l;
}

void invalidateLegend(HWND window, OBJHANDLE legend)
{
    _WNDRES *rec = GetWndRes(window);
    LegendRecord r;
    RECT w{};
    if (rec && LegendRead(rec->kernel, legend, &r) && LegendWindowRect(window, r, &w)) {
        const RECT wider{w.left - 8, w.top - 8, w.right + 8, w.bottom + 8};
        InvalidateRect(window, &wider, TRUE);
    }
}

// Whether the settings file kept every value.
bool storeFont(const char *suffix, const LOGFONTA &f, COLORREF colour)
{
    const auto name = [suffix](const char *base) { return std::string("Legend - ") + base + suffix; };
    bool kept = m_RegValueSet(kLegendSettingsKey, name("FaceName").c_str(),
                              std::string(f.lfFaceName, strnlen(f.lfFaceName, LF_FACESIZE)).c_str()) != 0;
    kept &= m_RegValueSet(kLegendSettingsKey, name("Color").c_str(), int(colour)) != 0;
    kept &= m_RegValueSet(kLegendSettingsKey, name("Size").c_str(), int(f.lfHeight)) != 0;
    kept &= m_RegValueSet(kLegendSettingsKey, name("Bold").c_str(), int(f.lfWeight)) != 0;
    kept &= m_RegValueSet(kLegendSettingsKey, name("Italic").c_str(), int(f.lfItalic)) != 0;
    return kept;
}

// Results of the legend pages besides the wizard's: Back from the pie
// legend type page, which leads to the presentation page.
constexpr int kBackFromPieType = -WIZ_BACK;

int legendPages(HWND window, OBJectKernel *kernel, OBJHANDLE legend, LegendWizardPages &pages)
{
    LegendRecord r;
    if (!LegendRead(kernel, legend, &r))
        return WIZ_CANCEL;
    if (r.kind == PRES_PIE) {
        int type = LegendPieType(r);
        const int result = pages.PieType(&type);
        if (result == WIZ_CANCEL)
            return WIZ_CANCEL;
        if (result == WIZ_BACK)
            return kBackFromPieType;
        LegendRead(kernel, legend, &r);
        r.options = uint16_t((r.options & LEGEND_OPTION_BITS) + std::clamp(type, 0, 3) * 8);
        LegendWrite(kernel, legend, r);
        if (result == WIZ_FINISH) {
            LegendBR(window, legend);
            return WIZ_FINISH;
        }
    }
    const int result = pages.Legend(legend);
    if (result == WIZ_FINISH)
        LegendBR(window, legend);
    return result;
}

// Each kind's caption and help topic on the legend page.
struct LegendKindPage {
    uint16_t kind;
    const char *caption;
    int helpTopic;
};

constexpr LegendKindPage kLegendKindPages[] = {
    {PRES_DOTS, "Legend Wizard - Dot Density", 303}, {PRES_RANGES, "Legend Wizard - Ranges", 302},
    {PRES_GRID, "Legend Wizard - Ranges", 307},      {PRES_PIE, "Legend Wizard - Pie", 304},
    {PRES_SYMBOLS, "Legend Wizard - Symbols", 305},  {PRES_TEXT, "Legend Wizard - Text", 301},
};

// Other kinds have the template's.
constexpr LegendKindPage kOtherKindPage{0, "Legend Wizard ", kLegendTemplate};

const LegendKindPage &kindPage(uint16_t kind)
{
    for (const LegendKindPage &p : kLegendKindPages)
        if (p.kind == kind)
            return p;
    return kOtherKindPage;
}

} // namespace

bool LegendFontsStore(const LegendRecord &r)
{
    const bool title = storeFont("", r.titleFont, r.titleColour);
    return storeFont("2", r.itemFont, r.itemColour) && title;
}

OBJHANDLE LegendWizardRun(HWND window, OBJHANDLE legend, MAP_COORDPT position, LegendWizardPages &pages)
{
    OBJectKernel *kernel = PresKernelOf(window);
    if (!kernel)
        return 0;
    LegendRecord start;
    // A legend the user deleted (kept hidden for its undo) is none to edit:
    // its pages would write into it.
    if (legend && (!LegendRead(kernel, legend, &start) || !IsOBJectInDocument(kernel, legend)))
        legend = 0;
    OBJHANDLE chosen = legend ? GetPresFromLegend(kernel, legend) : 0;
    // A legend made after Back in a redefinition goes where the first was.
    if (legend)
        position =
            MAP_COORDPT{std::min(start.bound[0], start.bound[2]), std::max(start.bound[1], start.bound[3])};
    // A legend that lost its presentation (pasted alone, a damaged file)
    // starts at the presentation page.
    if (chosen && !IsOBJectInDocument(kernel, chosen))
        chosen = 0;
    int step = legend && chosen ? 2 : 1;
    bool done = false;
    while (!done) {
        if (step == 1) {
            // No presentation to choose: the wizard ends without a legend
            // (rather than showing an empty page for ever).
            if (LegendPresentationItems(window).empty())
                return legend && IsOBJectInDocument(kernel, legend) ? legend : 0;
            OBJHANDLE picked = chosen;
            const int result = pages.Presentation(chosen, &picked);
            if (result != WIZ_NEXT && result != WIZ_FINISH)
                break;
            if (!picked)
                continue;
            chosen = picked;
            legend = firstLegendOf(kernel, chosen);
            if (!legend)
                legend = newLegend(window, kernel, chosen, position);
            if (!legend)
                break;
            step = 2;
            continue;
        }
        // The pages change the legend at once (title, options, fonts): a
        // change makes the map modified, so that closing it asks to save,
        // and, however the pages are left, sizes the legend to its new
        // content and repaints it (Finish has sized it already).
        LegendRecord before;
        const bool had = LegendRead(kernel, legend, &before);
        const int result = legendPages(window, kernel, legend, pages);
        if (LegendRecord after;
            had && LegendRead(kernel, legend, &after) &&
            std::memcmp(&before.kind, &after.kind, sizeof after - offsetof(LegendRecord, kind))) {
            if (_WNDRES *rec = GetWndRes(window))
                rec->flags |= WNDRES_MODIFIED;
            if (result != WIZ_FINISH) {
                LegendBR(window, legend);
                invalidateLegend(window, legend);
            }
        }
        switch (result) {
        case WIZ_FINISH:
            invalidateLegend(window, legend);
            done = true;
            break;
        case WIZ_BACK:
            // The legend page's Back: through the pie legend type page again
            // for pie charts, else to the presentation page.
            step = P_GetId(kernel, chosen) == PRES_PIE ? 2 : 1;
            break;
        case kBackFromPieType:
            step = 1;
            break;
        default:
            done = true;
            break;
        }
    }
    LegendRecord r;
    if (legend && LegendRead(kernel, legend, &r) && IsOBJectInDocument(kernel, legend)) {
        // The fonts become the next legend's, this run's and the next
        // start's; a settings file that cannot keep them is told once.
        TellIfSettingsNotKept(LegendFontsStore(r), window, "Legend Wizard");
        return legend;
    }
    return 0;
}

std::vector<LegendPresItem> LegendPresentationItems(HWND window)
{
    std::vector<LegendPresItem> items;
    OBJectKernel *kernel = PresKernelOf(window);
    if (!kernel)
        return items;
    const OBJHANDLE list = GetRootOBJect(window, CLASS_PRESLIST);
    for (int32_t i = 0, n = P_Count(kernel, list); i < n; ++i) {
        const OBJHANDLE d = P_GetNth(kernel, list, i);
        PresDescrRecord r;
        if (!IsOBJectInDocument(kernel, d) || !PresDescrRead(kernel, d, &r))
            continue;
        items.push_back({d, std::string(r.name, strnlen(r.name, sizeof r.name)), r.type});
    }
    return items;
}

int32_t LegendPointsToDialog(int32_t points, int pixelsPerInch)
{
    return -int32_t(int64_t(points) * pixelsPerInch / 72);
}

int32_t LegendDialogToPoints(int32_t height, int pixelsPerInch)
{
    if (pixelsPerInch <= 0)
        return 0;
    return int32_t(std::trunc(double(height) * -72.0 / pixelsPerInch + 0.5));
}

int32_t LegendDialogToPoints(int32_t height, int pixelsPerInch, int32_t givenPoints)
{
    return height == LegendPointsToDialog(givenPoints, pixelsPerInch)
               ? givenPoints
               : LegendDialogToPoints(height, pixelsPerInch);
}

// ---------------------------------------------------------------------------
// The legend page

LegendPageModel::LegendPageModel(HWND window, OBJHANDLE legend)
    : window_(window), kernel_(PresKernelOf(window)), legend_(legend), kind_(Record().kind)
{
    if (const _WNDRES *rec = GetWndRes(window); rec && rec->decimalChar)
        decimal_ = rec->decimalChar;
}

LegendRecord LegendPageModel::Record() const
{
    LegendRecord r{};
    LegendRead(kernel_, legend_, &r);
    return r;
}

void LegendPageModel::write(const LegendRecord &r) const { LegendWrite(kernel_, legend_, r); }

std::string LegendPageModel::Caption() const { return kindPage(kind_).caption; }

int LegendPageModel::HelpTopic() const { return kindPage(kind_).helpTopic; }

LegendPageModel::Check LegendPageModel::CheckBox(int index) const
{
    const uint16_t o = Record().options;
    const bool ranges = kind_ == PRES_RANGES || kind_ == PRES_GRID;
    // The first box's caption by kind; the other two only ranges have.
    const char *first = kind_ == PRES_DOTS || kind_ == PRES_SYMBOLS ? "Include Values"
                        : ranges                                    ? "Include Ranges"
                        : kind_ == PRES_PIE                         ? "Colour Legend"
                                                                    : nullptr;
    const Check checks[] = {{first, (o & LEGEND_INCLUDE) != 0},
                            {ranges ? "Include Text" : nullptr, (o & LEGEND_INCLUDE_TEXT) != 0},
                            {ranges ? "Continuous" : nullptr, (o & LEGEND_CONTINUOUS) != 0}};
    return index >= 0 && index < 3 && checks[index].text ? checks[index] : Check{nullptr, false};
}

std::string LegendPageModel::Title() const { return LegendTitle(Record()); }

void LegendPageModel::SetTitle(const std::string &title)
{
    LegendRecord r = Record();
    LegendTitleSet(r, title);
    write(r);
}

void LegendPageModel::SetChecks(bool first, bool second, bool third)
{
    LegendRecord r = Record();
    // Only a box the page shows for the kind sets its bit: a bit without
    // one (a text legend's "include", bits a script set) stays as it is.
    const bool checked[] = {first, second, third};
    const uint16_t bits[] = {LEGEND_INCLUDE, LEGEND_INCLUDE_TEXT, LEGEND_CONTINUOUS};
    uint16_t options = r.options;
    for (int i = 0; i < 3; ++i)
        if (CheckBox(i).text)
            options = uint16_t(checked[i] ? options | bits[i] : options & ~bits[i]);
    r.options = options;
    write(r);
}

bool LegendPageModel::Click(int y, int h)
{
    const Part part = kind_ != PRES_TEXT && y > h / 4 ? KEY : TITLE;
    const bool changed = part != part_;
    part_ = part;
    return changed;
}

LOGFONTA LegendPageModel::Font() const
{
    const LegendRecord r = Record();
    return part_ == TITLE ? r.titleFont : r.itemFont;
}

COLORREF LegendPageModel::Colour() const
{
    const LegendRecord r = Record();
    return part_ == TITLE ? r.titleColour : r.itemColour;
}

void LegendPageModel::SetFont(const LOGFONTA &font, COLORREF colour)
{
    LegendRecord r = Record();
    LOGFONTA f = font;
    f.lfFaceName[LF_FACESIZE - 1] = 0;
    if (part_ == TITLE) {
        r.titleFont = f;
        r.titleColour = colour;
    } else {
        r.itemFont = f;
        r.itemColour = colour;
    }
    write(r);
}

namespace {

constexpr int kPreviewPixelsPerInch = 96;

class PreviewFont {
public:
    PreviewFont(HDC dc, LOGFONTA f, int pixels) : dc_(dc)
    {
        if (pixels <= 0)
            return;
        f.lfHeight = -pixels;
        f.lfFaceName[LF_FACESIZE - 1] = 0;
        font_ = CreateFontIndirectA(&f);
        old_ = SelectObject(dc, font_);
    }
    ~PreviewFont()
    {
        if (font_) {
            SelectObject(dc_, old_);
            DeleteObject(font_);
        }
    }
    PreviewFont(const PreviewFont &) = delete;
    PreviewFont &operator=(const PreviewFont &) = delete;
    bool ok() const { return font_ != 0; }
    SIZE extent(const std::string &t) const
    {
        SIZE s{0, 0};
        if (font_)
            GetTextExtentPoint32A(dc_, t.data(), int(t.size()), &s);
        return s;
    }
    void out(int x, int y, const std::string &t) const
    {
        if (font_ && !t.empty())
            TextOutA(dc_, x, y, t.data(), int(t.size()));
    }

private:
    HDC dc_;
    HFONT font_ = 0;
    HGDIOBJ old_ = 0;
};

// A font's points as preview pixels, at most the largest font there is:
// sizes a script may give (up to the largest int) are drawn at that height,
// and rows laid out at the height asked for overflowed the preview's
// coordinates.
int previewPixels(int32_t points)
{
    return points > 0 ? int(std::min<int64_t>(int64_t(points) * kPreviewPixelsPerInch / 72, kFontPixelsMax))
                      : 0;
}

std::string fixed2(double v) { return CNumberFixed(v, 2); }

} // namespace

void LegendPageModel::Paint(HDC dc, int w, int h) const
{
    const LegendRecord r = Record();
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    LegendKeyBox(dc, 0, 0, w + 1, h + 1, window, kHatchSolid, false);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = GetTextColor(dc);
    // Title part.
    const int partHeight = h / 4 - 4;
    const std::string title = LegendTitle(r);
    if (!title.empty()) {
        // A title taller than its part is scaled to it by its drawn height
        // (accents and descenders included, more than the character height
        // the font asks for); a size far too tall is measured at four parts'
        // height, which scales the same, and the steps down catch rounding.
        int pixels = previewPixels(r.titleFont.lfHeight);
        const auto drawnHeight = [&](int size) {
            return int(PreviewFont(dc, r.titleFont, size).extent(title).cy);
        };
        if (partHeight > 0) {
            pixels = std::min(pixels, partHeight * 4);
            if (const int tall = drawnHeight(pixels); tall > partHeight)
                pixels = std::max(1, int(int64_t(pixels) * partHeight / tall));
            for (int k = 0; k < 8 && pixels > 1 && drawnHeight(pixels) > partHeight; ++k)
                --pixels;
        }
        const PreviewFont f(dc, r.titleFont, pixels);
        const SIZE e = f.extent(title);
        SetTextColor(dc, r.titleColour);
        f.out((w - e.cx) / 2, 2 + (partHeight - e.cy) / 2, title);
    }
    // Key part.
    const LegendSource s = LegendSourceRead(kernel_, GetPresFromLegend(kernel_, legend_));
    SetTextColor(dc, r.itemColour);
    if (s.type && s.type == r.kind) {
        const int item = previewPixels(r.itemFont.lfHeight);
        switch (s.type) {
        case PRES_DOTS: {
            const int side = std::min(item, h / 4);
            LegendKeyBox(dc, 4, h / 2 - side / 2, 4 + side, h / 2 - side / 2 + side, s.dotColour, kHatchSolid,
                         true);
            if (r.options & LEGEND_INCLUDE) {
                const PreviewFont f(dc, r.itemFont, item);
                f.out(2 * (side + 4), h / 2 - side / 2, fixed2(s.valuePerDot));
            }
            break;
        }
        case PRES_RANGES:
        case PRES_GRID: {
            const int n = int(s.intervals.size());
            if (!n)
                break;
            int row = h / (2 * n);
            int every = 1;
            if (row < 8) {
                row = 8;
                every = 16 * n / std::max(h, 1) + 1;
            }
            const bool continuous = r.options & LEGEND_CONTINUOUS;
            const int boxHeight = continuous ? row : row / 2;
            const PreviewFont f(dc, r.itemFont, boxHeight);
            int y = h / 4 + 2;
            for (int k = 0; k < n; ++k) {
                if (k % every && k != n - 1)
                    continue;
                const RangeInterval &i = s.intervals[size_t(k)];
                LegendKeyBox(dc, 2, y, 2 * boxHeight, y + boxHeight, i.colour, i.hatch, !continuous);
                f.out(2 * boxHeight + 2, y,
                      LegendRangeRow(k, n, r.options, i.lower, i.upper, RangeDecimalsShown(s.ranges),
                                     std::string(i.legend, strnlen(i.legend, sizeof i.legend)), decimal_));
                y += row;
            }
            break;
        }
        case PRES_SYMBOLS: {
            LOGFONTA face{};
            std::strncpy(face.lfFaceName, s.symbolFace.c_str(), LF_FACESIZE - 1);
            const std::string glyph(1, s.symbol);
            const PreviewFont large(dc, face, std::min(previewPixels(s.sizeMax), h / 4));
            const PreviewFont small(dc, face,
                                    std::min(previewPixels(s.areaTrue ? s.sizeMax / 2 : s.sizeMin), h / 4));
            SetTextColor(dc, s.symbolColour);
            const SIZE l = large.extent(glyph);
            large.out(4, h / 4, glyph);
            small.out(4 + (l.cx - small.extent(glyph).cx) / 2, h / 2, glyph);
            if (r.options & LEGEND_INCLUDE) {
                SetTextColor(dc, r.itemColour);
                const PreviewFont f(dc, r.itemFont, std::min(item, h / 4));
                f.out(8 + l.cx, h / 4, fixed2(s.valueHigh));
                f.out(8 + l.cx, h / 2, fixed2(s.areaTrue ? s.valueHigh / 4 : s.valueLow));
            }
            break;
        }
        case PRES_PIE: {
            const int big = h / 5;
            const int small =
                s.radiusHigh > 0 ? int(big * std::max(0.0, std::min(1.0, s.radiusLow / s.radiusHigh))) : 0;
            const int cx = w / 2, cy = h / 2;
            const int type = LegendPieType(r);
            const int n = int(s.columns.size());
            if (type != LEGEND_PIE_MINMAX && n > 0)
                for (int k = 0; k < n; ++k) {
                    const HBRUSH brush = CreateSolidBrush(s.columns[size_t(k)].colour);
                    const HGDIOBJ old = SelectObject(dc, brush);
                    std::vector<POINT> points{{cx, cy}};
                    const double from = k * 6.28 / n, to = (k + 1) * 6.28 / n;
                    for (int i = 0; i <= 32; ++i) {
                        const double a = from + (to - from) * i / 32;
                        points.push_back({int(cx + big * std::cos(a)), int(cy - big * std::sin(a))});
                    }
                    if (n == 1)
                        Ellipse(dc, cx - big, cy - big, cx + big, cy + big);
                    else
                        Polygon(dc, points.data(), int(points.size()));
                    SelectObject(dc, old);
                    DeleteObject(brush);
                }
            // The texts in the item font, at most a tenth of the preview
            // high.
            const PreviewFont f(dc, r.itemFont, std::min(item, h / 10));
            if (type == LEGEND_PIE_NAMES && n > 0 && f.ok())
                for (int k = 0; k < n; ++k) {
                    const double a = (k + 1) * 6.28 / n - 3.14 / n;
                    const std::string &name = s.columns[size_t(k)].name;
                    const SIZE e = f.extent(name);
                    f.out(int(cx + big * std::cos(a)) - e.cx / 2, int(cy - big * std::sin(a)) - e.cy / 2,
                          name);
                }
            if (type == LEGEND_PIE_CIRCLES || type == LEGEND_PIE_MINMAX) {
                // The graduated circles as on the map, in the preview's
                // item font.
                LegendPieCircles(
                    window_, dc, cx, cy, big, small, s.valueHigh, s.valueLow,
                    [&f](const std::string &t) { return f.extent(t); },
                    [&f](int x, int y, const std::string &t) { f.out(x, y, t); });
            }
            break;
        }
        case PRES_TEXT: {
            int y = h / 4 + 2;
            for (const LegendColumn &c : s.columns) {
                const int pixels = previewPixels(c.hasFont ? c.font.lfHeight : 0);
                const PreviewFont f(dc, c.font, pixels);
                const SIZE e = f.extent(c.name);
                const int x = s.alignment == 1 ? (w - e.cx) / 2 : s.alignment == 2 ? w - 4 - e.cx : 4;
                SetTextColor(dc, c.colour);
                f.out(x, y, c.name);
                y += pixels;
            }
            break;
        }
        default:
            break;
        }
    }
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    const RECT focus = part_ == TITLE ? RECT{2, 2, w - 2, h / 4}
                                      : RECT{2, h / 4, w - 2, kind_ == PRES_PIE ? h - 2 : 3 * h / 4};
    DrawFocusRect(dc, &focus);
}

// ---------------------------------------------------------------------------

extern "C" {

int ReDefLegend(HWND window)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel)
        return 0;
    if (LegendPresentationItems(window).empty())
        return 1;
    OBJectKernel *kernel = rec->kernel;
    for (OBJHANDLE o : PresReferenced(kernel, GetRootOBJect(window, CLASS_SELLIST), REF_SELECTED))
        if (GetOBJectClassID(kernel, o) == CLASS_LEGEND) {
            LegendWizard(window, o, nullptr);
            return 1;
        }
    return 0;
}

} // extern "C"
