// The page object of a map window: finding and creating it, its origin and
// extension, and the recompute of its rectangles from the page set-up block.

#include "engine/editing/window_level/page.h"

#include "engine/editing/set_geometry.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/layer_groups.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/window_record.h"
#include "engine/view/projection/unit_table.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "platform/global_memory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

char *pageLock(OBJectKernel *kernel, OBJHANDLE page)
{
    if (!kernel || !page || GetOBJectClassID(kernel, page) != CLASS_PAGE)
        return nullptr;
    return GraphHeadLock(kernel, page, PAGE_FIXED_SIZE);
}

} // namespace

bool PageIsWhole(const PageRecord &page)
{
    const int64_t x2 = int64_t(page.origin.x) + page.extension.x;
    const int64_t y2 = int64_t(page.origin.y) + page.extension.y;
    return x2 <= INT32_MAX && y2 <= INT32_MAX && page.page.x1 == page.origin.x &&
           page.page.y1 == page.origin.y && page.page.x2 == x2 && page.page.y2 == y2;
}

bool PageRestore(OBJectKernel *kernel, OBJHANDLE page, const PageRecord &record)
{
    char *p = pageLock(kernel, page);
    if (!p)
        return false;
    PageRecord now;
    std::memcpy(&now, p, sizeof now);
    // The bound rectangle goes back through the object, so that its layer
    // and the window learn of it.
    std::memcpy(p, &record, sizeof record);
    StoreField(p, offsetof(PageRecord, bound), now.bound);
    if (std::memcmp(&now.bound, &record.bound, sizeof record.bound) != 0) {
        MAP_COORDRECT bound = record.bound;
        SendOBJectMessage(kernel, page, page, 0, GRM_SETBOUNDRECT, 0, LPARAM(&bound));
        SendOBJectMessage(kernel, page, page, 0, GRM_INVALIDATE, 0, LPARAM(&now.bound));
    }
    return true;
}

bool PageRead(OBJectKernel *kernel, OBJHANDLE page, PageRecord *out)
{
    const char *p = pageLock(kernel, page);
    if (!p || !out)
        return false;
    std::memcpy(out, p, sizeof *out);
    return true;
}

// ---------------------------------------------------------------------------
// Finding and creating

OBJHANDLE PageCreate(OBJectKernel *kernel, OBJHANDLE object)
{
    if (!kernel || !object)
        return 0;
    OBJHANDLE layersRoot = 0;
    OBJHANDLE pageLayer = 0;
    switch (GetOBJectClassID(kernel, object)) {
    case CLASS_ALLOBJECTS:
        layersRoot = GetRootOBJKern(kernel, object, CLASS_LAYERS);
        break;
    case CLASS_LAYERS:
        layersRoot = object;
        break;
    case CLASS_LAYER:
        if (!IsPageLayer(kernel, object))
            return 0;
        pageLayer = object;
        break;
    default:
        return 0;
    }
    if (!pageLayer) {
        if (!layersRoot)
            return 0;
        pageLayer = PageLayerGetFromLayers(kernel, layersRoot);
    }
    if (pageLayer) {
        if (const OBJHANDLE page = PageOfPageLayer(kernel, pageLayer))
            return page;
    } else {
        pageLayer = CreateLayerOBJect(kernel, layersRoot, PAGE_LAYER_NUMBER, PAGE_LAYER_NAME);
        if (!pageLayer)
            return 0;
        LG_AttachToRoot(kernel, pageLayer);
    }
    const OBJHANDLE page = CreateOBJect(kernel, CLASS_PAGE);
    if (!page)
        return 0;
    if (InsertLayerRef(kernel, page, pageLayer) == OBJ_INVALID) {
        OBJectDelete(kernel, page);
        return 0;
    }
    return page;
}

// ---------------------------------------------------------------------------
// Origin and extension

int PageSetOrgExt(OBJectKernel *kernel, OBJHANDLE page, const MAP_COORDPT *origin,
                  const MAP_COORDPT *extension)
{
    char *p = pageLock(kernel, page);
    if (!p || !origin || !extension)
        return 0;
    StoreField(p, offsetof(PageRecord, origin), *origin);
    StoreField(p, offsetof(PageRecord, extension), *extension);
    return 1;
}

