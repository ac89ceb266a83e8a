#include "engine/editing/tools/nail.h"

#include "engine/editing/set_geometry.h"
#include "engine/editing/tools/transform.h"
#include "engine/editing/tools/undo_helpers.h"
#include "engine/editing/window_level/window_selection.h"
#include "engine/geometry/point_set.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/map_notify_codes.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_access.h"
#include "engine/kernel/window_record.h"
#include "engine/view/text/text_object.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/vertex_bitmap.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "platform/bitblt.h"
#include "platform/dc.h"
#include "platform/draw_icon.h"
#include "platform/menu.h"
#include "platform/popup_menu.h"
#include "platform/window_dc.h"

#include <algorithm>
#include <limits>

namespace {

// The cursor table's entries of the icons 157 and 158, and the marker
// bitmap "CIRCLE".
constexpr int kNailIcon = 12;
constexpr int kNailSelectedIcon = 13;
constexpr int kCircleMarker = 1;
constexpr int kCircleSize = 4;
// Draw flags that ask for the selected look.
constexpr uint16_t kSelectedLook = 0x208;
constexpr uint16_t kUnsetVertex = 0x20 | 0x400;

// The icon's rectangle about the centre in the window's display view; the
// point itself without a view.
MAP_COORDRECT iconRect(OBJectKernel *kernel, OBJHANDLE nail, MAP_COORDPT centre)
{
    MAP_COORDRECT r{centre.x, centre.y, centre.x, centre.y};
    const _WNDRES *rec = GetWndRes(GetOBJectWnd(kernel, nail));
    if (!rec || !rec->displayView)
        return r;
    POINT w{};
    if (PM_MapToWindow(rec->displayView, &centre, &w, 1) != 1)
        return r;
    // A centre far outside the window maps to the ends of the pixel range:
    // the icon's corners are kept within it.
    constexpr LONG kLow = std::numeric_limits<LONG>::min(), kHigh = std::numeric_limits<LONG>::max();
    w.x = std::clamp<LONG>(w.x, kLow + NAIL_ICON_HOT_X, kHigh - 32);
    w.y = std::clamp<LONG>(w.y, kLow + NAIL_ICON_HOT_Y, kHigh - 32);
    const RECT pixels{w.x - NAIL_ICON_HOT_X, w.y - NAIL_ICON_HOT_Y, w.x + 32 - NAIL_ICON_HOT_X,
                      w.y + 32 - NAIL_ICON_HOT_Y};
    MAP_COORDRECT m{};
    if (!PM_WindowToMapRect(rec->displayView, &pixels, &m))
        return r;
    // Near the plane's edge the icon's far pixels convert to the edge or
    // short of it: the rectangle still holds the nail's own position, so
    // that the nail is found and hit where it stands.
    m.x1 = std::min(m.x1, centre.x);
    m.y1 = std::min(m.y1, centre.y);
    m.x2 = std::max(m.x2, centre.x);
    m.y2 = std::max(m.y2, centre.y);
    return m;
}

void recalc(OBJectKernel *kernel, OBJHANDLE nail)
{
    NailRecord n{};
    if (!NailRead(kernel, nail, &n))
        return;
    MAP_COORDRECT bound = iconRect(kernel, nail, n.centre);
    // Set as every drawable sets its bound, so that the page layer (and the
    // extent of all layers) takes the new rectangle: a nail placed off the
    // page is then found, hit and shown by zoom to all where it stands.
    SendOBJectMessage(kernel, nail, nail, 0, GRM_SETBOUNDRECT, 0, LPARAM(&bound));
}

// The nail among the first two objects of the page layer.
OBJHANDLE findNail(OBJectKernel *kernel, OBJHANDLE pageLayer)
{
    if (!pageLayer || GetNumberOfReferencesFrom(kernel, pageLayer, REF_LAYER_MEMBER) < 2)
        return 0;
    int32_t pos = -1;
    const OBJHANDLE first = FirstReference(kernel, pageLayer, REF_LAYER_MEMBER, &pos);
    const OBJHANDLE second = GetReference(kernel, pageLayer, REF_LAYER_MEMBER, &pos);
    if (GetOBJectClassID(kernel, first) == CLASS_NAIL)
        return first;
    return GetOBJectClassID(kernel, second) == CLASS_NAIL ? second : 0;
}

} // namespace

