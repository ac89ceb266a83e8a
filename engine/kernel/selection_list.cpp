/*
 * Keeps a map window's selection as REF_SELECTED links from a list object, along with the flags,
 * drawn marks, measures and current object that follow from those links. The functions that select
 * or clear add and remove links; the flags and marks change when SelListOBjectProc receives
 * OBJM_REFINSERTED or OBJM_REFREMOVED and hands over to onSelected or onDeselected. GF_SELECTED
 * stands for a link of the object's own, while GF_DRAWNSELECTED also reaches objects below a
 * selected group. Taking out the current object picks a replacement, so GRM_SETSELECTED is sent to
 * the list after the links have changed.
 */
#include "engine/kernel/selection_list.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/groups.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/layers_support.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_measures.h"
#include "engine/kernel/unimplemented.h"
#include "platform/window.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

using namespace docmodel;

namespace {

// Null means the handle does not give a selection list record, and callers use that as their
// validity test. The pointer is taken anew after messages or link changes instead of being held
// across them.
char *listLock(OBJectKernel *kernel, OBJHANDLE list)
{
    return ClassRecordLock(kernel, list, CLASS_SELLIST, SELLIST_FIXED_SIZE);
}

// Compares under REF_IDMASK, so bits of the id outside the mask do not matter.
bool isSelectedRef(uint16_t id) { return ((id ^ REF_SELECTED) & REF_IDMASK) == 0; }

// The current object field holds a handle, -1 when none.
OBJHANDLE currentObject(const char *p)
{
    const int32_t v = LoadField<int32_t>(p, GOH_SELSLOT);
    return v == -1 ? 0 : OBJHANDLE(uint32_t(v));
}

OBJHANDLE currentOf(OBJectKernel *kernel, OBJHANDLE list);

void setCurrentObject(char *p, OBJHANDLE object)
{
    StoreField<int32_t>(p, GOH_SELSLOT, object ? int32_t(object) : -1);
}

// Runs the list default, which keeps the rectangle and data space; the
// current object field is a handle, not a slot, so it is kept out of reach.
template <class F>
void keepingCurrent(OBJectKernel *kernel, OBJHANDLE list, F listDefault)
{
    // The handle is read before the default runs and written back through a fresh lock. With
    // nothing current, 0 is read and -1 goes back in.
    const OBJHANDLE current = currentOf(kernel, list);
    listDefault();
    if (char *p = listLock(kernel, list))
        setCurrentObject(p, current);
}

// Clears the drawn mark below a group that leaves the selection, except
// on what is still selected itself: a member, or everything below a
// member group (selecting a group's member takes the group out first).
int ClearDrawnUnlessSelected(OBJectKernel *kernel, OBJHANDLE node, uint16_t, int32_t *, void *root, int32_t,
                             int32_t, int)
{
    // Returning 0 stops the walk from entering a selected member, which protects the marks of
    // everything below it too. The root is exempt from the test, so the walk gets past the object
    // it was started for.
    if (node != OBJHANDLE(reinterpret_cast<uintptr_t>(root)) && (GraphFlags(kernel, node) & GF_SELECTED))
        return 0;
    // Groups are passed through without a mark of their own; the mark sits on the objects they
    // hold.
    if (!IsListObject(kernel, node))
        SetGraphFlags(kernel, node, GF_DRAWNSELECTED, false);
    return 1;
}

// Clearing passes the object itself as the user value, which is how ClearDrawnUnlessSelected tells
// the root from its members.
void markTree(OBJectKernel *kernel, OBJHANDLE object, bool drawnSelected)
{
    if (!IsListObject(kernel, object))
        SetGraphFlags(kernel, object, GF_DRAWNSELECTED, drawnSelected);
    else if (drawnSelected)
        TraversTree(kernel, object, REF_GROUP_MEMBER, SetVisible, nullptr,
                    reinterpret_cast<void *>(intptr_t(1)));
    else
        TraversTree(kernel, object, REF_GROUP_MEMBER, ClearDrawnUnlessSelected, nullptr,
                    reinterpret_cast<void *>(uintptr_t(object)));
}

// Whether the group, or a group above it, is selected.
bool chainSelected(OBJectKernel *kernel, OBJHANDLE group)
{
    // The step limit ends the climb even if the parent links form a ring. The test starts with the
    // group itself: for an unselected group inside a selected one, the first step fails and the
    // second returns true. A handle that is not a group gives false at once.
    const uint64_t limit = WalkLimit(kernel);
    uint64_t steps = 0;
    for (OBJHANDLE g = group; g && IsClass(kernel, g, CLASS_GROUP) && steps < limit;
         g = GroupParentGet(kernel, g), ++steps)
        if (GraphFlags(kernel, g) & GF_SELECTED)
            return true;
    return false;
}

// Whether a group that holds the object, other than `except`, is selected
// or lies below a selected one.
bool heldBySelected(OBJectKernel *kernel, OBJHANDLE object, OBJHANDLE except)
{
    // An object can have several group parents, so each one's chain is tried. Passing 0 as
    // `except` leaves no parent out.
    for (const OBJHANDLE parent : RefTargets(kernel, object, REF_GROUP_PARENT))
        if (parent != except && chainSelected(kernel, parent))
            return true;
    return false;
}

// Gives every object that is no list in the tree below `top` (itself
// included) the drawn-as-selected mark while it, a group between it and
// `top`, or (`above`) a group over `top` is selected, and takes it away
// otherwise.
void markBelow(OBJectKernel *kernel, OBJHANDLE top, bool above)
{
    // Each stack entry carries a node and whether something above it is selected. If `top` is an
    // unselected group and `above` is false, a plain member gets its mark cleared, but the members
    // of a selected inner group are pushed with true and get it set.
    std::vector<std::pair<OBJHANDLE, bool>> stack{{top, above}};
    std::unordered_set<OBJHANDLE> seen;
    while (!stack.empty()) {
        // Copied, not referenced, because the entry is popped before its values are used.
        const auto [node, over] = stack.back();
        stack.pop_back();
        // A node reached again is skipped, so shared members are handled once and a ring of groups
        // cannot keep the loop going.
        if (!seen.insert(node).second)
            continue;
        const bool drawn = over || (GraphFlags(kernel, node) & GF_SELECTED) != 0;
        if (!IsListObject(kernel, node))
            SetGraphFlags(kernel, node, GF_DRAWNSELECTED, drawn);
        else
            for (const OBJHANDLE member : RefTargets(kernel, node, REF_GROUP_MEMBER))
                stack.emplace_back(member, drawn);
    }
}

// Runs after the link is in place. The measures and the list's own default handling happen for
// every link, even a second one to the same object; the flags and marks below are set for the
// first alone.
void onSelected(OBJectKernel *kernel, OBJHANDLE list, OBJHANDLE object, uint16_t subCode, LPARAM slot)
{
    const HWND window = GetOBJectWnd(kernel, list);
    GraphNotifyWindow(window, MAPNC_SELECTION, object);
    SelectionMeasuresUpdate(kernel, window, list, object, 1);
    keepingCurrent(kernel, list,
                   [&] { DefGraphOBjectProc(kernel, object, list, subCode, OBJM_REFINSERTED, 0, slot); });
    // GF_SELECTED already set means an earlier link did the rest of the work.
    if (GraphFlags(kernel, object) & GF_SELECTED)
        return;
    SetGraphFlags(kernel, object, GF_SELECTED, true);
    // A new selection forgets the last deselected object, so GRM_GETSELECTED with a non-zero
    // wParam answers 0 until a current object is removed again.
    if (char *p = listLock(kernel, list))
        StoreField<uint32_t>(p, offsetof(SelList, lastDeselected), 0);
    // The list's copy flag spreads to what is selected into it, and the window hears of it after
    // the flag is set. onDeselected does this in reverse: it tells the window first, then clears
    // the flag.
    if (GraphFlags(kernel, list) & GF_SELLISTCOPY) {
        SetGraphFlags(kernel, object, GF_SELLISTCOPY, true);
        if (window)
            SendMessageA(window, MAPN_LISTCHANGED, 0, LPARAM(object));
    }
    if (!IsClass(kernel, object, CLASS_GROUP))
        SendOBJectMessage(kernel, list, object, 0, GRM_SETSELECTED, 0, 0);
    markTree(kernel, object, true);
}

// Whether a selection list still holds the object after one of its links
// from `list` went: the same list when the object was added twice, or
// another list (a passing list made for printing given objects).
bool stillSelected(OBJectKernel *kernel, OBJHANDLE list, OBJHANDLE object)
{
    if (SlotFound(FindReference(kernel, list, REF_SELECTED, object)))
        return true;
    // A back link alone is not taken as proof: the other list must be a selection list in the
    // document and must itself still hold a link to the object.
    for (const OBJHANDLE other : RefTargets(kernel, object, REF_SELECTED_BACK))
        if (other != list && IsClass(kernel, other, CLASS_SELLIST) && IsOBJectInDocument(kernel, other) &&
            SlotFound(FindReference(kernel, other, REF_SELECTED, object)))
            return true;
    return false;
}

// Undoes onSelected for one removed link. The current object and the bounds are brought up to date
// in any case, while GF_SELECTED and the drawn marks go only when no selection list holds the
// object any more.
void onDeselected(OBJectKernel *kernel, OBJHANDLE list, OBJHANDLE object)
{
    const HWND window = GetOBJectWnd(kernel, list);
    SelectionMeasuresUpdate(kernel, window, list, object, 0);
    GraphNotifyWindow(window, MAPNC_SELECTION, object);
    // An object that stays selected keeps its marks: cleared, it would be
    // acted on as selected while drawn as not.
    const bool staysSelected = stillSelected(kernel, list, object);
    const bool copyFlag = !staysSelected && (GraphFlags(kernel, list) & GF_SELLISTCOPY) != 0;
    if (copyFlag) {
        if (window)
            SendMessageA(window, MAPN_LISTCHANGED, 0, LPARAM(object));
        SetGraphFlags(kernel, object, GF_SELLISTCOPY, false);
    }
    const char *p = listLock(kernel, list);
    // A replacement is needed only when the removed object was the current one.
    if (p && currentObject(p) == object) {
        SendOBJectMessage(kernel, list, object, 0, GRM_CLEARSELECTED, 0, 0);
        int32_t pos = -1;
        // Takes the last object left in the list and, if that is a group, goes down through last
        // members until it meets something that is no group. With A and a group holding B and C
        // left, C becomes current. An empty group becomes current itself, and an empty list leaves
        // 0, stored as -1.
        OBJHANDLE next = LastReference(kernel, list, REF_SELECTED, &pos);
        const uint64_t limit = WalkLimit(kernel);
        for (uint64_t i = 0; next && IsClass(kernel, next, CLASS_GROUP) && i < limit; ++i) {
            int32_t memberPos = -1;
            const OBJHANDLE last = LastReference(kernel, next, REF_GROUP_MEMBER, &memberPos);
            if (!last)
                break;
            next = last;
        }
        if (next)
            SendOBJectMessage(kernel, list, next, 0, GRM_SETSELECTED, 0, 0);
        // Locked again because messages have been sent since the first lock.
        if (char *q = listLock(kernel, list)) {
            setCurrentObject(q, next);
            StoreField<uint32_t>(q, offsetof(SelList, lastDeselected), object);
        }
    }
    // The list has lost an object, so its bounding rectangle and data space are worked out again.
    // This comes after the new current object is stored, and keepingCurrent carries that one
    // across.
    keepingCurrent(kernel, list, [&] {
        DefGraphOBjectProc(kernel, list, list, REF_SELECTED, GRM_CALCBOUNDRECT, 0, 0);
        DefGraphOBjectProc(kernel, list, list, REF_SELECTED, GRM_CALCMAXDATASPACE, 0, 0);
    });
    if (staysSelected)
        return;
    SetGraphFlags(kernel, object, GF_SELECTED, false);
    // What a selected group above still holds stays drawn as selected.
    if (heldBySelected(kernel, object, 0))
        return;
    markTree(kernel, object, false);
}

// Builds the selection's display attributes from the window's look and merges them with the
// caller's record. Mask bits are set just for the values the look supplies.
LRESULT selectionAttributes(OBJectKernel *kernel, OBJHANDLE list, WPARAM wParam, GraphDispl *record)
{
    const SelectionLook look = SelectionLookOf(GetOBJectWnd(kernel, list));
    GraphDispl own{};
    own.mask = GD_LINECOLOR | GD_FILLPATTERN;
    own.lineColor = look.colour;
    own.fillPattern = 0xFFFF;
    own.lineOptions = look.units;
    // The style is stored one higher, so 0 gives -1 and no style is set, 1 gives style 0, and 75
    // gives 74, the highest accepted.
    const int64_t style = int64_t(look.stylePlusOne) - 1;
    if (style >= 0 && style <= 74) {
        own.lineStyle = uint16_t(style);
        own.mask |= GD_LINESTYLE;
    }
    // 0xFFFFFFFF means no width is given, and the mask bit stays off. A width of 0 is raised to 1.
    if (look.width != 0xFFFFFFFF) {
        own.lineWidth = look.width ? look.width : 1;
        own.mask |= GD_LINEWIDTH;
    }
    return MergeOwnGraphAttributes(&own, record, wParam != 0);
}

OBJHANDLE currentOf(OBJectKernel *kernel, OBJHANDLE list)
{
    const char *p = listLock(kernel, list);
    return p ? currentObject(p) : 0;
}

// Takes out one link and does nothing when none is found. The removal leads to onDeselected, so
// flags and the current object may differ afterwards.
void removeFromList(OBJectKernel *kernel, OBJHANDLE list, OBJHANDLE object)
{
    const int32_t slot = FindReference(kernel, list, REF_SELECTED, object);
    if (SlotFound(slot))
        RemoveNthReference(kernel, list, slot);
}

} // namespace