int PageGetOrgExt(OBJectKernel *kernel, OBJHANDLE page, MAP_COORDPT *origin, MAP_COORDPT *extension)
{
    const char *p = pageLock(kernel, page);
    if (!p || !origin || !extension)
        return 0;
    *origin = LoadField<MAP_COORDPT>(p, offsetof(PageRecord, origin));
    *extension = LoadField<MAP_COORDPT>(p, offsetof(PageRecord, extension));
    return 1;
}

int PageSetOrgExtInWindow(HWND window, const MAP_COORDPT *origin, const MAP_COORDPT *extension)
{
    if (!origin || !extension)
        return 1;
    const OBJHANDLE page = PageGetFromWindow(window);
    if (!page)
        return 0;
    return PageSetOrgExt(GetWndRes(window)->kernel, page, origin, extension);
}

int PageGetOrgExtInWindow(HWND window, MAP_COORDPT *origin, MAP_COORDPT *extension)
{
    if (!origin || !extension)
        return 1;
    const OBJHANDLE page = PageGetFromWindow(window);
    if (!page)
        return 0;
    return PageGetOrgExt(GetWndRes(window)->kernel, page, origin, extension);
}

// ---------------------------------------------------------------------------
// The set-up block

bool VPSetupRead(HWND window, VPSetup *out)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->pageSetup || !out || GlobalSize(rec->pageSetup) < sizeof(VPSetup))
        return false;
    const void *p = GlobalLock(rec->pageSetup);
    if (!p)
        return false;
    std::memcpy(out, p, sizeof *out);
    GlobalUnlock(rec->pageSetup);
    return true;
}

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943278;
constexpr double kEarthRadiusMetres = 6378137.0;

} // namespace

bool PageScaleOf(const MAP_COORDPT &extension, double paperX, double paperY, double factor, int32_t kind,
                 double *scale)
{
    if (!scale || !(factor > 0))
        return false;
    if (kind & (UNIT_METRIC | UNIT_IMPERIAL)) {
        if (paperX > 0)
            *scale = extension.x * (10000.0 / factor) / paperX;
        return true;
    }
    if (kind & UNIT_ANGLE) {
        if (paperY > 0)
            *scale = (1.0 / factor) * kRadiansPerDegree * kEarthRadiusMetres * 10000.0 * extension.y / paperY;
        return true;
    }
    return false;
}

double PageScaleDenominatorInWindow(HWND window)
{
    const _WNDRES *rec = GetWndRes(window);
    VPSetup setup{};
    MAP_COORDPT origin{}, extension{};
    if (!rec || !rec->displayView || !VPSetupRead(window, &setup) ||
        !PageGetOrgExtInWindow(window, &origin, &extension))
        return 0;
    const tagUnitInfo *unit = FindUnitInfo(rec->displayView->projection.transformedUnit);
    if (!unit)
        return 0;
    POINT paper{};
    RECT margins{};
    VPSetupPaperAndMargins(setup, &paper, &margins);
    double scale = 0;
    return PageScaleOf(extension, paper.x, paper.y, unit->factor, unit->kind, &scale) ? scale : 0;
}

VPSetup VPSetupTurned(const VPSetup &setup)
{
    VPSetup s = setup;
    const bool toLandscape = s.orientation != VP_ORIENT_LANDSCAPE;
    s.orientation = toLandscape ? VP_ORIENT_LANDSCAPE : VP_ORIENT_PORTRAIT;
    // The margins turn with the sheet: to landscape each side takes the
    // margin of the side before it (the left the bottom's), back the one of
    // the side after it.
    const int32_t was[4] = {setup.leftMargin, setup.topMargin, setup.rightMargin, setup.bottomMargin};
    int32_t *const sides[4] = {&s.leftMargin, &s.topMargin, &s.rightMargin, &s.bottomMargin};
    for (int i = 0; i < 4; ++i)
        *sides[i] = was[(i + (toLandscape ? 3 : 1)) % 4];
    return s;
}

int32_t ShapeOrientation(int64_t width, int64_t height)
{
    return width > height ? VP_ORIENT_LANDSCAPE : width < height ? VP_ORIENT_PORTRAIT : 0;
}

