/*
 * Serves the view of a map window: repainting and zooming to rectangles, converting between screen
 * and map points, and reading and writing projection, page set-up and display options. Each
 * function first finds the window record and gives 0 when the record or the part it needs, such as
 * the display view or the set-up block, is missing. The page functions hold the global block with
 * the set-up locked through SetupLock for the length of the call. Setting the page has a fixed
 * order: the block is changed first, the page is recalculated from it, then moved, then scaled. A
 * small function that appends text to a file stands beside these.
 */
#include "engine/editing/window_level/window_view.h"

#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/layers_support.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/window_access.h"
#include "engine/kernel/window_record.h"
#include "engine/view/projection/unit_table.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/view/viewrecord/view_zoom.h"
#include "engine/editing/window_level/page.h"
#include "engine/kernel/put_if_asked.h"
#include "platform/global_memory.h"
#include "platform/window.h"

#include <QFile>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

_WNDRES *recordOf(HWND window) { return window ? GetWndRes(window) : nullptr; }

// Interface bit -> stored bit of the display options.
constexpr uint32_t kOptionMap[6][2] = {{0x01, 0x02}, {0x02, 0x10}, {0x04, 0x20},
                                       {0x08, 0x01}, {0x10, 0x04}, {0x20, 0x08}};

// Copies the text cut to size - 2 characters when it does not fit; false
// when it had to be cut.
bool copyOrCut(char *out, int32_t size, const char *text)
{
    // A text nobody asked for does not count as cut, hence true without a buffer. With size 10, a
    // text of 9 characters is copied whole, while one of 10 is cut to 8 and gives false.
    const size_t length = std::strlen(text);
    if (!out)
        return true;
    const bool fits = size > 0 && size_t(size) > length;
    if (size > 0)
        PutCut(out, fits ? length : size >= 2 ? size_t(size - 2) : 0, text);
    return fits;
}

// A lock of the window's page set-up block for one call.
class SetupLock {
public:
    // The block's size is checked before locking, so that a block too small for a VPSetup is never
    // read as one. Callers see failure as a null setup.
    explicit SetupLock(const _WNDRES *rec) : block(rec ? rec->pageSetup : 0)
    {
        if (block && GlobalSize(block) >= sizeof(VPSetup))
            setup = static_cast<VPSetup *>(GlobalLock(block));
    }
    ~SetupLock()
    {
        // Unlocks just what the constructor locked, so the lock count of the block stays balanced.
        if (setup)
            GlobalUnlock(block);
    }
    // A copy would unlock the same block a second time.
    SetupLock(const SetupLock &) = delete;
    SetupLock &operator=(const SetupLock &) = delete;
    HGLOBAL block;
    VPSetup *setup = nullptr;
};

bool fits32(double v) { return std::isfinite(v) && v >= INT32_MIN && v <= INT32_MAX; }

} // namespace