// Does nothing unless the holder or a group above it is selected, since membership then has no
// effect on the marks. If a member leaves one selected group but another still holds it,
// `heldElsewhere` keeps it marked and its measures stay untouched, as they are still counted.
void SelectionMarksAfterMembership(OBJectKernel *kernel, OBJHANDLE holder, OBJHANDLE member, bool joined)
{
    if (!kernel || !member || !chainSelected(kernel, holder))
        return;
    const bool heldElsewhere = heldBySelected(kernel, member, holder);
    markBelow(kernel, member, joined || heldElsewhere);
    // The running measures count what the selection acts on: the member's
    // come in or go with it, as the selected group's will be taken off
    // with what it holds then.
    if (!heldElsewhere)
        SelectionMeasuresUpdate(kernel, GetOBJectWnd(kernel, holder), 0, member, joined ? 1 : 0);
}

// Class 0 is refused. Besides classes below CLASS_DRAWABLE_LIMIT and groups, districts are
// accepted.
bool IsSelectableObject(OBJectKernel *kernel, OBJHANDLE object)
{
    if (!kernel || !object || !IsOBJectInDocument(kernel, object))
        return false;
    const uint16_t cls = ClassOf(kernel, object);
    return (cls && cls < CLASS_DRAWABLE_LIMIT) || cls == CLASS_GROUP || cls == CLASS_DISTRICT;
}

