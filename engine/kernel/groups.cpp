/*
 * Arranges a document's objects in a tree: a groups root holds named aspects, and aspects and
 * groups hold members through REF_GROUP_MEMBER links, with REF_GROUP_PARENT leading back up. The
 * root's activeSlot picks the aspect that new groups go to, so GroupCreate and MakeGroup return 0
 * until an aspect is active; CreateGroupsRoot sets one up. MakeGroup and UnGroup work on the
 * selection list and note changed objects in an undo list when one is given. The class procedures
 * at the end keep the records right as links come and go, and let a group gather missing
 * attributes from its parents.
 */
#include "engine/kernel/groups.h"

#include "engine/kernel/failure_report.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/graph_services.h"
#include "engine/kernel/layers_support.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/put_if_asked.h"
#include "engine/kernel/references.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/selection_list.h"
#include "platform/collation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

using namespace docmodel;

namespace {

// String ids of the grouping refusals (the string table has no text for them).
constexpr int kStrTooFewToGroup = 107;
constexpr int kStrDifferentParents = 108;
constexpr int kStrNotAGroup = 109;
// Attribute requests climb group parents; a damaged document may hold a cycle.
constexpr int kMaxAttributeDepth = 1024;

void initListHead(char *p) { StoreField(p, GOH_BOUND, kInitialGraphHead); }

// Leaves room for the closing zero. Storing and searching both use this cut, so an overlong name
// still finds the aspect created under it. A null name counts as empty.
std::string cutAspectName(const char *name)
{
    return std::string(name ? name : "").substr(0, ASPECT_NAME_SIZE - 1);
}

std::string aspectName(OBJectKernel *kernel, OBJHANDLE aspect)
{
    const char *p = ClassRecordLock(kernel, aspect, CLASS_ASPECT, ASPECT_FIXED_SIZE);
    return p ? FieldText(p, offsetof(Aspect, name), ASPECT_NAME_SIZE) : std::string();
}

void storeAspectName(OBJectKernel *kernel, OBJHANDLE aspect, const std::string &name)
{
    if (char *p = ClassRecordLock(kernel, aspect, CLASS_ASPECT, ASPECT_FIXED_SIZE))
        StoreFieldText(p, offsetof(Aspect, name), ASPECT_NAME_SIZE, name);
}

char *groupsLock(OBJectKernel *kernel, OBJHANDLE root)
{
    return ClassRecordLock(kernel, root, CLASS_GROUPS, GROUPS_FIXED_SIZE);
}

// The list's current object and point (GRM_GETSELECTED), 0 when none.
OBJHANDLE currentSelected(OBJectKernel *kernel, OBJHANDLE list, _COORDPT *point)
{
    *point = kEmptyPoint;
    // The point was set to kEmptyPoint beforehand, so callers get a defined point even when the
    // list writes none.
    const LRESULT r = SendOBJectMessage(kernel, list, list, 0, GRM_GETSELECTED, 0, LPARAM(point));
    return r > 0 ? OBJHANDLE(r) : 0;
}

// The aspect and groups classes answer alike but for creation and their
// heading: members, no attributes of their own, and one blank browser line.
LRESULT memberListProc(const char *heading, OBJectKernel *kernel, OBJHANDLE sender, OBJHANDLE receiver,
                       uint16_t subCode, uint16_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case OBJM_REFINSERTED:
    case OBJM_REFREMOVED:
    case GRM_GETSELECTED:
    case GRM_SETSELECTED:
        return GroupMemberProc(kernel, sender, receiver, subCode, message, wParam, lParam);
    // Ends the climb that GroupProc starts: a group directly under an aspect asks it for
    // attributes, and the record comes back as it was.
    case GRM_GETATTRIBUTES:
    case GRM_SETATTRIBUTES:
        return 0;
    case OBJM_INFOLINE:
        return OwnInfoLines(kernel, sender, receiver, subCode, wParam, lParam, {heading, ""});
    default:
        return DefGraphOBjectProc(kernel, sender, receiver, subCode, message, wParam, lParam);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Aspects

OBJHANDLE CreateGroupsRoot(OBJectKernel *kernel)
{
    if (!kernel)
        return 0;
    const OBJHANDLE root = CreateOBJect(kernel, CLASS_GROUPS);
    if (!root)
        return 0;
    // Creation has to come first, since activation looks the aspect up by name among the root's
    // members.
    AspectCreate(kernel, root, PERMANENT_ASPECT);
    AspectActivate(kernel, root, PERMANENT_ASPECT);
    return root;
}

OBJHANDLE AspectFind(OBJectKernel *kernel, OBJHANDLE root, const char *name)
{
    if (!kernel || !IsClass(kernel, root, CLASS_GROUPS))
        return 0;
    const std::string wanted = cutAspectName(name);
    // The binary search relies on the order the collation made; a document
    // sorted by another collation can miss, so a miss is checked slot by slot.
    if (const OBJHANDLE key = CreateOBJect(kernel, CLASS_ASPECT)) {
        // FindKey compares objects, not strings, so a temporary aspect carries the wanted name
        // into the search. It is deleted right after, whatever the search found.
        storeAspectName(kernel, key, wanted);
        const int32_t slot = FindKey(kernel, root, REF_GROUP_MEMBER, key);
        OBJectDelete(kernel, key);
        if (SlotFound(slot)) {
            const OBJHANDLE found = GetNthReferenced(kernel, root, slot);
            // A hit counts only when its text is identical to the wanted name. The collation can
            // call different texts equal; such a hit is left to the scan below, which takes the
            // first aspect that lstrcmpA finds equal.
            if (IsClass(kernel, found, CLASS_ASPECT) && aspectName(kernel, found) == wanted)
                return found;
        }
    }
    for (OBJHANDLE a : RefTargets(kernel, root, REF_GROUP_MEMBER))
        if (IsClass(kernel, a, CLASS_ASPECT) && lstrcmpA(aspectName(kernel, a).c_str(), wanted.c_str()) == 0)
            return a;
    return 0;
}

OBJHANDLE AspectCreate(OBJectKernel *kernel, OBJHANDLE root, const char *name)
{
    if (!kernel || !IsClass(kernel, root, CLASS_GROUPS))
        return 0;
    // Creating an aspect whose name is already there returns the existing one, so callers may ask
    // for it again without making a second.
    if (const OBJHANDLE found = AspectFind(kernel, root, name))
        return found;
    const OBJHANDLE aspect = CreateOBJect(kernel, CLASS_ASPECT);
    if (!aspect)
        return 0;
    // Named before it is linked, so that it joins the name-ordered members under its final name.
    storeAspectName(kernel, aspect, cutAspectName(name));
    if (InsertRefInPos(kernel, root, REF_GROUP_MEMBER, aspect, -1, -1) == OBJ_INVALID) {
        // An aspect that could not be linked would belong to no root, so it is deleted again.
        OBJectDelete(kernel, aspect);
        return 0;
    }
    return aspect;
}

// Keeps the aspect's slot among the root's references, not its handle. The stored number is
// therefore tied to the order of the members, and GroupsProc has it adjusted when they change.
OBJHANDLE AspectActivate(OBJectKernel *kernel, OBJHANDLE root, const char *name)
{
    const OBJHANDLE aspect = AspectFind(kernel, root, name);
    if (!aspect)
        return 0;
    const int32_t slot = FindReference(kernel, root, REF_GROUP_MEMBER, aspect);
    if (!SlotFound(slot))
        return 0;
    if (char *p = groupsLock(kernel, root))
        StoreField(p, offsetof(Groups, activeSlot), slot);
    return aspect;
}

OBJHANDLE GetActiveAspect(OBJectKernel *kernel, OBJHANDLE root)
{
    const char *p = kernel ? groupsLock(kernel, root) : nullptr;
    const int32_t slot = p ? LoadField<int32_t>(p, offsetof(Groups, activeSlot)) : -1;
    if (slot < 0)
        return 0;
    const OBJHANDLE aspect = GetNthReferenced(kernel, root, slot);
    // The slot is only a number, so its target is checked to be an aspect before it is handed out.
    return IsClass(kernel, aspect, CLASS_ASPECT) ? aspect : 0;
}

// Orders the root's members: aspects come after anything that is not an aspect, and two aspects go
// by name under lstrcmpA, the same comparison AspectFind scans with. Two other objects go by
// handle, so 7 sorts before 9. An aspect whose record cannot be locked sorts to its own side, with
// -2 for a and 2 for b.
int CompareAspects(OBJectKernel *kernel, uint16_t, OBJHANDLE a, uint16_t, OBJHANDLE b)
{
    const bool aAspect = IsClass(kernel, a, CLASS_ASPECT);
    const bool bAspect = IsClass(kernel, b, CLASS_ASPECT);
    if (aAspect && bAspect) {
        if (!GraphHeadLock(kernel, a, ASPECT_FIXED_SIZE))
            return -2;
        if (!GraphHeadLock(kernel, b, ASPECT_FIXED_SIZE))
            return 2;
        return lstrcmpA(aspectName(kernel, a).c_str(), aspectName(kernel, b).c_str());
    }
    if (aAspect)
        return 1;
    if (bAspect)
        return -1;
    return a > b ? 1 : a < b ? -1 : 0;
}

// ---------------------------------------------------------------------------
// Groups

OBJHANDLE GroupCreate(_WNDRES *window, const char *name)
{
    const DocWindow doc = DocOfRecord(window);
    if (!doc.kernel)
        return 0;
    const OBJHANDLE root = FindRootOBJect(doc.kernel, doc.all, CLASS_GROUPS);
    // The new group is linked under the active aspect, so nothing is created while there is none.
    const OBJHANDLE aspect = GetActiveAspect(doc.kernel, root);
    if (!aspect)
        return 0;
    const OBJHANDLE group = CreateLinkedOBJect(doc.kernel, aspect, REF_GROUP_MEMBER, CLASS_GROUP);
    if (!group)
        return 0;
    if (name && *name)
        GrupNameSet(doc.kernel, group, name);
    return group;
}

// The name fills the group's data space with its closing zero, so "Roof" takes 5 bytes. An empty
// name shrinks the space to 0, which GroupNameGet reads back as length 0; a null name is refused
// and leaves the old one.
int GrupNameSet(OBJectKernel *kernel, OBJHANDLE group, const char *name)
{
    if (!kernel || !name || !IsClass(kernel, group, CLASS_GROUP))
        return 0;
    const size_t length = std::strlen(name);
    // Checked before the length is narrowed to 32 bits, so that adding the closing zero cannot
    // overflow the size.
    if (length >= 0x7FFF0000u)
        return 0;
    const uint32_t size = length ? uint32_t(length + 1) : 0;
    if (!ReSizeOBJectData(kernel, group, size))
        return 0;
    // Locked only after the resize, so that the pointer belongs to the resized record.
    if (size)
        if (char *p = OBJectLock(kernel, group))
            std::memcpy(DataSpaceBegin(p), name, size);
    return 1;
}

// The length returned is that of the whole name, even when the buffer is smaller, so a caller can
// ask with a null buffer first and then provide length + 1 bytes.
int GroupNameGet(OBJectKernel *kernel, OBJHANDLE group, uint32_t *length, char *buffer, uint32_t bufferSize)
{
    if (!kernel || !IsClass(kernel, group, CLASS_GROUP))
        return 0;
    char *p = OBJectLock(kernel, group);
    if (!p)
        return 0;
    const uint32_t space = DataSpaceSize(kernel, group);
    const char *name = DataSpaceBegin(p);
    // The search for the closing zero stops at the end of the data space, so a name stored without
    // one is not read past its end.
    const uint32_t len = space ? uint32_t(strnlen(name, space)) : 0;
    if (length)
        *length = len;
    if (buffer) {
        const uint32_t n = std::min(len, bufferSize);
        std::memcpy(buffer, name, n);
        // The closing zero is written only when it fits. For "Roof", a buffer of 5 gets the name
        // and the zero, a buffer of 4 gets the four letters alone, and a buffer of 3 gets "Roo"
        // without a zero.
        if (len < bufferSize)
            buffer[len] = 0;
    }
    return 1;
}

// Gives 0 both for a group without flags and for an object that is no group.
uint16_t GroupFlagsGet(OBJectKernel *kernel, OBJHANDLE group)
{
    const char *p = ClassRecordLock(kernel, group, CLASS_GROUP, GROUP_FIXED_SIZE);
    return p ? LoadField<uint16_t>(p, offsetof(Group, groupFlags)) : uint16_t(0);
}

int GroupFlagsSet(OBJectKernel *kernel, OBJHANDLE group, uint16_t flags)
{
    char *p = ClassRecordLock(kernel, group, CLASS_GROUP, GROUP_FIXED_SIZE);
    if (!p)
        return 0;
    StoreField(p, offsetof(Group, groupFlags), flags);
    return 1;
}

OBJHANDLE GroupParentGet(OBJectKernel *kernel, OBJHANDLE object)
{
    return kernel ? FirstTarget(kernel, object, REF_GROUP_PARENT) : 0;
}

// Climbs from b through its parents and answers 1 when it meets a, that is, when a is b itself or
// holds it at some depth. Callers use this to refuse a link of a under b, which would close a
// loop: with group 2 inside group 1, asking for a = 1 and b = 2 climbs 2, 1 and gives 1.
int CheckGroup(OBJectKernel *kernel, OBJHANDLE a, OBJHANDLE b)
{
    if (!kernel || !a)
        return 0;
    const uint64_t limit = WalkLimit(kernel);
    uint64_t steps = 0;
    for (OBJHANDLE node = b; node; node = GroupParentGet(kernel, node)) {
        if (node == a)
            return 1;
        // A cycle among b's ancestors: linking anything under b is unsafe.
        if (++steps > limit)
            return 1;
    }
    return 0;
}

int PutInGroup(OBJectKernel *kernel, OBJHANDLE object, OBJHANDLE target)
{
    if (!kernel || !object ||
        (ClassOf(kernel, target) != CLASS_GROUP && ClassOf(kernel, target) != CLASS_ASPECT))
        return 0;
    // A group that undo hid (or a hidden object) is out of the document:
    // its holders no longer list it, so a member put in it would widen
    // rectangles it is not part of, and vanish with it at the next reset.
    if (!IsOBJectInDocument(kernel, object) || !IsOBJectInDocument(kernel, target))
        return 0;
    const uint16_t cls = ClassOf(kernel, object);
    // Aspects and groups roots have fixed places in the tree and cannot become members. CheckGroup
    // also refuses putting a group into itself or into something it holds.
    if (!cls || cls == CLASS_ASPECT || cls == CLASS_GROUPS || CheckGroup(kernel, object, target))
        return 0;
    // Already a direct member: success without touching the links, so no removal and insertion
    // messages are set off.
    if (SlotFound(FindReference(kernel, target, REF_GROUP_MEMBER, object)))
        return 1;
    // The old link goes first, so that the object does not have two group parents, of which
    // GroupParentGet would see just one.
    if (const OBJHANDLE old = GroupParentGet(kernel, object))
        RemoveReference(kernel, old, REF_GROUP_MEMBER, object);
    return InsertRefInPos(kernel, target, REF_GROUP_MEMBER, object, -1, -1) == OBJ_INVALID ? 0 : 1;
}

OBJHANDLE MakeGroup(OBJectKernel *kernel, OBJHANDLE groupsRoot, OBJHANDLE list, OBJHANDLE undoList,
                    FailureReport *failure)
{
    // Clears the caller's report, so a report that is still empty after a result of 0 means a
    // failure without a text, such as no active aspect.
    PutIfAsked(failure, {});
    const OBJHANDLE aspect = GetActiveAspect(kernel, groupsRoot);
    if (!aspect || !IsClass(kernel, list, CLASS_SELLIST))
        return 0;

    // An object selected twice is grouped once.
    std::vector<OBJHANDLE> members;
    for (OBJHANDLE o : RefTargets(kernel, list, REF_SELECTED))
        if (std::find(members.begin(), members.end(), o) == members.end())
            members.push_back(o);
    // Counted after the duplicates are dropped: one object selected twice makes a single member
    // and is refused.
    if (members.size() < 2) {
        PutIfAsked(failure, GraphErrorReport(kStrTooFewToGroup));
        return 0;
    }
    OBJHANDLE parent = 0;
    // The members must share one parent, which becomes the parent of the new group. An object
    // without a group parent counts as lying in the active aspect, so it may be grouped with
    // groups directly under that aspect. This is settled before anything is created, so a refusal
    // leaves the document as it was.
    for (size_t i = 0; i < members.size(); ++i) {
        OBJHANDLE p = GroupParentGet(kernel, members[i]);
        if (!p)
            p = aspect;
        if (i == 0)
            parent = p;
        else if (p != parent) {
            PutIfAsked(failure, GraphErrorReport(kStrDifferentParents));
            return 0;
        }
    }

    const OBJHANDLE group = CreateOBJect(kernel, CLASS_GROUP);
    if (!group)
        return 0;
    if (undoList)
        ToUndoAddNew(kernel, undoList, group);
    for (OBJHANDLE m : members) {
        // Only members that had a parent are noted for undo and unlinked; the others just gain
        // their first link. The loop runs over the copied handles, so changing links does not
        // disturb it.
        if (const OBJHANDLE old = GroupParentGet(kernel, m)) {
            if (undoList)
                ToUndoAddNew(kernel, undoList, m);
            RemoveReference(kernel, old, REF_GROUP_MEMBER, m);
        }
        InsertRefInPos(kernel, group, REF_GROUP_MEMBER, m, -1, -1);
    }
    InsertRefInPos(kernel, parent, REF_GROUP_MEMBER, group, -1, -1);

    _COORDPT point;
    // Read before the list is cleared, because the selected object and its point are used again
    // below.
    const OBJHANDLE current = currentSelected(kernel, list, &point);
    SelListClear(kernel, list);
    if (current)
        SendOBJectMessage(kernel, list, current, 0, GRM_SETSELECTED, 0, LPARAM(&point));

    // The climb from the new group ends at it within the depth of the tree.
    OBJHANDLE last = 0;
    const uint64_t limit = WalkLimit(kernel);
    // Climbs one level at a time until the new group is reached. The limit keeps the loop finite
    // if the parents form a cycle.
    for (uint64_t i = 0; i < limit; ++i) {
        last = SelectNextGroupLevel(kernel, list, group, &point);
        if (!last || last == group)
            break;
    }
    SendOBJectMessage(kernel, list, list, 0, GRM_SETSELECTED, WPARAM(last), LPARAM(&point));
    return group;
}

// Hands the members of a group to its parent and selects them in the group's place. The group
// itself is not deleted here; its handle is returned so the caller can deal with it. A result of 0
// means nothing was changed.
OBJHANDLE UnGroup(OBJectKernel *kernel, OBJHANDLE group, OBJHANDLE list, OBJHANDLE undoList,
                  FailureReport *failure)
{
    PutIfAsked(failure, {});
    if (!kernel)
        return 0;
    if (!IsClass(kernel, group, CLASS_GROUP) || !IsClass(kernel, list, CLASS_SELLIST)) {
        PutIfAsked(failure, GraphErrorReport(kStrNotAGroup));
        return 0;
    }
    const OBJHANDLE parent = GroupParentGet(kernel, group);
    if (!parent)
        return 0;
    const bool parentIsGroup = IsClass(kernel, parent, CLASS_GROUP);
    const bool parentIsAspect = IsClass(kernel, parent, CLASS_ASPECT);

    _COORDPT point;
    const OBJHANDLE current = currentSelected(kernel, list, &point);
    SelListClear(kernel, list);

    for (OBJHANDLE m : RefTargets(kernel, group, REF_GROUP_MEMBER)) {
        OBJHANDLE home = 0;
        // Under a parent group, every member moves up to it. Under an aspect, only members that
        // are groups are linked to it; other objects get no new home and are just selected, which
        // fits MakeGroup, where an object without a parent counts as lying in the active aspect.
        if (parentIsGroup)
            home = parent;
        else if (parentIsAspect && IsClass(kernel, m, CLASS_GROUP))
            home = parent;
        // A member that is the new home or holds it is not linked there, since that would close a
        // loop. It is still selected below.
        if (home && !CheckGroup(kernel, m, home)) {
            if (undoList)
                ToUndoAddNew(kernel, undoList, m);
            InsertRefInPos(kernel, home, REF_GROUP_MEMBER, m, -1, -1);
        }
        InsertRefInPos(kernel, list, REF_SELECTED, m, -1, -1);
    }
    // Sets the object that was current before the list was cleared, with its point.
    SendOBJectMessage(kernel, list, list, 0, GRM_SETSELECTED, WPARAM(current), LPARAM(&point));
    return group;
}

// ---------------------------------------------------------------------------
// Class procedures

LRESULT GroupMemberProc(OBJectKernel *kernel, OBJHANDLE sender, OBJHANDLE receiver, uint16_t subCode,
                        uint16_t message, WPARAM wParam, LPARAM lParam)
{
    char *p = GraphHeadLock(kernel, receiver, GOH_LIST_SIZE);
    if (!p)
        return 0;
    switch (message) {
    case GRM_GETSELECTED: {
        int32_t index = LoadField<int32_t>(p, GOH_SELSLOT);
        // Both -1 and 0 mean that nothing is selected, and callers see 0 for either. The point is
        // written only for a nonzero index, so a caller must set its own default first.
        if (index == -1)
            index = 0;
        if (index && lParam)
            *reinterpret_cast<_COORDPT *>(lParam) = LoadField<_COORDPT>(p, GOH_SELPOINT);
        return index;
    }
    case GRM_SETSELECTED:
        // The values sent along are not used: the message merely turns a negative index into 0 and
        // leaves others as they are.
        if (LoadField<int32_t>(p, GOH_SELSLOT) < 0)
            StoreField<int32_t>(p, GOH_SELSLOT, 0);
        return 0;
    case OBJM_REFINSERTED:
    case OBJM_REFREMOVED:
        // The list's default answer keeps the identifier flag, the bound
        // rectangle and the largest data space; the selected index of these
        // classes is not a slot, so it is kept out of the default's reach.
        if (((subCode ^ REF_ID) & REF_IDMASK) == 0 || ((subCode ^ REF_GROUP_MEMBER) & REF_IDMASK) == 0) {
            // Saved before the default procedure runs and put back afterwards through a fresh
            // lock, so whatever the default writes to the index is undone while its other updates
            // stay.
            const int32_t index = LoadField<int32_t>(p, GOH_SELSLOT);
            DefGraphOBjectProc(kernel, sender, receiver, subCode, message, wParam, lParam);
            if (char *q = GraphHeadLock(kernel, receiver, GOH_LIST_SIZE))
                StoreField(q, GOH_SELSLOT, index);
        }
        // A member joining or leaving a selected group is drawn as the
        // selection now acts on it.
        if (((subCode ^ REF_GROUP_MEMBER) & REF_IDMASK) == 0 &&
            !GetOBJectFlag(kernel, receiver, OBJF_UNDOCOPY))
            SelectionMarksAfterMembership(kernel, receiver, sender, message == OBJM_REFINSERTED);
        return 0;
    default:
        return 0;
    }
}

LRESULT GroupProc(OBJectKernel *kernel, OBJHANDLE sender, OBJHANDLE receiver, uint16_t subCode,
                  uint16_t message, WPARAM wParam, LPARAM lParam)
{
    char *p = GraphHeadLock(kernel, receiver, GOH_LIST_SIZE);
    if (!p)
        return DefGraphOBjectProc(kernel, sender, receiver, subCode, message, wParam, lParam);
    switch (message) {
    case OBJM_CREATE:
        initListHead(p);
        return 0;
    case OBJM_REFINSERTED:
    case OBJM_REFREMOVED:
    case GRM_GETSELECTED:
    case GRM_SETSELECTED:
        return GroupMemberProc(kernel, sender, receiver, subCode, message, wParam, lParam);
    case GRM_GETATTRIBUTES: {
        auto *record = reinterpret_cast<GraphDispl *>(lParam);
        if (!record)
            return 0;
        // Counts nested requests on this thread. Each parent group is asked by message and so
        // enters this case again; at the limit, the mask gathered so far is returned without
        // climbing further.
        static thread_local int depth = 0;
        if (depth >= kMaxAttributeDepth)
            return record->mask;
        ++depth;
        // The group's own attributes, from its REF_ID target, are merged before any parent is
        // asked, so that a nearer level comes before a farther one.
        if (const OBJHANDLE id = FirstTarget(kernel, receiver, REF_ID)) {
            GraphDispl own{};
            SendOBJectMessage(kernel, receiver, id, REF_ID, GRM_GETATTRIBUTES, 1, LPARAM(&own));
            MergeOwnGraphAttributes(&own, record, wParam != 0);
        }
        // The parent is asked only while some attribute is still missing: a mask of 0x3F goes on
        // climbing, 0xFF stops here.
        if (record->mask != 0xFF)
            if (const OBJHANDLE parent = GroupParentGet(kernel, receiver))
                SendOBJectMessage(kernel, receiver, parent, REF_GROUP_PARENT, GRM_GETATTRIBUTES, 0, lParam);
        // Every path past the increment comes through here. A return added in between would leave
        // the count too high for later requests on this thread.
        --depth;
        return record->mask;
    }
    case OBJM_INFOLINE:
        return OwnInfoLines(kernel, sender, receiver, subCode, wParam, lParam,
                            {"-- <Group> OBJECT INFORMATIONS -----------",
                             InfoText("SelectedObject : \t%6i", LoadField<int32_t>(p, GOH_SELSLOT)), ""});
    case OBJM_PACKEDCOPY:
        // The copy starts with nothing selected, since an index from the source would have no
        // meaning in it. The default procedure then still gets the message.
        StoreField<int32_t>(p, GOH_SELSLOT, -1);
        break;
    default:
        break;
    }
    return DefGraphOBjectProc(kernel, sender, receiver, subCode, message, wParam, lParam);
}

LRESULT AspectProc(OBJectKernel *kernel, OBJHANDLE sender, OBJHANDLE receiver, uint16_t subCode,
                   uint16_t message, WPARAM wParam, LPARAM lParam)
{
    char *p = GraphHeadLock(kernel, receiver, ASPECT_FIXED_SIZE);
    if (!p)
        return DefGraphOBjectProc(kernel, sender, receiver, subCode, message, wParam, lParam);
    // Sets up the list head and an empty name, so the aspect has a readable name before
    // storeAspectName fills it in. Other messages go to the handling shared with the groups root.
    if (message == OBJM_CREATE) {
        initListHead(p);
        std::memset(p + offsetof(Aspect, name), 0, ASPECT_NAME_SIZE);
        return 0;
    }
    return memberListProc("-- <Aspect> OBJECT INFORMATIONS -----------", kernel, sender, receiver, subCode,
                          message, wParam, lParam);
}

LRESULT GroupsProc(OBJectKernel *kernel, OBJHANDLE sender, OBJHANDLE receiver, uint16_t subCode,
                   uint16_t message, WPARAM wParam, LPARAM lParam)
{
    char *p = GraphHeadLock(kernel, receiver, GROUPS_FIXED_SIZE);
    if (!p)
        return DefGraphOBjectProc(kernel, sender, receiver, subCode, message, wParam, lParam);
    if (message == OBJM_CREATE) {
        initListHead(p);
        // Slot 0 is where the first aspect will be; until one is linked, GetActiveAspect finds no
        // aspect there and returns 0.
        StoreField<int32_t>(p, offsetof(Groups, activeSlot), 0);
        return 0;
    }
    // The active aspect is kept as a slot number, which goes stale when members shift: with the
    // active one at slot 2, an aspect inserted at slot 0 moves it to 3. The number is brought
    // along here, and the message then goes on to the shared handling.
    if (message == OBJM_REFINSERTED || message == OBJM_REFREMOVED)
        FollowActiveSlot(kernel, receiver, offsetof(Groups, activeSlot), message, lParam);
    return memberListProc("-- <Groups> OBJECT INFORMATIONS -----------", kernel, sender, receiver, subCode,
                          message, wParam, lParam);
}