bool NailRead(OBJectKernel *kernel, OBJHANDLE nail, NailRecord *out)
{
    if (!out || GetOBJectClassID(kernel, nail) != CLASS_NAIL)
        return false;
    const char *p = OBJectLock(kernel, nail);
    if (!p)
        return false;
    *out = LoadField<NailRecord>(p, 0);
    return true;
}

bool NailWrite(OBJectKernel *kernel, OBJHANDLE nail, const NailRecord &record)
{
    if (GetOBJectClassID(kernel, nail) != CLASS_NAIL)
        return false;
    char *p = OBJectLock(kernel, nail);
    if (!p)
        return false;
    StoreField(p, 0, record);
    return true;
}

LRESULT NailClassProc(OBJectKernel *kernel, OBJHANDLE sender, OBJHANDLE receiver, uint16_t subCode,
                      uint16_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case OBJM_CREATE: {
        const LRESULT r = DefGraphOBjectProc(kernel, sender, receiver, subCode, message, wParam, lParam);
        NailRecord n{};
        if (NailRead(kernel, receiver, &n)) {
            n.rotationFree = n.scalingFree = n.shiftOn = 1;
            n.word64 = 0;
            n.angle = 0.0;
            n.scale = 1.0;
            n.shiftX = n.shiftY = 0;
            n.moveOnly = 0;
            NailWrite(kernel, receiver, n);
        }
        return r;
    }
    case GRM_NAILSETPOINT: {
        NailRecord n{};
        if (lParam && NailRead(kernel, receiver, &n)) {
            n.centre = *reinterpret_cast<const MAP_COORDPT *>(lParam);
            NailWrite(kernel, receiver, n);
            recalc(kernel, receiver);
        }
        return 0;
    }
    case GRM_NAILRECALC:
        recalc(kernel, receiver);
        return DefGraphOBjectProc(kernel, sender, receiver, subCode, message, wParam, lParam);
    case GRM_GETSELECTABLE:
        return GetOBJectClassID(kernel, receiver) ? 1 : 0;
    case GRM_GETANCHOR: {
        NailRecord n{};
        if (lParam && NailRead(kernel, receiver, &n))
            *reinterpret_cast<MAP_COORDPT *>(lParam) = n.centre;
        return 0;
    }
    default:
        return DefGraphOBjectProc(kernel, sender, receiver, subCode, message, wParam, lParam);
    }
}

OBJHANDLE GetNailOBJFromPage(HWND window)
{
    OBJectKernel *kernel = MapDoc(window).kernel;
    return kernel ? findNail(kernel, GetPageLayer(window)) : 0;
}

OBJHANDLE CreateNailOBJOnPage(HWND window, const MAP_COORDPT *point)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel)
        return 0;
    OBJectKernel *kernel = rec->kernel;
    const OBJHANDLE pageLayer = GetPageLayer(window);
    const int32_t members = pageLayer ? GetNumberOfReferencesFrom(kernel, pageLayer, REF_LAYER_MEMBER) : 0;
    if (members == 0)
        return 0;
    if (members >= 2)
        return findNail(kernel, pageLayer);
    const OBJHANDLE nail = CreateOBJect(kernel, CLASS_NAIL);
    if (!nail)
        return 0;
    if (InsertRefInPos(kernel, pageLayer, REF_LAYER_MEMBER, nail, -1, -1) == OBJ_INVALID) {
        OBJectDelete(kernel, nail);
        return 0;
    }
    MAP_COORDPT at{0, 0};
    if (point) {
        at = *point;
    } else {
        const OBJHANDLE layers = GetRootOBJKern(kernel, rec->rootObject, CLASS_LAYERS);
        const MAP_COORDRECT r = ObjectBoundRect(kernel, layers);
        if (r.x1 <= r.x2 && r.y1 <= r.y2)
            at = {int32_t((int64_t(r.x1) + r.x2) / 2), int32_t((int64_t(r.y1) + r.y2) / 2)};
    }
    SendOBJectMessage(kernel, nail, nail, 0, GRM_NAILSETPOINT, 0, LPARAM(&at));
    SendOBJectMessage(kernel, nail, nail, 0, GRM_INVALIDATE, 0, 0);
    return nail;
}

