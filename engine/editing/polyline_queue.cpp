/*
 * Grows and shrinks a chain of selected polylines at its free end, one line per call. Each entry
 * point fills a Chain afresh from the window's selection list, which carries the state from call
 * to call. Adding settles the free end, collects candidate lines there, picks one and hands the
 * new end back to the list. Removing drops the last line and, where it joined the one before,
 * moves the free end back to the joint. Both end by repainting the old and new extents and
 * reporting the selection count.
 */
#include "engine/editing/polyline_queue.h"

#include "engine/editing/handle_list.h"
#include "engine/geometry/point_set.h"
#include "engine/editing/set_geometry.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/map_notifications.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/window_record.h"
#include "engine/view/viewrecord/vertex_bitmap.h"
#include "platform/global_memory.h"
#include "platform/window.h"

namespace {

struct Chain {
    OBJectKernel *kernel = nullptr;
    OBJHANDLE list = 0;
    OBJHANDLE last = 0;     // L: the last selected object
    int32_t lastSlot = -1;  // its reference slot in the list
    OBJHANDLE taken = 0;    // D: the last deselected object
    MAP_COORDPT freeEnd{};  // P
    // Has to be read before the selection changes, as finish repaints this old extent too.
    MAP_COORDRECT before{}; // the list's rectangle at the start
};

// False without a window record, a selection list or a selected object. The list's GRM_GETSELECTED
// message supplies both the deselected object and the free end.
bool openChain(HWND window, Chain &c)
{
    const _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel)
        return false;
    c.kernel = rec->kernel;
    c.list = GetRootOBJKern(c.kernel, rec->rootObject, CLASS_SELLIST);
    if (!c.list)
        return false;
    c.before = StoredBoundRect(c.kernel, c.list);
    c.last = LastReference(c.kernel, c.list, REF_SELECTED, &c.lastSlot);
    c.taken =
        OBJHANDLE(SendOBJectMessage(c.kernel, c.list, c.list, 0, GRM_GETSELECTED, 1, LPARAM(&c.freeEnd)));
    return c.last != 0;
}

// The free end of the chain: the list's point when it is an end of L, else
// the end of L on the point's side.
bool findFreeEnd(Chain &c)
{
    if (GetOBJectClassID(c.kernel, c.last) != CLASS_POLYLINE)
        return false;
    if (SetOfLinesegmentIsEndPoint(c.kernel, c.last, &c.freeEnd))
        return true;
    const int32_t n = SetOfLinesegmentPointsCount(c.kernel, c.last);
    if (n <= 0)
        return false;
    // A point in the first half of the points (the middle one of an odd
    // count included) leads to the first end; any other to the last.
    const int32_t i = SetOfLinesegmentPointIndex(c.kernel, c.last, &c.freeEnd);
    // With 5 points, index 2 gives 4 < 5 and leads to the first end, index 3 gives 6 and leads to
    // the last. A negative index also leads to the last end.
    const bool firstHalf = i >= 0 && 2 * int64_t(i) < int64_t(n);
    return SetOfLinesegmentPointGet(c.kernel, c.last, firstHalf ? 0 : -1, &c.freeEnd) != nullptr;
}

// Takes the candidate after the deselected one, so that adding again moves on to another line. Of
// A, B and C, a deselected B gives C; a deselected C, or one not in the list, gives A. A sole
// candidate is returned even if it was the deselected one.
OBJHANDLE chooseCandidate(HGLOBAL list, uint32_t count, OBJHANDLE taken)
{
    for (uint32_t i = 0; taken && i + 1 < count; ++i)
        if (HandleListAt(list, count, i) == taken) {
            const OBJHANDLE next = HandleListAt(list, count, i + 1);
            return next ? next : HandleListAt(list, count, 0);
        }
    return HandleListAt(list, count, 0);
}

// Call it after the list has changed: the count and the second rectangle are read from the list as
// it stands now. The old rectangle is needed because a shrunken selection no longer covers it.
void finish(HWND window, const Chain &c)
{
    InvalidateGraphRect(window, &c.before, 1);
    const MAP_COORDRECT now = StoredBoundRect(c.kernel, c.list);
    InvalidateGraphRect(window, &now, 1);
    const uint32_t selected = GetNumberOfReferencesFrom(c.kernel, c.list, REF_SELECTED);
    SendMessageA(window, MAPN_SELCOUNT, WPARAM(selected), 0);
}

