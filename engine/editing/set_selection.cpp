// Walks over object sets that clear, find and make the selected element.
#include "engine/editing/beep.h"
#include "engine/editing/handle_list.h"
#include "engine/editing/set_geometry.h"
#include "engine/kernel/put_if_asked.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/window_record.h"
#include "engine/view/viewrecord/vertex_bitmap.h"
#include "platform/wait_cursor.h"

// The bit tests come before the exact class, so a class carrying both tree bits is read as part of
// the group tree. Any class that matches none of the tests gets REF_FILTER_FORWARD, which takes in
// forward references in general instead of one kind.
uint16_t SetMemberReference(uint16_t listClass)
{
    if (listClass & CLASSBIT_GROUPTREE)
        return REF_GROUP_MEMBER;
    if (listClass & CLASSBIT_LAYERTREE)
        return REF_LAYER_MEMBER;
    if (listClass == CLASS_SELLIST)
        return REF_SELECTED;
    return REF_FILTER_FORWARD;
}

// Counts members, not slots, and reports both: with a link to the enclosing group in slot 0 and
// members in slots 1 and 2, index 1 returns the second member and writes 2 to slot. A negative
// index or one past the last member gives 0, with slot left at -1.
OBJHANDLE GroupMemberAtIndex(OBJectKernel *kernel, OBJHANDLE group, LRESULT index, int32_t *slot)
{
    PutIfAsked(slot, -1);
    const uint16_t ref = SetMemberReference(GetOBJectClassID(kernel, group));
    int32_t pos = -1;
    LRESULT n = 0;
    for (OBJHANDLE m = GetReference(kernel, group, ref, &pos); m && index >= 0;
         m = GetReference(kernel, group, ref, &pos), ++n)
        if (n == index) {
            PutIfAsked(slot, pos);
            return m;
        }
    return 0;
}

namespace {

// The selected element of a list and its position; the selection list
// answers with the element's handle, a group (and the other lists of the
// group tree) with the element's index among its members, other lists with
// its slot.
OBJHANDLE selectedElement(OBJectKernel *kernel, OBJHANDLE list, int32_t *slot, MAP_COORDPT *point)
{
    MAP_COORDPT p{};
    // The point comes back through the pointer in LPARAM. It starts zeroed, so a list that writes
    // none yields (0, 0).
    const LRESULT answer = SendOBJectMessage(kernel, list, list, 0, GRM_GETSELECTED, 0, LPARAM(&p));
    PutIfAsked(point, p);
    OBJHANDLE element = 0;
    int32_t at = -1;
    const uint16_t cls = GetOBJectClassID(kernel, list);
    if (cls & CLASSBIT_GROUPTREE) {
        // Taken as a slot, the index of a group made of groups named its
        // link to the enclosing group, not a member.
        element = GroupMemberAtIndex(kernel, list, answer, &at);
    } else if (cls == CLASS_SELLIST) {
        // The answer is a handle here, so the walk below serves only to find its slot. If the list
        // does not refer to the element, the slot stays -1 and the element is still returned.
        element = answer > 0 ? OBJHANDLE(answer) : 0;
        int32_t pos = -1;
        for (OBJHANDLE m = GetReference(kernel, list, REF_SELECTED, &pos); element && m;
             m = GetReference(kernel, list, REF_SELECTED, &pos))
            if (m == element) {
                at = pos;
                break;
            }
    } else if (int32_t(answer) >= 0) {
        at = int32_t(answer);
        element = GetNthReferenced(kernel, list, at);
    }
    // A handle without a class counts as nothing selected. The slot is still written, so callers
    // must test the returned element and not the slot.
    if (!GetOBJectClassID(kernel, element))
        element = 0;
    PutIfAsked(slot, at);
    return element;
}

OBJHANDLE selectionListOf(const _WNDRES *rec)
{
    return GetRootOBJKern(rec->kernel, rec->rootObject, CLASS_SELLIST);
}

} // namespace