OBJHANDLE CreateSelList(OBJectKernel *kernel) { return kernel ? CreateOBJect(kernel, CLASS_SELLIST) : 0; }

// Orders plain objects before list objects, then by rising layer number, then by rising handle.
// Object 7 on layer 3 comes before object 5 on layer 4, but after object 5 if both are on layer 3.
// Lists are compared by handle alone, and the ids play no part.
int CompareSelected(OBJectKernel *kernel, uint16_t, OBJHANDLE a, uint16_t, OBJHANDLE b)
{
    const bool aList = IsListObject(kernel, a);
    const bool bList = IsListObject(kernel, b);
    if (aList != bList)
        return aList ? 1 : -1;
    if (!aList) {
        const int32_t la = GetOBJectLayerNumber(kernel, a);
        const int32_t lb = GetOBJectLayerNumber(kernel, b);
        if (la != lb)
            return la < lb ? -1 : 1;
    }
    return a > b ? 1 : a < b ? -1 : 0;
}

// Removes every selected link and returns the list, or 0 if the handle is no selection list. The
// area and length switches are off while the links go; afterwards the totals are cleared in one
// step and the switches put back.
OBJHANDLE SelListClear(OBJectKernel *kernel, OBJHANDLE list)
{
    if (!listLock(kernel, list))
        return 0;
    const HWND window = GetOBJectWnd(kernel, list);
    const SelectionMeasureState m = MeasuresOf(window);
    int32_t savedArea = 0, savedLength = 0;
    if (m.areaOn) {
        savedArea = *m.areaOn;
        savedLength = *m.lengthOn;
        *m.areaOn = 0;
        *m.lengthOn = 0;
    }
    // Going from the last slot down means a removal cannot shift a slot still to be visited. The
    // signed 64-bit index makes an empty list start at -1 and skip the loop.
    for (int64_t i = int64_t(HeldCount(kernel, list)) - 1; i >= 0; --i)
        if (isSelectedRef(GetNthReferenceID(kernel, list, int32_t(i))))
            RemoveNthReference(kernel, list, int32_t(i));
    // Removals may have moved the current object along, so it and its point are reset once the
    // links are gone.
    SendOBJectMessage(kernel, list, list, 0, GRM_CLEARSELECTED, 0, 0);
    // The handler may have closed the window; look the record up again.
    const SelectionMeasureState after = MeasuresOf(window);
    if (after.areaOn) {
        SelectionMeasuresClear(window);
        *after.areaOn = savedArea;
        *after.lengthOn = savedLength;
    }
    return list;
}

