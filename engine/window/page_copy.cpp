#include "engine/window/page_copy.h"

#include "engine/editing/object_finders.h"
#include "engine/editing/operations/polygon_boolean.h"
#include "engine/editing/set_geometry.h"
#include "engine/kernel/failure_report.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "engine/polygon/cutting/active_layers.h"
#include "engine/polygon/cutting/cutting_tools.h"
#include "engine/window/clipboard/clipboard_copy.h"
#include "engine/window/clipboard/clipboard_paste.h"
#include "engine/editing/window_level/page.h"
#include "engine/editing/window_level/window_identifiers.h"
#include "engine/editing/window_level/window_objects.h"
#include "engine/editing/window_level/window_points.h"
#include "engine/editing/window_level/window_selection.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

struct CopiedPage {
    MAP_COORDPT origin;
    MAP_COORDPT extension;
};

std::mutex copiedLock;
std::optional<CopiedPage> copied; // set by the first CopyPage

std::optional<CopiedPage> copiedPage()
{
    const std::lock_guard<std::mutex> lock(copiedLock);
    return copied;
}

// The page's printable rectangle; false without a page.
bool printableOf(HWND window, MAP_COORDRECT *printable)
{
    const _WNDRES *rec = GetWndRes(window);
    PageRecord page{};
    if (!rec || !rec->kernel || !PageRead(rec->kernel, PageGetFromWindow(window), &page))
        return false;
    *printable = page.printable;
    return true;
}

// The printable area's width and the page's full height from its origin.
MAP_COORDRECT stripOf(const MAP_COORDRECT &printable, const CopiedPage &page)
{
    const int32_t y2 = Saturated32(int64_t(page.origin.y) + page.extension.y);
    return {printable.x1, std::min(page.origin.y, y2), printable.x2, std::max(page.origin.y, y2)};
}

std::vector<OBJHANDLE> found(HWND window, const MAP_COORDRECT &rect, int enclosed, int mode)
{
    const std::unique_ptr<CMapObjArr> objects(GetObjByMap(window, &rect, enclosed, mode));
    std::vector<OBJHANDLE> out;
    for (int32_t i = 0; objects && i < objects->GetSize(); ++i)
        out.push_back(objects->GetAt(i));
    return out;
}

bool contains(const std::vector<OBJHANDLE> &list, OBJHANDLE h)
{
    return std::find(list.begin(), list.end(), h) != list.end();
}

void remove(HWND window, OBJHANDLE h) { map_objects_Delete(window, &h, 1, 0); }

bool inside(const MAP_COORDRECT &inner, const MAP_COORDRECT &outer)
{
    return inner.x1 >= outer.x1 && inner.x2 <= outer.x2 && inner.y1 >= outer.y1 && inner.y2 <= outer.y2;
}

// A pasted polyline cut by the frame: the pieces inside the strip stay. A
// line the frame does not cross gives no pieces (the cut answers an
// unlinked copy instead): it stays whole when it lies inside the strip.
void clipPolyline(HWND window, OBJHANDLE frame, OBJHANDLE line, const MAP_COORDRECT &strip)
{
    CMapObjArr pieces;
    PolygonCutPolyline(window, frame, line, &pieces);
    if (pieces.GetSize() == 1 && !map_object_layer_Get(window, pieces[0])) {
        remove(window, pieces[0]);
        MAP_COORDRECT bounds{};
        if (!map_object_boundrect_Get(window, line, &bounds) || !inside(bounds, strip))
            remove(window, line);
        return;
    }
    remove(window, line);
    const std::vector<OBJHANDLE> kept = found(window, strip, 1, FINDER_OBJECTS);
    for (int32_t i = 0; i < pieces.GetSize(); ++i)
        if (pieces[i] && !contains(kept, pieces[i]))
            remove(window, pieces[i]);
}

// A pasted polygon (or other object) intersected with the frame; the first
// object selected afterwards takes the pasted object's identifier. A pasted
// polygon gives way to its clipped part, also where the user keeps the
// operands of an intersection.
void clipOther(HWND window, OBJHANDLE pasted, OBJHANDLE frame, const char *code, const char *name, bool hasId,
               bool showCode, bool showName)
{
    if (!SelectedPolygonsLogicalOper(window, 406))
        return;
    OBJectKernel *kernel = GetWndRes(window)->kernel;
    std::vector<OBJHANDLE> selected = SelectionHandles(window, 0);
    std::erase(selected, frame);
    if (GetOBJectClassID(kernel, pasted) == CLASS_POLYGON && !IsUndoneObj(kernel, pasted)) {
        std::erase(selected, pasted);
        remove(window, pasted);
    }
    if (hasId && !selected.empty())
        map_object_id_Set(window, selected.front(), code, name, showCode ? 1 : 0, showName ? 1 : 0, 0);
}

} // namespace

void ForgetCopiedPage()
{
    const std::lock_guard<std::mutex> lock(copiedLock);
    copied.reset();
}