// Follows the selected element down through nested lists until it reaches an object that is no
// list, then clears that object and the window's selection list. A set that is no list itself is
// cleared directly. Returns 1 only when such an object was reached.
int SetOfObjectsUnSelect(HWND window, OBJHANDLE set)
{
    const _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel || !GetOBJectClassID(rec->kernel, set))
        return 0;
    OBJectKernel *kernel = rec->kernel;
    const OBJHANDLE selection = selectionListOf(rec);
    OBJHANDLE current = set;
    for (int depth = 0; IsList(kernel, current); ++depth) {
        // At the depth limit the element is forced to 0, so lists nested in a cycle end like a
        // list with nothing selected: the selection list is cleared and 0 returned.
        const OBJHANDLE element =
            depth < kMaxSetDepth ? selectedElement(kernel, current, nullptr, nullptr) : 0;
        if (!element) {
            if (selection)
                SelListClear(kernel, selection);
            return 0;
        }
        // This exit comes before anything is cleared, so the selection list keeps its contents.
        if (IsList(kernel, element) && GetOBJectClassID(kernel, element) == CLASS_LAYERS) {
            EditingBeep();
            return 0;
        }
        current = element;
    }
    SendOBJectMessage(kernel, current, current, 0, GRM_CLEARSELECTED, 0, 0);
    if (!selection)
        return 1;
    SendOBJectMessage(kernel, selection, selection, 0, GRM_CLEARSELECTED, 0, 0);
    // The rectangle must be read before the empty one is stored over it; it is what gets redrawn
    // once the list has been cleared.
    const MAP_COORDRECT covered = StoredBoundRect(kernel, selection);
    const MAP_COORDRECT empty = kEmptyBoundRect;
    SendOBJectMessage(kernel, selection, selection, 0, GRM_SETBOUNDRECT, 0, LPARAM(&empty));
    SelListClear(kernel, selection);
    InvalidateGraphRect(window, &covered, 1);
    return 1;
}

// On success set names the innermost list that holds the element, and index is the slot in that
// list. If a layer's selected element is group G, and G's is polygon P, the caller gets G in set
// and P in object. A failure further down can leave set already moved, while point is written only
// on success.
int SetOfObjectsGetSelected(OBJectKernel *kernel, OBJHANDLE *set, uint16_t *classId, int32_t *index,
                            OBJHANDLE *object, MAP_COORDPT *point, GraphDispl *attributes)
{
    PutIfAsked(index, -1);
    PutIfAsked(object, 0);
    PutIfAsked(classId, 0);
    if (!kernel || !set || !IsList(kernel, *set))
        return 0;
    for (int depth = 0; depth < kMaxSetDepth; ++depth) {
        MAP_COORDPT p;
        int32_t slot = -1;
        const OBJHANDLE element = selectedElement(kernel, *set, &slot, &p);
        if (!element)
            return 0;
        const uint16_t cls = GetOBJectClassID(kernel, element);
        // Tested before the list bit, so an element of this class ends the search whether or not
        // it counts as a list.
        if (cls == CLASS_ALLOBJECTS) {
            EditingBeep();
            return 0;
        }
        if (cls & CLASSBIT_LIST) {
            *set = element;
            continue;
        }
        PutIfAsked(index, slot);
        PutIfAsked(object, element);
        PutIfAsked(classId, cls);
        PutIfAsked(point, p);
        // The attributes are asked of the element through its layer. Without a back link to a
        // CLASS_LAYER object the caller's structure stays untouched.
        if (attributes)
            if (const OBJHANDLE layer = FirstReferenceOfClass(kernel, element, REF_LAYER_BACK, CLASS_LAYER))
                SendOBJectMessage(kernel, element, layer, REF_LAYER_BACK, GRM_GETATTRIBUTES, 1,
                                  LPARAM(attributes));
        return 1;
    }
    return 0;
}