void addToQueue(HWND window, bool nearest)
{
    Chain c;
    if (!openChain(window, c) || !findFreeEnd(c))
        return;
    HGLOBAL candidates = 0;
    uint32_t count = 0;
    if (nearest) {
        candidates = HandleListNew();
        if (!candidates)
            return;
        const OBJHANDLE layer = GetOBJectLayer(c.kernel, c.last);
        // A failed search resets the count, so nothing it may have left in the list is used.
        if (!layer || !CollectNearestPolylines(window, &c.freeEnd, layer, &count, &candidates))
            count = 0;
    } else {
        ObjectListCollect(window, COLLECT_AT_POINT, &c.freeEnd,
                          COLLECT_NO_FLAG8 | COLLECT_POLYLINES | COLLECT_ENDPOINT, &count, &candidates);
    }
    const OBJHANDLE next = count ? chooseCandidate(candidates, count, c.taken) : 0;
    // The choice is made first because the handles are read out of this memory.
    if (candidates)
        GlobalFree(candidates);
    if (!next)
        return;
    AddToSelectionWithoutRemoving(c.kernel, c.list, next);
    MAP_COORDPT end = c.freeEnd;
    if (!nearest) {
        MAP_COORDPT first{};
        // The new free end is the far end of the added line. With the free end at (10,0), a line
        // from (10,0) to (20,5) moves it to (20,5); a line stored the other way round gives its
        // first point instead. The nearest mode skips this and passes on the old free end.
        if (SetOfLinesegmentPointGet(c.kernel, next, 0, &first))
            SetOfLinesegmentPointGet(c.kernel, next, CoordPtEqual(first, c.freeEnd) ? -1 : 0, &end);
        SendOBJectMessage(c.kernel, c.list, c.last, 0, GRM_CLEARSELECTED, 0, 0);
    }
    SendOBJectMessage(c.kernel, c.list, c.list, 0, GRM_SETSELECTED, WPARAM(next), LPARAM(&end));
    SendOBJectMessage(c.kernel, c.list, next, 0, GRM_SETSELECTED, 0, LPARAM(&end));
    finish(window, c);
}

} // namespace

void AddPolylineToQueue(HWND window) { addToQueue(window, false); }

void AddNearestPolylineToQueue(HWND window) { addToQueue(window, true); }

void RemovePolylineFromQueue(HWND window)
{
    Chain c;
    if (!openChain(window, c))
        return;
    const OBJHANDLE removed = c.last;
    // Read while the object is still in the list, so its area can be repainted after the removal.
    const MAP_COORDRECT removedRect = StoredBoundRect(c.kernel, removed);
    SendOBJectMessage(c.kernel, c.list, removed, 0, GRM_CLEARSELECTED, 0, 0);
    RemoveNthReference(c.kernel, c.list, c.lastSlot);
    InvalidateGraphRect(window, &removedRect, 1);
    int32_t slot = -1;
    // Once the last selected object is gone, there is no chain end to set and only finish remains.
    if (const OBJHANDLE now = LastReference(c.kernel, c.list, REF_SELECTED, &slot)) {
        MAP_COORDPT common{};
        // The joint becomes the free end only if the removed line ended at the old free end and
        // met the remaining line at its other end. Removing (10,0)-(20,5), with the free end at
        // (20,5), from a chain whose previous line is (0,0)-(10,0) puts it back at (10,0).
        // Otherwise both messages carry 0 in place of a point.
        const bool keep = GetOBJectClassID(c.kernel, removed) == CLASS_POLYLINE &&
                          GetOBJectClassID(c.kernel, now) == CLASS_POLYLINE &&
                          SetOfLinesegmentIsEndPoint(c.kernel, removed, &c.freeEnd) &&
                          SetOfLinesegmentCommonEndPoint(c.kernel, removed, now, &common) &&
                          !CoordPtEqual(common, c.freeEnd);
        SendOBJectMessage(c.kernel, c.list, now, 0, GRM_SETSELECTED, WPARAM(int32_t(-2)),
                          keep ? LPARAM(&common) : 0);
        SendOBJectMessage(c.kernel, c.list, c.list, 0, GRM_SETSELECTED, WPARAM(now),
                          keep ? LPARAM(&common) : 0);
    }
    finish(window, c);
}
