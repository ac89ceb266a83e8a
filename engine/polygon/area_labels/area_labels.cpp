#include "engine/polygon/area_labels/area_labels.h"

#include "engine/geometry/point_set.h"
#include "engine/kernel/map_obj_arr.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/window_record.h"
#include "engine/polygon/cutting/cutting_tools.h"
#include "engine/polygon/cutting/polyline_cut.h"
#include "engine/view/clipping/object_points.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/editing/window_level/view_window.h"
#include "engine/editing/window_level/window_shapes.h"
#include "platform/bitblt.h"
#include "platform/child_window.h"
#include "platform/dc.h"
#include "platform/font.h"
#include "platform/gdi_objects.h"
#include "platform/system_colors.h"
#include "platform/window_dc.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// What a label keeps: the parent's pixels under it, and what the label
// last left on them.
struct SavedBackground {
    QImage background;
    QImage shown;
    RECT rect{0, 0, 0, 0};
};

// The label's rectangle with the one extra row and column its background
// covers.
RECT BackgroundRect(HWND label)
{
    RECT r{0, 0, 0, 0};
    GetChildWindowRect(label, &r);
    return {r.left, r.top, r.right + 1, r.bottom + 1};
}

// The parent's pixels in the rectangle (a null image when they cannot be
// read).
QImage ParentPixels(HWND parent, const RECT &r)
{
    QImage pixels(int(r.right - r.left), int(r.bottom - r.top), QImage::Format_RGB32);
    if (pixels.isNull())
        return pixels;
    const HDC parentDc = GetDC(parent);
    if (!parentDc)
        return QImage();
    const HDC dc = CreateImageDC(&pixels);
    if (dc) {
        BitBlt(dc, 0, 0, pixels.width(), pixels.height(), parentDc, int(r.left), int(r.top), SRCCOPY);
        DeleteDC(dc);
    }
    ReleaseDC(parent, parentDc);
    return dc ? pixels : QImage();
}

void SaveBackground(HWND label, SavedBackground &saved)
{
    saved.rect = BackgroundRect(label);
    saved.background = ParentPixels(GetParent(label), saved.rect);
}

// The parent draws on under the label while it stands: the map drawn anew
// at each step of a move, the rubber lines inverted at each step of a drag.
// A pixel that no longer shows what the label left there is what the parent
// drew since, and goes into the background: the map drawn anew takes the
// label's text away, and its pixels stand as drawn; an inverting line
// leaves most of the text standing, and inverts the background as it did
// the text (background ^ shown ^ now).
void TakeParentsDrawing(HWND parent, SavedBackground &saved)
{
    if (saved.background.isNull() || saved.shown.isNull())
        return;
    const QImage now = ParentPixels(parent, saved.rect);
    if (now.size() != saved.shown.size() || now.size() != saved.background.size())
        return;
    qsizetype changed = 0;
    for (int y = 0; y < now.height(); ++y)
        for (int x = 0; x < now.width(); ++x)
            changed += now.pixel(x, y) != saved.shown.pixel(x, y);
    const bool drawnAnew = changed * 2 > qsizetype(now.width()) * now.height();
    for (int y = 0; y < now.height(); ++y)
        for (int x = 0; x < now.width(); ++x) {
            const QRgb was = saved.shown.pixel(x, y), is = now.pixel(x, y);
            if (was == is)
                continue;
            const QRgb inverted = saved.background.pixel(x, y) ^ was ^ is;
            saved.background.setPixel(
                x, y, drawnAnew ? is : qRgb(qRed(inverted), qGreen(inverted), qBlue(inverted)));
        }
}

void RestoreBackground(HWND label, SavedBackground &saved)
{
    const HWND parent = GetParent(label);
    TakeParentsDrawing(parent, saved);
    if (!saved.background.isNull()) {
        if (const HDC parentDc = GetDC(parent)) {
            if (const HDC dc = CreateImageDC(&saved.background)) {
                BitBlt(parentDc, int(saved.rect.left), int(saved.rect.top), saved.background.width(),
                       saved.background.height(), dc, 0, 0, SRCCOPY);
                DeleteDC(dc);
            }
            ReleaseDC(parent, parentDc);
            InvalidateRect(parent, &saved.rect, FALSE);
        }
    }
    saved = {};
}

// The label's text on the parent's surface where the label stands, in the
// tooltip colours, and the same colours for its screen label.
void PaintLabel(HWND label, SavedBackground &saved)
{
    const HWND parent = GetParent(label);
    TakeParentsDrawing(parent, saved);
    const COLORREF text = GetSysColor(COLOR_INFOTEXT), background = GetSysColor(COLOR_INFOBK);
    SetChildWindowColors(label, text, background);
    RECT r{0, 0, 0, 0};
    GetChildWindowRect(label, &r);
    const HDC dc = GetDC(parent);
    if (!dc)
        return;
    const std::string value = GetChildWindowText(label);
    SetBkMode(dc, OPAQUE);
    SetTextColor(dc, text);
    SetBkColor(dc, background);
    TextOutA(dc, int(r.left), int(r.top), value.c_str(), int(value.size()));
    ReleaseDC(parent, dc);
    saved.shown = ParentPixels(parent, saved.rect);
    InvalidateRect(parent, &r, FALSE);
}

