#include "platform/dc.h"

#include "platform/dc_pixels.h"
#include "platform/device_limit.h"
#include "platform/font_object.h"
#include "platform/line_dda.h"
#include "platform/palette.h"
#include "platform/pie_angle_table.h"
#include "platform/polygon_scan.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace gdi {

DeviceContext *FindDC(HDC dc) { return FindAs<DeviceContext>(dc, Kind::DC); }

bool DeviceContext::Begin()
{
    if (device)
        device->Drawing();
    if (!target || target->isNull()) {
        bits = nullptr;
        width = height = 0;
        return false;
    }
    bits = target->bits(); // detaches an image shared with a copy
    bytesPerLine = target->bytesPerLine();
    width = target->width();
    height = target->height();
    if (!clipShape)
        clip.reset();
    else if (!clip || clip->width != width || clip->height != height)
        clip = RasteriseRegion(*clipShape, width, height);
    return bits != nullptr;
}

bool ClipSpans::Contains(int x, int y) const
{
    if (y < 0 || y >= height)
        return false;
    const auto &row = rows[size_t(y)];
    // The first run that ends beyond x.
    const auto it = std::upper_bound(row.begin(), row.end(), x,
                                     [](int v, const std::pair<int, int> &run) { return v < run.second; });
    return it != row.end() && it->first <= x;
}

uint32_t DeviceContext::ApplyRop(int rop2, uint32_t pen, uint32_t dest)
{
    // R2 code - 1 is the truth table of the operation: bit (2 * P + D) is the
    // result for pen bit P and destination bit D.
    const unsigned fn = unsigned(rop2 - 1) & 0xF;
    const uint32_t p = pen & 0xFFFFFF, d = dest & 0xFFFFFF;
    uint32_t out = 0;
    if (fn & 1)
        out |= ~p & ~d;
    if (fn & 2)
        out |= ~p & d;
    if (fn & 4)
        out |= p & ~d;
    if (fn & 8)
        out |= p & d;
    return 0xFF000000u | (out & 0xFFFFFF);
}

namespace {

// Dash patterns of the one-pixel styled pens: on and off runs in pixels.
struct DashPattern {
    int runs[6];
    int count;
};
const DashPattern *dashPattern(int style)
{
    // Dash, dot, dash-dot and dash-dot-dot, by style from PS_DASH on.
    static const DashPattern patterns[] = {
        {{18, 6}, 2}, {{3, 3}, 2}, {{9, 6, 3, 6}, 4}, {{9, 3, 3, 3, 3, 3}, 6}};
    return style >= PS_DASH && style <= PS_DASHDOTDOT ? &patterns[style - PS_DASH] : nullptr;
}

// True when the pattern is "on" at the phase.
bool dashOn(const DashPattern &p, int64_t phase)
{
    int total = 0;
    for (int i = 0; i < p.count; ++i)
        total += p.runs[i];
    int64_t k = phase % total;
    for (int i = 0; i < p.count; ++i) {
        if (k < p.runs[i])
            return i % 2 == 0;
        k -= p.runs[i];
    }
    return false;
}

// The pixels within radius of the segment a-b, one row interval at a time
// (the covered area is convex). Centres are pixel centres at integer points.
// Rows whose covered part lies wholly left or right of 0..width are skipped:
// their pixels would be clipped anyway.
template <typename F>
void forEachCapsuleRow(double ax, double ay, double bx, double by, double radius, int width, int height,
                       F &&f)
{
    const double r2 = radius * radius;
    const double vx = bx - ax, vy = by - ay;
    const double len2 = vx * vx + vy * vy;
    const double len = std::sqrt(len2);
    double top = std::min(ay, by) - radius, bottom = std::max(ay, by) + radius;
    if (std::max(ax, bx) + radius < -1 || std::min(ax, bx) - radius > width)
        return;
    if (vx != 0) {
        // The part of the segment whose x lies within the radius (and a
        // pixel) of the columns; a covered point is within the radius of it.
        double t0 = (-radius - 1 - ax) / vx, t1 = (width + radius - ax) / vx;
        if (t0 > t1)
            std::swap(t0, t1);
        t0 = std::max(t0, 0.0);
        t1 = std::min(t1, 1.0);
        if (t0 > t1)
            return;
        const double ya = ay + t0 * vy, yb = ay + t1 * vy;
        top = std::max(top, std::min(ya, yb) - radius - 1);
        bottom = std::min(bottom, std::max(ya, yb) + radius + 1);
    }
    if (top > height - 1 || bottom < 0)
        return;
    const int y0 = int(std::max(0.0, std::floor(top)));
    const int y1 = int(std::min(double(height - 1), std::ceil(bottom)));
    // projection t = ((x - ax) vx + (y - ay) vy) / len2 within [0, 1]: x from
    // ax - (y - ay) vy / vx over len2 / vx; signed distance
    // ((x - ax) vy - (y - ay) vx) / len within [-r, r]: x about
    // ax + (y - ay) vx / vy by r len / vy. Flat: the condition leaves x free.
    struct Band {
        bool flat;
        double slope, extent;
    };
    const Band projection =
        len2 > 0 && std::fabs(vx / len2) >= 1e-12 ? Band{false, vy / vx, len2 / vx} : Band{true, 0, 0};
    const Band distance =
        len2 > 0 && std::fabs(vy / len) >= 1e-12 ? Band{false, vx / vy, radius * len / vy} : Band{true, 0, 0};
    for (int y = y0; y <= y1; ++y) {
        double lo = INFINITY, hi = -INFINITY;
        auto disc = [&](double cx, double cy) {
            double dy = y - cy;
            if (dy * dy <= r2) {
                double h = std::sqrt(r2 - dy * dy);
                lo = std::min(lo, cx - h);
                hi = std::max(hi, cx + h);
            }
        };
        disc(ax, ay);
        disc(bx, by);
        if (len2 > 0) {
            // The band of points whose projection falls on the segment and
            // whose distance to the line is at most the radius: each
            // condition bounds x by two lines in y, worked out per segment.
            double tLo = -INFINITY, tHi = INFINITY;
            const auto clamp = [&](double xa, double xb) {
                if (xa > xb)
                    std::swap(xa, xb);
                tLo = std::max(tLo, xa);
                tHi = std::min(tHi, xb);
            };
            const double dy = y - ay;
            if (projection.flat) {
                const double t = ((-ax) * vx + dy * vy) / len2;
                if (t < 0 || t > 1)
                    tLo = INFINITY;
            } else {
                const double x0 = ax - dy * projection.slope;
                clamp(x0, x0 + projection.extent);
            }
            if (distance.flat) {
                const double d = ((-ax) * vy - dy * vx) / len;
                if (d < -radius || d > radius)
                    tLo = INFINITY;
            } else {
                const double x0 = ax + dy * distance.slope;
                clamp(x0 - distance.extent, x0 + distance.extent);
            }
            if (tLo <= tHi) {
                lo = std::min(lo, tLo);
                hi = std::max(hi, tHi);
            }
        }
        if (lo <= hi)
            f(y, int(std::ceil(lo)), int(std::floor(hi)));
    }
}

} // namespace

