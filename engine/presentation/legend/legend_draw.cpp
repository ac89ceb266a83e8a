// Layout and drawing of legends. One walk over the legend's parts serves
// both the measuring (LegendBR) and the drawing (LegendDisplay), so the two
// cannot disagree: the walk draws only when it is given a place to draw.
#include "engine/kernel/graph_object.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/window_record.h"
#include "engine/presentation/legend/legend.h"
#include "engine/presentation/legend/legend_source.h"
#include "engine/presentation/pres_records.h"
#include "engine/view/projection/unit_table.h"
#include "engine/view/text/text_object.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "platform/dc.h"
#include "platform/font.h"
#include "platform/gdi_objects.h"
#include "platform/window.h"
#include "platform/window_dc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint16_t kSelectionMarkModes = 0x208;

int clampPixels(double v)
{
    if (!(v > 0))
        return 0;
    return v > 1e6 ? 1000000 : int(v);
}

// A font selected for the length of a part; no font when its size in points
// gives no pixels.
class PartFont {
public:
    PartFont(HWND window, HDC dc, LOGFONTA font, int32_t points) : dc_(dc)
    {
        pixels_ = points > 0 ? TextHeightToWindow(window, points, TEXT_UNITS_POINTS_TO_PIXELS) : 0;
        // A size far beyond any screen (a script may set two thousand
        // million points) is drawn at the largest font there is, and the
        // key is laid out at that height: rows and boxes of the size asked
        // for overflowed the pixel coordinates.
        pixels_ = std::min(pixels_, kFontPixelsMax);
        if (pixels_ <= 0) {
            pixels_ = 0;
            return;
        }
        font.lfHeight = -pixels_;
        font.lfFaceName[LF_FACESIZE - 1] = 0;
        font_ = CreateFontIndirectA(&font);
        if (font_)
            old_ = SelectObject(dc_, font_);
    }
    PartFont(const PartFont &) = delete;
    PartFont &operator=(const PartFont &) = delete;
    ~PartFont()
    {
        if (font_) {
            SelectObject(dc_, old_);
            DeleteObject(font_);
        }
    }
    bool ok() const { return font_ != 0; }
    int pixels() const { return ok() ? pixels_ : 0; }
    // Measured in this font, whichever font the context holds now.
    SIZE extent(const std::string &text) const
    {
        SIZE s{0, 0};
        if (!ok())
            return s;
        const HGDIOBJ held = SelectObject(dc_, font_);
        GetTextExtentPoint32A(dc_, text.data(), int(text.size()), &s);
        SelectObject(dc_, held);
        return s;
    }

private:
    HDC dc_;
    int pixels_ = 0;
    HFONT font_ = 0;
    HGDIOBJ old_ = 0;
};

// The walk over a legend's parts. With draw false it only measures.
struct Walk {
    HWND window;
    HDC dc;
    bool draw;
    const LegendRecord &legend;
    const LegendSource &source;
    char decimal;
    RECT rect; // the legend in window pixels
    int keyLeft = 0, keyTop = 0;

    std::vector<LegendText> *textRects = nullptr; // the texts and where they go

    void text(int x, int y, const std::string &t) const
    {
        if (t.empty())
            return;
        if (draw)
            TextOutA(dc, x, y, t.data(), int(t.size()));
        if (textRects) {
            SIZE e{0, 0};
            GetTextExtentPoint32A(dc, t.data(), int(t.size()), &e);
            textRects->push_back({RECT{x, y, x + e.cx, y + e.cy}, t});
        }
    }
    std::string number(double v) const { return LegendNumberText(window, v); }
    bool include() const { return legend.options & LEGEND_INCLUDE; }

    void fill(int l, int t, int r, int b, COLORREF colour, int hatch, bool outline) const
    {
        // Without an outline the pen draws nothing and GDI's rectangle
        // fills one pixel less each way: widen it by that pixel.
        if (draw)
            LegendKeyBox(dc, l, t, outline ? r : r + 1, outline ? b : b + 1, colour, hatch, outline);
    }

    SIZE dots(const PartFont &item) const;
    SIZE ranges(const PartFont &item) const;
    SIZE pie(const PartFont &item) const;
    SIZE symbols(const PartFont &item) const;
    SIZE texts() const;
};