namespace {

// Depth-first search for the object below set; a 1 from a nested call ends the outer loops as
// well. When set is the object itself the result is 1 and no selection is changed.
int selectIn(const _WNDRES *rec, OBJHANDLE set, OBJHANDLE object, MAP_COORDPT point, int keep, int depth)
{
    OBJectKernel *kernel = rec->kernel;
    if (set == object)
        return 1;
    if (depth >= kMaxSetDepth)
        return 0;
    const uint16_t ref = SetMemberReference(GetOBJectClassID(kernel, set));
    int32_t pos = -1;
    for (OBJHANDLE m = GetReference(kernel, set, ref, &pos); m; m = GetReference(kernel, set, ref, &pos)) {
        if (m != object) {
            if (IsList(kernel, m) && selectIn(rec, m, object, point, keep, depth + 1))
                return 1;
            continue;
        }
        const OBJHANDLE selection = selectionListOf(rec);
        // Clearing waits until the object has been found, so a failed search leaves the selection
        // as it was.
        if (!keep && selection)
            SelListClear(kernel, selection);
        SendOBJectMessage(kernel, object, object, 0, GRM_CLEARSELECTED, 0, 0);
        // pos is both the walk's cursor and the member's slot, which the list needs to mark its
        // element. With keep the list receives no point, though the selection list below still
        // does.
        SendOBJectMessage(kernel, set, set, 0, GRM_SETSELECTED, WPARAM(pos), keep ? 0 : LPARAM(&point));
        if (selection)
            SelectNextGroupLevel(kernel, selection, object, &point);
        return 1;
    }
    return 0;
}

} // namespace

int SetOfObjectsSelectObject(HWND window, OBJHANDLE set, OBJHANDLE object, int32_t x, int32_t y, int keep)
{
    const _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel || !GetOBJectClassID(rec->kernel, set) || !GetOBJectClassID(rec->kernel, object))
        return 0;
    return selectIn(rec, set, object, {x, y}, keep, 0);
}

int ObjectSelectAtPoint(OBJectKernel *kernel, OBJHANDLE object, const MAP_COORDPT *point)
{
    if (!kernel || !GetOBJectClassID(kernel, object) || !point)
        return 0;
    // The message takes a writable pointer, so a copy goes out and the caller's point cannot be
    // changed through it.
    MAP_COORDPT p = *point;
    SendOBJectMessage(kernel, object, object, 0, GRM_SETSELECTED, WPARAM(int32_t(-2)), LPARAM(&p));
    return 1;
}

namespace {

// Starts at the object itself and climbs its parent groups. The climb ends at the first parent
// that is not a CLASS_GROUP.
bool flaggedGroup(OBJectKernel *kernel, OBJHANDLE object)
{
    OBJHANDLE g = object;
    for (int depth = 0; g && depth < kMaxSetDepth; ++depth) {
        if (SendOBJectMessage(kernel, g, g, 0, GRM_GETFLAGS, GF_SELECTED, 0))
            return true;
        g = FirstReferenceOfClass(kernel, g, REF_GROUP_PARENT, CLASS_GROUP);
    }
    return false;
}

// Settings for one rectangle walk. Collecting into list needs both list and count, and selecting
// needs a selection handle; either can be left out.
struct RectWalk {
    OBJectKernel *kernel;
    OBJHANDLE selection;
    MAP_COORDRECT rect;
    const MAP_COORDPT *position;
    bool enclosed;
    bool crossing;
    HGLOBAL *list;
    uint32_t *count;