int32_t VPSetupShapeOrientation(const VPSetup &setup)
{
    POINT paper{};
    RECT margins{};
    VPSetupPaperAndMargins(setup, &paper, &margins);
    return ShapeOrientation(paper.x, paper.y);
}

int32_t PageShapeOrientation(const PageRecord &page)
{
    return ShapeOrientation(page.extension.x, page.extension.y);
}

// ---------------------------------------------------------------------------
// Recomputing

int64_t PageMarginPart(int32_t margin, int64_t paperLength, int64_t extent)
{
    // A 32-bit margin times an extent of at most 32 bits stays within 63.
    return paperLength > 0 ? int64_t(margin) * extent / paperLength : 0;
}

void PageFromOrgExt(OBJectKernel *kernel, OBJHANDLE page, const POINT *paper, const RECT *margins)
{
    char *p = pageLock(kernel, page);
    if (!p || !paper || !margins || paper->x <= 0 || paper->y <= 0)
        return;
    const MAP_COORDPT origin = LoadField<MAP_COORDPT>(p, offsetof(PageRecord, origin));
    MAP_COORDPT extension = LoadField<MAP_COORDPT>(p, offsetof(PageRecord, extension));

    const MAP_COORDRECT aspect{0, 0, paper->x, paper->y};
    // Only the size is fitted: taken where the page stands, a rectangle cut
    // at the coordinates' end would shrink the page.
    const MAP_COORDRECT target{0, 0, extension.x, extension.y};
    MAP_COORDRECT fitted;
    // An extension without area keeps its size: there is nothing to fit.
    if (WorldRectBestFit(&aspect, &target, &fitted))
        extension = {Saturated32(int64_t(fitted.x2) - fitted.x1),
                     Saturated32(int64_t(fitted.y2) - fitted.y1)};
    StoreField(p, offsetof(PageRecord, extension), extension);

    const MAP_COORDRECT pageRect{origin.x, origin.y, Saturated32(int64_t(origin.x) + extension.x),
                                 Saturated32(int64_t(origin.y) + extension.y)};
    const MAP_COORDRECT printable{
        Saturated32(pageRect.x1 + PageMarginPart(margins->left, paper->x, extension.x)),
        Saturated32(pageRect.y1 + PageMarginPart(margins->bottom, paper->y, extension.y)),
        Saturated32(pageRect.x2 - PageMarginPart(margins->right, paper->x, extension.x)),
        Saturated32(pageRect.y2 - PageMarginPart(margins->top, paper->y, extension.y))};
    StoreField(p, offsetof(PageRecord, page), pageRect);
    StoreField(p, offsetof(PageRecord, printable), printable);
}

void PageSetBoundingRectangle(OBJectKernel *kernel, PresentationManager *view, OBJHANDLE page)
{
    const char *p = pageLock(kernel, page);
    if (!p || !view)
        return;
    const MAP_COORDRECT pageRect = LoadField<MAP_COORDRECT>(p, offsetof(PageRecord, page));
    const MAP_COORDRECT old = LoadField<MAP_COORDRECT>(p, offsetof(PageRecord, bound));
    MAP_COORDRECT bound;
    if (!PM_WorldToMapRect(view, &pageRect, &bound))
        return;
    if (std::memcmp(&bound, &old, sizeof bound) == 0)
        return;
    SendOBJectMessage(kernel, page, page, 0, GRM_SETBOUNDRECT, 0, LPARAM(&bound));
    SendOBJectMessage(kernel, page, page, 0, GRM_INVALIDATE, 0, LPARAM(&old));
}

void PageFromParams_New(HWND window, OBJHANDLE page, const POINT *paper, const RECT *margins)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel)
        return;
    PageFromOrgExt(rec->kernel, page, paper, margins);
    PageSetBoundingRectangle(rec->kernel, rec->displayView, page);
}

void PageRecalcFromSetup(HWND window, OBJHANDLE page)
{
    VPSetup setup{};
    if (!VPSetupRead(window, &setup))
        return;
    POINT paper;
    RECT margins;
    VPSetupPaperAndMargins(setup, &paper, &margins);
    PageFromParams_New(window, page, &paper, &margins);
}

PageRecord PageOfWindow(HWND window)
{
    PageRecord record{};
    if (const _WNDRES *rec = GetWndRes(window))
        PageRead(rec->kernel, PageGetFromWindow(window), &record);
    return record;
}