SIZE Walk::dots(const PartFont &item) const
{
    const int s = item.pixels();
    if (!s)
        return {0, 0};
    if (draw) {
        const HBRUSH brush = CreateSolidBrush(source.dotColour);
        const HGDIOBJ old = SelectObject(dc, brush);
        Rectangle(dc, keyLeft, keyTop, keyLeft + s, keyTop + s);
        SelectObject(dc, old);
        DeleteObject(brush);
    }
    int width = 2 * s;
    if (include()) {
        const std::string t = number(source.valuePerDot);
        text(keyLeft + 2 * s, keyTop, t);
        if (!draw) // the width only sizes the key
            width += item.extent(t).cx;
    }
    return {width, s};
}

SIZE Walk::ranges(const PartFont &item) const
{
    const int s = item.pixels();
    if (!s)
        return {0, 0};
    const bool continuous = legend.options & LEGEND_CONTINUOUS;
    const int step = continuous ? s : s + s / 2;
    const int rows = int(source.intervals.size());
    const int decimals = RangeDecimalsShown(source.ranges);
    const bool texts = legend.options & (LEGEND_INCLUDE | LEGEND_INCLUDE_TEXT);
    int widest = 0;
    for (int k = 0; k < rows; ++k) {
        const RangeInterval &i = source.intervals[size_t(k)];
        const int top = keyTop + k * step;
        fill(keyLeft, top - 1, keyLeft + 2 * s, top + s, i.colour, i.hatch, !continuous);
        if (!texts)
            continue;
        const std::string t =
            LegendRangeRow(k, rows, legend.options, i.lower, i.upper, decimals,
                           std::string(i.legend, strnlen(i.legend, sizeof i.legend)), decimal);
        text(keyLeft + 3 * s, top, t);
        if (!draw)
            widest = std::max(widest, int(item.extent(t).cx));
    }
    return {3 * s + widest, rows * step};
}

// The large radius in pixels: the block's largest radius, a length on the
// page in centimetres, as a map length and then as pixels.
int pieRadius(HWND window, double centimetres)
{
    const _WNDRES *rec = GetWndRes(window);
    const double zoom = PageZoomFactorGet(window);
    if (!rec || !rec->displayView || !(zoom > 0) || !(centimetres > 0))
        return 0;
    const tagUnitInfo *unit = FindUnitInfo(rec->displayView->projection.transformedUnit);
    const double factor = unit && unit->factor > 0 ? unit->factor : 1.0;
    const double map = std::trunc(centimetres / (100.0 / factor * zoom));
    if (!(map < 2e9))
        return 0;
    return clampPixels(TextHeightToWindow(window, int32_t(map), TEXT_UNITS_MAP_TO_PIXELS));
}

// A sector counter-clockwise from angle from to angle to, as a polygon fine
// enough that no step is longer than a pixel or two at the rim: a pie's
// sectors are filled at the cost of their own pixels.
void sector(HDC dc, int cx, int cy, int radius, double from, double to)
{
    const int steps = std::max(2, int(std::ceil((to - from) * radius / 2.0)));
    std::vector<POINT> points;
    points.reserve(size_t(steps) + 2);
    points.push_back({cx, cy});
    for (int i = 0; i <= steps; ++i) {
        const double a = from + (to - from) * i / steps;
        points.push_back({int(cx + radius * std::cos(a)), int(cy - radius * std::sin(a))});
    }
    Polygon(dc, points.data(), int(points.size()));
}