void DeviceContext::FillSpan(int y, int xa, int xb)
{
    if (y < 0 || y >= height)
        return;
    xa = std::max(xa, 0);
    xb = std::min(xb, width);
    ForVisible(y, xa, xb, [this, y](int a, int b) { fillRun(y, a, b); });
}

void DeviceContext::fillRun(int y, int xa, int xb)
{
    uint32_t *row = Row(y);
    if (brushHatch < 0) {
        if (rop2 == R2_COPYPEN) {
            std::fill(row + xa, row + std::max(xa, xb), brushRgb);
            return;
        }
        for (int x = xa; x < xb; ++x)
            row[x] = ApplyRop(rop2, brushRgb, row[x]);
        return;
    }
    // The pattern repeats every 8 pixels: one row of it is worked out once.
    const uint32_t bk = ToPixel(bkColor);
    const int oy = int((int64_t(y) - brushOrg.y) & 7);
    bool on[8];
    for (int k = 0; k < 8; ++k)
        on[k] = HatchCovers(brushHatch, k, oy);
    const bool opaque = bkMode == OPAQUE;
    for (int x = xa; x < xb; ++x) {
        const int ox = int((int64_t(x) - brushOrg.x) & 7);
        if (on[ox])
            row[x] = rop2 == R2_COPYPEN ? brushRgb : ApplyRop(rop2, brushRgb, row[x]);
        else if (opaque)
            row[x] = rop2 == R2_COPYPEN ? bk : ApplyRop(rop2, bk, row[x]);
    }
}

void DeviceContext::DrawLineTo(int x, int y)
{
    const POINT from = position;
    position = {x, y};
    if (penStyle == PS_NULL)
        return;
    if (penWidth <= 1) {
        const DashPattern *dash = dashPattern(penStyle);
        const int64_t phase0 = penPhase;
        const uint32_t bk = ToPixel(bkColor);
        WalkLineDDAClipped(from.x, from.y, x, y, width, height, [&](int px, int py, int64_t i) {
            if (!dash || dashOn(*dash, phase0 + i))
                PutRop(px, py, penRgb);
            else if (bkMode == OPAQUE)
                PutRop(px, py, bk);
        });
        const int64_t adx = std::abs(int64_t(x) - from.x), ady = std::abs(int64_t(y) - from.y);
        penPhase += std::max(adx, ady);
        return;
    }
    // A wide pen: the even widths sit between pixel centres, so that a line
    // of width w covers w rows or columns.
    const double shift = penWidth % 2 == 0 ? 0.5 : 0.0;
    const double radius = penWidth / 2.0 - 0.01;
    forEachCapsuleRow(from.x + shift, from.y + shift, x + shift, y + shift, radius, width, height,
                      [&](int row, int xa, int xb) {
                          xa = std::max(xa, 0);
                          xb = std::min(xb, width - 1);
                          if (xa > xb || row < 0 || row >= height)
                              return;
                          uint32_t *line = Row(row);
                          ForVisible(row, xa, xb + 1, [&](int a, int b) {
                              if (rop2 == R2_COPYPEN) {
                                  std::fill(line + a, line + b, penRgb);
                                  return;
                              }
                              for (int px = a; px < b; ++px)
                                  line[px] = ApplyRop(rop2, penRgb, line[px]);
                          });
                      });
}

} // namespace gdi