void PageRepaintChange(HWND window, const PageRecord &before)
{
    const PageRecord now = PageOfWindow(window);
    if (std::memcmp(&now, &before, sizeof now) != 0)
        InvalidateGraphChange(window, before.bound, now.bound);
}

OBJHANDLE PageUpdateInWindow(HWND window)
{
    const int messagesOn = GetStateInternalErrorMessages();
    DisableInternalErrorMessages();
    const OBJHANDLE page = PageGetFromWindow(window);
    if (page) {
        OBJectKernel *kernel = GetWndRes(window)->kernel;
        MAP_COORDPT origin{}, extension{};
        PageGetOrgExt(kernel, page, &origin, &extension);
        // A page without an extension of its own, or with one turned
        // inside out (a damaged document's), is the paper's. A page is
        // made with its extension (WndResAttachPage), so one without it was
        // read so from a file: the repair makes the document differ from
        // its file, and unsaved it would be lost at Close without a
        // question.
        if (extension.x <= 0 || extension.y <= 0) {
            const MAP_COORDPT read = extension;
            VPSetup setup{};
            VPSetupRead(window, &setup);
            POINT paper;
            RECT margins;
            VPSetupPaperAndMargins(setup, &paper, &margins);
            // The engine profile has no page entry (its reader always
            // answers 0): the page starts at the world origin with the
            // paper's own size.
            origin = {0, 0};
            extension = {paper.x, paper.y};
            PageSetOrgExt(kernel, page, &origin, &extension);
            if (extension.x != read.x || extension.y != read.y)
                SetMapModified(window);
        }
        PageRecalcFromSetup(window, page);
        // A page the plane cannot hold whole where it stands (a damaged
        // document's, or a version-4 record's): its rectangle would be cut
        // at the coordinates' end and no longer span its extension. The
        // page comes back onto the plane whole, its size kept.
        PageRecord now;
        if (PageRead(kernel, page, &now) && !PageIsWhole(now)) {
            origin = {int32_t(std::min<int64_t>(now.origin.x, int64_t(INT32_MAX) - now.extension.x)),
                      int32_t(std::min<int64_t>(now.origin.y, int64_t(INT32_MAX) - now.extension.y))};
            PageSetOrgExt(kernel, page, &origin, &now.extension);
            PageRecalcFromSetup(window, page);
            SetMapModified(window);
        }
    }
    if (messagesOn)
        EnableInternalErrorMessages();
    return page;
}

int PageFitToAllObjects(HWND window)
{
    const OBJHANDLE page = PageGetFromWindow(window);
    // The view whose world coordinates the page uses.
    const _WNDRES *rec = GetWndRes(window);
    PresentationManager *view = rec ? rec->displayView : nullptr;
    if (!page || !view)
        return 1;
    OBJectKernel *kernel = rec->kernel;
    MAP_COORDRECT all = view->allObjectsRect;
    if (!WorldRectIsValid(&all))
        all = {0, 0, 10000, 10000};
    int64_t w = int64_t(all.x2) - all.x1, h = int64_t(all.y2) - all.y1;
    if (w == 0 || h == 0)
        w = h = 10000;
    MAP_COORDPT origin{all.x1, all.y2};
    MAP_COORDPT extension{Saturated32(w), Saturated32(h)};
    PageSetOrgExt(kernel, page, &origin, &extension);
    PageRecalcFromSetup(window, page);
    PageGetOrgExt(kernel, page, &origin, &extension);
    // The page hangs from the top edge of the objects; its origin is its
    // lower-left corner.
    origin.y = Saturated32(int64_t(origin.y) - extension.y);
    PageSetOrgExt(kernel, page, &origin, &extension);
    return 1;
}

int PageMoveOriginFits(OBJectKernel *kernel, OBJHANDLE page, int64_t dx, int64_t dy)
{
    MAP_COORDPT origin, extension;
    if (!PageGetOrgExt(kernel, page, &origin, &extension))
        return 0;
    // The whole page, origin to origin plus extension, stays on the plane.
    const int64_t x = int64_t(origin.x) + dx, y = int64_t(origin.y) + dy;
    return x >= INT32_MIN && y >= INT32_MIN && x + extension.x <= INT32_MAX && y + extension.y <= INT32_MAX
               ? 1
               : 0;
}

