/*
 * Lists and changes the members of container objects by following one kind of reference per
 * container class. ContainerChildKind picks that kind, CHILDREN_Get reads along it, and
 * CHILDREN_Add moves objects along it after checking each one. The map_ listing functions find or
 * check their container first and then leave the copying to CHILDREN_Get. Handles that do not fit
 * are refused or skipped one by one, so a call can succeed without having added anything.
 */
#include "engine/editing/window_level/window_children.h"

#include "engine/kernel/put_if_asked.h"
#include "engine/kernel/groups.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/references.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_access.h"

#include <algorithm>
#include <optional>
#include <utility>

// The 0 for other classes doubles as the refusal in CHILDREN_Get, so a class added here becomes
// listable at once. CHILDREN_Add has its own list of classes and is not widened by it.
uint16_t ContainerChildKind(uint16_t classId)
{
    switch (classId) {
    case CLASS_LAYERS:
    case CLASS_LAYER:
        return REF_LAYER_MEMBER;
    case CLASS_ASPECT:
    case CLASS_GROUP:
        return REF_GROUP_MEMBER;
    case CLASS_SELLIST:
        return REF_FILTER_LINK_FORWARD;
    case CLASS_IDSLIST:
        return REF_IDLIST_MEMBER;
    default:
        return 0;
    }
}

namespace {

// The container holding the object through the kind (its back reference),
// 0 when none.
OBJHANDLE containerOf(OBJectKernel *kernel, OBJHANDLE object, uint16_t kind)
{
    int32_t pos = -1;
    // The two directions of a link differ only in the lowest bit of the kind, so the exclusive or
    // turns either into the other: 6 gives 7, and 7 gives 6.
    return GetReference(kernel, object, uint16_t(kind ^ 1), &pos);
}

// True when the object is the group or one of the groups above it, so that
// adding it would close a loop of memberships.
bool holdsGroup(OBJectKernel *kernel, OBJHANDLE object, OBJHANDLE group)
{
    // Bounds the climb, so that memberships already forming a loop cannot keep it running: with 3
    // objects it takes at most 4 steps. The sum is made in 64 bits so that adding 1 cannot wrap to
    // 0.
    const uint64_t limit = uint64_t(KernGiveAllObjectsAmount(kernel)) + 1;
    OBJHANDLE g = group;
    for (uint64_t step = 0; g && step < limit; ++step) {
        if (g == object)
            return true;
        g = GroupParentGet(kernel, g);
    }
    return false;
}

// Decides for one object whether the container may take it. A handle without a class or outside
// the document is refused whatever the container is.
bool accepts(OBJectKernel *kernel, OBJHANDLE container, uint16_t containerClass, OBJHANDLE object)
{
    const uint16_t cls = GetOBJectClassID(kernel, object);
    if (!cls || !IsOBJectInDocument(kernel, object))
        return false;
    switch (containerClass) {
    case CLASS_LAYER:
        return !IsListClass(cls);
    case CLASS_ASPECT:
        return cls == CLASS_GROUP;
    case CLASS_GROUP:
        // Groups are let in by name, whatever IsListClass says of them. If A is a member of B,
        // adding B to A is refused, because the climb from A reaches B; adding A to itself is
        // refused at the first step.
        return (!IsListClass(cls) || cls == CLASS_GROUP) && !holdsGroup(kernel, object, container);
    default:
        return false;
    }
}

} // namespace