using gdi::DeviceContext;
using gdi::PieAngleTable;

namespace {

DeviceContext *newContext(bool memory, QImage *target)
{
    gdi::EnsureStockObjects();
    auto *dc = new DeviceContext;
    dc->memory = memory;
    dc->target = target;
    dc->pen = GetStockObject(BLACK_PEN);
    dc->brush = GetStockObject(WHITE_BRUSH);
    dc->font = GetStockObject(SYSTEM_FONT);
    gdi::Find(dc->pen)->selectedCount++;
    gdi::Find(dc->brush)->selectedCount++;
    gdi::Find(dc->font)->selectedCount++;
    if (memory) {
        auto *b = gdi::FindAs<gdi::Bitmap>(gdi::DefaultBitmapId, gdi::Kind::Bitmap);
        b->selectedCount++;
        dc->bitmap = gdi::DefaultBitmapId;
        dc->target = &b->image;
    }
    return dc;
}

void cachePen(DeviceContext *dc, const gdi::Pen *p)
{
    dc->penStyle = p->style;
    dc->penWidth = p->width;
    dc->penRgb = gdi::ToPixel(p->color);
}

void cacheBrush(DeviceContext *dc, const gdi::Brush *b)
{
    dc->brushNull = b->style == BS_NULL;
    dc->brushHatch = b->style == BS_HATCHED ? b->hatch : -1;
    dc->brushRgb = gdi::ToPixel(b->color);
}

// One setting of a context: its value, or `none` for a handle that names no
// context.
template <class T>
T setting(HDC hdc, T DeviceContext::*field, T none)
{
    const DeviceContext *dc = gdi::FindDC(hdc);
    return dc ? dc->*field : none;
}

// Replaces one setting, answering the value it had.
template <class T>
T replaceSetting(HDC hdc, T DeviceContext::*field, T value, T none)
{
    DeviceContext *dc = gdi::FindDC(hdc);
    if (!dc)
        return none;
    const T old = dc->*field;
    dc->*field = value;
    return old;
}

// Replaces a point setting, the one it had copied to *previous where
// given; the context, or null for a handle that names none.
DeviceContext *replacePoint(HDC hdc, POINT DeviceContext::*field, POINT value, POINT *previous)
{
    DeviceContext *dc = gdi::FindDC(hdc);
    if (!dc)
        return nullptr;
    if (previous)
        *previous = dc->*field;
    dc->*field = value;
    return dc;
}

bool isImageFormatUsable(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return true;
    default:
        return false;
    }
}

} // namespace

HDC CreateCompatibleDC(HDC) { return gdi::Add(newContext(true, nullptr)); }

uint32_t gdi::CreateDeviceContext(std::unique_ptr<Device> device)
{
    if (!device)
        return 0;
    DeviceContext *dc = newContext(false, nullptr);
    dc->device = std::move(device);
    return gdi::Add(dc);
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height)
{
    // Above the device's limit the answer comes without allocating, so a
    // size probe stays cheap.
    if (int64_t(width) * height > DeviceBitmapLimit())
        return 0;
    return CreateBitmapOfSize(width, height);
}

HDC CreateImageDC(QImage *image)
{
    if (!image || image->isNull() || !isImageFormatUsable(*image))
        return 0;
    return gdi::Add(newContext(false, image));
}

BOOL DeleteDC(HDC hdc)
{
    DeviceContext *dc = gdi::FindDC(hdc);
    if (!dc)
        return FALSE;
    for (uint32_t id : {dc->pen, dc->brush, dc->font, dc->bitmap})
        if (gdi::Object *o = id ? gdi::Find(id) : nullptr)
            o->selectedCount--;
    return gdi::Remove(hdc);
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    DeviceContext *dc = gdi::FindDC(hdc);
    gdi::Object *o = gdi::Find(object);
    if (!dc || !o)
        return 0;
    uint32_t *slot = nullptr;
    switch (o->kind) {
    case gdi::Kind::Pen:
        slot = &dc->pen;
        cachePen(dc, static_cast<gdi::Pen *>(o));
        break;
    case gdi::Kind::Brush:
        slot = &dc->brush;
        cacheBrush(dc, static_cast<gdi::Brush *>(o));
        break;
    case gdi::Kind::Font:
        slot = &dc->font;
        break;
    case gdi::Kind::Bitmap:
        if (!dc->memory || (!o->stock && o->selectedCount > 0 && dc->bitmap != object))
            return 0;
        slot = &dc->bitmap;
        dc->target = &static_cast<gdi::Bitmap *>(o)->image;
        break;
    case gdi::Kind::DC:
    case gdi::Kind::Palette: // SelectPalette (palette.h)
    case gdi::Kind::Region:
        return 0;
    }
    const uint32_t previous = *slot;
    if (previous == object)
        return previous;
    if (gdi::Object *old = gdi::Find(previous))
        old->selectedCount--;
    o->selectedCount++;
    *slot = object;
    return previous;
}