int PageMoveOrigin(OBJectKernel *kernel, OBJHANDLE page, int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0)
        return 0;
    PageRecord before;
    if (!PageRead(kernel, page, &before))
        return 0;
    // A move that would carry the page, or a part of it, past the
    // coordinates' end is refused whole: held at the end, the page's
    // rectangle would no longer span its extension.
    if (!PageMoveOriginFits(kernel, page, dx, dy))
        return 0;
    const MAP_COORDPT origin{int32_t(int64_t(before.origin.x) + dx), int32_t(int64_t(before.origin.y) + dy)};
    PageSetOrgExt(kernel, page, &origin, &before.extension);
    if (const HWND window = GetOBJectWnd(kernel, page))
        PageRecalcFromSetup(window, page);
    PageRecord now;
    if (PageRead(kernel, page, &now) && !PageIsWhole(now) && PageIsWhole(before)) {
        // Fitted to its paper there, it would pass the end after all.
        PageRestore(kernel, page, before);
        return 0;
    }
    return 1;
}

int PageMoveOriginBy(OBJectKernel *kernel, OBJHANDLE page, int64_t dx, int64_t dy)
{
    if ((dx == 0 && dy == 0) || !PageMoveOriginFits(kernel, page, dx, dy))
        return 0;
    // Across most of the plane the shift is wider than 32 bits: in two
    // halves, each of which fits, as the whole does.
    const int64_t hx = dx / 2, hy = dy / 2;
    int moved = 0;
    for (const auto &[sx, sy] : {std::pair{hx, hy}, std::pair{dx - hx, dy - hy}})
        if ((sx || sy) && PageMoveOrigin(kernel, page, int32_t(sx), int32_t(sy)))
            moved = 1;
    return moved;
}

// ---------------------------------------------------------------------------
// Version-4 documents

int VP_InitFromVer4(HWND window, const char *paperName, int32_t width, int32_t height, int32_t left,
                    int32_t top, int32_t right, int32_t bottom, int32_t paperNumber, int32_t orientation)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->pageSetup || GlobalSize(rec->pageSetup) < sizeof(VPSetup))
        return 0;
    void *p = GlobalLock(rec->pageSetup);
    if (!p)
        return 0;
    VPSetup setup{{}, width, height, left, top, right, bottom, paperNumber, orientation};
    if (paperName)
        std::strncpy(setup.paperName, paperName, sizeof setup.paperName - 1);
    std::memcpy(p, &setup, sizeof setup);
    GlobalUnlock(rec->pageSetup);
    return 1;
}

int Page_InitFromVer4(HWND window, int32_t boundX1, int32_t boundY1, int32_t boundX2, int32_t boundY2,
                      int32_t pageX1, int32_t pageY1, int32_t pageX2, int32_t pageY2, int32_t printX1,
                      int32_t printY1, int32_t printX2, int32_t printY2, int32_t originX, int32_t originY,
                      int32_t extX, int32_t extY)
{
    const OBJHANDLE page = PageGetFromWindow(window);
    OBJectKernel *kernel = page ? GetWndRes(window)->kernel : nullptr;
    const PageRecord was = PageOfWindow(window);
    char *p = pageLock(kernel, page);
    if (!p)
        return 0;
    const MAP_COORDRECT old = LoadField<MAP_COORDRECT>(p, offsetof(PageRecord, bound));
    StoreField(p, offsetof(PageRecord, bound), MAP_COORDRECT{boundX1, boundY1, boundX2, boundY2});
    StoreField(p, offsetof(PageRecord, page), MAP_COORDRECT{pageX1, pageY1, pageX2, pageY2});
    StoreField(p, offsetof(PageRecord, printable), MAP_COORDRECT{printX1, printY1, printX2, printY2});
    StoreField(p, offsetof(PageRecord, origin), MAP_COORDPT{originX, originY});
    StoreField(p, offsetof(PageRecord, extension), MAP_COORDPT{extX, extY});
    SendOBJectMessage(kernel, page, page, 0, GRM_INVALIDATE, 0, LPARAM(&old));
    PageRepaintChange(window, was);
    return 1;
}
