/*
 * Reads and changes where a text stands: its anchor and rotation, a shift, a fit into a new
 * rectangle, and two hit tests. Every function starts from TextObjectLock and gives up when it
 * yields null. Changes to the anchor or size are made on a loaded copy, stored back whole, and
 * then announced with GRM_INVALIDATE, so the handler finds the new values in the record.
 */
#include "engine/kernel/graph_object.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/window_record.h"
#include "engine/view/text/text_internal.h"
#include "engine/view/viewrecord/view_transforms.h"

#include <cstdlib>

namespace {

// Equal, or both coordinates within the tolerance.
bool near(POINT a, POINT b, int64_t tolerance)
{
    // The differences are taken in 64 bits, so far-apart points cannot overflow. The zone is a
    // square: with tolerance 3 an offset of (3, 3) still counts.
    return std::llabs(int64_t(a.x) - b.x) <= tolerance && std::llabs(int64_t(a.y) - b.y) <= tolerance;
}

// Stops at the int32 limits instead of wrapping: 2147483647 moved by 5 stays 2147483647.
int32_t moved(int32_t v, int32_t d) { return textobj::Clamp32(int64_t(v) + d); }

} // namespace

int TextObjectPositionSet(OBJectKernel *kernel, OBJHANDLE text, int32_t x, int32_t y)
{
    char *p = TextObjectLock(kernel, text);
    if (!p)
        return 0;
    TextObjectData d = TextRecordLoad(p);
    // Only the anchor changes; offset and bound keep their values until TextObjectRecalcRect
    // derives them again.
    d.anchorX = x;
    d.anchorY = y;
    TextRecordStore(p, d);
    SendOBJectMessage(kernel, text, text, 0, GRM_INVALIDATE, 0, 0);
    return 1;
}

int TextObjectPositionGet(OBJectKernel *kernel, OBJHANDLE text, int32_t *x, int32_t *y)
{
    const char *p = TextObjectLock(kernel, text);
    if (!p)
        return 0;
    const TextObjectData d = TextRecordLoad(p);
    if (x)
        *x = d.anchorX;
    if (y)
        *y = d.anchorY;
    return 1;
}

int TextObjectRotationSet(OBJectKernel *kernel, OBJHANDLE text, int32_t rotation)
{
    char *p = TextObjectLock(kernel, text);
    if (!p)
        return 0;
    // Sends no message and leaves the bound alone; the turned rectangle comes from a later
    // TextObjectRecalcRect.
    StoreField(p, offsetof(TextObjectData, rotation), rotation);
    return 1;
}

int TextObjectRotationGet(OBJectKernel *kernel, OBJHANDLE text, int32_t *rotation)
{
    const char *p = TextObjectLock(kernel, text);
    if (!p)
        return 0;
    if (rotation)
        *rotation = LoadField<int32_t>(p, offsetof(TextObjectData, rotation));
    return 1;
}

int TextObjectEscapementGet(OBJectKernel *kernel, OBJHANDLE text, int32_t *escapement)
{
    if (!TextObjectLock(kernel, text))
        return 0;
    if (escapement)
        *escapement = 0; // not stored: the rotation turns the text
    return 1;
}

int TextObjectMove(OBJectKernel *kernel, OBJHANDLE text, int32_t dx, int32_t dy)
{
    char *p = TextObjectLock(kernel, text);
    if (!p)
        return 0;
    TextObjectData d = TextRecordLoad(p);
    d.anchorX = moved(d.anchorX, dx);
    d.anchorY = moved(d.anchorY, dy);
    // The bound shifts with the anchor, and the offset is relative to the anchor, so nothing needs
    // measuring again.
    WorldRectMove(&d.bound, dx, dy);
    TextRecordStore(p, d);
    SendOBJectMessage(kernel, text, text, 0, GRM_INVALIDATE, 0, 0);
    return 1;
}

