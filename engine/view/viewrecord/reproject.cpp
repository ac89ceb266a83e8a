#include "engine/view/viewrecord/reproject.h"

#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/window_record.h"
#include "engine/view/text/text_object.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/view/viewrecord/view_zoom.h"
#include "platform/wait_cursor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

// A thematic symbol's presentation type, after its graphical head.
constexpr size_t PRESENT_TYPE = 28;

// Objects below the layers: links of layer membership, leaves only.
constexpr uint16_t kLayerObjects = 0xC801;

_COORDRECT boundOf(OBJectKernel *kernel, OBJHANDLE h)
{
    _COORDRECT r;
    InitBoundRect(&r);
    SendOBJectMessage(kernel, h, h, 0, GRM_GETBOUNDRECT, 0, reinterpret_cast<LPARAM>(&r));
    return r;
}

void setBound(OBJectKernel *kernel, OBJHANDLE h, const _COORDRECT &r)
{
    SendOBJectMessage(kernel, h, h, 0, GRM_SETBOUNDRECT, 0, reinterpret_cast<LPARAM>(&r));
}

void invalidate(OBJectKernel *kernel, OBJHANDLE h, const _COORDRECT *old)
{
    SendOBJectMessage(kernel, h, h, 0, GRM_INVALIDATE, 0, reinterpret_cast<LPARAM>(old));
}

// Polygons and polylines: x and y of every stored point, whatever the
// point's size (points with heights are 12 bytes; z is left alone).
// Returns false when the module cut the object short.
bool reprojectPointSet(OBJectKernel *kernel, OBJHANDLE h, ProjectionTag &projection)
{
    char *fixed = OBJectLock(kernel, h);
    if (!fixed)
        return true;
    const _COORDRECT old = boundOf(kernel, h);
    const uint32_t count = LoadField<uint32_t>(fixed, PS_COUNT);
    const bool heights = LoadField<uint16_t>(fixed, PS_ZFLAGS) & 1;
    const size_t stride = heights ? 12 : 8;
    const uint32_t space = DataSpaceSize(kernel, h);
    const uint32_t n = uint32_t(std::min<uint64_t>(count, space / stride));
    std::vector<MAP_COORDPT> points(n);
    char *data = DataSpaceBegin(fixed);
    for (uint32_t i = 0; i < n; ++i)
        std::memcpy(&points[i], data + i * stride, sizeof(MAP_COORDPT));
    const int32_t converted =
        n ? projection.Forward(projection.hInstanceData, points.data(), points.data(), int32_t(n)) : 0;
    const uint32_t kept = converted >= 0 && uint32_t(converted) < n ? uint32_t(converted) : n;
    _COORDRECT bound;
    InitBoundRect(&bound);
    for (uint32_t i = 0; i < kept; ++i) {
        std::memcpy(data + i * stride, &points[i], sizeof(MAP_COORDPT));
        PtToBoundRect(&bound, &points[i]);
    }
    if (kept != count)
        StoreField(fixed, PS_COUNT, kept);
    setBound(kernel, h, bound);
    invalidate(kernel, h, &old);
    return kept == count;
}

// Objects placed by a rectangle only (legends, rasters): the rectangle
// through the view's sampled conversion.
void reprojectPlacement(OBJectKernel *kernel, OBJHANDLE h, const PresentationManager *view, bool passNew)
{
    const _COORDRECT old = boundOf(kernel, h);
    _COORDRECT moved = old;
    PM_MapToWorldRect(view, &old, &moved);
    setBound(kernel, h, moved);
    invalidate(kernel, h, passNew ? &moved : nullptr);
}

// Thematic symbols carry a map point first in their data; only the symbol
// types are converted. Whether the symbol moved.
bool reprojectSymbol(OBJectKernel *kernel, OBJHANDLE h, PresentationManager *view)
{
    char *fixed = OBJectLock(kernel, h);
    if (!fixed || DataSpaceSize(kernel, h) < sizeof(MAP_COORDPT) + 4)
        return false;
    // The type word follows the graphical head.
    const uint16_t type = LoadField<uint16_t>(fixed, PRESENT_TYPE);
    if (type != 1028 && type != 1029 && type != 1030)
        return false;
    MAP_COORDPT p;
    std::memcpy(&p, DataSpaceBegin(fixed), sizeof p);
    if (view->projection.Forward(view->projection.hInstanceData, &p, &p, 1) != 1)
        return false;
    std::memcpy(DataSpaceBegin(fixed), &p, sizeof p);
    reprojectPlacement(kernel, h, view, false);
    return true;
}