void SetNailObj2(HWND window, const MAP_COORDPT *point)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel || !point)
        return;
    OBJectKernel *kernel = rec->kernel;
    if (const OBJHANDLE nail = GetNailOBJFromPage(window)) {
        const MAP_COORDRECT before = ObjectBoundRect(kernel, nail);
        NailRecord n{};
        const bool moved = !NailRead(kernel, nail, &n) || n.centre.x != point->x || n.centre.y != point->y;
        SendOBJectMessage(kernel, nail, nail, 0, GRM_NAILSETPOINT, 0, LPARAM(point));
        SendOBJectMessage(kernel, nail, nail, 0, GRM_NAILRECALC, 0, 0);
        const MAP_COORDRECT after = ObjectBoundRect(kernel, nail);
        SendOBJectMessage(kernel, nail, nail, 0, GRM_INVALIDATE, 0, LPARAM(&before));
        // The nail is saved with the map: moving it is a change to save,
        // though not a step of the history. A click on the point where it
        // stands changes nothing.
        if (moved)
            SetMapModified(window);
        InvalidateGraphRect(window, &before, 1);
        InvalidateGraphRect(window, &after, 1);
        return;
    }
    const OBJHANDLE nail = CreateNailOBJOnPage(window, point);
    if (!nail)
        return;
    Undo_AddNew(kernel, nail);
    Undo_SetNewStep(window, kernel, UNDO_OP_CREATE_NAIL);
    SetMapModified(window);
    const MAP_COORDRECT r = ObjectBoundRect(kernel, nail);
    InvalidateGraphRect(window, &r, 1);
}

namespace {

void toggle(HWND window, uint32_t NailRecord::*field)
{
    OBJectKernel *kernel = MapDoc(window).kernel;
    const OBJHANDLE nail = GetNailOBJFromPage(window);
    NailRecord n{};
    if (!NailRead(kernel, nail, &n))
        return;
    n.*field = n.*field == 0 ? 1 : 0;
    if (NailWrite(kernel, nail, n))
        SetMapModified(window); // the switches are saved with the nail
}

} // namespace

void NailRotfree(HWND window) { toggle(window, &NailRecord::rotationFree); }
void NailScalfree(HWND window) { toggle(window, &NailRecord::scalingFree); }

void NailDelete(HWND window)
{
    OBJectKernel *kernel = MapDoc(window).kernel;
    const OBJHANDLE nail = GetNailOBJFromPage(window);
    if (!nail)
        return;
    const MAP_COORDRECT r = ObjectBoundRect(kernel, nail);
    const int32_t selectedBefore = SelectedCount(window);
    // The deletion is not a step of the history: the steps that name the
    // nail must not reach its handle once it is freed.
    UndoForgetObject(kernel, nail);
    OBJectDelete(kernel, nail);
    SetMapModified(window);
    InvalidateGraphRect(window, &r, 1);
    // A selected nail leaves the selection with it: the host, which shows
    // and enables by the selection, is told its new count.
    if (const int32_t selected = SelectedCount(window); selected != selectedBefore)
        SendMessageA(window, MAPN_SELCOUNT, WPARAM(selected), 0);
}