void TextObjectZoom(HWND window, OBJHANDLE text, const MAP_COORDRECT *r)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !r)
        return;
    OBJectKernel *kernel = rec->kernel;
    if (!TextObjectLock(kernel, text))
        return;
    // Taken before any change: its height is the divisor of the scale, and it goes out with the
    // final message as the rectangle the text leaves.
    _COORDRECT old{};
    SendOBJectMessage(kernel, text, text, 0, GRM_GETBOUNDRECT, 0, LPARAM(&old));
    // Locked again rather than kept across the message, so the pointer does not depend on what its
    // handling did.
    char *p = TextObjectLock(kernel, text);
    if (!p)
        return;
    TextObjectData d = TextRecordLoad(p);
    // A text without height (an empty one) has no scale to fit by: its size
    // stays, and only the anchor moves.
    const int64_t oldHeight = int64_t(old.y2) - old.y1;
    if (oldHeight != 0) {
        // A rectangle squeezed to nothing (a corner dragged onto the opposite
        // edge) would leave a text of size 0 that draws nothing and cannot be
        // picked again: a sized text keeps at least one unit of each height.
        const auto keepSized = [](int32_t was, int32_t scaled) {
            return was != 0 && scaled == 0 ? (was > 0 ? 1 : -1) : scaled;
        };
        // Only the heights set the scale. From 200 to 100 units f is 0.5, so size 12 becomes 6;
        // size 1 would truncate to 0 and is kept at 1. A mapHeight of 0, not computed yet, stays
        // 0.
        const double f = double(int64_t(r->y2) - r->y1) / double(oldHeight);
        d.size = int16_t(keepSized(d.size, textobj::Clamp16(truncToInt32(d.size * f))));
        d.mapHeight = keepSized(d.mapHeight, truncToInt32(d.mapHeight * f));
    }
    // The anchor goes to the side or middle of the new rectangle that the alignment names; right
    // and bottom win over centring. Map y grows upwards, so y1 is the bottom edge.
    if (d.flags & TEXT_ALIGN_RIGHT)
        d.anchorX = r->x2;
    else if (d.flags & TEXT_ALIGN_HCENTER)
        d.anchorX = int32_t((int64_t(r->x1) + r->x2) / 2);
    else
        d.anchorX = r->x1;
    if (d.flags & TEXT_ALIGN_BOTTOM)
        d.anchorY = r->y1;
    else if (d.flags & TEXT_ALIGN_VCENTER)
        d.anchorY = int32_t((int64_t(r->y1) + r->y2) / 2);
    else
        d.anchorY = r->y2;
    TextRecordStore(p, d);
    // Must follow the store, because it loads the record afresh. The bound then comes from the
    // measured font and may differ from r.
    TextObjectRecalcRect(window, text);
    SendOBJectMessage(kernel, text, text, 0, GRM_INVALIDATE, 0, LPARAM(&old));
}

int TextObjectFindVertex(OBJectKernel *kernel, OBJHANDLE text, const PresentationManager *view, int x, int y,
                         _COORDPT *out, int32_t radius)
{
    const char *p = TextObjectLock(kernel, text);
    if (!p || !view)
        return 0;
    // A negative radius asks for the view's own; 0 demands the exact pixel.
    if (radius < 0)
        radius = int32_t(PM_GetRadius(view));
    const TextObjectData d = TextRecordLoad(p);
    const _COORDRECT &b = d.bound;
    // The corners (left, top), (right, top), (right, bottom), (left, bottom)
    // before the anchor: a corner wins when both are near.
    const MAP_COORDPT candidates[5] = {
        {b.x1, b.y2}, {b.x2, b.y2}, {b.x2, b.y1}, {b.x1, b.y1}, {d.anchorX, d.anchorY}};
    POINT pixels[5]{};
    // Compared in window pixels, so the radius means the same at any scale, while the caller gets
    // the map point.
    PM_MapToWindow(view, candidates, pixels, 5);
    for (int i = 0; i < 5; ++i)
        if (near(pixels[i], POINT{x, y}, radius)) {
            if (out)
                *out = candidates[i];
            return 1;
        }
    return 0;
}

int TextObjectContainsPoint(OBJectKernel *kernel, OBJHANDLE text, int32_t x, int32_t y)
{
    const char *p = TextObjectLock(kernel, text);
    if (!p)
        return 0;
    const _COORDRECT b = TextRecordLoad(p).bound;
    // Tests the upright stored bound, so a point in an empty corner beside a rotated text also
    // counts.
    return RectHolds(b, MAP_COORDPT{x, y}) ? 1 : 0;
}
