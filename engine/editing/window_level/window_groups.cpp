/*
 * Creates, fills and dissolves group memberships on behalf of a map window. Creating and setting
 * share one worker, which either adds to the group it is given or makes a new one, and both leave
 * the member checks and the moving to CHILDREN_Add. Ungrouping goes the other way and cuts the
 * link between each object and its parent.
 */
#include "engine/editing/window_level/window_groups.h"

#include "engine/kernel/references.h"
#include "engine/kernel/window_access.h"
#include "engine/kernel/put_if_asked.h"
#include "engine/editing/window_level/object_wrappers.h"
#include "engine/editing/window_level/window_children.h"

#include <algorithm>

namespace {

// The group worker: members into an existing group, or a new group of them.
int groupWorker(HWND window, OBJHANDLE *io, const OBJHANDLE *members, int32_t count, int replace)
{
    const MapDoc doc(window);
    if (!doc)
        return 0;
    if (*io) {
        // Without members nothing is called, so replace does not empty an existing group here.
        if (members && count > 0)
            CHILDREN_Add(window, *io, members, count, replace, 0);
        return 1;
    }
    // A new group is made only for a member it can hold: handles of no
    // live object (discarded, freed, never made, 0) leave no empty group.
    const auto joins = [&](OBJHANDLE h) {
        // Mirrors what CHILDREN_Add accepts for a group. The loop test is not needed, since a
        // group not yet made cannot lie below a member.
        const uint16_t cls = doc.classOf(h);
        return cls && (!IsListClass(cls) || cls == CLASS_GROUP) && IsOBJectInDocument(doc.kernel, h);
    };
    if (!members || count <= 0 || std::none_of(members, members + count, joins))
        return 0;
    const OBJHANDLE group = CreateGroupWnd(window);
    *io = group;
    if (group)
        CHILDREN_Add(window, group, members, count, replace, 0);
    return 1;
}

} // namespace

extern "C" {

int map_group_Create(HWND window, OBJHANDLE *group, const OBJHANDLE *members, int32_t count, int)
{
    // Cleared first, so the caller reads 0 if no group gets made.
    PutIfAsked(group, OBJHANDLE(0));
    OBJHANDLE made = 0;
    const int result = groupWorker(window, &made, members, count, 0);
    PutIfAsked(group, made);
    return result;
}

int map_group_Set(HWND window, OBJHANDLE group, const OBJHANDLE *members, int32_t count, int replace, int)
{
    const MapDoc doc(window);
    // Group 0 passes on purpose of the test and makes the worker create a new group; any other
    // handle must be a group in the document.
    if (group && (!doc.is(group, CLASS_GROUP) || !IsOBJectInDocument(doc.kernel, group)))
        return 0;
    return groupWorker(window, &group, members, count, replace);
}

int map_objects_Ungroup(HWND window, const OBJHANDLE *objects, int32_t count, int)
{
    const MapDoc doc(window);
    if (!doc || !objects)
        return 0;
    for (int32_t i = 0; i < count; ++i) {
        const OBJHANDLE object = objects[i];
        if (!doc.classOf(object))
            continue;
        int32_t pos = -1;
        const OBJHANDLE parent = GetReference(doc.kernel, object, REF_GROUP_PARENT, &pos);
        const uint16_t cls = doc.classOf(parent);
        // The objects are members to release, not groups to dissolve: a group passed here leaves
        // its own parent and keeps its members. The object is not moved to the group above.
        if (cls == CLASS_GROUP || cls == CLASS_ASPECT)
            RemoveReference(doc.kernel, parent, REF_GROUP_MEMBER, object);
    }
    return 1;
}

} // extern "C"