extern "C" {

int map_rect_Invalidate(HWND window, const MAP_COORDRECT *rect)
{
    if (!recordOf(window))
        return 0;
    InvalidateGraphRect(window, rect, 1);
    return 1;
}

int map_rect_Repaint(HWND window, const MAP_COORDRECT *rect)
{
    if (!recordOf(window))
        return 0;
    // With a rectangle the area is just marked and painted later; without one the whole window is
    // marked and UpdateWindow paints it before the call returns.
    if (rect) {
        InvalidateGraphRect(window, rect, 1);
    } else {
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
    }
    return 1;
}

int map_rect_Zoom(HWND window, const MAP_COORDRECT *rect)
{
    _WNDRES *rec = recordOf(window);
    if (!rec || !rec->displayView)
        return 0;
    // The view zooms in world coordinates, so the map rectangle is converted first. Without a
    // rectangle the zoom stays and the window is just repainted.
    if (rect) {
        MAP_COORDRECT world{};
        PM_MapToWorldRect(rec->displayView, rect, &world);
        PM_ZoomWorld(rec->displayView, window, &world, 1);
    }
    InvalidateRect(window, nullptr, TRUE);
    return 1;
}

int map_rect_Intersect(MAP_COORDRECT *result, const MAP_COORDRECT *a, const MAP_COORDRECT *b)
{
    if (!a || !b) {
        PutIfAsked(result, {0, 0, 0, 0});
        return 0;
    }
    const int meet = GraphRectsIntersect(a, b);
    // The common part runs from the larger lower bounds to the smaller upper ones: (0,0,10,10) and
    // (5,5,20,20) give (5,5,10,10). The value is complete before it is stored, so result may point
    // to a or b.
    PutIfAsked(result, meet ? MAP_COORDRECT{std::max(a->x1, b->x1), std::max(a->y1, b->y1),
                                            std::min(a->x2, b->x2), std::min(a->y2, b->y2)}
                            : MAP_COORDRECT{0, 0, 0, 0});
    return meet ? 1 : 0;
}

int map_screen_to_map(HWND window, MAP_COORDPT *map, const POINT *points, int32_t count)
{
    _WNDRES *rec = recordOf(window);
    if (!rec || !rec->displayView || !map || !points || count < 0)
        return 0;
    PM_WindowToMap(rec->displayView, points, map, count);
    return 1;
}

int map_map_to_screen(HWND window, POINT *points, const MAP_COORDPT *map, int32_t count)
{
    _WNDRES *rec = recordOf(window);
    if (!rec || !rec->displayView || !map || !points || count < 0)
        return 0;
    PM_MapToWindow(rec->displayView, map, points, count);
    return 1;
}

int map_projection_Set(HWND window, const char *module, const char *parameters, int32_t sourceKind,
                       int32_t sourceUnit, int32_t targetKind, int32_t targetUnit, int32_t areaUnit,
                       int32_t lengthUnit)
{
    _WNDRES *rec = recordOf(window);
    if (!rec || !rec->displayView)
        return 0;
    PM_InitStructTag init{};
    // A module name or parameter text cut to its field would name another
    // module or projection: refused, the view keeps its own.
    if ((module && std::strlen(module) >= sizeof init.modulePath) ||
        (parameters && std::strlen(parameters) >= sizeof init.parameterText))
        return 0;
    // Starts from the view's present settings, so that fields not set below go back unchanged.
    PM_GetInitStruct(rec->displayView, &init);
    // A null text empties the field and does not mean keep. The units and kinds have no keep value
    // either.
    docmodel::StoreFieldText(init.modulePath, 0, sizeof init.modulePath, module ? module : "");
    docmodel::StoreFieldText(init.parameterText, 0, sizeof init.parameterText, parameters ? parameters : "");
    init.baseKind = sourceKind;
    init.baseUnit = sourceUnit;
    init.transformedKind = targetKind;
    init.transformedUnit = targetUnit;
    init.areaUnit = areaUnit;
    init.lengthUnit = lengthUnit;
    PM_InitFromInitStruct(rec->displayView, &init);
    return 1;
}

int map_projection_Get(HWND window, char *module, int32_t *moduleLength, int32_t moduleSize, char *parameters,
                       int32_t *parametersLength, int32_t parametersSize, int32_t *sourceKind,
                       int32_t *sourceUnit, int32_t *targetKind, int32_t *targetUnit, int32_t *areaUnit,
                       int32_t *lengthUnit)
{
    _WNDRES *rec = recordOf(window);
    if (!rec || !rec->displayView)
        return 0;
    PM_InitStructTag init{};
    PM_GetInitStruct(rec->displayView, &init);
    // The texts are measured with strlen below, which needs a terminator inside each field.
    init.modulePath[sizeof init.modulePath - 1] = '\0';
    init.parameterText[sizeof init.parameterText - 1] = '\0';
    bool whole = copyOrCut(module, moduleSize, init.modulePath);
    // The copy stands before && so that the second text is delivered even when the first was cut.
    whole = copyOrCut(parameters, parametersSize, init.parameterText) && whole;
    // The full lengths, also after a cut: a caller that got 0 can make buffers larger than these
    // and ask again.
    PutIfAsked(moduleLength, int32_t(std::strlen(init.modulePath)));
    PutIfAsked(parametersLength, int32_t(std::strlen(init.parameterText)));
    PutIfAsked(sourceKind, init.baseKind);
    PutIfAsked(sourceUnit, init.baseUnit);
    PutIfAsked(targetKind, init.transformedKind);
    PutIfAsked(targetUnit, init.transformedUnit);
    PutIfAsked(areaUnit, init.areaUnit);
    PutIfAsked(lengthUnit, init.lengthUnit);
    return whole ? 1 : 0;
}

// Each argument has a value that leaves its setting alone: null, a paper number of 0 or less, a
// negative landscape, a zero width or height, a scale that is not positive. Without a page or
// kernel just the set-up block changes, and the result is still 1.
int map_page_Set(HWND window, const char *paperName, int32_t paperNumber, int32_t landscape, uint16_t width,
                 uint16_t height, const RECT *margins, const MAP_COORDPT *origin, double scale)
{
    _WNDRES *rec = recordOf(window);
    SetupLock lock(rec);
    VPSetup *s = lock.setup;
    if (!s)
        return 0;
    // Kept so that a refused move of the page can put the whole block back.
    const VPSetup setupWas = *s;
    if (paperName)
        docmodel::StoreFieldText(s->paperName, 0, sizeof s->paperName, paperName);
    if (paperNumber > 0)
        s->paperNumber = paperNumber;
    if (landscape >= 0)
        s->orientation = landscape ? VP_ORIENT_LANDSCAPE : VP_ORIENT_PORTRAIT;
    if (width)
        s->paperWidth = width;
    if (height)
        s->paperHeight = height;
    if (margins) {
        s->leftMargin = margins->left;
        s->topMargin = margins->top;
        s->rightMargin = margins->right;
        s->bottomMargin = margins->bottom;
    }
    const OBJHANDLE page = PageGetFromWindow(window);
    // The page as it was before any change; the repaint at the end needs it beside the new state.
    const PageRecord pageWas = PageOfWindow(window);
    if (page && rec->kernel) {
        // The paper's sides along the page's axes: the block keeps the short
        // side first, and a landscape page lies with its long side across.
        const bool landscapePage = s->orientation == VP_ORIENT_LANDSCAPE;
        const int32_t paperX = landscapePage ? s->paperHeight : s->paperWidth;
        const int32_t paperY = landscapePage ? s->paperWidth : s->paperHeight;
        // Read before the recalculation, which may change the values that a refused move has to
        // restore.
        MAP_COORDPT originWas{}, extensionWas{};
        PageGetOrgExt(rec->kernel, page, &originWas, &extensionWas);
        PageRecalcFromSetup(window, page);
        MAP_COORDPT at{};
        // The origin is the place of handle 6. It is read after the recalculation, because the new
        // paper size may have moved it.
        if (origin && PageHandlePosition(rec->kernel, page, 6, &at)) {
            // From one end of the plane to the other the shift is wider than
            // 32 bits. A corner the page cannot be given (its own origin
            // would leave the plane) changes nothing: the block and the page
            // as they were, and 0.
            const int64_t dx = int64_t(origin->x) - at.x;
            const int64_t dy = int64_t(origin->y) - at.y;
            if ((dx != 0 || dy != 0) && !PageMoveOriginBy(rec->kernel, page, dx, dy)) {
                *s = setupWas;
                // The block has been restored already, so the recalculation works from the old
                // paper and not from the refused one.
                PageSetOrgExt(rec->kernel, page, &originWas, &extensionWas);
                PageRecalcFromSetup(window, page);
                return 0;
            }
        }
        MAP_COORDPT opposite{};
        // The handles are read again, as the move above has changed them.
        if (scale > 0 && std::isfinite(scale) && PageHandlePosition(rec->kernel, page, 6, &at) &&
            PageHandlePosition(rec->kernel, page, 2, &opposite)) {
            // Handle 2 goes the paper's size at the scale away from handle 6,
            // on the side where it stands now.
            const double sx = opposite.x >= at.x ? 1.0 : -1.0;
            const double sy = opposite.y >= at.y ? 1.0 : -1.0;
            // Paper size divided by scale gives the distance on the map. For a landscape page with
            // paperWidth 2100 and paperHeight 2970, paperX is 2970 and paperY 2100; at scale 0.5,
            // with handle 6 at (0,0) and handle 2 on the larger side of both axes, handle 2 goes
            // to (5940, 4200).
            const double x = double(at.x) + sx * std::trunc(paperX / scale);
            const double y = double(at.y) + sy * std::trunc(paperY / scale);
            // A corner outside 32 bits is not set: the page keeps its size, and the call still
            // succeeds.
            if (fits32(x) && fits32(y))
                PageMoveHandle(rec->kernel, page, 2, MAP_COORDPT{int32_t(x), int32_t(y)}, 1);
        }
    }
    PageRepaintChange(window, pageWas);
    return 1;
}

int map_page_Get(HWND window, char *paperName, int32_t nameSize, int32_t *paperNumber, int32_t *landscape,
                 uint16_t *width, uint16_t *height, RECT *margins, MAP_COORDPT *origin, double *scale)
{
    _WNDRES *rec = recordOf(window);
    SetupLock lock(rec);
    const VPSetup *s = lock.setup;
    if (!s)
        return 0;
    MAP_COORDPT org{0, 0};
    MAP_COORDPT ext{0, 0};
    PageGetOrgExtInWindow(window, &org, &ext);
    // Bounded by the field as well as by the buffer, with one place of the buffer held back: a
    // nameSize of 1 takes no characters.
    if (paperName && nameSize > 0)
        PutCut(paperName, std::min<size_t>(sizeof s->paperName, size_t(nameSize) - 1), s->paperName);
    PutIfAsked(paperNumber, s->paperNumber);
    // An orientation that is neither of the two known values is reported as -1.
    if (landscape)
        *landscape = s->orientation == VP_ORIENT_LANDSCAPE  ? 1
                     : s->orientation == VP_ORIENT_PORTRAIT ? 0
                                                            : -1;
    PutIfAsked(width, uint16_t(s->paperWidth));
    PutIfAsked(height, uint16_t(s->paperHeight));
    PutIfAsked(margins, RECT{s->leftMargin, s->topMargin, s->rightMargin, s->bottomMargin});
    PutIfAsked(origin, org);
    if (scale && rec->displayView) {
        const tagUnitInfo *unit = FindUnitInfo(rec->displayView->projection.transformedUnit);
        // The paper's length along the page's X axis, as the extension is
        // measured: the long side of a landscape page.
        const int32_t paperX = s->orientation == VP_ORIENT_LANDSCAPE ? s->paperHeight : s->paperWidth;
        // These tests rule out a division by zero. When one fails, *scale is not written though
        // the result is 1, so a caller should set it beforehand.
        if (unit && unit->factor > 0 && s->paperWidth > 0 && paperX > 0 && ext.x != 0) {
            double f = 10000.0 / unit->factor;
            if (unit->kind & UNIT_IMPERIAL)
                f *= 0.39370078740157477;
            *scale = paperX / (ext.x * f);
        }
    }
    return 1;
}

// Translates each bit through the table and replaces the stored options as a whole, so bits the
// table does not know are lost. Interface bits 0x05 are stored as 0x22, and map_presentation_Get
// turns 0x22 back into 0x05.
int map_presentation_Set(HWND window, uint32_t bits)
{
    _WNDRES *rec = recordOf(window);
    if (!rec || !rec->gui)
        return 0;
    int32_t stored = 0;
    for (const auto &m : kOptionMap)
        if (bits & m[0])
            stored |= int32_t(m[1]);
    rec->gui->displayOptions = stored;
    return 1;
}

int map_presentation_Get(HWND window, uint32_t *bits)
{
    _WNDRES *rec = recordOf(window);
    if (!rec || !rec->gui)
        return 0;
    uint32_t out = 0;
    for (const auto &m : kOptionMap)
        if (uint32_t(rec->gui->displayOptions) & m[1])
            out |= m[0];
    PutIfAsked(bits, out);
    return 1;
}

// Appends the text as it is, without adding a line end. A null or empty text still creates a file
// that does not exist and gives 1.
int TraceGorm(const char *fileName, const char *text)
{
    if (!fileName)
        return 0;
    QFile file(QString::fromLocal8Bit(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return 0;
    // A text that did not reach the file (a full disk) is no trace line:
    // the caller hears so.
    const qint64 length = text ? qint64(std::strlen(text)) : 0;
    if (length && file.write(text, length) != length)
        return 0;
    // QFile buffers its writes, so a write error may show up just here.
    return file.flush() ? 1 : 0;
}

} // extern "C"

// Marks the area of all layers and then the whole window as due for painting; nothing is painted
// before it returns.
void RefreshMapWindow(HWND window)
{
    const _WNDRES *rec = GetWndRes(window);
    if (rec && rec->kernel) {
        const OBJHANDLE layers = GetRootOBJKern(rec->kernel, rec->rootObject, CLASS_LAYERS);
        // Starts inside out, with the lower bounds above the upper ones. If the message fills in
        // nothing, x1 stays greater than x2 and the rectangle is not used.
        _COORDRECT bound{2147483647, 2147483647, -2147483647, -2147483647};
        if (layers &&
            (SendOBJectMessage(rec->kernel, 0, layers, 0, GRM_GETBOUNDRECT, 0, LPARAM(&bound)), true) &&
            bound.x1 <= bound.x2)
            InvalidateGraphRect(window, &bound, 4);
    }
    InvalidateRect(window, nullptr, TRUE);
}