constexpr int64_t kMinimumHalfAxis = 10000;

// The two ends of a text's axis: a line through the middle of its box,
// along the text, whose direction in the new system gives its rotation.
std::array<MAP_COORDPT, 2> textAxis(const _COORDRECT &box, int32_t rotation)
{
    const int64_t cx = (int64_t(box.x1) + box.x2) / 2, cy = (int64_t(box.y1) + box.y2) / 2;
    const double dx = double(box.x2) - box.x1, dy = double(box.y1) - box.y2;
    // A text too small to have a box (no page scale yet) still needs an
    // axis long enough to give its direction to the tenth of a degree.
    const int64_t half = std::max<int64_t>(int64_t(std::sqrt(dx * dx + dy * dy)) / 2, kMinimumHalfAxis);
    const double a = rotation * (std::numbers::pi / 1800.0);
    const auto clamp = [](double v) { return int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX))); };
    return {MAP_COORDPT{clamp(cx - std::cos(a) * half), clamp(cy - std::sin(a) * half)},
            MAP_COORDPT{clamp(cx + std::cos(a) * half), clamp(cy + std::sin(a) * half)}};
}

// A text: its anchor is converted, and its rotation follows the direction
// its axis takes in the new system. A text anchored outside the module's
// domain is left whole in the old system (false): a turn or a box in the
// new one would put it half in each. turned tells whether its axis could be
// converted.
bool reprojectText(HWND window, OBJectKernel *kernel, OBJHANDLE h, ProjectionTag &projection, bool &turned)
{
    turned = false;
    const char *record = TextObjectLock(kernel, h);
    if (!record)
        return true;
    const TextObjectData text = TextRecordLoad(record);
    MAP_COORDPT anchor{text.anchorX, text.anchorY};
    if (projection.Forward(projection.hInstanceData, &anchor, &anchor, 1) != 1)
        return false;
    const _COORDRECT old = boundOf(kernel, h);

    std::array<MAP_COORDPT, 2> axis = textAxis(old, text.rotation);
    // An axis converted at one end only (the other outside the module's
    // domain) has no direction in the new system: the text keeps its
    // rotation rather than take the line to an unconverted point.
    turned = projection.Forward(projection.hInstanceData, axis.data(), axis.data(), 2) == 2;
    if (turned) {
        const double ax = double(axis[1].x) - axis[0].x, ay = double(axis[1].y) - axis[0].y;
        if (ax != 0 || ay != 0) {
            // Rounded to the tenth of a degree that the record keeps, and
            // kept in 0..3599, so that a text survives a conversion and its
            // inverse.
            int32_t tenths = int32_t(std::lround(std::atan2(ay, ax) * 1800.0 / std::numbers::pi));
            if (tenths < 0)
                tenths += 3600;
            TextObjectRotationSet(kernel, h, tenths % 3600);
        }
    }

    TextObjectPositionSet(kernel, h, anchor.x, anchor.y);
    if (char *fixed = TextObjectLock(kernel, h)) {
        // The map height follows from the size again in the new system.
        TextObjectData changed = TextRecordLoad(fixed);
        changed.mapHeight = 0;
        TextRecordStore(fixed, changed);
    }

    if (text.flags & TEXT_LOCK_SCREEN) {
        // A screen-locked text is measured again when it is drawn; until
        // then it keeps the converted span of its box. A box reaching
        // outside the domain moves with the anchor instead, rather than
        // span one corner in each system.
        MAP_COORDPT corners[2] = {{old.x1, old.y1}, {old.x2, old.y2}};
        if (projection.Forward(projection.hInstanceData, corners, corners, 2) != 2) {
            const int64_t dx = int64_t(anchor.x) - text.anchorX, dy = int64_t(anchor.y) - text.anchorY;
            const auto moved = [](int32_t v, int64_t by) {
                return int32_t(std::clamp<int64_t>(v + by, INT32_MIN, INT32_MAX));
            };
            corners[0] = {moved(old.x1, dx), moved(old.y1, dy)};
            corners[1] = {moved(old.x2, dx), moved(old.y2, dy)};
        }
        _COORDRECT spanned;
        InitBoundRect(&spanned);
        PtToBoundRect(&spanned, &corners[0]);
        PtToBoundRect(&spanned, &corners[1]);
        setBound(kernel, h, spanned);
    } else {
        TextObjectRecalcRect(window, h);
    }
    invalidate(kernel, h, &old);
    return true;
}