int GetNumberOfSelected(OBJectKernel *kernel, OBJHANDLE list)
{
    if (!listLock(kernel, list))
        return 0;
    const size_t n = RefTargets(kernel, list, REF_SELECTED).size();
    return n > 1 ? 2 : int(n);
}

// Moves the selection one level inward on the way to the object and returns what it linked. For A
// in G1 in G2, with nothing selected, the first call climbs to the top and links G2. The next
// stops at the selected G2, takes it out and links G1; the third takes out G1 and links A. A
// further call takes out A and starts again from the outermost group.
OBJHANDLE SelectNextGroupLevel(OBJectKernel *kernel, OBJHANDLE list, OBJHANDLE object, const _COORDPT *point)
{
    if (!listLock(kernel, list) || !object || !ClassOf(kernel, object))
        return 0;
    if (GraphFlags(kernel, object) & GF_SELECTED)
        removeFromList(kernel, list, object);

    OBJHANDLE candidate = object;
    OBJHANDLE parent = GroupParentGet(kernel, object);
    OBJHANDLE stoppedAt = 0;
    const uint64_t limit = WalkLimit(kernel);
    // `candidate` trails one step behind `parent`, so at a stop it is the level just inside the
    // group that was found selected.
    for (uint64_t steps = 0; IsClass(kernel, parent, CLASS_GROUP) && steps < limit; ++steps) {
        if (SendOBJectMessage(kernel, list, parent, 0, GRM_GETSELECTED, 0, 0) != 0 ||
            (GraphFlags(kernel, parent) & GF_SELECTED)) {
            stoppedAt = parent;
            break;
        }
        candidate = parent;
        parent = GroupParentGet(kernel, parent);
    }
    // The loop may also stop on a group's answer to GRM_GETSELECTED; that group is taken out only
    // if it carries GF_SELECTED itself.
    if (stoppedAt && (GraphFlags(kernel, stoppedAt) & GF_SELECTED))
        removeFromList(kernel, list, stoppedAt);
    if (candidate != object && (GraphFlags(kernel, candidate) & GF_SELECTED))
        removeFromList(kernel, list, candidate);

    InsertRefInPos(kernel, list, REF_SELECTED, candidate, -1, -1);

    // The pick point is kept only while the list holds a single link; with more, the empty point
    // is stored. The list's current object becomes the picked object, even when the link just made
    // goes to a group around it.
    _COORDPT keep = kEmptyPoint;
    if (point && RefTargets(kernel, list, REF_SELECTED).size() < 2)
        keep = *point;
    // The whole handle travels: objects above 0xFFFF exist in large documents.
    SendOBJectMessage(kernel, list, list, 0, GRM_SETSELECTED, WPARAM(object), LPARAM(&keep));
    SendOBJectMessage(kernel, list, object, 0, GRM_SETSELECTED, 0, LPARAM(&keep));
    return candidate;
}