extern "C" {

int32_t CHILDREN_Get(HWND window, OBJHANDLE container, int32_t *count, OBJHANDLE *array, int32_t capacity,
                     int leavesOnly)
{
    const MapDoc doc(window);
    const uint16_t kind = ContainerChildKind(doc.classOf(container));
    // Leaves *count unwritten, so a caller that reads it afterwards has to set it beforehand.
    if (!kind)
        return 0;
    int32_t copied = 0;
    std::optional<uint32_t> all;
    if (array && capacity > 0) {
        // The result is the number of all children, not of those that fitted: with 10 children and
        // a capacity of 4, 4 are copied and *count becomes 10.
        all = GetChildrenOBJS(doc.kernel, container, kind, capacity, array, leavesOnly);
        copied = int32_t(std::min<uint32_t>(*all, uint32_t(capacity)));
    }
    // Counting walks every child: only when the count is asked for, and
    // once.
    if (count)
        *count = int32_t(all ? *all : GetChildrenOBJS(doc.kernel, container, kind, 0, nullptr, leavesOnly));
    return copied;
}

int CHILDREN_Add(HWND window, OBJHANDLE container, const OBJHANDLE *objects, int32_t count, int replace,
                 OBJHANDLE undoRoot)
{
    const MapDoc doc(window);
    const uint16_t cls = doc.classOf(container);
    if ((cls != CLASS_LAYER && cls != CLASS_ASPECT && cls != CLASS_GROUP) ||
        !IsOBJectInDocument(doc.kernel, container))
        return 0;
    const uint16_t kind = ContainerChildKind(cls);
    OBJectKernel *kernel = doc.kernel;
    // The page layer holds the page and its nail: neither leaves it, so that
    // the map keeps its page, and it lets none of them go for others.
    const bool pageLayer = cls == CLASS_LAYER && IsPageLayer(kernel, container);
    if (pageLayer)
        replace = 0;
    if (replace) {
        int32_t pos = -1;
        // Each removal changes the list, so the search starts afresh from the end every time. A
        // removal that fails ends the loop, which would otherwise meet the same child again and
        // never finish.
        while (OBJHANDLE child = LastReference(kernel, container, kind, &pos)) {
            if (RemoveReference(kernel, container, kind, child) == OBJ_INVALID)
                break;
            pos = -1;
        }
    }
    // A null array is allowed: together with replace it just empties the container.
    for (int32_t i = 0; objects && i < count; ++i) {
        const OBJHANDLE object = objects[i];
        // All checks come before the object is taken from its present container, so a refused
        // object stays where it was.
        if (!object || !accepts(kernel, container, cls, object))
            continue;
        const OBJHANDLE current = containerOf(kernel, object, kind);
        // This also covers a handle given twice: the second time, the object is already in the
        // container and is skipped.
        if (current == container)
            continue;
        if (cls == CLASS_LAYER && !pageLayer && IsPageLayer(kernel, current))
            continue;
        if (current)
            RemoveReference(kernel, current, kind, object);
        // Inserted only after the former link is gone, so the object is not held by two containers
        // through the same kind.
        InsertRefInPos(kernel, container, kind, object, -1, -1);
    }
    if (undoRoot)
        ToUndoAddNew(kernel, undoRoot, container);
    return 1;
}

int32_t map_layers_Get(HWND window, int32_t *count, OBJHANDLE *array, int32_t capacity)
{
    const MapDoc doc(window);
    const OBJHANDLE root = doc.root(CLASS_LAYERS);
    return root ? CHILDREN_Get(window, root, count, array, capacity, 0) : 0;
}

int32_t map_groups_Get(HWND window, int32_t *count, OBJHANDLE *array, int32_t capacity)
{
    const MapDoc doc(window);
    const OBJHANDLE root = doc.root(CLASS_GROUPS);
    // Groups hang below an aspect, not directly below the root, so a missing root or active aspect
    // gives 0.
    const OBJHANDLE aspect = root ? GetActiveAspect(doc.kernel, root) : 0;
    return aspect ? CHILDREN_Get(window, aspect, count, array, capacity, 0) : 0;
}

int32_t map_group_Get(HWND window, OBJHANDLE group, int32_t *count, OBJHANDLE *array, int32_t capacity,
                      int leavesOnly)
{
    const MapDoc doc(window);
    if (!doc.is(group, CLASS_GROUP))
        return 0;
    return CHILDREN_Get(window, group, count, array, capacity, leavesOnly);
}

int32_t map_identified_Get(HWND window, int32_t *count, OBJHANDLE *array, int32_t capacity)
{
    const MapDoc doc(window);
    const OBJHANDLE list = doc.root(CLASS_IDSLIST);
    if (!list)
        return 0;
    int32_t total = 0;
    const int32_t copied = CHILDREN_Get(window, list, &total, array, capacity, 0);
    PutIfAsked(count, total);
    // With no array or no capacity the result is 0, though the caller's count has already received
    // the total.
    if (copied == 0)
        return 0;
    for (int32_t i = 0; i < copied; ++i) {
        int32_t pos = -1;
        // Replaces the identifier with its user in place. Only the copied entries are touched,
        // while the function returns the total: with 10 identifiers and room for 4 it returns 10
        // and fills 4.
        array[i] = GetReference(doc.kernel, array[i], REF_ID_USER, &pos);
    }
    return total;
}

int map_object_type_Get(HWND window, OBJHANDLE object)
{
    // The classes that have an object type; the others have none.
    static constexpr std::pair<uint16_t, int> kTypes[] = {
        {CLASS_POLYLINE, MOT_POLYLINE}, {CLASS_POLYGON, MOT_POLYGON},     {CLASS_TEXT, MOT_TEXT},
        {CLASS_LEGEND, MOT_LEGEND},     {CLASS_BITMAP, MOT_RASTER},       {CLASS_PAGE, MOT_PAGE},
        {CLASS_NAIL, MOT_NAIL},         {CLASS_PRESDESCR, MOT_PRESDESCR}, {CLASS_PRESENT, MOT_PRESENTATION},
        {CLASS_LAYER, MOT_LAYER},       {CLASS_GROUP, MOT_GROUP},
    };
    const uint16_t cls = MapDoc(window).classOf(object);
    for (const auto &[c, type] : kTypes)
        if (c == cls)
            return type;
    return MOT_NONE;
}

} // extern "C"