SIZE Walk::pie(const PartFont &item) const
{
    const int s = item.pixels();
    const int type = LegendPieType(legend);
    const int columns = int(source.columns.size());
    int big = pieRadius(window, source.radiusHigh);
    int small = 0;
    if (big > 0) {
        if (source.areaTrue) {
            if (source.valueHigh != 0) {
                const double ratio = source.valueLow / source.valueHigh;
                small = ratio > 0 ? clampPixels(std::sqrt(std::min(ratio, 1e12)) * big) : 0;
            } else {
                big = 0; // no value at the largest radius: nothing to scale by
            }
        } else {
            const double ratio = source.radiusLow / source.radiusHigh;
            small = ratio > 0 ? clampPixels(std::min(ratio, 1e6) * big) : 0;
        }
    }
    small = std::min(small, 1000000);
    const int cx = keyLeft + 2 * big, cy = keyTop + s + big;
    if (draw && big > 0 && columns > 0 && type != LEGEND_PIE_MINMAX) {
        const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        const double span = 6.28 / columns;
        for (int k = 0; k < columns; ++k) {
            const HBRUSH brush = CreateSolidBrush(source.columns[size_t(k)].colour);
            SelectObject(dc, brush);
            if (columns == 1)
                Ellipse(dc, cx - big, cy - big, cx + big, cy + big);
            else
                sector(dc, cx, cy, big, k * span, (k + 1) * span);
            SelectObject(dc, GetStockObject(NULL_BRUSH));
            DeleteObject(brush);
        }
        SelectObject(dc, oldBrush);
        if (type == LEGEND_PIE_NAMES && s)
            for (int k = 0; k < columns; ++k) {
                const double a = (k + 1) * span - 3.14 / columns;
                const std::string &name = source.columns[size_t(k)].name;
                const SIZE e = item.extent(name);
                text(int(cx + big * std::cos(a)) - e.cx / 2, int(cy - big * std::sin(a)) - e.cy / 2, name);
            }
    }
    if (draw && big > 0 && s && (type == LEGEND_PIE_CIRCLES || type == LEGEND_PIE_MINMAX)) {
        LegendPieCircles(
            window, dc, cx, cy, big, small, source.valueHigh, source.valueLow,
            [&item](const std::string &t) { return item.extent(t); },
            [this](int x, int y, const std::string &t) { text(x, y, t); });
    }
    int width = 4 * big, height = 2 * (big + s);
    if (include() && s) {
        const int top = keyTop + 2 * (big + s);
        int widest = 0;
        for (int k = 0; k < columns; ++k) {
            const int y = top + k * 3 * s / 2;
            fill(keyLeft, y, keyLeft + 2 * s, y + s, source.columns[size_t(k)].colour, kHatchSolid, true);
            text(keyLeft + 3 * s, y, source.columns[size_t(k)].name);
            if (!draw)
                widest = std::max(widest, int(item.extent(source.columns[size_t(k)].name).cx));
        }
        width = std::max(width, widest + 3 * s);
        height += columns * s * 3 / 2;
    }
    return {width, height};
}

SIZE Walk::symbols(const PartFont &item) const
{
    LOGFONTA face{};
    std::strncpy(face.lfFaceName, source.symbolFace.c_str(), LF_FACESIZE - 1);
    const std::string glyph(1, source.symbol);
    const int s = include() ? item.pixels() : 0;
    // Each symbol's font is selected only while it is drawn; the values
    // then go in the item font again.
    SIZE l{0, 0};
    int rowHeight = s;
    {
        const PartFont large(window, dc, face, source.sizeMax);
        l = large.extent(glyph);
        rowHeight = std::max<int>(l.cy, s);
        if (draw && large.ok()) {
            SetTextColor(dc, source.symbolColour);
            text(keyLeft, keyTop + (rowHeight - l.cy) / 2, glyph);
        }
    }
    {
        const PartFont small(window, dc, face, source.areaTrue ? source.sizeMax / 2 : source.sizeMin);
        const SIZE sm = small.extent(glyph);
        if (draw && small.ok()) {
            SetTextColor(dc, source.symbolColour);
            text(keyLeft + (l.cx + 2 - sm.cx) / 2, keyTop + rowHeight + (rowHeight - sm.cy) / 2, glyph);
        }
    }
    int wider = 0;
    if (s) {
        // Area true: half the size stands for a quarter of the value.
        const std::string high = number(source.valueHigh);
        const std::string low = number(source.areaTrue ? source.valueHigh / 4 : source.valueLow);
        const SIZE h = item.extent(high), w = item.extent(low);
        if (draw)
            SetTextColor(dc, legend.itemColour);
        text(keyLeft + l.cx + 2, keyTop + (rowHeight - h.cy) / 2, high);
        text(keyLeft + l.cx + 2, keyTop + rowHeight + (rowHeight - w.cy) / 2, low);
        wider = std::max(h.cx, w.cx);
    }
    return {l.cx + 2 + wider, 2 * rowHeight};
}