// Whether Forward converts every one of the points (a copy of them).
bool convertsAll(ProjectionTag &projection, std::vector<MAP_COORDPT> points)
{
    if (points.empty())
        return true;
    const int32_t n = int32_t(std::min<size_t>(points.size(), INT32_MAX));
    return projection.Forward(projection.hInstanceData, points.data(), points.data(), n) == n;
}

// The 28 samples of a rectangle, after the points before them.
void addRectSamples(std::vector<MAP_COORDPT> &points, const _COORDRECT &rect)
{
    MAP_COORDPT samples[28];
    PM_MapRectSamples(&rect, samples);
    points.insert(points.end(), std::begin(samples), std::end(samples));
}

// The points a conversion of the object passes to Forward, as it passes
// them (the axis and corners of a text, the samples of a placement
// rectangle); none for classes it leaves alone. A module converts point by
// point, so these convert whole exactly when each batch of them does.
std::vector<MAP_COORDPT> convertedPoints(OBJectKernel *kernel, OBJHANDLE h, uint16_t cls)
{
    std::vector<MAP_COORDPT> points;
    const char *fixed = OBJectLock(kernel, h);
    if (!fixed)
        return points;
    if (cls == CLASS_POLYGON || cls == CLASS_POLYLINE) {
        const uint32_t count = LoadField<uint32_t>(fixed, PS_COUNT);
        const size_t stride = (LoadField<uint16_t>(fixed, PS_ZFLAGS) & 1) ? 12 : 8;
        const uint32_t n = uint32_t(std::min<uint64_t>(count, DataSpaceSize(kernel, h) / stride));
        points.resize(n);
        const char *data = DataSpaceBegin(const_cast<char *>(fixed));
        for (uint32_t i = 0; i < n; ++i)
            std::memcpy(&points[i], data + i * stride, sizeof(MAP_COORDPT));
    } else if (cls == CLASS_TEXT) {
        const TextObjectData text = TextRecordLoad(fixed);
        const _COORDRECT box = boundOf(kernel, h);
        const std::array<MAP_COORDPT, 2> axis = textAxis(box, text.rotation);
        points.assign(axis.begin(), axis.end());
        points.push_back(MAP_COORDPT{text.anchorX, text.anchorY});
        if (text.flags & TEXT_LOCK_SCREEN) {
            points.push_back(MAP_COORDPT{box.x1, box.y1});
            points.push_back(MAP_COORDPT{box.x2, box.y2});
        }
    } else if (cls == CLASS_LEGEND || cls == CLASS_BITMAP) {
        addRectSamples(points, boundOf(kernel, h));
    } else if (cls == CLASS_PRESENT && DataSpaceSize(kernel, h) >= sizeof(MAP_COORDPT) + 4) {
        const uint16_t type = LoadField<uint16_t>(fixed, PRESENT_TYPE);
        if (type == 1028 || type == 1029 || type == 1030) {
            MAP_COORDPT p;
            std::memcpy(&p, DataSpaceBegin(const_cast<char *>(fixed)), sizeof p);
            points.push_back(p);
            addRectSamples(points, boundOf(kernel, h));
        }
    }
    return points;
}

} // namespace

