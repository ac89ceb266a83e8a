/*
 * Reads and changes which objects of a map document are selected, together with the line look,
 * node display and pick radius kept for the selection. The selection is a list object among the
 * document's roots, and an object counts as selected when that list holds a REF_SELECTED reference
 * to it. Functions given a window reach the list through MapDoc, those given a window record
 * through selectionOf. Functions that repaint measure the affected rectangle before they touch the
 * list, since the old extent can no longer be asked for afterwards.
 */
#include "engine/editing/window_level/window_selection.h"

#include "engine/editing/set_geometry.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/window_access.h"
#include "engine/view/viewrecord/vertex_bitmap.h"
#include "engine/editing/window_level/window_children.h"
#include "engine/kernel/put_if_asked.h"

#include <algorithm>
#include <vector>

namespace {

// The selection list of the record's document, 0 when any part is missing.
OBJHANDLE selectionOf(const _WNDRES *record)
{
    if (!record || !record->kernel || !record->rootObject)
        return 0;
    return GetRootOBJKern(record->kernel, record->rootObject, CLASS_SELLIST);
}

bool isSelected(OBJectKernel *kernel, OBJHANDLE list, OBJHANDLE object)
{
    // Slot 0 is a valid place in the list, so the test is for a negative slot or OBJ_INVALID, not
    // for zero.
    const int32_t slot = FindReference(kernel, list, REF_SELECTED, object);
    return slot >= 0 && uint32_t(slot) != OBJ_INVALID;
}

} // namespace

