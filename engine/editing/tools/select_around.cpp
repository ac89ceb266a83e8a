// The neighbour and enclosure selection commands.
#include "engine/editing/handle_list.h"
#include "engine/editing/set_geometry.h"
#include "engine/editing/tools/transform.h"
#include "engine/editing/tools/undo_helpers.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/map_notify_codes.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_queries.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/window_record.h"
#include "platform/global_memory.h"
#include "platform/key_state.h"
#include "platform/wait_cursor.h"
#include "platform/window.h"

#include <vector>

namespace {

using Finder = int (*)(HWND, OBJHANDLE, uint32_t *, HGLOBAL *);

// The selected objects, the members of selected groups at every depth.
void leaves(OBJectKernel *kernel, OBJHANDLE h, std::vector<OBJHANDLE> &out, int depth)
{
    // The depth limit ends the recursion when groups contain each other in a circle; members
    // nested deeper than kMaxSetDepth are left out without an error.
    if (depth > kMaxSetDepth)
        return;
    if (GetOBJectClassID(kernel, h) == CLASS_GROUP) {
        for (const OBJHANDLE m : ReferenceTargets(kernel, h, REF_GROUP_MEMBER))
            leaves(kernel, m, out, depth + 1);
    } else {
        out.push_back(h);
    }
}

bool accepted(uint16_t cls, bool polylines)
{
    // Selected objects of other classes are passed over as starting points. A polyline counts for
    // the neighbour command, which passes true, and not for the enclosure command.
    return cls == CLASS_POLYGON || (polylines && cls == CLASS_POLYLINE) || cls == CLASS_TEXT ||
           cls == CLASS_LEGEND || cls == CLASS_BITMAP || cls == CLASS_PRESENT;
}

int selectAround(HWND window, Finder finder, bool polylines)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel)
        return 0;
    OBJectKernel *kernel = rec->kernel;
    const OBJHANDLE list = GetRootOBJect(window, CLASS_SELLIST);
    if (!list)
        return 0;
    const WaitCursor wait;
    // Rectangle and selection are read before anything is deselected; afterwards the old area to
    // repaint and the old list to compare with would be lost.
    const MAP_COORDRECT before = ObjectBoundRect(kernel, list);
    const std::vector<OBJHANDLE> selectedBefore = ReferenceTargets(kernel, list, REF_SELECTED);
    const bool keep = GetKeyState(VK_CONTROL) < 0;
    // One flag per handle, with slot 0 unused: 10 objects give 11 slots for handles 1 to 10. An
    // object found from several selected ones is thus taken once, and the result comes out in
    // ascending handle order.
    std::vector<bool> flagged(KernGiveAllObjectsAmount(kernel) + 1, false);
    std::vector<OBJHANDLE> selected;
    for (const OBJHANDLE h : ReferenceTargets(kernel, list, REF_SELECTED))
        leaves(kernel, h, selected, 0);
    for (const OBJHANDLE h : selected) {
        if (!accepted(GetOBJectClassID(kernel, h), polylines))
            continue;
        HGLOBAL found = 0;
        uint32_t count = 0;
        if (!finder(window, h, &count, &found) || !found)
            continue;
        if (const auto *p = static_cast<const OBJHANDLE *>(GlobalLock(found))) {
            for (uint32_t i = 0; i < count; ++i)
                if (p[i] < flagged.size())
                    flagged[p[i]] = true;
            GlobalUnlock(found);
        }
        GlobalFree(found);
    }
    // A selected object is never its own neighbour.
    for (const OBJHANDLE h : selected)
        if (h < flagged.size())
            flagged[h] = false;
    HGLOBAL result = 0;
    uint32_t n = 0;
    // A failed append returns while the old selection is still untouched, since deselecting starts
    // only once the list is complete.
    for (OBJHANDLE h = 1; h < flagged.size(); ++h)
        if (flagged[h] && !HandleListAppend(h, &result, &n)) {
            if (result)
                GlobalFree(result);
            return 0;
        }
    int32_t count = int32_t(n);
    // List and count go in by address, and the selecting loop below uses the values this call
    // leaves in them.
    if (result && count > 0)
        AddEnclosingGroups(kernel, &result, &count, 1, 1);
    // Without Ctrl the old selection goes even when nothing was found, so the command can end with
    // an empty selection and still return 1.
    if (!keep)
        SetOfObjectsUnSelect(window, GetRootOBJKern(kernel, rec->rootObject, CLASS_LAYERS));
    if (result) {
        if (const auto *p = static_cast<const OBJHANDLE *>(GlobalLock(result))) {
            for (int32_t i = 0; i < count; ++i)
                AddToSelectionWithoutRemoving(kernel, list, p[i]);
            GlobalUnlock(result);
        }
        GlobalFree(result);
    }
    // The selection is saved with the map: a new one is a change to save;
    // the same one (nothing selected, nothing around it) is none.
    const std::vector<OBJHANDLE> selectedAfter = ReferenceTargets(kernel, list, REF_SELECTED);
    // The vectors are compared element by element, so the same objects in another order also count
    // as a change.
    if (selectedAfter != selectedBefore)
        SetMapModified(window);
    InvalidateGraphRect(window, &before, 1);
    const MAP_COORDRECT after = ObjectBoundRect(kernel, list);
    InvalidateGraphRect(window, &after, 1);
    // The count is sent even when the selection stayed the same.
    SendMessageA(window, MAPN_SELCOUNT, WPARAM(selectedAfter.size()), 0);
    return 1;
}

} // namespace

int map_select_neighbours(HWND window) { return selectAround(window, ObjectTouchingCollect, true); }
int map_select_enclosed(HWND window) { return selectAround(window, ObjectEnclosedCollect, false); }