namespace {

// The nail's operations as its switches leave them: false without a nail
// or with every switch off.
bool nailOperations(HWND window, NailRecord &n)
{
    return NailRead(MapDoc(window).kernel, GetNailOBJFromPage(window), &n) &&
           (n.rotationFree || n.scalingFree || n.shiftOn);
}

double nailScale(const NailRecord &n) { return n.scalingFree ? n.scale : 1.0; }

} // namespace

int DoNailOperations(HWND window, int recordUndo)
{
    NailRecord n{};
    if (!nailOperations(window, n))
        return 0;
    return TransformSelection(window, n.centre.x, n.centre.y, n.shiftOn ? n.shiftX : 0,
                              n.shiftOn ? n.shiftY : 0, nailScale(n), nailScale(n),
                              n.rotationFree ? n.angle : 0.0, recordUndo);
}

int NailOperationsFit(HWND window)
{
    NailRecord n{};
    if (!nailOperations(window, n))
        return 1;
    return SelectionTransformFits(window, n.centre.x, n.centre.y, n.shiftOn ? n.shiftX : 0,
                                  n.shiftOn ? n.shiftY : 0, nailScale(n), nailScale(n),
                                  n.rotationFree ? n.angle : 0.0);
}

int SelectionShiftFits(HWND window, long dx, long dy)
{
    if (!SelectionTransformFits(window, 0, 0, dx, dy, 1.0, 1.0, 0.0))
        return 0;
    // The shift moves the selected nail and page too: one of them carried
    // off the plane would stay behind while the figures moved.
    _WNDRES *rec = GetWndRes(window);
    const OBJHANDLE list = rec && rec->kernel ? GetRootOBJect(window, CLASS_SELLIST) : 0;
    if (!list)
        return 1;
    OBJectKernel *kernel = rec->kernel;
    const auto onPlane = [](int64_t v) {
        return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
    };
    const auto fits = [&](const MAP_COORDRECT &r) {
        return r.x1 > r.x2 || r.y1 > r.y2 ||
               (onPlane(int64_t(r.x1) + dx) && onPlane(int64_t(r.x2) + dx) && onPlane(int64_t(r.y1) + dy) &&
                onPlane(int64_t(r.y2) + dy));
    };
    // Members of selected groups move with them, at every depth.
    for (const OBJHANDLE h : SelectedLeaves(kernel, list)) {
        const uint16_t cls = GetOBJectClassID(kernel, h);
        NailRecord n{};
        if (cls == CLASS_NAIL && NailRead(kernel, h, &n) &&
            !(fits(n.bound) && fits({n.centre.x, n.centre.y, n.centre.x, n.centre.y})))
            return 0;
        if (cls == CLASS_PAGE && !fits(ObjectBoundRect(kernel, h)))
            return 0;
        // So would a presentation standing at its anchor (a pie, a symbol,
        // a text), which the shift moves as well.
        if (cls == CLASS_PRESENT &&
            (!onPlane(dx) || !onPlane(dy) || !ObjectMoveFits(kernel, h, int32_t(dx), int32_t(dy))))
            return 0;
    }
    return 1;
}

int NailDisplay(HWND window, HDC dc, OBJHANDLE nail, uint16_t flags, int)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel || !rec->displayView)
        return 0;
    NailRecord n{};
    if (!NailRead(rec->kernel, nail, &n))
        return 0;
    const bool own = !dc;
    if (own && !(dc = GetDC(window)))
        return 0;
    POINT w{};
    if (PM_MapToWindow(rec->displayView, &n.centre, &w, 1) == 1) {
        if (GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY) {
            if (flags & kUnsetVertex)
                PointsUnset(window, &w, 1);
            else
                PointsSet(window, nullptr, &w, 1);
        }
        const bool selected = flags & kSelectedLook;
        // The icon's and the mark's corners are taken in 64 bits: a centre
        // at an end of the window's range puts them past it, where nothing
        // of them is drawn.
        const int64_t iconX = int64_t(w.x) - NAIL_ICON_HOT_X, iconY = int64_t(w.y) - NAIL_ICON_HOT_Y;
        if (iconX == Saturated32(iconX) && iconY == Saturated32(iconY))
            DrawIcon(dc, int(iconX), int(iconY), GetGDIObject(selected ? kNailSelectedIcon : kNailIcon));
        if (selected)
            if (const HBITMAP circle = MarkerBitmap(kCircleMarker))
                BitmapDraw(dc, circle, kCircleSize, kCircleSize, Saturated32(int64_t(w.x) - 1),
                           Saturated32(int64_t(w.y) - 1), SRCINVERT);
    }
    if (own)
        ReleaseDC(window, dc);
    return 1;
}