// Selects the given handles through SelectNextGroupLevel and returns how many were reached.
// Without `add` the old selection is cleared first, so a null array simply empties it. Handles
// that cannot be selected are skipped and not counted.
uint32_t SetSelection(HWND window, const OBJHANDLE *handles, uint32_t count, int add, int invalidate)
{
    const DocWindow doc = DocOfWindow(window);
    if (!doc.kernel)
        return 0;
    OBJectKernel *kernel = doc.kernel;
    const OBJHANDLE list = GetRootOBJect(window, CLASS_SELLIST);
    if (!listLock(kernel, list))
        return 0;
    auto listBound = [&] {
        _COORDRECT bound = kEmptyBoundRect;
        if (invalidate)
            SendOBJectMessage(kernel, list, list, 0, GRM_GETBOUNDRECT, 0, LPARAM(&bound));
        return bound;
    };
    if (!add) {
        // Read before the clear, since afterwards the list no longer covers the area that has to
        // be redrawn.
        const _COORDRECT before = listBound();
        SelListClear(kernel, list);
        if (invalidate)
            InvalidateGraphRect(window, &before, 1);
    }
    uint32_t selected = 0;
    const uint64_t limit = WalkLimit(kernel);
    for (uint32_t i = 0; handles && i < count; ++i) {
        const OBJHANDLE h = handles[i];
        if (!IsSelectableObject(kernel, h))
            continue;
        OBJHANDLE start = h;
        if (IsClass(kernel, h, CLASS_GROUP)) {
            // A group that reports a selection, or that has no members, is passed over.
            if (SendOBJectMessage(kernel, list, h, 0, GRM_GETSELECTED, 0, 0) != 0 ||
                !FirstTarget(kernel, h, REF_GROUP_MEMBER))
                continue;
            // SelectNextGroupLevel climbs from an object inside, so a group is approached from its
            // chain of first members, down to one that has none.
            for (uint64_t d = 0; d < limit; ++d) {
                const OBJHANDLE member = FirstTarget(kernel, start, REF_GROUP_MEMBER);
                if (!member)
                    break;
                start = member;
            }
        }
        // Repeats until the level reached is the requested one. For G1 inside G2 the first call
        // returns G2 and the second G1, which counts; an ungrouped object matches on the first
        // call. The limit ends the search if the climb never returns the handle.
        for (uint64_t tries = 0; tries < limit; ++tries) {
            const OBJHANDLE got = SelectNextGroupLevel(kernel, list, start, nullptr);
            if (got == h) {
                ++selected;
                break;
            }
            if (!got)
                break;
        }
    }
    if (invalidate) {
        const _COORDRECT after = listBound();
        InvalidateGraphRect(window, &after, 1);
    }
    return selected;
}