LRESULT AreaLabelProc(const std::shared_ptr<SavedBackground> &saved, HWND label, UINT msg)
{
    switch (msg) {
    case WM_CREATE:
        SaveBackground(label, *saved);
        PaintLabel(label, *saved);
        return 0;
    case WM_PAINT:
        PaintLabel(label, *saved);
        return 0;
    case WM_DESTROY:
        RestoreBackground(label, *saved);
        return 0;
    default:
        return 0;
    }
}

// The middle of a label's rectangle (its sums taken in 64 bits).
POINT RectCentre(const RECT &r)
{
    return {LONG((int64_t(r.left) + r.right) / 2), LONG((int64_t(r.top) + r.bottom) / 2)};
}

void DestroyLabels(HWND labels[3])
{
    for (int i = 0; i < 3; ++i) {
        if (labels[i] && IsWindow(labels[i]))
            DestroyWindow(labels[i]);
        labels[i] = 0;
    }
}

} // namespace

HWND AreaLabelCreate(HWND parent, int x, int y, const std::string &text)
{
    SIZE size{0, 0};
    if (const HDC dc = GetDC(parent)) {
        GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
        ReleaseDC(parent, dc);
    }
    // Centred on the point, the text's size whole: about a point at the
    // ends of the window's 32-bit range (a part far off the window) the
    // rectangle is moved inwards, with room for the extra row and column
    // of its background, rather than wrapped round.
    const auto start = [](int centre, LONG extent) {
        const int64_t first = int64_t(centre) - extent / 2;
        return LONG(std::clamp<int64_t>(first, INT32_MIN, int64_t(INT32_MAX) - extent - 1));
    };
    size.cx = std::clamp<LONG>(size.cx, 0, INT32_MAX / 2);
    size.cy = std::clamp<LONG>(size.cy, 0, INT32_MAX / 2);
    RECT r;
    r.left = start(x, size.cx);
    r.right = r.left + size.cx;
    r.top = start(y, size.cy);
    r.bottom = r.top + size.cy;
    const auto saved = std::make_shared<SavedBackground>();
    return CreateChildWindow(parent, r, text, [saved](HWND label, UINT msg, WPARAM, LPARAM) -> LRESULT {
        return AreaLabelProc(saved, label, msg);
    });
}

void AreaLabelUpdate(HWND *label, int x, int y, const std::string &text)
{
    if (!label || !IsWindow(*label) || !GetParent(*label))
        return;
    RECT r{0, 0, 0, 0};
    GetChildWindowRect(*label, &r);
    const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    if (inside && GetChildWindowText(*label).size() == text.size()) {
        SetChildWindowText(*label, text.c_str());
        SendMessageA(*label, WM_PAINT, 0, 0);
        return;
    }
    const HWND parent = GetParent(*label);
    DestroyWindow(*label);
    *label = AreaLabelCreate(parent, x, y, text);
}

bool PolygonVisibleCentroid(HWND window, OBJHANDLE polygon, POINT *point)
{
    _WNDRES *rec = GetWndRes(window);
    PointList points;
    if (!rec || !rec->kernel || !rec->displayView || !point ||
        !ReadPointSet(rec->kernel, polygon, CLASS_POLYGON, points) || points.empty())
        return false;
    PointList kept;
    for (const MAP_COORDPT &p : points)
        if (PM_PointInClipRect(rec->displayView, &p))
            kept.push_back(p);
    MAP_COORDPT centre = points.front();
    if (kept.size() >= 3) {
        double sum = 0, sx = 0, sy = 0;
        const double x0 = kept[0].x, y0 = kept[0].y;
        for (size_t k = 1; k + 1 < kept.size(); ++k) {
            const double xk = kept[k].x, yk = kept[k].y, xn = kept[k + 1].x, yn = kept[k + 1].y;
            const double c = (xk - x0) * (yn - y0) - (yk - y0) * (xn - x0);
            sum += c;
            sx += (x0 + xk + xn) * c;
            sy += (y0 + yk + yn) * c;
        }
        // Kept corners that run across each other (a bow tie whose halves
        // almost cancel) put the centroid far outside them, even past the
        // 32-bit range: the first point stands in for it then, as when too
        // few corners show.
        double left = x0, right = x0, bottom = y0, top = y0;
        for (const MAP_COORDPT &p : kept) {
            left = std::min(left, double(p.x));
            right = std::max(right, double(p.x));
            bottom = std::min(bottom, double(p.y));
            top = std::max(top, double(p.y));
        }
        const double cx = sum != 0 ? sx / (3 * sum) : 0, cy = sum != 0 ? sy / (3 * sum) : 0;
        if (sum != 0 && cx >= left && cx <= right && cy >= bottom && cy <= top)
            centre = {int32_t(cx), int32_t(cy)};
    }
    return PM_MapToWindow(rec->displayView, &centre, point, 1) != 0;
}

