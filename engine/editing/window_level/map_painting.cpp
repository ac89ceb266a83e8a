#include "engine/editing/window_level/map_painting.h"

#include "engine/editing/tools/nail.h"

#include "engine/editing/display_pass.h"
#include "engine/editing/hit_tests.h"
#include "engine/editing/polygon_painters.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/graph_services.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/references.h"
#include "engine/kernel/object_classes.h"
#include "engine/view/dialogs/raster_dialog_model.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/vertex_bitmap.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/editing/window_level/view_display.h"
#include "engine/editing/window_level/window_children.h"
#include "platform/dc.h"
#include "platform/window.h"

#include <algorithm>
#include <climits>

namespace {

// The Layers root's clip rectangle for the length of one paint; what was
// there before comes back at the end.
class PaintClip {
public:
    PaintClip(HWND window, const MAP_COORDRECT &rect) : window_(window)
    {
        hadPrevious_ = LayersClipRectGet(window_, 0, &previous_) != 0;
        LayersClipRectSet(window_, 0, &rect);
    }
    ~PaintClip() { LayersClipRectSet(window_, 0, hadPrevious_ ? &previous_ : nullptr); }
    PaintClip(const PaintClip &) = delete;
    PaintClip &operator=(const PaintClip &) = delete;

private:
    HWND window_;
    MAP_COORDRECT previous_{};
    bool hadPrevious_ = false;
};

MAP_COORDRECT intersect(const MAP_COORDRECT &a, const MAP_COORDRECT &b)
{
    return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

// How far, in window pixels, the drawing of an object reaches past its
// bound rectangle: half the widest pen of the layers and identifiers (a
// width in map units at the view's scale), the selection marks around the
// vertices, and the pixel a map point's rounding moves it either way.
int reachInPixels(_WNDRES *rec, OBJHANDLE layers)
{
    OBJectKernel *kernel = rec->kernel;
    uint8_t options = rec->selLineFlags;
    uint32_t widest = 1;
    const auto takeWidth = [&](OBJHANDLE h) {
        GraphDispl a{};
        SendOBJectMessage(kernel, 0, h, 0, GRM_GETATTRIBUTES, 1, LPARAM(&a));
        if (a.mask & GD_LINEWIDTH)
            widest = std::max(widest, a.lineWidth);
    };
    int32_t pos = -1;
    for (OBJHANDLE layer = FirstReference(kernel, layers, REF_LAYER_MEMBER, &pos); layer;
         layer = GetReference(kernel, layers, REF_LAYER_MEMBER, &pos)) {
        takeWidth(layer);
        options |= uint8_t(SendOBJectMessage(kernel, 0, layer, 0, GRM_GETLINEOPTIONS, 0, 0));
    }
    if (const OBJHANDLE ids = GetRootOBJKern(kernel, rec->rootObject, CLASS_IDSLIST)) {
        pos = -1;
        for (OBJHANDLE id = FirstReference(kernel, ids, REF_IDLIST_MEMBER, &pos); id;
             id = GetReference(kernel, ids, REF_IDLIST_MEMBER, &pos))
            takeWidth(id);
    }
    // A layer that gives its widths in map units may give them to any line.
    GraphDispl pen{};
    pen.lineWidth = widest;
    int pixels = OutlinePixelWidth(rec->hWnd, pen);
    pen.lineOptions = options;
    pixels = std::max(pixels, OutlinePixelWidth(rec->hWnd, pen));
    return std::max((pixels + 1) / 2, SELECTION_MARK_SIZE / 2) + 1;
}

LONG widened(LONG edge, int by) { return LONG(std::clamp<int64_t>(int64_t(edge) + by, INT_MIN, INT_MAX)); }

} // namespace

MAP_COORDRECT ReachedMapArea(_WNDRES *rec, const RECT &window)
{
    const PresentationManager *view = rec ? rec->displayView : nullptr;
    const OBJHANDLE layers =
        view && rec->kernel ? GetRootOBJKern(rec->kernel, rec->rootObject, CLASS_LAYERS) : 0;
    const int reach = layers ? reachInPixels(rec, layers) : 1;
    const RECT reached{widened(std::min(window.left, window.right), -reach),
                       widened(std::min(window.top, window.bottom), -reach),
                       widened(std::max(window.left, window.right), reach),
                       widened(std::max(window.top, window.bottom), reach)};
    MAP_COORDRECT area{};
    if (view)
        PM_WindowToMapRect(view, &reached, &area);
    return {std::min(area.x1, area.x2), std::min(area.y1, area.y2), std::max(area.x1, area.x2),
            std::max(area.y1, area.y2)};
}

namespace {

// The painter of both the window and paper. On the window the selected
// objects are drawn after the map in the selection's look, with their
// marks; on paper they are drawn as the map shows them on its layers, and
// with selectionOnly they alone.
long paintMapObjects(_WNDRES *rec, HDC dc, const RECT *rect, int selectionOnly, bool onPaper)
{
    if (!rec || !rec->kernel || !rec->displayView || !dc || !rect)
        return 0;
    const HWND window = rec->hWnd;
    const OBJHANDLE layers = GetRootOBJKern(rec->kernel, rec->rootObject, CLASS_LAYERS);
    if (!layers)
        return 0;
    const OBJHANDLE selection = GetRootOBJKern(rec->kernel, rec->rootObject, CLASS_SELLIST);
    const POINT origin = PM_GetBrushOrg(rec->displayView);
    SetBrushOrgEx(dc, origin.x, origin.y, nullptr);

    // Objects just outside the rectangle reach into it with their pens and
    // marks, or round onto its edge pixels: they are drawn too.
    MAP_COORDRECT area = ReachedMapArea(rec, *rect);
    MAP_COORDRECT shown{};
    if (PM_GetDisplayBoundRect(window, &shown) && shown.x1 <= shown.x2 && shown.y1 <= shown.y2)
        area = intersect(area, shown);
    const PaintClip clip(window, area);

    PointsClearRect(window, rect);
    long result = 1;
    if (!selectionOnly)
        result = SetOfObjectsDisplay(rec, dc, layers, DM_MAP_OBJECTS, nullptr, nullptr, 0, 0);
    if (result == -1)
        return result;
    if (onPaper)
        return SetOfObjectsDisplay(rec, dc, layers, DM_MAP_OBJECTS | DM_SELECTED_ONLY, nullptr, nullptr, 0,
                                   0);
    if (selection)
        result = SetOfObjectsDisplay(rec, dc, selection, DM_SELECTION, nullptr, nullptr, 0, 0);
    return result;
}

} // namespace

long OnDstrPaint(_WNDRES *rec, HDC dc, const RECT *rect, int selectionOnly)
{
    return paintMapObjects(rec, dc, rect, selectionOnly, false);
}

long OnDstrPrintPaint(_WNDRES *rec, HDC dc, const RECT *rect, int selectionOnly)
{
    return paintMapObjects(rec, dc, rect, selectionOnly, true);
}

long OnDstrRBD(HWND window, POINT point)
{
    // A click on the nail shows its popup menu and does nothing else.
    const _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel || !rec->displayView)
        return 1;
    const OBJHANDLE nail = GetNailOBJFromPage(window);
    if (nail && NailHitTest(window, nail, rec->displayView, point)) {
        NailPopupMenu(window, nail, point);
        return 1;
    }
    // A selected raster (also inside a selected group) under the point opens
    // its dialog.
    MAP_COORDPT map{};
    PM_WindowToMap(rec->displayView, &point, &map, 1);
    OBJHANDLE set = GetRootOBJect(window, CLASS_SELLIST);
    OBJHANDLE object = 0;
    int32_t index = -1;
    if (set && SetOfObjectsFindInsidePoint(rec->kernel, &set, &map, &object, &index, 1) && object &&
        map_object_type_Get(window, object) == MOT_RASTER)
        EditRasterObject(window, object);
    return 1;
}