DWORD GetObjectType(HGDIOBJ object)
{
    // In the order of gdi::Kind.
    static constexpr DWORD kTypes[] = {OBJ_PEN, OBJ_BRUSH, OBJ_BITMAP, OBJ_DC, OBJ_FONT, OBJ_PAL, OBJ_REGION};
    gdi::Object *o = gdi::Find(object);
    if (!o)
        return 0;
    if (o->kind == gdi::Kind::DC && static_cast<DeviceContext *>(o)->memory)
        return OBJ_MEMDC;
    return kTypes[size_t(o->kind)];
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT *previous)
{
    DeviceContext *dc = replacePoint(hdc, &DeviceContext::position, {x, y}, previous);
    if (!dc)
        return FALSE;
    dc->penPhase = 0;
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    DeviceContext *dc = gdi::FindDC(hdc);
    if (!dc)
        return FALSE;
    if (dc->Begin())
        dc->DrawLineTo(x, y);
    else
        dc->position = {x, y};
    return TRUE;
}

int SetROP2(HDC hdc, int rop2)
{
    if (rop2 < R2_BLACK || rop2 > R2_WHITE)
        return 0;
    return replaceSetting(hdc, &DeviceContext::rop2, rop2, 0);
}

int GetROP2(HDC hdc) { return setting(hdc, &DeviceContext::rop2, 0); }

int SetBkMode(HDC hdc, int mode)
{
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return replaceSetting(hdc, &DeviceContext::bkMode, mode, 0);
}

int GetBkMode(HDC hdc) { return setting(hdc, &DeviceContext::bkMode, 0); }

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    return replaceSetting(hdc, &DeviceContext::bkColor, ColorRefToRgb(color), CLR_INVALID);
}

COLORREF GetBkColor(HDC hdc) { return setting(hdc, &DeviceContext::bkColor, CLR_INVALID); }

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    return replaceSetting(hdc, &DeviceContext::textColor, ColorRefToRgb(color), CLR_INVALID);
}

COLORREF GetTextColor(HDC hdc) { return setting(hdc, &DeviceContext::textColor, CLR_INVALID); }

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    DeviceContext *dc = gdi::FindDC(hdc);
    if (!dc || !dc->Begin() || !dc->Inside(x, y))
        return CLR_INVALID;
    const COLORREF rgb = ColorRefToRgb(color);
    dc->Put(x, y, gdi::ToPixel(rgb));
    return rgb;
}

BOOL SetPixels(HDC hdc, const POINT *points, int count, COLORREF color)
{
    DeviceContext *dc = gdi::FindDC(hdc);
    if (!dc || !dc->Begin())
        return FALSE;
    const uint32_t pixel = gdi::ToPixel(ColorRefToRgb(color));
    for (int i = 0; points && i < count; ++i)
        if (dc->Inside(points[i].x, points[i].y))
            dc->Put(points[i].x, points[i].y, pixel);
    return TRUE;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    DeviceContext *dc = gdi::FindDC(hdc);
    if (!dc || !dc->target || dc->target->isNull() || x < 0 || y < 0 || x >= dc->target->width() ||
        y >= dc->target->height())
        return CLR_INVALID;
    const auto *row = reinterpret_cast<const uint32_t *>(dc->target->constScanLine(y));
    return gdi::FromPixel(row[x]);
}

namespace {

// Fills the row interval [xa, xb) of row y with the brush through the ROP.
void fillRow(DeviceContext *dc, int y, int64_t xa, int64_t xb)
{
    if (y < 0 || y >= dc->height)
        return;
    xa = std::max<int64_t>(xa, 0);
    xb = std::min<int64_t>(xb, dc->width);
    for (int64_t x = xa; x < xb; ++x)
        dc->PutRop(int(x), y, dc->brushRgb);
}

// Draws pen lines from `from` through the points at(1) .. at(steps), the
// dash pattern starting afresh; the current position and the pattern's
// phase are left as they were.
template <class At>
void drawPath(DeviceContext *dc, POINT from, int steps, At at)
{
    const POINT saved = dc->position;
    const int64_t savedPhase = dc->penPhase;
    dc->position = from;
    dc->penPhase = 0;
    for (int i = 1; i <= steps; ++i) {
        const POINT p = at(i);
        dc->DrawLineTo(p.x, p.y);
    }
    dc->position = saved;
    dc->penPhase = savedPhase;
}

void outline(DeviceContext *dc, const POINT *points, int count)
{
    if (dc->penStyle == PS_NULL)
        return;
    drawPath(dc, points[0], count, [points, count](int i) { return points[i % count]; });
}

// The pixels a rectangle or ellipse covers, corners in either order: without
// a pen the right and bottom edges are left out.
struct ShapeBox {
    int64_t l, t, r, b;
    bool pen;
};

ShapeBox shapeBox(const DeviceContext *dc, int left, int top, int right, int bottom)
{
    ShapeBox box{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom),
                 dc->penStyle != PS_NULL};
    if (!box.pen) {
        --box.r;
        --box.b;
    }
    return box;
}

} // namespace