    bool hit(OBJHANDLE m, const MAP_COORDRECT &b) const
    {
        if (enclosed)
            return RectHoldsRect(rect, b);
        const uint16_t cls = GetOBJectClassID(kernel, m);
        if (cls == CLASS_POLYGON) {
            // A rectangle lying wholly inside the polygon meets none of its edges. One corner then
            // decides: for a polygon from 0 to 100 and a rectangle from 40 to 60, corner (40, 40)
            // is inside.
            const MAP_COORDPT corner{rect.x1, rect.y1};
            return SetOfLinesegmentMeetsRect(kernel, m, &rect, crossing) ||
                   PolygonContainsPoint(kernel, m, &corner);
        }
        if (cls == CLASS_POLYLINE)
            return SetOfLinesegmentMeetsRect(kernel, m, &rect, crossing) != 0;
        return true;
    }

    void run(OBJHANDLE set, int depth)
    {
        const uint16_t cls = GetOBJectClassID(kernel, set);
        if (depth >= kMaxSetDepth ||
            (!(cls & (CLASSBIT_GROUPTREE | CLASSBIT_LAYERTREE)) && cls != CLASS_SELLIST))
            return;
        // A list that is not selectable hides everything below it, since the walk returns before
        // reading its members.
        if (!SendOBJectMessage(kernel, set, set, 0, GRM_GETSELECTABLE, 0, 0))
            return;
        const uint16_t ref = SetMemberReference(cls);
        int32_t pos = -1;
        for (OBJHANDLE m = GetReference(kernel, set, ref, &pos); m;
             m = GetReference(kernel, set, ref, &pos)) {
            if (!SendOBJectMessage(kernel, m, m, 0, GRM_GETSELECTABLE, 0, 0))
                continue;
            const MAP_COORDRECT b = StoredBoundRect(kernel, m);
            // This also skips whole nested lists, so their stored rectangles must cover their
            // members or objects inside are missed.
            if (!RectsMeet(b, rect))
                continue;
            if (IsList(kernel, m)) {
                run(m, depth + 1);
                continue;
            }
            if (!hit(m, b))
                continue;
            if (list && count)
                HandleListAppend(m, list, count);
            // Members of a group already flagged are passed over; calling again for them would ask
            // for a further group level.
            if (selection && !flaggedGroup(kernel, m))
                select(m);
        }
    }

    // Takes the object in at its next group level; in enclosed mode the level
    // keeps rising while the chosen group does not lie wholly inside.
    void select(OBJHANDLE m)
    {
        OBJHANDLE chosen = SelectNextGroupLevel(kernel, selection, m, position);
        for (int level = 0; enclosed && level < kMaxSetDepth; ++level) {
            if (!chosen || chosen == m || GetOBJectClassID(kernel, chosen) != CLASS_GROUP)
                break;
            const MAP_COORDRECT b = StoredBoundRect(kernel, chosen);
            if (RectHoldsRect(rect, b))
                break;
            const OBJHANDLE next = SelectNextGroupLevel(kernel, selection, m, position);
            // The same group twice means there is no higher level to reach.
            if (next == chosen)
                break;
            chosen = next;
        }
    }
};

} // namespace

// The list handle comes back unchanged in every case, rejected input included, so it tells nothing
// about whether an object was hit.
OBJHANDLE SetOfObjectsSelectByRect(OBJectKernel *kernel, OBJHANDLE set, OBJHANDLE selectionList,
                                   const MAP_COORDRECT *rect, const MAP_COORDPT *position, int enclosed,
                                   int crossing, HGLOBAL *list, uint32_t *count)
{
    if (!kernel || !rect || !ValidRect(*rect) || !GetOBJectClassID(kernel, set))
        return selectionList;
    RectWalk walk{kernel, selectionList, *rect, position, enclosed != 0, crossing != 0, list, count};
    walk.run(set, 0);
    return selectionList;
}

int ObjectInvalidate(HWND window, int, OBJHANDLE, OBJHANDLE object)
{
    const _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel || !GetOBJectClassID(rec->kernel, object))
        return 0;
    const WaitCursor wait;
    const MAP_COORDRECT r = StoredBoundRect(rec->kernel, object);
    InvalidateGraphRect(window, &r, 1);
    return 1;
}