SIZE Walk::texts() const
{
    std::vector<int> heights;
    int widest = 0;
    for (const LegendColumn &c : source.columns) {
        const PartFont f(window, dc, c.font, c.hasFont ? c.font.lfHeight : 0);
        heights.push_back(f.pixels());
        widest = std::max(widest, int(f.extent(c.name).cx));
    }
    const int box = widest + 1;
    const int rectWidth = int(rect.right - rect.left);
    const int boxLeft = rect.left + (rectWidth - box) / 2;
    int top = keyTop;
    for (size_t k = 0; k < source.columns.size(); ++k) {
        const LegendColumn &c = source.columns[k];
        if (draw && heights[k] > 0) {
            const PartFont f(window, dc, c.font, c.font.lfHeight);
            const SIZE e = f.extent(c.name);
            const int x = source.alignment == 1   ? boxLeft + (box - e.cx) / 2
                          : source.alignment == 2 ? boxLeft + box - e.cx
                                                  : boxLeft;
            SetTextColor(dc, c.colour);
            text(x, top + (heights[k] - e.cy) / 2, c.name);
        }
        top += heights[k];
    }
    return {widest, top - keyTop};
}

// Lays the legend out in rect (its window rectangle) and draws it when
// draw is set. A legend whose kind is not its presentation's type (or that
// has no presentation) shows its title only. collectTexts lists the texts
// with their places.
LegendExtent runLegend(HWND window, HDC dc, const LegendRecord &r, const LegendSource &source,
                       const RECT &shown, bool draw, bool collectTexts = false)
{
    // The legend is laid out within a band of pixels that no surface
    // reaches the end of, so that its rows and boxes added to its corner
    // stay within the pixel coordinates: a legend far from the view (or
    // seen at a zoom that puts it past them) has its rectangle at their
    // ends, where the key's offsets overflowed. Nothing beyond the band can
    // be seen, and the key's sizes do not depend on where it stands.
    static constexpr LONG kBand = 1 << 29;
    const auto inBand = [](LONG v) { return std::clamp(v, -kBand, kBand); };
    const RECT rect{inBand(shown.left), inBand(shown.top), inBand(shown.right), inBand(shown.bottom)};
    const _WNDRES *rec = GetWndRes(window);
    Walk w{window, dc, draw, r, source, rec ? rec->decimalChar : '.', rect};
    LegendExtent e;
    if (collectTexts)
        w.textRects = &e.texts;
    const int oldMode = draw ? SetBkMode(dc, TRANSPARENT) : 0;
    const COLORREF oldColour = draw ? GetTextColor(dc) : 0;
    {
        const PartFont title(window, dc, r.titleFont, r.titleFont.lfHeight);
        if (title.ok()) {
            const std::string t = LegendTitle(r);
            const SIZE s = title.extent(t);
            e.titleWidth = s.cx;
            e.titleLine = s.cy + s.cy / 4;
            if (draw)
                SetTextColor(dc, r.titleColour);
            const int width = int(rect.right - rect.left);
            w.text(rect.left + (width > s.cx ? (width - s.cx) / 2 : 0), rect.top, t);
        }
    }
    w.keyLeft = rect.left;
    w.keyTop = rect.top + e.titleLine;
    const bool matches = source.type != 0 && source.type == r.kind;
    SIZE key{0, 0};
    if (matches) {
        const PartFont item(window, dc, r.itemFont, r.itemFont.lfHeight);
        if (draw)
            SetTextColor(dc, r.itemColour);
        switch (source.type) {
        case PRES_DOTS:
            key = w.dots(item);
            break;
        case PRES_RANGES:
        case PRES_GRID:
            key = w.ranges(item);
            break;
        case PRES_PIE:
            key = w.pie(item);
            break;
        case PRES_SYMBOLS:
            key = w.symbols(item);
            break;
        case PRES_TEXT:
            key = w.texts();
            break;
        default:
            break;
        }
    }
    e.keyWidth = int(key.cx);
    e.keyHeight = int(key.cy);
    if (draw) {
        SetTextColor(dc, oldColour);
        SetBkMode(dc, oldMode);
    }
    return e;
}

_WNDRES *viewOf(HWND window)
{
    _WNDRES *rec = GetWndRes(window);
    return rec && rec->kernel && rec->displayView ? rec : nullptr;
}