BOOL Polygon(HDC hdc, const POINT *points, int count)
{
    DeviceContext *dc = gdi::FindDC(hdc);
    if (!dc || !points || count < 2)
        return FALSE;
    if (!dc->Begin())
        return TRUE;
    if (!dc->brushNull)
        gdi::ScanPolygon(points, count, ALTERNATE, dc->width, dc->height,
                         [dc](int y, int xa, int xb) { dc->FillSpan(y, xa, xb); });
    outline(dc, points, count);
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT *points, int count)
{
    DeviceContext *dc = gdi::FindDC(hdc);
    if (!dc || !points || count < 2)
        return FALSE;
    if (!dc->Begin() || dc->penStyle == PS_NULL)
        return TRUE;
    drawPath(dc, points[0], count - 1, [points](int i) { return points[i]; });
    return TRUE;
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT *previous)
{
    return replacePoint(hdc, &DeviceContext::brushOrg, {x, y}, previous) ? TRUE : FALSE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    DeviceContext *dc = gdi::FindDC(hdc);
    if (!dc)
        return FALSE;
    if (!dc->Begin())
        return TRUE;
    const auto [l, t, r, b, pen] = shapeBox(dc, left, top, right, bottom);
    if (!dc->brushNull)
        for (int64_t y = std::max<int64_t>(t, 0); y < std::min<int64_t>(b, dc->height); ++y)
            dc->FillSpan(int(y), int(std::clamp<int64_t>(l, 0, dc->width)),
                         int(std::clamp<int64_t>(r, 0, dc->width)));
    if (pen && r - l >= 1 && b - t >= 1) {
        // The frame lies inside the box, one pen width thick.
        const int64_t w = std::min<int64_t>(dc->penWidth, std::min(r - l, b - t));
        const uint32_t saved = dc->brushRgb;
        dc->brushRgb = dc->penRgb;
        for (int64_t y = std::max<int64_t>(t, 0); y < std::min<int64_t>(b, dc->height); ++y) {
            if (y < t + w || y >= b - w) {
                fillRow(dc, int(y), l, r);
            } else {
                fillRow(dc, int(y), l, l + w);
                fillRow(dc, int(y), r - w, r);
            }
        }
        dc->brushRgb = saved;
    }
    return TRUE;
}