int PM_ReprojectShortfalls(HWND window, ProjectionTag &projection)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel || !projection.hLib)
        return 0;
    OBJectKernel *kernel = rec->kernel;
    int shortfalls = 0;
    MAP_COORDPT origin, extension;
    if (PM_PageOrgExt(window, &origin, &extension) &&
        !convertsAll(
            projection,
            {origin, {int32_t(int64_t(origin.x) + extension.x), int32_t(int64_t(origin.y) + extension.y)}}))
        ++shortfalls;
    const OBJHANDLE layers = GetRootOBJKern(kernel, rec->rootObject, CLASS_LAYERS);
    const uint32_t count = layers ? GetChildrenOBJS(kernel, layers, kLayerObjects, 0, nullptr, 1) : 0;
    if (count == 0 || count == OBJ_INVALID)
        return shortfalls;
    std::vector<OBJHANDLE> objects(count);
    const uint32_t got = GetChildrenOBJS(kernel, layers, kLayerObjects, int32_t(count), objects.data(), 1);
    for (uint32_t i = 0; i < got && i < count; ++i)
        if (!convertsAll(projection,
                         convertedPoints(kernel, objects[i], GetOBJectClassID(kernel, objects[i]))))
            ++shortfalls;
    return shortfalls;
}

void PM_ReprojectPage(HWND window)
{
    _WNDRES *rec = GetWndRes(window);
    MAP_COORDPT origin, extension;
    // The page is the window's: its origin and extent come and go through
    // the window's services.
    if (!rec || !rec->displayView || !PM_PageOrgExt(window, &origin, &extension))
        return;
    PresentationManager *view = rec->displayView;
    MAP_COORDPT corners[2] = {
        origin, {int32_t(int64_t(origin.x) + extension.x), int32_t(int64_t(origin.y) + extension.y)}};
    if (view->projection.Forward(view->projection.hInstanceData, corners, corners, 2) != 2)
        return;
    const MAP_COORDPT moved{corners[0]};
    const MAP_COORDPT size{int32_t(int64_t(corners[1].x) - corners[0].x),
                           int32_t(int64_t(corners[1].y) - corners[0].y)};
    PM_PageSetOrgExt(window, &moved, &size);
}

int PM_ReprojectObjects(HWND window, int *unconverted)
{
    if (unconverted)
        *unconverted = 0;
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel || !rec->displayView)
        return 0;
    OBJectKernel *kernel = rec->kernel;
    PresentationManager *view = rec->displayView;
    const WaitCursor wait;
    // The page is converted even when there are no objects, so that a page
    // never stays in the old system while the document changes.
    PM_ReprojectPage(window);
    const OBJHANDLE layers = GetRootOBJKern(kernel, rec->rootObject, CLASS_LAYERS);
    const uint32_t count = layers ? GetChildrenOBJS(kernel, layers, kLayerObjects, 0, nullptr, 1) : 0;
    if (count == 0 || count == OBJ_INVALID)
        return 1;
    std::vector<OBJHANDLE> objects;
    try {
        objects.resize(count);
    } catch (const std::bad_alloc &) {
        return 0;
    }

    for (const OBJHANDLE layer : ReferenceTargets(kernel, layers, REF_LAYER_MEMBER)) {
        _COORDRECT empty;
        InitBoundRect(&empty);
        setBound(kernel, layer, empty);
    }

    const uint32_t got = GetChildrenOBJS(kernel, layers, kLayerObjects, int32_t(count), objects.data(), 1);
    int shortfalls = 0;
    for (uint32_t i = 0; i < got && i < count; ++i) {
        const OBJHANDLE h = objects[i];
        const uint16_t cls = GetOBJectClassID(kernel, h);
        bool whole = true, moved = false;
        if (cls == CLASS_POLYGON || cls == CLASS_POLYLINE) {
            whole = reprojectPointSet(kernel, h, view->projection);
            moved = true;
        } else if (cls == CLASS_TEXT) {
            moved = reprojectText(window, kernel, h, view->projection, whole);
        } else if (cls == CLASS_LEGEND || cls == CLASS_BITMAP || cls == CLASS_PRESENT) {
            // A placement reaching outside the module's domain would be
            // bounded by its converted part alone (and a symbol's anchor
            // left behind): such an object stays whole in the old system.
            whole = convertsAll(view->projection, convertedPoints(kernel, h, cls));
            if (whole && cls == CLASS_PRESENT) {
                moved = reprojectSymbol(kernel, h, view);
            } else if (whole) {
                reprojectPlacement(kernel, h, view, cls == CLASS_BITMAP);
                moved = true;
            }
        }
        if (!whole)
            ++shortfalls;
        // Whatever is left as it was still belongs in its layer's
        // rectangle, which was emptied above.
        if (!moved)
            invalidate(kernel, h, nullptr);
    }
    if (unconverted)
        *unconverted = shortfalls;
    return 1;
}
