/*
 * Works out where a drag would put the selection's bounding rectangle and keeps the page's nail in
 * step with it. The start notes the four corners and the nail, then runs the first step itself.
 * Each step works afresh from the noted corners, so rounding does not build up, and ends by
 * filling the window corners that the drawing reads. Restoring the nail relies on the record noted
 * at the start.
 */
#include "control/tools/move_preview.h"

#include "engine/editing/tools/nail.h"
#include "engine/editing/tools/transform.h"
#include "engine/kernel/window_record.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/editing/window_level/page.h"
#include "engine/editing/window_level/window_children.h"
#include "engine/editing/window_level/window_selection.h"
#include "engine/window/wndres.h"
#include "platform/dc.h"
#include "platform/gdi_objects.h"
#include "platform/key_state.h"
#include "platform/system_colors.h"
#include "platform/window_dc.h"

#include <cmath>

namespace {

// 0.017453292222222222: the engine's degrees-to-radians factor of the drag.
constexpr double kDegreesToRadians = 0.017453292222222222;

OBJectKernel *kernelOf(HWND window)
{
    _WNDRES *record = GetWndRes(window);
    return record ? record->kernel : nullptr;
}

PresentationManager *viewOf(HWND window)
{
    _WNDRES *record = GetWndRes(window);
    return record ? record->displayView : nullptr;
}

// Takes off whole turns and keeps the sign: 725 becomes 5, -400 becomes -40, and exactly 360 stays
// 360.
double FoldInto360(double angle)
{
    while (angle > 360.0)
        angle -= 360.0;
    while (angle < -360.0)
        angle += 360.0;
    return angle;
}

} // namespace

int MovePreview::MovePreviewStart(HWND w, const MAP_COORDPT &s)
{
    PresentationManager *view = viewOf(w);
    OBJectKernel *kernel = kernelOf(w);
    if (!w || !view || !kernel)
        return 0;
    int32_t count = 0;
    OBJHANDLE only = 0;
    MAP_COORDRECT bounds{};
    // A refusal up to this point comes before any field or the nail is written, so the values of
    // an earlier drag stay.
    if (!map_selection_Get(w, &count, &only, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           &bounds, 0) ||
        count < 1)
        return 0;
    window = w;
    const int type = count == 1 ? map_object_type_Get(w, only) : MOT_NONE;
    const OBJHANDLE nail = GetNailOBJFromPage(w);
    NailRecord record{};
    nailNoted = false;
    if (nail && NailRead(kernel, nail, &record)) {
        // Noted before the press writes its point and the move-only flag: a
        // drag refused at its end leaves the nail, saved with the map, as
        // the press found it.
        nailAtStart = record;
        nailNoted = true;
        record.reference = s;
        // With the page or the nail itself selected, this flag makes the steps leave the nail
        // alone and simply shift the corners.
        record.moveOnly = (type == MOT_PAGE || type == MOT_NAIL) ? 1 : 0;
        NailWrite(kernel, nail, record);
    }
    pageMode = type == MOT_PAGE ? 1 : 0;
    start = s;
    if (pageMode) {
        PageRecord page{};
        if (PageRead(kernel, only, &page))
            bounds = page.page;
        // The page's corners are world coordinates, so the start point must be too; the nail's
        // reference above keeps map coordinates.
        PM_MapToWorld(view, &s, &start, 1);
    }
    // The corners go round the rectangle in order, so joining them draws its sides and not its
    // diagonals.
    startCorners[0] = {bounds.x1, bounds.y2};
    startCorners[1] = {bounds.x2, bounds.y2};
    startCorners[2] = {bounds.x2, bounds.y1};
    startCorners[3] = {bounds.x1, bounds.y1};
    for (int i = 0; i < 4; ++i)
        movedCorners[i] = startCorners[i];
    current = start;
    moveX = moveY = 0;
    xLock = (GetKeyState('X') & 0x8000) != 0;
    yLock = (GetKeyState('Y') & 0x8000) != 0;
    // A key already held at the press locks its axis to the start point, since the step then sees
    // no fresh key press.
    lockedX = start.x;
    lockedY = start.y;
    // The point goes in unconverted, because the step does its own world conversion in page mode.
    MovePreviewStep(s);
    return 1;
}