namespace {

// Fills the ellipse of the box (Ellipse's pixel rule) as a run of figures
// drawn one over the other, walking the box once. ownerOf(dx, dy) names the
// last figure (from 1) that holds the pixel centre (dx, dy) of the ellipse
// (relative to the ellipse's centre, y growing downward), 0 for none;
// holds(k, dx, dy) whether figure k holds it. A pixel whose side neighbour
// lies outside its owner's figure gets the pen, the others their owner's
// brush (brushOf(k), null for none): what drawing the figures one after the
// other under the copy raster operation leaves.
template <typename OwnerOf, typename Holds, typename BrushOf>
void fillEllipticFigures(DeviceContext *dc, const ShapeBox &box, OwnerOf ownerOf, Holds holds,
                         BrushOf brushOf)
{
    const int64_t l = box.l, t = box.t, r = box.r, b = box.b;
    const double cx = (double(l) + double(r)) / 2, cy = (double(t) + double(b)) / 2;
    const double rx = (double(r) - double(l)) / 2, ry = (double(b) - double(t)) / 2;
    const int64_t y0 = std::max<int64_t>(t, 0), y1 = std::min<int64_t>(b, dc->height);
    const int64_t x0 = std::max<int64_t>(l, 0), x1 = std::min<int64_t>(r, dc->width);
    if (x0 >= x1 || y0 >= y1)
        return;
    // Each pixel is asked once: the pixels drawn and their side neighbours,
    // within the box. The mask has a margin of pixels outside the figure all
    // round, so that every drawn pixel's neighbours are in it.
    const int64_t mx0 = std::max(l, x0 - 1), mx1 = std::min(r, x1 + 1);
    const int64_t my0 = std::max(t, y0 - 1), my1 = std::min(b, y1 + 1);
    const int64_t stride = mx1 - mx0 + 2;
    // Small figures (most of them) keep their mask and columns on the stack.
    const size_t maskSize = size_t(stride * (my1 - my0 + 2)), columns = size_t(mx1 - mx0);
    uint8_t smallMask[1024];
    double smallUu[64];
    thread_local std::vector<uint8_t> largeMask;
    thread_local std::vector<double> largeUu;
    uint8_t *mask = smallMask;
    double *uu = smallUu;
    if (maskSize > sizeof smallMask) {
        largeMask.resize(maskSize);
        mask = largeMask.data();
    }
    if (columns > std::size(smallUu)) {
        largeUu.resize(columns);
        uu = largeUu.data();
    }
    std::fill_n(mask, maskSize, uint8_t(0));
    // The squares of the scaled distances across, one for each column.
    for (int64_t x = mx0; x < mx1; ++x) {
        const double u = (x + 0.5 - cx) / rx;
        uu[x - mx0] = u * u;
    }
    for (int64_t y = my0; y < my1; ++y) {
        const double dy = y + 0.5 - cy, v = dy / ry, vv = v * v;
        uint8_t *row = &mask[(y - my0 + 1) * stride + 1];
        for (int64_t x = mx0; x < mx1; ++x)
            row[x - mx0] = uu[x - mx0] + vv <= 1.0 ? uint8_t(ownerOf(x + 0.5 - cx, dy)) : uint8_t(0);
    }
    for (int64_t y = y0; y < y1; ++y) {
        const uint8_t *row = &mask[(y - my0 + 1) * stride + 1];
        const double dy = y + 0.5 - cy;
        for (int64_t x = x0; x < x1; ++x) {
            const uint8_t *at = row + (x - mx0);
            const uint8_t k = *at;
            if (!k)
                continue;
            // A neighbour owned by a later figure may lie in this one too.
            const auto inside = [&](uint8_t n, double nx, double ny) {
                return n == k || (n > k && holds(k, nx, ny));
            };
            const double dx = x + 0.5 - cx;
            const bool border = !inside(at[-1], dx - 1, dy) || !inside(at[1], dx + 1, dy) ||
                                !inside(at[-stride], dx, dy - 1) || !inside(at[stride], dx, dy + 1);
            if (box.pen && border)
                dc->PutRop(int(x), int(y), dc->penRgb);
            else if (const uint32_t *brush = brushOf(k))
                dc->PutRop(int(x), int(y), *brush);
        }
    }
}

// One figure: the pixel centres that `within` admits.
template <typename Within>
void fillEllipticFigure(DeviceContext *dc, const ShapeBox &box, Within within)
{
    const uint32_t *brush = dc->brushNull ? nullptr : &dc->brushRgb;
    fillEllipticFigures(
        dc, box, [&](double dx, double dy) { return within(dx, dy) ? 1 : 0; },
        [](uint8_t, double, double) { return false; }, [brush](uint8_t) { return brush; });
}

// The two radials of a pie in a box: from the centre through the first
// point counter-clockwise on the screen to the one through the second.
struct PieRadials {
    double ux = 0, uy = 0, vx = 0, vy = 0; // the radials' directions, y upward
    bool whole = true;                     // one direction (or a point at the centre): the whole ellipse
    bool wide = false;                     // a sweep above a half turn