// Links the object exactly as given, without climbing to its groups or taking other links out. A
// failed insertion sends no messages, so the current object and its point stay as they were.
void AddToSelectionWithoutRemoving(OBJectKernel *kernel, OBJHANDLE list, OBJHANDLE object)
{
    if (!listLock(kernel, list) || !IsSelectableObject(kernel, object))
        return;
    if (InsertRefInPos(kernel, list, REF_SELECTED, object, -1, -1) == OBJ_INVALID)
        return;
    _COORDPT empty = kEmptyPoint;
    SendOBJectMessage(kernel, list, list, 0, GRM_SETSELECTED, WPARAM(object), LPARAM(&empty));
    SendOBJectMessage(kernel, list, object, 0, GRM_SETSELECTED, 0, LPARAM(&empty));
}

// Cases that return answer the message completely; those that break go on to the graph default
// below. For the two reference messages, the sender is the linked object and subCode the reference
// id.
LRESULT SelListOBjectProc(OBJectKernel *kernel, OBJHANDLE sender, OBJHANDLE receiver, uint16_t subCode,
                          uint16_t message, WPARAM wParam, LPARAM lParam)
{
    char *p = listLock(kernel, receiver);
    if (!p)
        return DefGraphOBjectProc(kernel, sender, receiver, subCode, message, wParam, lParam);
    switch (message) {
    case OBJM_CREATE: {
        SelList init{};
        init.head = kInitialGraphHead;
        init.points[0] = kEmptyPoint;
        init.points[1] = kEmptyPoint;
        std::memcpy(p, &init, sizeof init);
        return 0;
    }
    case OBJM_REFINSERTED:
    case OBJM_REFREMOVED:
        // A list flagged OBJF_UNDOCOPY ignores link changes, so they do not alter the marks or
        // measures of the objects concerned.
        if (!isSelectedRef(subCode) || GetOBJectFlag(kernel, receiver, OBJF_UNDOCOPY))
            return 0;
        if (message == OBJM_REFINSERTED)
            onSelected(kernel, receiver, sender, subCode, lParam);
        else
            onDeselected(kernel, receiver, sender);
        return 0;
    // With wParam 0 the answer is the current object, or -1 when there is none. Otherwise it is
    // the last deselected object, or 0. The point handed out is the stored one in both cases.
    case GRM_GETSELECTED: {
        const OBJHANDLE h =
            wParam ? LoadField<uint32_t>(p, offsetof(SelList, lastDeselected)) : currentObject(p);
        if (lParam)
            *reinterpret_cast<_COORDPT *>(lParam) = LoadField<_COORDPT>(p, GOH_SELPOINT);
        return h ? LRESULT(h) : (wParam ? 0 : -1);
    }
    // A null lParam leaves the stored point alone, and a wParam of 0 stores -1, meaning nothing is
    // current.
    case GRM_SETSELECTED:
        if (lParam)
            StoreField(p, GOH_SELPOINT, *reinterpret_cast<const _COORDPT *>(lParam));
        setCurrentObject(p, OBJHANDLE(wParam));
        return 0;
    case GRM_CLEARSELECTED:
        setCurrentObject(p, 0);
        StoreField(p, GOH_SELPOINT, kEmptyPoint);
        return 0;
    case GRM_SETSELECTEDREF:
        return 0;
    case GRM_GETVISIBLE:
    case GRM_GETSELECTABLE:
        return 1;
    // The copy flag is passed on to the first selected object; the break then lets the default
    // handle the list's own flags.
    case GRM_SETFLAGS:
        if (wParam & GF_SELLISTCOPY)
            if (const OBJHANDLE first = FirstTarget(kernel, receiver, REF_SELECTED))
                SendOBJectMessage(kernel, receiver, first, 0, GRM_SETFLAGS, wParam, lParam);
        break;
    // Without a record to fill or a window to take the look from, the default answers.
    case GRM_GETATTRIBUTES:
        if (lParam && GetOBJectWnd(kernel, receiver))
            return selectionAttributes(kernel, receiver, wParam, reinterpret_cast<GraphDispl *>(lParam));
        break;
    // The copy is a snapshot: later changes to the bounds do not reach it until this message is
    // sent again.
    case GRM_SELLIST_KEEPRECT: {
        int32_t r[4];
        std::memcpy(r, p + GOH_BOUND, sizeof r);
        std::memcpy(p + offsetof(SelList, keptRect), r, sizeof r);
        return 0;
    }
    case GRM_SELLIST_GETKEPTRECT:
        if (lParam)
            std::memcpy(reinterpret_cast<void *>(lParam), p + offsetof(SelList, keptRect),
                        sizeof(_COORDRECT));
        return 0;
    // The value is shown in hexadecimal and in decimal, so an empty current field reads as
    // FFFFFFFF and -1.
    case OBJM_INFOLINE: {
        // The field as it stands: -1 when nothing is current.
        const int32_t current = LoadField<int32_t>(p, GOH_SELSLOT);
        const _COORDPT pt = LoadField<_COORDPT>(p, GOH_SELPOINT);
        return OwnInfoLines(
            kernel, sender, receiver, subCode, wParam, lParam,
            {InfoText("Selected OBJect / point: \t%4" PRIX32 " (%5" PRId32 ") / (%6" PRId32 ",%6" PRId32 ")",
                      uint32_t(current), current, pt.x, pt.y)});
    }
    default:
        break;
    }
    return DefGraphOBjectProc(kernel, sender, receiver, subCode, message, wParam, lParam);
}