extern "C" {

int map_selection_Set(HWND window, const OBJHANDLE *objects, int32_t count, uint8_t lineFlags,
                      COLORREF colour, int32_t lineStyle, int32_t width, int32_t showNodes,
                      int32_t vertexMode, int32_t pickRadius, int replace, int)
{
    const MapDoc doc(window);
    const OBJHANDLE list = doc.root(CLASS_SELLIST);
    if (!list)
        return 0;
    // Taken before the change: objects that drop out of the selection may lie outside the later
    // rectangle, and their highlight would stay on the screen.
    const MAP_COORDRECT before = ObjectBoundRect(doc.kernel, list);
    // A null array or a count of 0 or less becomes an empty list, which still goes to SetSelection
    // below, unlike a list of unusable handles.
    const uint32_t n = objects && count > 0 ? uint32_t(count) : 0;
    // Handles that name no selectable object of this document (discarded,
    // freed, never made, 0, a root) are passed over; a list of nothing but
    // such handles leaves the selection as it is instead of clearing it.
    const bool anySelectable =
        std::any_of(objects, objects + n, [&](OBJHANDLE h) { return IsSelectableObject(doc.kernel, h); });
    if (n == 0 || anySelectable)
        SetSelection(window, objects, n, replace ? 0 : 1, 0);
    _WNDRES *rec = doc.rec;
    // The flags have no value that means keep, so a caller that wants to change just the colour
    // must pass the present flags again.
    rec->selLineFlags = lineFlags;
    if (colour != 0xFFFFFFFFu)
        rec->selLineColor = colour;
    if (lineStyle >= 0)
        rec->selLineStyle = lineStyle;
    if (width != -1)
        rec->selLineWidth = width;
    if (showNodes)
        rec->showSelectedNodes = showNodes > 0 ? 1 : 0;
    if (pickRadius >= 0 && rec->gui)
        rec->gui->pickRadius = pickRadius;
    if (vertexMode < 0)
        PointsClearProc(window);
    else if (vertexMode > 0)
        PointsRefresh(window);
    InvalidateGraphRect(window, &before, 1);
    const MAP_COORDRECT after = ObjectBoundRect(doc.kernel, list);
    InvalidateGraphRect(window, &after, 1);
    return 1;
}

int32_t map_selection_Get(HWND window, int32_t *count, OBJHANDLE *objects, int32_t capacity,
                          uint8_t *lineFlags, COLORREF *colour, int32_t *lineStyle, int32_t *width,
                          int32_t *showNodes, int32_t *noSelectionCursor, uint16_t *pickRadius,
                          MAP_COORDRECT *bounds, int leavesOnly)
{
    const MapDoc doc(window);
    const OBJHANDLE list = doc.root(CLASS_SELLIST);
    if (!list)
        return 0;
    // This number is also the result, so 0 can mean an empty selection as well as a missing list.
    const int32_t copied = CHILDREN_Get(window, list, count, objects, capacity, leavesOnly);
    const _WNDRES *rec = doc.rec;
    PutIfAsked(lineFlags, rec->selLineFlags);
    PutIfAsked(colour, rec->selLineColor);
    PutIfAsked(lineStyle, rec->selLineStyle);
    PutIfAsked(width, rec->selLineWidth);
    PutIfAsked(showNodes, rec->showSelectedNodes);
    PutIfAsked(noSelectionCursor, rec->gui ? rec->gui->noSelectionCursor : 0);
    PutIfAsked(pickRadius, uint16_t(rec->gui ? rec->gui->pickRadius : 0));
    PutIfAsked(bounds, ObjectBoundRect(doc.kernel, list));
    return copied;
}

int map_selection_Clear(HWND window, int)
{
    const MapDoc doc(window);
    const OBJHANDLE list = doc.root(CLASS_SELLIST);
    if (!list)
        return 0;
    const MAP_COORDRECT before = ObjectBoundRect(doc.kernel, list);
    SelListClear(doc.kernel, list);
    if (const OBJHANDLE layers = doc.root(CLASS_LAYERS))
        SendOBJectMessage(doc.kernel, layers, layers, 0, GRM_SETSELECTED, WPARAM(-1), 0);
    InvalidateGraphRect(window, &before, 1);
    const MAP_COORDRECT after = ObjectBoundRect(doc.kernel, list);
    InvalidateGraphRect(window, &after, 1);
    return 1;
}

int map_objects_Unselect(HWND window, const OBJHANDLE *objects, int32_t count, int)
{
    const MapDoc doc(window);
    const OBJHANDLE list = doc.root(CLASS_SELLIST);
    if (!doc || !objects)
        return 0;
    // Each handle is looked up again just before its removal, so one that stands twice in the
    // array is removed the first time and passed over the second. A document without selection
    // list still gives 1.
    for (int32_t i = 0; list && i < count; ++i)
        if (objects[i] && isSelected(doc.kernel, list, objects[i]))
            RemoveReference(doc.kernel, list, REF_SELECTED, objects[i]);
    return 1;
}

int map_IsInSelection(_WNDRES *record, OBJHANDLE object)
{
    const OBJHANDLE list = selectionOf(record);
    if (!list || !object || !GetOBJectClassID(record->kernel, object))
        return 0;
    return isSelected(record->kernel, list, object) && !IsUndoneObj(record->kernel, object) ? 1 : 0;
}

int map_RemoveFromSel(_WNDRES *record, OBJHANDLE object)
{
    const OBJHANDLE list = selectionOf(record);
    if (!list || !record->hWnd || !IsSelectableObject(record->kernel, object))
        return 0;
    OBJectKernel *kernel = record->kernel;
    // The rectangle of this one object is enough to repaint, as the rest of the selection keeps
    // its look.
    const MAP_COORDRECT r = ObjectBoundRect(kernel, object);
    if (isSelected(kernel, list, object))
        RemoveReference(kernel, list, REF_SELECTED, object);
    // The reference was removed directly, so the list has to work out its bounding rectangle anew;
    // map_selection_Get reports that rectangle.
    SendOBJectMessage(kernel, list, list, 0, GRM_CALCBOUNDRECT, 0, 0);
    InvalidateGraphRect(record->hWnd, &r, 1);
    return 1;
}

int map_AddToSel(_WNDRES *record, OBJHANDLE object)
{
    if (!selectionOf(record) || !record->hWnd || !IsSelectableObject(record->kernel, object))
        return 0;
    // The fourth argument 1 adds to the selection, as in map_selection_Set when it is not to
    // replace.
    SetSelection(record->hWnd, &object, 1, 1, 1);
    return 1;
}

// Climbs from the object through its group parents until one of them has a back reference from the
// selection. For an object in group A inside a selected group B, the first two steps find nothing
// and the third, at B, gives 1.
int map_object_selection_Get(HWND window, OBJHANDLE object)
{
    const MapDoc doc(window);
    if (!doc.classOf(object))
        return 0;
    // No chain of parents can be longer than the number of objects, so this limit ends the climb
    // even if the parent links form a ring.
    const uint64_t limit = uint64_t(KernGiveAllObjectsAmount(doc.kernel)) + 1;
    OBJHANDLE level = object;
    for (uint64_t step = 0; level && step < limit; ++step) {
        int32_t pos = -1;
        if (GetReference(doc.kernel, level, REF_SELECTED_BACK, &pos))
            return 1;
        pos = -1;
        level = GetReference(doc.kernel, level, REF_GROUP_PARENT, &pos);
    }
    return 0;
}

} // extern "C"

int32_t SelectedCount(HWND window)
{
    // Starts at 0 because map_selection_Get leaves the count alone when there is no selection
    // list.
    int32_t count = 0;
    map_selection_Get(window, &count, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr, 0);
    return count;
}