int MovePreview::MovePreviewStep(const MAP_COORDPT &mapPoint)
{
    PresentationManager *view = viewOf(window);
    OBJectKernel *kernel = kernelOf(window);
    if (!view || !kernel)
        return 0;
    MAP_COORDPT p = mapPoint;
    if (pageMode)
        PM_MapToWorld(view, &mapPoint, &p, 1);
    // A key that goes down during the drag locks its axis where the drag
    // stands then; one let go frees it.
    const bool xDown = (GetKeyState('X') & 0x8000) != 0;
    const bool yDown = (GetKeyState('Y') & 0x8000) != 0;
    if (xDown && !xLock)
        lockedX = current.x;
    if (yDown && !yLock)
        lockedY = current.y;
    xLock = xDown;
    yLock = yDown;
    if (xLock)
        p.x = lockedX;
    if (yLock)
        p.y = lockedY;
    // Set only after the lock tests, which need the previous point: if X goes down with current.x
    // at 140 and the mouse now at 150, p.x becomes 140.
    current = p;

    const OBJHANDLE nail = GetNailOBJFromPage(window);
    NailRecord n{};
    const bool haveNail = nail && NailRead(kernel, nail, &n) && !(n.moveOnly & 1);
    auto shifted = [&] {
        // The sum is taken in 64 bits because it can leave the 32-bit range on the way: 2000000000
        // + 1900000000 - 1890000000 gives 2010000000, which fits again.
        for (int i = 0; i < 4; ++i)
            movedCorners[i] = {int32_t(int64_t(startCorners[i].x) + p.x - start.x),
                               int32_t(int64_t(startCorners[i].y) + p.y - start.y)};
    };
    auto turned = [&](double angle, double scale) {
        for (int i = 0; i < 4; ++i)
            movedCorners[i] = startCorners[i];
        const double r = angle * kDegreesToRadians;
        GeomOperRotScal(&n.centre, movedCorners, 4, std::sin(r), std::cos(r), scale, scale, 0, 0);
        // The nail's reference point gets the same turn and scale as the corners and becomes its
        // drag point; the caller still has to write n.
        MAP_COORDPT drag = n.reference;
        GeomOperRotScal(&n.centre, &drag, 1, std::sin(r), std::cos(r), scale, scale, 0, 0);
        n.drag = drag;
    };
    if (!haveNail || (!n.rotationFree && !n.scalingFree)) {
        shifted();
        if (haveNail) {
            n.drag = p;
            NailWrite(kernel, nail, n);
        }
    } else if (n.rotationFree && n.scalingFree) {
        n.angle = FoldInto360(GetAngle2(window, nail, &p));
        n.scale = GetScale(window, nail, &p);
        turned(n.angle, n.scale);
        NailWrite(kernel, nail, n);
    } else if (n.scalingFree) {
        MAP_COORDPT onAxis = p;
        GetPrjPoint(window, nail, &p, &onAxis);
        const double dx = double(onAxis.x) - n.centre.x, dy = double(onAxis.y) - n.centre.y;
        const double rx = double(n.reference.x) - n.centre.x, ry = double(n.reference.y) - n.centre.y;
        const double reach = std::pow(rx, 2.0) + std::pow(ry, 2.0);
        // A press on the nail's centre gives no distance to scale by.
        double scale = 1.0;
        if (reach > 0) {
            scale = std::sqrt((std::pow(dx, 2.0) + std::pow(dy, 2.0)) / reach);
            // A point across the centre from the reference makes the scale negative. With the
            // centre at 0,0 and the reference at 30,40, reach is 2500: 60,80 gives sqrt(10000 /
            // 2500) = 2, and -60,-80 gives -2.
            if ((dx < 0) != (rx < 0) || (dy < 0) != (ry < 0))
                scale = -scale;
        }
        n.scale = scale;
        turned(0.0, scale);
        NailWrite(kernel, nail, n);
    } else {
        MAP_COORDPT onCircle = p;
        GetPrjPointCircle(window, nail, &p, &onCircle);
        n.angle = FoldInto360(GetAngle2(window, nail, &onCircle));
        turned(n.angle, 1.0);
        NailWrite(kernel, nail, n);
    }

    for (int i = 0; i < 4; ++i) {
        if (pageMode)
            PM_WorldToWindow(view, &movedCorners[i], &windowCorners[i], 1);
        else
            PM_MapToWindow(view, &movedCorners[i], &windowCorners[i], 1);
    }
    windowCorners[4] = windowCorners[0];
    // Taken from the point after locking, so an axis locked since the press gives 0.
    moveX = int32_t(int64_t(current.x) - start.x);
    moveY = int32_t(int64_t(current.y) - start.y);
    return 1;
}

void MovePreview::ToolDrawRubberBand(HDC dc) const
{
    if (!window || !dc)
        return;
    SurfaceDrawLock lock(dc);
    const HPEN pen = CreatePen(PS_DOT, 1, GetSysColor(COLOR_WINDOWTEXT));
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    // Drawing the same outline a second time in this mode brings the old pixels back.
    const int oldMode = SetROP2(dc, R2_NOTXORPEN);
    Polyline(dc, windowCorners, 5);
    SetROP2(dc, oldMode);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

int MovePreview::RestoreNail() const
{
    OBJectKernel *kernel = kernelOf(window);
    const OBJHANDLE nail = kernel ? GetNailOBJFromPage(window) : 0;
    if (!nailNoted || !nail)
        return 0;
    NailWrite(kernel, nail, nailAtStart);
    return 1;
}