int NailMove(OBJectKernel *kernel, OBJHANDLE nail, int32_t dx, int32_t dy)
{
    NailRecord n{};
    if (!nail || !NailRead(kernel, nail, &n))
        return 0;
    const MAP_COORDRECT before = n.bound;
    const int64_t c[6] = {int64_t(n.bound.x1) + dx, int64_t(n.bound.y1) + dy, int64_t(n.bound.x2) + dx,
                          int64_t(n.bound.y2) + dy, int64_t(n.centre.x) + dx, int64_t(n.centre.y) + dy};
    for (int64_t v : c)
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            return 0;
    n.bound = {int32_t(c[0]), int32_t(c[1]), int32_t(c[2]), int32_t(c[3])};
    n.centre = {int32_t(c[4]), int32_t(c[5])};
    NailWrite(kernel, nail, n);
    SendOBJectMessage(kernel, nail, nail, 0, GRM_INVALIDATE, 0, LPARAM(&before));
    return 1;
}

int NailVertexHit(OBJectKernel *kernel, OBJHANDLE nail, const PresentationManager *view, POINT windowPoint,
                  MAP_COORDPT *result)
{
    NailRecord n{};
    if (!view || !NailRead(kernel, nail, &n))
        return 0;
    POINT w{};
    if (PM_MapToWindow(view, &n.centre, &w, 1) != 1 || w.x != windowPoint.x || w.y != windowPoint.y)
        return 0;
    if (result)
        *result = n.centre;
    return 1;
}

int PointInObjectBoundRect(OBJectKernel *kernel, OBJHANDLE object, const MAP_COORDPT *point)
{
    if (!point || !GetOBJectClassID(kernel, object))
        return 0;
    const MAP_COORDRECT r = ObjectBoundRect(kernel, object);
    return point->x >= r.x1 && point->x <= r.x2 && point->y >= r.y1 && point->y <= r.y2 ? 1 : 0;
}

int NailHitTest(HWND window, OBJHANDLE nail, const PresentationManager *view, POINT windowPoint)
{
    OBJectKernel *kernel = MapDoc(window).kernel;
    if (!kernel || !view || GetOBJectClassID(kernel, nail) != CLASS_NAIL)
        return 0;
    MAP_COORDPT m{};
    if (PM_WindowToMap(view, &windowPoint, &m, 1) != 1)
        return 0;
    return PointInObjectBoundRect(kernel, nail, &m);
}

HMENU NailMenuCreate(HWND window, OBJHANDLE nail)
{
    NailRecord n{};
    if (!NailRead(MapDoc(window).kernel, nail, &n))
        return 0;
    const HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING | (n.rotationFree ? MF_CHECKED : 0), ID_NAIL_ROTATION_FREE, "Rotation Free");
    AppendMenuA(menu, MF_STRING | (n.scalingFree ? MF_CHECKED : 0), ID_NAIL_SCALING_FREE, "Scalling Free");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, ID_NAIL_DELETE, "Delete");
    return menu;
}

int NailPopupMenu(HWND window, OBJHANDLE nail, POINT windowPoint)
{
    const HMENU menu = NailMenuCreate(window, nail);
    if (!menu)
        return 1;
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, windowPoint.x, windowPoint.y, window);
    DestroyMenu(menu);
    return 1;
}