int CopyPage(HWND window)
{
    const _WNDRES *rec = GetWndRes(window);
    CopiedPage page{};
    MAP_COORDRECT printable{};
    if (!rec || !rec->kernel || !PageGetOrgExtInWindow(window, &page.origin, &page.extension) ||
        !printableOf(window, &printable))
        return 0;
    {
        const std::lock_guard<std::mutex> lock(copiedLock);
        copied = page;
    }
    const std::vector<OBJHANDLE> noted = SelectionHandles(window, 0);
    map_selection_Clear(window, 0);
    const OBJHANDLE list = GetRootOBJect(window, CLASS_SELLIST);
    for (const OBJHANDLE h : found(window, stripOf(printable, page), 0, FINDER_OBJECTS_AND_GROUPS)) {
        // Each object on the page joins by itself: a selection by groups
        // steps through their levels, so that a member, its group and the
        // next member chose one another in turn and only the last member of
        // a group was copied. The paste brings the objects without their
        // groups in any case.
        if (GetOBJectClassID(rec->kernel, h) == CLASS_GROUP)
            continue;
        if (GetOBJectClassID(rec->kernel, h) == CLASS_TEXT) {
            // A text joins only when it overlaps the printable area vertically.
            MAP_COORDRECT b{};
            if (!map_object_boundrect_Get(window, h, &b) || !(b.y1 < printable.y2 && b.y2 > printable.y1))
                continue;
        }
        AddToSelectionWithoutRemoving(rec->kernel, list, h);
    }
    FailureReport failure;
    DstrEditCopy(window, COPY_SELECTION, &failure);
    ShowFailure(window, failure);
    map_selection_Clear(window, 0);
    // The selection as it stood, entry by entry (two members of one group
    // chosen together stay so).
    for (const OBJHANDLE h : noted)
        AddToSelectionWithoutRemoving(rec->kernel, list, h);
    return 0;
}

int PastePage(HWND window)
{
    const std::optional<CopiedPage> remembered = copiedPage();
    _WNDRES *rec = GetWndRes(window);
    const OBJHANDLE page = rec && rec->kernel ? PageGetFromWindow(window) : 0;
    if (!remembered || !page)
        return 0; // nothing was copied: the page stays where it is
    MAP_COORDPT origin{}, extension{};
    PageGetOrgExtInWindow(window, &origin, &extension);
    const PageRecord pageWas = PageOfWindow(window);
    // The page moved back is a change to save even when the clipboard holds
    // nothing to paste. A way back longer than a 32-bit move (across most of
    // the plane) is made in steps, never wrapped round.
    int64_t dx = int64_t(remembered->origin.x) - origin.x, dy = int64_t(remembered->origin.y) - origin.y;
    while (dx != 0 || dy != 0) {
        const int32_t stepX = int32_t(std::clamp<int64_t>(dx, INT32_MIN, INT32_MAX)),
                      stepY = int32_t(std::clamp<int64_t>(dy, INT32_MIN, INT32_MAX));
        if (!PageMoveOrigin(rec->kernel, page, stepX, stepY))
            break;
        rec->flags |= WNDRES_MODIFIED;
        dx -= stepX;
        dy -= stepY;
    }
    // Nothing pasted repaints the window: the page shows where it went.
    PageRepaintChange(window, pageWas);
    MAP_COORDRECT p{};
    if (!printableOf(window, &p))
        return 0;
    const MAP_COORDPT frame[4] = {{p.x1, p.y2}, {p.x2, p.y2}, {p.x2, p.y1}, {p.x1, p.y1}};
    const MAP_COORDRECT strip = stripOf(p, *remembered);

    // The pasted objects are those the paste selected, of those touching the
    // strip. Handles taken before the paste would not tell them: the paste
    // compresses the store, which moves objects to other handles, so that
    // an object already on the page came out as pasted and was clipped.
    FailureReport failure;
    const bool pastedAny = DstrEditPaste(window, &failure) != 0;
    ShowFailure(window, failure);
    std::vector<OBJHANDLE> pasted;
    if (pastedAny) {
        const std::vector<OBJHANDLE> selected = SelectionHandles(window, 0);
        for (const OBJHANDLE h : found(window, strip, 0, FINDER_OBJECTS))
            if (contains(selected, h))
                pasted.push_back(h);
    }

    map_selection_Clear(window, 0);
    // Each pasted object is clipped in its own layer, made active for the
    // frame drawn there; the layer the user had active is active again
    // afterwards, as it stood.
    const OBJHANDLE noted = ActiveLayerOf(window);
    for (const OBJHANDLE o : pasted) {
        SetActLayers(nullptr, GetOBJectLayerNumber(rec->kernel, o), 0, window, 0);
        char code[64] = {}, name[64] = {};
        OBJHANDLE codeText = 0, nameText = 0;
        const bool hasId =
            map_object_id_Get(window, o, code, sizeof code, name, sizeof name, &codeText, &nameText);
        OBJHANDLE polygon = 0;
        map_polygon_Create(window, &polygon, frame, 4, 0);
        if (!polygon)
            continue;
        const OBJHANDLE both[2] = {polygon, o};
        SetSelection(window, both, 2, 1, 0);
        if (GetOBJectClassID(rec->kernel, o) == CLASS_POLYLINE)
            clipPolyline(window, polygon, o, strip);
        else
            clipOther(window, o, polygon, code, name, hasId, codeText != 0, nameText != 0);
        map_selection_Clear(window, 0);
        remove(window, polygon);
    }
    ActiveLayerRestore(window, noted);
    // The paste cleared the history, and the clipping made the frames, cut
    // the lines and deleted the pieces outside any step: the Intersection
    // steps it left would bring back a frame and the unclipped polygon, and
    // drop the pieces of lines made after them. Like the paste, the page
    // paste as a whole cannot be undone.
    if (!pasted.empty())
        map_UndoReset(window);
    return 0;
}