// The map rectangle of a legend whose window rectangle keeps its left and
// top corner and takes the extent's size.
MAP_COORDRECT sizedMapRect(const PresentationManager *view, const LegendRecord &r, const RECT &window,
                           const LegendExtent &e)
{
    // The map corner shown at the window's top left stays exactly.
    const MAP_COORDPT corners[4] = {{r.bound[0], r.bound[1]},
                                    {r.bound[2], r.bound[1]},
                                    {r.bound[0], r.bound[3]},
                                    {r.bound[2], r.bound[3]}};
    MAP_COORDPT anchor = corners[0];
    for (const MAP_COORDPT &c : corners) {
        POINT p{};
        PM_MapToWindow(view, &c, &p, 1);
        if (p.x == window.left && p.y == window.top) {
            anchor = c;
            break;
        }
    }
    const POINT far{int32_t(std::min<int64_t>(int64_t(window.left) + e.Width(), INT32_MAX)),
                    int32_t(std::min<int64_t>(int64_t(window.top) + e.Height(), INT32_MAX))};
    MAP_COORDPT other{};
    PM_WindowToMap(view, &far, &other, 1);
    return MAP_COORDRECT{std::min(anchor.x, other.x), std::min(anchor.y, other.y),
                         std::max(anchor.x, other.x), std::max(anchor.y, other.y)};
}

void setBound(OBJectKernel *kernel, OBJHANDLE legend, const MAP_COORDRECT &bound, HWND window)
{
    LegendRecord r;
    if (!LegendRead(kernel, legend, &r))
        return;
    const MAP_COORDRECT old{r.bound[0], r.bound[1], r.bound[2], r.bound[3]};
    if (old.x1 == bound.x1 && old.y1 == bound.y1 && old.x2 == bound.x2 && old.y2 == bound.y2)
        return;
    PresBoundSet(r.bound, bound);
    LegendWrite(kernel, legend, r);
    _COORDRECT previous = old;
    SendOBJectMessage(kernel, legend, legend, 0, GRM_INVALIDATE, 0, LPARAM(&previous));
    const _WNDRES *rec = GetWndRes(window);
    if (rec && rec->displayView) {
        RECT a{}, b{};
        PM_MapToWindowRect(rec->displayView, &old, &a);
        PM_MapToWindowRect(rec->displayView, &bound, &b);
        // One pixel past the far edges, which may stand at the end of the
        // pixel coordinates.
        const RECT both{std::min({a.left, a.right, b.left, b.right}),
                        std::min({a.top, a.bottom, b.top, b.bottom}),
                        PresClampCoord(int64_t(std::max({a.left, a.right, b.left, b.right})) + 1),
                        PresClampCoord(int64_t(std::max({a.top, a.bottom, b.top, b.bottom})) + 1)};
        InvalidateRect(window, &both, TRUE);
    }
}

bool printLike(HDC dc) { return GetDeviceCaps(dc, TECHNOLOGY) != DT_RASDISPLAY; }

int displayLegend(HWND window, HDC dc, OBJHANDLE legend, uint16_t flags, LegendExtent *drawn)
{
    _WNDRES *rec = viewOf(window);
    LegendRecord r;
    RECT rect{};
    if (!dc || !rec || !legend || !LegendRead(rec->kernel, legend, &r) || !LegendWindowRect(window, r, &rect))
        return 0;
    OBJectKernel *kernel = rec->kernel;
    const LegendSource source = LegendSourceRead(kernel, GetPresFromLegend(kernel, legend));
    const LegendExtent e = runLegend(window, dc, r, source, rect, true, drawn != nullptr);
    if (drawn)
        *drawn = e;
    // The symbol and text keys follow their fonts: the rectangle takes what
    // was drawn. A legend whose rectangle is a point (measured where its
    // fonts came to no pixels: placed while the view showed far more than
    // its page) is measured at the first paint that shows it. Only the
    // window's own thread changes the store, so a pass on the drawing thread
    // leaves that to it; prints leave it alone.
    const bool followsFonts =
        (source.type == PRES_SYMBOLS || source.type == PRES_TEXT) && source.type == r.kind;
    const bool unsized =
        (r.bound[0] == r.bound[2] || r.bound[1] == r.bound[3]) && e.Width() > 0 && e.Height() > 0;
    if ((followsFonts || unsized) && !printLike(dc)) {
        const MAP_COORDRECT bound = sizedMapRect(
            rec->displayView, r, rect, followsFonts ? e : runLegend(window, dc, r, source, rect, false));
        if (bound.x1 != r.bound[0] || bound.y1 != r.bound[1] || bound.x2 != r.bound[2] ||
            bound.y2 != r.bound[3])
            RunOnWindowThread(window, [window, kernel, legend, bound] {
                const _WNDRES *now = GetWndRes(window);
                if (!now || now->kernel != kernel || !IsOBJectInDocument(kernel, legend) ||
                    GetOBJectClassID(kernel, legend) != CLASS_LEGEND)
                    return; // the document or the legend went meanwhile
                setBound(kernel, legend, bound, window);
            });
    }
    if ((flags & kSelectionMarkModes) && !printLike(dc))
        PresSelectionMarks(window, dc, legend);
    return 1;
}

} // namespace