    PieRadials() = default;
    PieRadials(const ShapeBox &box, int xr1, int yr1, int xr2, int yr2)
    {
        const double cx = (double(box.l) + double(box.r)) / 2, cy = (double(box.t) + double(box.b)) / 2;
        const double sx = xr1 - cx, sy = yr1 - cy, ex = xr2 - cx, ey = yr2 - cy;
        ux = sx;
        uy = -sy;
        vx = ex;
        vy = -ey;
        whole =
            (sx == 0 && sy == 0) || (ex == 0 && ey == 0) || (sx * ey - sy * ex == 0 && sx * ex + sy * ey > 0);
        wide = ux * vy - uy * vx < 0;
    }
    // The rule: a pixel centre lies in the pie when its angle, taken from the
    // start radial counter-clockwise, is at most the sweep. The signs of its
    // cross products with the two radials decide that exactly (the
    // coordinates are multiples of a half), on the radials too.
    bool Holds(double dx, double dy) const
    {
        if (whole)
            return true;
        const double px = dx, py = -dy;
        const double fromStart = ux * py - uy * px, toEnd = px * vy - py * vx;
        return wide ? !(fromStart < 0 && toEnd < 0) : fromStart >= 0 && toEnd >= 0;
    }
};

// Pie after Begin(), the box not empty.
void drawPie(DeviceContext *dc, const ShapeBox &box, int xr1, int yr1, int xr2, int yr2)
{
    const PieRadials radials(box, xr1, yr1, xr2, yr2);
    fillEllipticFigure(dc, box, [&radials](double dx, double dy) { return radials.Holds(dx, dy); });
    if (radials.whole && box.pen) {
        // The closing radial from the centre to the rim.
        const double cx = (double(box.l) + double(box.r)) / 2, cy = (double(box.t) + double(box.b)) / 2;
        const double sx = xr1 - cx, sy = yr1 - cy;
        const double len = std::hypot(sx, sy);
        const double rx = (double(box.r) - double(box.l)) / 2, ry = (double(box.b) - double(box.t)) / 2;
        const double ux = len > 0 ? sx / len : 1.0, uy = len > 0 ? sy / len : 0.0;
        const double k = 1.0 / std::sqrt(ux * ux / (rx * rx) + uy * uy / (ry * ry));
        const POINT rim{LONG(std::floor(cx + ux * k)), LONG(std::floor(cy + uy * k))};
        drawPath(dc, POINT{LONG(std::floor(cx)), LONG(std::floor(cy))}, 1, [rim](int) { return rim; });
    }
}

// One wedge of PieWedges: its colour (as a solid brush of it holds it) and
// radials.
struct PieWedgeLook {
    uint32_t rgb = 0;
    PieRadials radials;
};

// Draws the wedges (none whole) of a square box of a side the angle table
// keeps as Pie draws them one after the other under the copy raster
// operation: each wedge's pixels are one run of the table's order, written
// over the wedges' before it. False, with nothing drawn, when the box or
// the radials are beyond the table's exact reach.
bool fillWedgesByAngle(DeviceContext *dc, const ShapeBox &box, const PieWedge *wedges,
                       const PieWedgeLook *run, int n)
{
    if (box.r - box.l != box.b - box.t)
        return false;
    const PieAngleTable *table = PieAngleTable::OfSquare(int(box.r - box.l));
    if (!table)
        return false;
    // Pie decides whether a wedge is whole or above a half turn by cross
    // products of its radials in doubles: exact below these lengths, so
    // that the table's exact angles give the same pixels.
    constexpr double kExact = double(1 << 23);
    for (int k = 0; k < n; ++k) {
        const PieRadials &w = run[k].radials;
        if (w.whole || !(std::fabs(w.ux) < kExact && std::fabs(w.uy) < kExact && std::fabs(w.vx) < kExact &&
                         std::fabs(w.vy) < kExact))
            return false;
    }
    const PieAngleTable::Pixel *pixels = table->Pixels();
    const int size = table->Size();
    // A pixel of a wedge at `first` of `count` places has a side neighbour
    // outside it (Pie gives it the pen) when a neighbour's place lies
    // beyond the run.
    const auto edge = [size](const int16_t *side, int first, int count) {
        bool out = false;
        for (int s = 0; s < 4; ++s) {
            int d = side[s] - first;
            d += d < 0 ? size : 0;
            out |= d >= count;
        }
        return out;
    };
    const bool pen = box.pen;
    const uint32_t penRgb = dc->penRgb;
    // Inside the image with no clip region, pixels are written as they are.
    const bool direct = !dc->clip && box.l >= 0 && box.t >= 0 && box.r <= dc->width && box.b <= dc->height;
    const qsizetype stride = dc->bytesPerLine / qsizetype(sizeof(uint32_t));
    uint32_t *const origin = direct ? dc->Row(int(box.t)) + box.l : nullptr;
    const auto put = [&](int x, int y, uint32_t rgb) {
        if (direct)
            origin[y * stride + x] = rgb;
        else
            dc->PutRop(int(box.l + x), int(box.t + y), rgb);
    };
    int first = 0, count = 0;
    for (int k = 0; k < n; ++k) {
        const int64_t ux = int64_t(wedges[k].start.x) - box.l, uy = int64_t(wedges[k].start.y) - box.t;
        const int64_t vx = int64_t(wedges[k].end.x) - box.l, vy = int64_t(wedges[k].end.y) - box.t;
        first = table->Lower(ux, uy);
        count = table->Upper(vx, vy) - first;
        // The run goes round past the end of the order when the end radial's
        // angle is below the start's.
        if (count < 0 || (count == 0 && table->AngleBelow(vx, vy, ux, uy)))
            count += size;
        if (first == size)
            first = 0;
        const uint32_t brush = run[k].rgb;
        for (int j = 0, i = first; j < count; ++j) {
            const PieAngleTable::Pixel &p = pixels[i];
            put(p.x, p.y, pen && edge(p.side, first, count) ? penRgb : brush);
            if (++i == size)
                i = 0;
        }
    }
    // The centre lies in every wedge: the last one drawn owns it.
    if (table->HasCentre()) {
        const int c = table->CentreXY();
        put(c, c, pen && edge(table->CentreSides(), first, count) ? penRgb : run[n - 1].rgb);
    }
    return true;
}

// Draws an elliptic figure into the box, when the context draws and the box
// holds a pixel.
template <typename Draw>
BOOL drawInBox(HDC hdc, int left, int top, int right, int bottom, Draw draw)
{
    DeviceContext *dc = gdi::FindDC(hdc);
    if (!dc)
        return FALSE;
    if (!dc->Begin())
        return TRUE;
    const ShapeBox box = shapeBox(dc, left, top, right, bottom);
    if (box.r > box.l && box.b > box.t)
        draw(dc, box);
    return TRUE;
}

} // namespace

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    return drawInBox(hdc, left, top, right, bottom, [](DeviceContext *dc, const ShapeBox &box) {
        fillEllipticFigure(dc, box, [](double, double) { return true; });
    });
}

BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2)
{
    return drawInBox(hdc, left, top, right, bottom,
                     [&](DeviceContext *dc, const ShapeBox &box) { drawPie(dc, box, xr1, yr1, xr2, yr2); });
}

BOOL PieWedges(HDC hdc, int left, int top, int right, int bottom, const PieWedge *wedges, int count)
{
    DeviceContext *dc = gdi::FindDC(hdc);
    if (!dc || count < 0 || (count > 0 && !wedges))
        return FALSE;
    if (count == 0)
        return TRUE;
    // The few wedges of a chart on the stack, made as they are filled in.
    using Wedge = PieWedgeLook;
    alignas(Wedge) unsigned char smallWedges[32 * sizeof(Wedge)];
    std::vector<Wedge> largeWedges;
    Wedge *all = reinterpret_cast<Wedge *>(smallWedges);
    if (size_t(count) > 32) {
        largeWedges.resize(size_t(count));
        all = largeWedges.data();
    }
    if (!dc->Begin())
        return TRUE;
    const ShapeBox box = shapeBox(dc, left, top, right, bottom);
    if (box.r <= box.l || box.b <= box.t)
        return TRUE;
    for (int i = 0; i < count; ++i) {
        const PieWedge &w = wedges[i];
        std::construct_at(all + i, Wedge{gdi::ToPixel(ColorRefToRgb(w.colour)),
                                         PieRadials(box, w.start.x, w.start.y, w.end.x, w.end.y)});
    }
    // One pass stands for the wedges drawn one over the other where the
    // last one drawn on a pixel decides it alone: under the copy raster
    // operation. A whole ellipse with its closing radial (a line that may
    // leave the ellipse) is drawn as Pie draws it, after the wedges before
    // it.
    int first = count;
    if (dc->rop2 == R2_COPYPEN) {
        first = 0;
        for (int i = 0; i < count; ++i)
            if (all[i].radials.whole)
                first = i + 1;
    }
    if (first > 0) {
        // The context's own brush, as the wedges leave it.
        const bool savedNull = dc->brushNull;
        const int savedHatch = dc->brushHatch;
        const uint32_t savedRgb = dc->brushRgb;
        dc->brushNull = false;
        dc->brushHatch = -1;
        for (int i = 0; i < first; ++i) {
            dc->brushRgb = all[i].rgb;
            drawPie(dc, box, wedges[i].start.x, wedges[i].start.y, wedges[i].end.x, wedges[i].end.y);
        }
        dc->brushNull = savedNull;
        dc->brushHatch = savedHatch;
        dc->brushRgb = savedRgb;
    }
    if (first < count && fillWedgesByAngle(dc, box, wedges + first, all + first, count - first))
        return TRUE;
    // The mask names a pixel's owner in a byte: up to 255 wedges a pass.
    constexpr int kPass = 255;
    for (int from = first; from < count; from += kPass) {
        const Wedge *run = all + from; // owner k is run[k - 1]
        const int n = std::min(kPass, count - from);
        fillEllipticFigures(
            dc, box,
            [run, n](double dx, double dy) {
                for (int k = n; k > 0; --k)
                    if (run[k - 1].radials.Holds(dx, dy))
                        return k;
                return 0;
            },
            [run](uint8_t k, double dx, double dy) { return run[k - 1].radials.Holds(dx, dy); },
            [run](uint8_t k) { return &run[k - 1].rgb; });
    }
    return TRUE;
}

UINT SetTextAlign(HDC hdc, UINT align)
{
    DeviceContext *dc = gdi::FindDC(hdc);
    const UINT horizontal = align & TA_CENTER, vertical = align & TA_BASELINE;
    if (!dc || (align & ~(TA_CENTER | TA_BASELINE)) != 0 || horizontal == 4 || vertical == 16)
        return GDI_TEXTALIGN_ERROR;
    const UINT old = dc->textAlign;
    dc->textAlign = align;
    return old;
}

UINT GetTextAlign(HDC hdc) { return setting(hdc, &DeviceContext::textAlign, GDI_TEXTALIGN_ERROR); }

int GetDeviceCaps(HDC hdc, int index)
{
    const DeviceContext *dc = gdi::FindDC(hdc);
    if (!dc)
        return 0;
    if (dc->device)
        return dc->device->Caps(index);
    // Every other raster context here is compatible with the screen.
    switch (index) {
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    default:
        return ScreenMetric(index);
    }
}