namespace {

bool FeatureOn(_WNDRES *rec)
{
    uint32_t value = 0;
    return rec->settingsKey &&
           rec->settingsKey->GetValue("Settings", "Calculate Parts of Dividing Polygon Area", &value, 0) &&
           value != 0;
}

// The polygon's measuring pieces; the caller deletes them.
CMapObjArr MeasuringPieces(HWND window, OBJHANDLE polygon, OBJHANDLE polyline)
{
    CMapObjArr pieces;
    CutPolygonAlongPolyline(window, polygon, polyline, &pieces);
    return pieces;
}

void DeletePieces(OBJectKernel *kernel, const CMapObjArr &pieces)
{
    for (int32_t i = 0; i < pieces.GetSize(); ++i)
        OBJectDelete(kernel, pieces[i]);
}

std::string AreaText(HWND window, const _WNDRES *rec, double area)
{
    char text[256] = {};
    PM_MeasureToText(window, rec->displayView, rec->displayView->projection.areaUnit, area, text);
    std::string out(text);
    out.erase(0, out.find_first_not_of(' '));
    return out;
}

} // namespace

int CalculatePartsOfPolygonArea(HWND window, OBJHANDLE polyline, HWND labels[3])
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel || !rec->displayView || !labels || !FeatureOn(rec))
        return 0;
    OBJectKernel *kernel = rec->kernel;
    if (!polyline) {
        DestroyLabels(labels);
        return 0;
    }
    if (GetOBJectClassID(kernel, polyline) != CLASS_POLYLINE)
        return 0;

    // The polygon the line divides most: the largest area, a tenth of it
    // where the line only enters.
    std::array<OBJHANDLE, 20> neighbours{};
    int32_t found = 0;
    const int32_t n =
        map_get_Neighbours(window, &polyline, 1, &found, neighbours.data(), int32_t(neighbours.size()));
    OBJHANDLE winner = 0;
    double best = 0;
    for (int32_t i = 0; i < n && i < int32_t(neighbours.size()); ++i) {
        const OBJHANDLE polygon = neighbours[size_t(i)];
        if (GetOBJectClassID(kernel, polygon) != CLASS_POLYGON)
            continue;
        const CMapObjArr pieces = MeasuringPieces(window, polygon, polyline);
        DeletePieces(kernel, pieces);
        if (pieces.IsEmpty())
            continue;
        double weight = PolygonAreaInUnits(kernel, polygon);
        if (pieces.GetSize() == 1)
            weight /= 10;
        if (weight > best) {
            best = weight;
            winner = polygon;
        }
    }
    if (!winner || best <= 0) {
        DestroyLabels(labels);
        return 0;
    }

    const CMapObjArr pieces = MeasuringPieces(window, winner, polyline);
    std::array<double, 3> areas{};
    std::array<OBJHANDLE, 3> parts{};
    for (int32_t i = 0; i < pieces.GetSize(); ++i) {
        const double area = PolygonAreaInUnits(kernel, pieces[i]);
        for (size_t slot = 0; slot < 3; ++slot)
            if (area > areas[slot]) {
                for (size_t k = 2; k > slot; --k) {
                    areas[k] = areas[k - 1];
                    parts[k] = parts[k - 1];
                }
                areas[slot] = area;
                parts[slot] = pieces[i];
                break;
            }
    }
    // The labels stay while each still stands inside its part.
    size_t passed = 0;
    for (; passed < 3; ++passed) {
        if (areas[passed] <= 0) {
            if (labels[passed] && IsWindow(labels[passed]))
                DestroyWindow(labels[passed]);
            labels[passed] = 0;
            continue;
        }
        RECT r{0, 0, 0, 0};
        if (!labels[passed] || !GetChildWindowRect(labels[passed], &r))
            break;
        const POINT centre = RectCentre(r);
        MAP_COORDPT mapCentre{};
        PM_WindowToMap(rec->displayView, &centre, &mapCentre, 1);
        if (!PM_PointInClipRect(rec->displayView, &mapCentre) ||
            !PolygonContainsPoint(kernel, parts[passed], &mapCentre))
            break;
    }
    if (passed < 3) {
        DestroyLabels(labels);
        for (size_t slot = 0; slot < 3; ++slot) {
            POINT at{0, 0};
            if (areas[slot] > 0 && PolygonVisibleCentroid(window, parts[slot], &at))
                labels[slot] =
                    AreaLabelCreate(window, int(at.x), int(at.y), AreaText(window, rec, areas[slot]));
        }
    }
    for (size_t slot = 0; slot < 3; ++slot) {
        RECT r{0, 0, 0, 0};
        if (areas[slot] > 0 && labels[slot] && GetChildWindowRect(labels[slot], &r)) {
            const POINT centre = RectCentre(r);
            AreaLabelUpdate(&labels[slot], int(centre.x), int(centre.y), AreaText(window, rec, areas[slot]));
        }
    }
    DeletePieces(kernel, pieces);
    return 1;
}