bool LegendWindowRect(HWND window, const LegendRecord &r, RECT *out)
{
    const _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->displayView || !out)
        return false;
    const MAP_COORDRECT m{r.bound[0], r.bound[1], r.bound[2], r.bound[3]};
    RECT w{};
    PM_MapToWindowRect(rec->displayView, &m, &w);
    *out = RECT{std::min(w.left, w.right), std::min(w.top, w.bottom), std::max(w.left, w.right),
                std::max(w.top, w.bottom)};
    return true;
}

LegendExtent LegendDrawn(HWND window, HDC dc, OBJHANDLE legend)
{
    LegendExtent e;
    displayLegend(window, dc, legend, 0, &e);
    return e;
}

void LegendKeyBox(HDC dc, int l, int t, int r, int b, COLORREF colour, int hatch, bool outline)
{
    const HBRUSH brush =
        hatch >= 0 && hatch <= HS_DIAGCROSS ? CreateHatchBrush(hatch, colour) : CreateSolidBrush(colour);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(outline ? BLACK_PEN : NULL_PEN));
    Rectangle(dc, l, t, r, b);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
}

void LegendPieCircles(HWND window, HDC dc, int cx, int cy, int big, int small, double high, double low,
                      const std::function<SIZE(const std::string &)> &extent,
                      const std::function<void(int, int, const std::string &)> &out)
{
    const HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Ellipse(dc, cx - big, cy - big, cx + big, cy + big);
    Ellipse(dc, cx - small, cy + big - 2 * small, cx + small, cy + big);
    const int end = cx + big + big / 2;
    const int tops[2] = {cy - big, cy + big - 2 * small};
    const double values[2] = {high, low};
    for (int i = 0; i < 2; ++i) {
        MoveToEx(dc, cx, tops[i], nullptr);
        LineTo(dc, end, tops[i]);
        const std::string t = LegendNumberText(window, values[i]);
        const SIZE e = extent(t);
        out(end - e.cx, tops[i] - e.cy, t);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

LegendExtent LegendMeasure(HWND window, HDC dc, OBJHANDLE legend)
{
    _WNDRES *rec = viewOf(window);
    LegendRecord r;
    RECT rect{};
    if (!rec || !dc || !LegendRead(rec->kernel, legend, &r) || !LegendWindowRect(window, r, &rect))
        return {};
    const LegendSource source = LegendSourceRead(rec->kernel, GetPresFromLegend(rec->kernel, legend));
    return runLegend(window, dc, r, source, rect, false, true);
}

extern "C" {

void LegendBR(HWND window, OBJHANDLE legend)
{
    _WNDRES *rec = viewOf(window);
    LegendRecord r;
    RECT rect{};
    // A deleted legend (kept hidden for its undo) keeps the rectangle it was
    // deleted with.
    if (!rec || !legend || !LegendRead(rec->kernel, legend, &r) || !IsOBJectInDocument(rec->kernel, legend) ||
        !LegendWindowRect(window, r, &rect))
        return;
    const HDC dc = GetDC(window);
    if (!dc)
        return;
    const LegendSource source = LegendSourceRead(rec->kernel, GetPresFromLegend(rec->kernel, legend));
    // Measured at the width it will have: a text legend centres its rows in
    // the rectangle, so its width comes first.
    LegendExtent e = runLegend(window, dc, r, source, rect, false);
    ReleaseDC(window, dc);
    // Nothing measurable (fonts of no pixels at this view): the rectangle
    // stays as it is rather than shrinking to its corner.
    if (e.Width() <= 0 && e.Height() <= 0)
        return;
    setBound(rec->kernel, legend, sizedMapRect(rec->displayView, r, rect, e), window);
}

int LegendDisplay(HWND window, HDC dc, OBJHANDLE legend, uint16_t flags, uint16_t)
{
    return displayLegend(window, dc, legend, flags, nullptr);
}

} // extern "C"
